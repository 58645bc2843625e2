// Push buttons, check boxes and option buttons.
#include "ui/win32/win32_window.h"

namespace bt::win32 {

namespace {

// The window text is set only when the model's caption differs from the one last sent, and that
// caption is then recorded in cw.caption.
void SyncCaption(ControlWindow& cw) {
  if (cw.caption == cw.c->caption) return;
  SetWindowTextW(cw.hwnd, Wide(cw.c->caption).c_str());
  cw.caption = cw.c->caption;
}

void SyncCheck(ControlWindow& cw) {
  SyncCaption(cw);
  // Any nonzero model value shows as checked.
  WPARAM state = cw.c->value != 0 ? BST_CHECKED : BST_UNCHECKED;
  // BM_SETCHECK is sent only when the shown state differs, so a sync with no change sends nothing.
  if (static_cast<WPARAM>(SendMessageW(cw.hwnd, BM_GETCHECK, 0, 0)) != state) SendMessageW(cw.hwnd, BM_SETCHECK, state, 0);
}

}  // namespace

const Adapter kButtonAdapter{
    [](const Form&, const Control&, Creation& how) {
      how.cls = WC_BUTTONW;
      how.style |= BS_PUSHBUTTON | WS_TABSTOP;
    },
    nullptr,
    [](Win32Ui&, ControlWindow& cw) { SyncCaption(cw); },
    [](Win32Ui& ui, ControlWindow& cw, WORD code) {
      // A push button fires Click on each BN_CLICKED.
      if (code == BN_CLICKED) ui.Fire(cw, "Click");
    },
};

const Adapter kCheckBoxAdapter{
    [](const Form&, const Control&, Creation& how) {
      how.cls = WC_BUTTONW;
      how.style |= BS_AUTOCHECKBOX | WS_TABSTOP;
    },
    nullptr,
    [](Win32Ui&, ControlWindow& cw) { SyncCheck(cw); },
    [](Win32Ui& ui, ControlWindow& cw, WORD code) {
      if (code != BN_CLICKED) return;
      // The auto check box has already toggled itself, so the model reads the new state from the
      // window before Click fires.
      cw.c->value = SendMessageW(cw.hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
      ui.Fire(cw, "Click");
    },
};

const Adapter kOptionAdapter{
    [](const Form& form, const Control& c, Creation& how) {
      how.cls = WC_BUTTONW;
      how.style |= BS_AUTORADIOBUTTON;
      // The first option of each container starts its group.
      bool first = true;
      // The controls are scanned in the form's order up to this one; any earlier option button in
      // the same container means this one joins an existing group.
      for (auto& o : form.Controls()) {
        if (o.get() == &c) break;
        if (o->kind == ControlKind::OptionButton && o->container == c.container) first = false;
      }
      if (first) how.style |= WS_GROUP | WS_TABSTOP;
    },
    nullptr,
    [](Win32Ui&, ControlWindow& cw) { SyncCheck(cw); },
    [](Win32Ui& ui, ControlWindow& cw, WORD code) {
      // Only a click that leaves this option checked is acted on.
      if (code != BN_CLICKED || SendMessageW(cw.hwnd, BM_GETCHECK, 0, 0) != BST_CHECKED) return;
      Control& c = *cw.c;
      // Click fires only when this option was not already the chosen one in the model.
      bool changed = c.value == 0;
      // Every option in the same container is cleared in the model and this one is then set, which
      // keeps one option chosen per container.
      for (auto& o : cw.fw->form->Controls())
        if (o->kind == ControlKind::OptionButton && o->container == c.container) o->value = 0;
      c.value = 1;
      if (changed) ui.Fire(cw, "Click");
    },
};

}  // namespace bt::win32
