// Drop-down lists, drive lists and list boxes: a list of entries and a chosen one.
#include <algorithm>

#include "ui/win32/win32_window.h"

namespace bt::win32 {

namespace {

void SyncEntries(ControlWindow& cw, bool combo) {
  Control& c = *cw.c;
  HWND h = cw.hwnd;
  // The same steps serve a combo box and a list box, each with its own messages.
  UINT reset = combo ? CB_RESETCONTENT : LB_RESETCONTENT, add = combo ? CB_ADDSTRING : LB_ADDSTRING;
  UINT setSel = combo ? CB_SETCURSEL : LB_SETCURSEL;
  // On any difference the entries are rebuilt whole, and the cached index becomes INT_MIN so the
  // selection is always sent again after the reset cleared it.
  if (c.entries != cw.entries) {
    SendMessageW(h, reset, 0, 0);
    for (const auto& e : c.entries) SendMessageW(h, add, 0, reinterpret_cast<LPARAM>(Wide(e).c_str()));
    cw.entries = c.entries;
    cw.listIndex = INT_MIN;
  }
  int want = c.listIndex;
  // A drop-down with no index chosen takes the first entry equal to its text: the text "b" among
  // the entries "a" and "b" selects index 1.
  if (want < 0 && combo && !c.text.empty()) {
    auto it = std::find(c.entries.begin(), c.entries.end(), c.text);
    if (it != c.entries.end()) want = static_cast<int>(it - c.entries.begin());
  }
  // With no match, want stays negative and is sent as it is, leaving nothing selected.
  if (want != cw.listIndex) {
    SendMessageW(h, setSel, static_cast<WPARAM>(want), 0);
    cw.listIndex = want;
  }
}

// The user chose entry i: the model first, then the control's event.
void Chosen(Win32Ui& ui, ControlWindow& cw, int i, const char* event) {
  Control& c = *cw.c;
  // The model and the cache both take i, so the next sync has nothing to send back to the window.
  c.listIndex = i;
  cw.listIndex = i;
  // The text follows only a valid index; -1, meaning nothing chosen, leaves the text as it was.
  if (i >= 0 && static_cast<std::size_t>(i) < c.entries.size()) c.text = c.entries[static_cast<std::size_t>(i)];
  ui.Fire(cw, event);
}

}  // namespace

const Adapter kComboAdapter{
    [](const Form&, const Control&, Creation& how) {
      how.cls = WC_COMBOBOXW;
      how.style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
      how.text.clear();
    },
    nullptr,
    [](Win32Ui&, ControlWindow& cw) { SyncEntries(cw, true); },
    [](Win32Ui& ui, ControlWindow& cw, WORD code) {
      if (code != CBN_SELCHANGE) return;
      // A drive list tells of a new choice by Change, a drop-down list by Click.
      Chosen(ui, cw, static_cast<int>(SendMessageW(cw.hwnd, CB_GETCURSEL, 0, 0)),
             cw.c->kind == ControlKind::DriveList ? "Change" : "Click");
    },
};

const Adapter kListBoxAdapter{
    [](const Form&, const Control&, Creation& how) {
      how.cls = WC_LISTBOXW;
      how.ex = WS_EX_CLIENTEDGE;
      how.style |= WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
      how.text.clear();
    },
    nullptr,
    [](Win32Ui&, ControlWindow& cw) { SyncEntries(cw, false); },
    [](Win32Ui& ui, ControlWindow& cw, WORD code) {
      // A list box fires Click on a change of selection and DblClick on a double click.
      if (code == LBN_SELCHANGE) Chosen(ui, cw, static_cast<int>(SendMessageW(cw.hwnd, LB_GETCURSEL, 0, 0)), "Click");
      else if (code == LBN_DBLCLK) ui.Fire(cw, "DblClick");
    },
};

}  // namespace bt::win32
