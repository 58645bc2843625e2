#include "app/frm_placeholder.h"

#include "app/app.h"
#include "app/frm_main.h"
#include "ui/scale.h"

namespace bt {

FrmPlaceholder::FrmPlaceholder(AppContext& app, std::string name, std::string caption)
    : Form(app, std::move(name), std::move(caption)) {
  width = 6000;
  height = 2400;
  Control& title = Add(ControlKind::Label, "lblTitle");
  title.caption = this->caption;
  title.left = 240, title.top = 240, title.width = 5400, title.height = 375;
  title.fontSize = 12;
  Control& notice = Add(ControlKind::Label, "lblNotice");
  notice.caption = kNotice;
  notice.left = 240, notice.top = 720, notice.width = 5400, notice.height = 495;
  Control& close = Add(ControlKind::Button, "Command1");
  close.caption = "Close This Window";
  close.left = 3960, close.top = 1440, close.width = 1695, close.height = 375;
  close.events["Click"] = [this] { App().forms.Close(*this); };
}

void FrmPlaceholder::Form_Load() { FitToScreen(*this); }

void FrmPlaceholder::Form_Unload() { ShowMainWindowAgain(App()); }

}  // namespace bt
