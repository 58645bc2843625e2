// The list view adapter: a virtual list view (LVS_OWNERDATA) that pulls each row it
// paints from the form model, so filling a list costs what the model costs. The window
// holds no row of its own; a sync tells it how many rows there are and which changed.
//
// Tick boxes of an owner-data list are drawn from the model's ticks through the state
// image callback. Neither Windows nor Wine toggles them itself: a click on the box
// (NM_CLICK on LVHT_ONITEMSTATEICON) and the space bar (LVN_KEYDOWN) do it here.
#include <algorithm>
#include <string_view>

#include "platform/text.h"
#include "ui/win32/win32_window.h"

namespace bt::win32 {

namespace {

std::uint64_t Digest(const ListItem& item) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (const std::string& cell : item.cells) {
    for (unsigned char ch : cell) h = (h ^ ch) * 1099511628211ull;
    h = (h ^ 0x1f) * 1099511628211ull;
  }
  return h;
}

void SetState(HWND h, int i, UINT state, UINT mask) {
  LVITEMW it{};
  it.stateMask = mask;
  it.state = state;
  SendMessageW(h, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
}

void SyncColumns(Win32Ui& ui, ControlWindow& cw) {
  Control& c = *cw.c;
  HWND h = cw.hwnd;
  if (c.columns == cw.columns && c.columnWidths == cw.columnWidths) return;
  while (SendMessageW(h, LVM_DELETECOLUMN, 0, 0)) {}
  RECT r;
  GetClientRect(h, &r);
  int n = static_cast<int>(c.columns.size());
  for (int i = 0; i < n; ++i) {
    std::wstring t = Wide(c.columns[static_cast<std::size_t>(i)]);
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    col.pszText = t.data();
    col.iSubItem = i;
    int w = i < static_cast<int>(c.columnWidths.size()) ? c.columnWidths[static_cast<std::size_t>(i)] : 0;
    col.cx = w > 0 ? ui.Px(w) : std::max<int>(60, (r.right - GetSystemMetrics(SM_CXVSCROLL)) / std::max(n, 1));
    SendMessageW(h, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
  }
  cw.columns = c.columns;
  cw.columnWidths = c.columnWidths;
  cw.sortColumn = -1;  // new header items carry no arrow
  InvalidateRect(h, nullptr, TRUE);
}

void SyncSortArrow(ControlWindow& cw) {
  Control& c = *cw.c;
  int shown = SortedAsShown(c) ? c.sortColumn : -1;
  if (shown == cw.sortColumn && (shown < 0 || c.sortDescending == cw.sortDescending)) return;
  HWND header = reinterpret_cast<HWND>(SendMessageW(cw.hwnd, LVM_GETHEADER, 0, 0));
  int n = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  for (int i = 0; i < n; ++i) {
    HDITEMW hd{};
    hd.mask = HDI_FORMAT;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&hd));
    hd.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (i == shown) hd.fmt |= c.sortDescending ? HDF_SORTDOWN : HDF_SORTUP;
    SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&hd));
  }
  cw.sortColumn = shown;
  cw.sortDescending = c.sortDescending;
}

// A column heading's tip is a tool of the form's tooltip over that header item: the
// header is its own window, so the list view's tool would never say which column the
// mouse is on. The places follow the columns as they are made and resized.
void SyncHeaderTips(ControlWindow& cw) {
  HWND tip = cw.fw->tooltip;
  HWND header = reinterpret_cast<HWND>(SendMessageW(cw.hwnd, LVM_GETHEADER, 0, 0));
  if (!tip || !header) return;
  const std::vector<std::string>& want = cw.c->columnToolTips;
  const auto n = static_cast<std::size_t>(std::max<LRESULT>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 0));
  const std::size_t had = cw.headerTips.size();
  cw.headerTips.resize(std::max(n, had));
  cw.headerTipRects.resize(cw.headerTips.size());
  for (std::size_t i = 0; i < cw.headerTips.size(); ++i) {
    const std::string text = i < n && i < want.size() ? want[i] : std::string();
    RECT r{};
    if (i < n) SendMessageW(header, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
    std::string& shown = cw.headerTips[i];
    if (text.empty() && shown.empty()) continue;
    std::wstring w = Wide(text);
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = header;
    ti.uId = i;
    ti.rect = r;
    ti.lpszText = w.data();
    if (shown.empty()) {
      SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    } else if (text.empty()) {
      SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    } else {
      if (text != shown) SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
      if (!EqualRect(&r, &cw.headerTipRects[i])) SendMessageW(tip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    shown = text;
    cw.headerTipRects[i] = r;
  }
  cw.headerTips.resize(n);
  cw.headerTipRects.resize(n);
}

// The user ticked or cleared row i: the model first, then the row's ItemCheck.
void ToggleTick(ControlWindow& cw, int i) {
  Control& c = *cw.c;
  if (!c.checkBoxes || i < 0 || static_cast<std::size_t>(i) >= c.items.size()) return;
  ListItem& li = c.items[static_cast<std::size_t>(i)];
  li.ticked = !li.ticked;
  if (static_cast<std::size_t>(i) < cw.rows.size()) cw.rows[static_cast<std::size_t>(i)].ticked = li.ticked;
  SendMessageW(cw.hwnd, LVM_REDRAWITEMS, static_cast<WPARAM>(i), i);
  PostEvent(cw.fw, &cw, "ItemCheck", i);
}

void AnswerDisplayInfo(ControlWindow& cw, NMLVDISPINFOW& d) {
  const Control& c = *cw.c;
  LVITEMW& it = d.item;
  if (it.iItem < 0 || static_cast<std::size_t>(it.iItem) >= c.items.size()) return;
  const ListItem& li = c.items[static_cast<std::size_t>(it.iItem)];
  if ((it.mask & LVIF_TEXT) && it.pszText && it.cchTextMax > 0) {
    auto sub = static_cast<std::size_t>(std::max(it.iSubItem, 0));
    std::u16string text = sub < li.cells.size() ? Utf8ToUtf16(li.cells[sub]) : std::u16string();
    std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(it.cchTextMax - 1));
    std::copy_n(text.begin(), n, it.pszText);
    it.pszText[n] = L'\0';
  }
  if ((it.mask & LVIF_STATE) && c.checkBoxes) {
    it.state = (it.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(li.ticked ? 2 : 1);
    it.stateMask |= LVIS_STATEIMAGEMASK;
  }
}

void Create(const Form&, const Control&, Creation& how) {
  how.cls = WC_LISTVIEWW;
  how.ex = WS_EX_CLIENTEDGE;
  how.style |= WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_OWNERDATA;
  how.text.clear();
}

void Created(Win32Ui&, ControlWindow& cw) {
  DWORD lx = LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | (cw.c->checkBoxes ? LVS_EX_CHECKBOXES : 0);
  SendMessageW(cw.hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, lx, lx);
  // The tick boxes are the model's: the window asks for them with each row it paints.
  if (cw.c->checkBoxes) SendMessageW(cw.hwnd, LVM_SETCALLBACKMASK, LVIS_STATEIMAGEMASK, 0);
}

void Update(Win32Ui& ui, ControlWindow& cw) {
  Control& c = *cw.c;
  HWND h = cw.hwnd;
  SyncColumns(ui, cw);
  const std::size_t n = c.items.size(), old = cw.rows.size();
  if (n != old) {
    // Rows added at the end or taken away: the window repaints only what it shows.
    SendMessageW(h, LVM_SETITEMCOUNT, static_cast<WPARAM>(n), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    // The window keeps selection of its own: set it afresh for the rows it had selected.
    for (std::size_t i = 0; i < std::min(n, old); ++i)
      if (cw.rows[i].selected) cw.rows[i].selected = !c.items[i].selected;
    cw.rows.resize(n);
  }
  // Changed rows are repainted in runs; rows whose selection differs get it set.
  std::size_t first = n;
  auto flush = [&](std::size_t end) {
    if (first < end) SendMessageW(h, LVM_REDRAWITEMS, first, static_cast<LPARAM>(end - 1));
    first = n;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const ListItem& li = c.items[i];
    ShownRow& row = cw.rows[i];
    const bool fresh = i >= old;
    std::uint64_t d = Digest(li);
    if (!fresh && (row.digest != d || row.ticked != li.ticked)) {
      if (first == n) first = i;
    } else {
      flush(i);
    }
    row.digest = d;
    row.ticked = li.ticked;
    if ((fresh && li.selected) || (!fresh && row.selected != li.selected))
      SetState(h, static_cast<int>(i), li.selected ? LVIS_SELECTED | LVIS_FOCUSED : 0, LVIS_SELECTED | LVIS_FOCUSED);
    row.selected = li.selected;
  }
  flush(n);
  SyncSortArrow(cw);
  SyncHeaderTips(cw);
  SyncShellView(ui, cw);
}

bool Notify(Win32Ui& ui, ControlWindow& cw, NMHDR* nm, LRESULT& result) {
  Control& c = *cw.c;
  FormWindow* fw = cw.fw;
  result = 0;
  switch (nm->code) {
    case LVN_GETDISPINFOW:
      AnswerDisplayInfo(cw, *reinterpret_cast<NMLVDISPINFOW*>(nm));
      return true;
    case LVN_ITEMCHANGED: {
      // Only selection reaches here from an owner-data list; ticks come by click and key.
      auto* lv = reinterpret_cast<NMLISTVIEW*>(nm);
      if (!(lv->uChanged & LVIF_STATE) || !((lv->uOldState ^ lv->uNewState) & LVIS_SELECTED)) return true;
      bool selected = (lv->uNewState & LVIS_SELECTED) != 0;
      if (lv->iItem < 0) {  // every row
        for (std::size_t i = 0; i < c.items.size(); ++i) {
          c.items[i].selected = selected;
          if (i < cw.rows.size()) cw.rows[i].selected = selected;
        }
        return true;
      }
      auto i = static_cast<std::size_t>(lv->iItem);
      if (i >= c.items.size()) return true;
      c.items[i].selected = selected;
      if (i < cw.rows.size()) cw.rows[i].selected = selected;
      if (selected) PostEvent(fw, &cw, "ItemClick", lv->iItem);
      return true;
    }
    case NM_CLICK:
    case NM_DBLCLK: {
      auto* act = reinterpret_cast<NMITEMACTIVATE*>(nm);
      LVHITTESTINFO ht{};
      ht.pt = act->ptAction;
      SendMessageW(cw.hwnd, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&ht));
      if (c.checkBoxes && ht.iItem >= 0 && (ht.flags & LVHT_ONITEMSTATEICON)) {
        // Each click on a box turns it, as a check box does (a double click twice).
        ToggleTick(cw, ht.iItem);
      } else if (nm->code == NM_DBLCLK) {
        PostEvent(fw, &cw, "DblClick");
      }
      return true;
    }
    case LVN_KEYDOWN:
      if (reinterpret_cast<NMLVKEYDOWN*>(nm)->wVKey == VK_SPACE)
        ToggleTick(cw, static_cast<int>(SendMessageW(cw.hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED)));
      return true;
    case LVN_COLUMNCLICK: {
      // Sorting is the model's: the rows move with their ticks and keys, and the window
      // shows them in their new order.
      int column = reinterpret_cast<NMLISTVIEW*>(nm)->iSubItem;
      Control* list = &c;
      ui.Run([list, column] { SortItems(*list, column); });
      PostEvent(fw, &cw, "ColumnClick");
      return true;
    }
    case HDN_ITEMCHANGEDW:
    case HDN_ITEMCHANGEDA:
      // A column resized by the user (the list view passes its header's notifications on).
      SyncHeaderTips(cw);
      return false;
    default: return false;
  }
}

}  // namespace

const Adapter kListViewAdapter{&Create, &Created, &Update, nullptr, &Notify};

}  // namespace bt::win32
