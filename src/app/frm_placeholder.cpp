#include "app/frm_placeholder.h"

#include "app/frm_main.h"
#include "kit/app.h"

namespace bt {

FrmPlaceholder::FrmPlaceholder(AppContext& app, std::string name, std::string caption, Return onUnload)
    : Page(app, std::move(name), std::move(caption), onUnload) {
  width = 6000;
  height = 2400;
  Control& title = Add(ControlKind::Label, "lblTitle");
  title.caption = this->caption;
  title.Place(240, 240, 5400, 375);
  title.fontSize = 12;
  Control& notice = Add(ControlKind::Label, "lblNotice");
  notice.caption = kNotice;
  notice.Place(240, 720, 5400, 495);
  Control& close = Add(ControlKind::Button, "Command1");
  close.caption = "Close This Window";
  close.Place(3960, 1440, 1695, 375);
  close.events["Click"] = [this] { App().forms.Close(*this); };
}

void FrmPlaceholder::Form_Load() { FitToScreen(); }


}  // namespace bt
