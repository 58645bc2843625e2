// Text boxes, labels, lines and hyperlinks.
#include "ui/win32/win32_window.h"

namespace bt::win32 {

namespace {

// Wraps the whole caption in a single <a> element, so the entire text is one link. The characters
// < and > are escaped so the caption cannot open or close markup. For example, "a<b" becomes
// "<a>a&lt;b</a>".
std::string LinkMarkup(const std::string& caption) {
  std::string out = "<a>";
  for (char ch : caption) {
    if (ch == '<') out += "&lt;";
    else if (ch == '>') out += "&gt;";
    else out += ch;
  }
  return out + "</a>";
}

}  // namespace

// The buffer has one extra character for the terminator. It is then cut to the count
// GetWindowTextW actually copied, and a count of zero or less gives an empty string.
std::wstring WindowText(HWND h) {
  int n = GetWindowTextLengthW(h);
  std::wstring s(static_cast<std::size_t>(n) + 1, L'\0');
  n = GetWindowTextW(h, s.data(), n + 1);
  s.resize(static_cast<std::size_t>(std::max(n, 0)));
  return s;
}

const Adapter kTextBoxAdapter{
    [](const Form&, const Control& c, Creation& how) {
      how.cls = WC_EDITW;
      how.ex = WS_EX_CLIENTEDGE;
      how.style |= WS_TABSTOP | ES_AUTOHSCROLL;
      if (c.password) how.style |= ES_PASSWORD;
      // Alignment 2 centres the text, 1 aligns it right, and any other value leaves it left.
      if (c.alignment == 2) how.style |= ES_CENTER;
      else if (c.alignment == 1) how.style |= ES_RIGHT;
      if (c.multiLine) how.style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
      // A text box starts with the model's text, which replaces the caption EnsureControls put
      // there by default.
      how.text = Wide(c.text);
    },
    [](Win32Ui&, ControlWindow& cw) { cw.caption = cw.c->text; },
    [](Win32Ui&, ControlWindow& cw) {
      // The window is written only when it differs from the model. This keeps typing and the caret
      // from being reset by every sync. The EN_CHANGE it raises then finds the text equal and
      // fires nothing.
      if (Narrow(WindowText(cw.hwnd)) != cw.c->text) SetWindowTextW(cw.hwnd, Wide(cw.c->text).c_str());
    },
    [](Win32Ui& ui, ControlWindow& cw, WORD code) {
      Control& c = *cw.c;
      FormWindow* fw = cw.fw;
      // A user edit is copied into the model before Change fires, so the handler reads the new
      // text.
      if (code == EN_CHANGE) {
        std::string t = Narrow(WindowText(cw.hwnd));
        if (t != c.text) {
          c.text = t;
          ui.Fire(cw, "Change");
        }
      } else if (code == EN_SETFOCUS) {
        // The form's focus is recorded by the control's full name.
        fw->form->focus = c.FullName();
      } else if (code == EN_KILLFOCUS) {
        // Leaving a text box validates it, as the scenarios' "leave" does; a refusal
        // takes the focus back (after this notification, as SetFocus here would
        // re-enter) and drops the click that moved it.
        if (ui.FireChecked(cw, "Validate")) {
          // The focus is cleared only after validation allows leaving.
          if (fw->form) fw->form->focus.clear();
          ui.Fire(cw, "LostFocus");
        } else if (fw->form) {
          // While dropClicks is set, ChildMessage swallows commands from controls other than text
          // boxes. The kRefocus handler clears it.
          fw->dropClicks = true;
          PostMessageW(fw->hwnd, kRefocus, reinterpret_cast<WPARAM>(&cw), 0);
        }
      }
    },
};

namespace {

// The label text is written only when the model's caption differs from the last one set.
void SyncLabel(Win32Ui&, ControlWindow& cw) {
  if (cw.caption == cw.c->caption) return;
  SetWindowTextW(cw.hwnd, Wide(cw.c->caption).c_str());
  cw.caption = cw.c->caption;
}

// These notifications arrive only because the label is created with SS_NOTIFY. The static window
// made in place of a hyperlink uses the same handler.
void LabelClicked(Win32Ui& ui, ControlWindow& cw, WORD code) {
  if (code == STN_CLICKED) ui.Fire(cw, "Click");
  else if (code == STN_DBLCLK) ui.Fire(cw, "DblClick");
}

}  // namespace

const Adapter kLabelAdapter{
    [](const Form&, const Control& c, Creation& how) {
      how.cls = WC_STATICW;
      how.style |= SS_NOTIFY | (c.alignment == 2 ? SS_CENTER : c.alignment == 1 ? SS_RIGHT : SS_LEFT);
    },
    nullptr,
    &SyncLabel,
    &LabelClicked,
};

const Adapter kLineAdapter{
    [](const Form&, const Control& c, Creation& how) {
      how.cls = WC_STATICW;
      // The line's orientation follows its shape. A line whose width is at least its height is
      // horizontal; for example, 2000×15 twips gives a horizontal line.
      how.style |= c.width >= c.height ? SS_ETCHEDHORZ : SS_ETCHEDVERT;
      how.text.clear();
    },
};

// A SysLink; where the link control cannot be made, a clickable label.
const Adapter kLinkAdapter{
    [](const Form&, const Control& c, Creation& how) {
      how.cls = WC_LINK;
      how.style |= WS_TABSTOP;
      // The link control shows the caption as markup, so it goes through LinkMarkup both here and
      // in update.
      how.text = Wide(LinkMarkup(c.caption));
    },
    nullptr,
    [](Win32Ui&, ControlWindow& cw) {
      if (cw.caption == cw.c->caption) return;
      SetWindowTextW(cw.hwnd, Wide(LinkMarkup(cw.c->caption)).c_str());
      cw.caption = cw.c->caption;
    },
    &LabelClicked,
    [](Win32Ui& ui, ControlWindow& cw, NMHDR* nm, LRESULT& result) {
      // A mouse click (NM_CLICK) and the Enter key (NM_RETURN) both fire Click. Any other
      // notification returns false and is left to default handling.
      if (nm->code != NM_CLICK && nm->code != NM_RETURN) return false;
      ui.Fire(cw, "Click");
      result = 0;
      return true;
    },
};

}  // namespace bt::win32
