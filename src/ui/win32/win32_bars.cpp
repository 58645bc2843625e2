// Progress bars (with their text drawn over the bar) and scroll bars.
#include <algorithm>

#include "ui/win32/win32_window.h"

namespace bt::win32 {

namespace {

// The bar text is drawn over the bar after the control has painted itself.
LRESULT CALLBACK ProgressTextProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
  // Only a WM_PAINT that brings no device context is handled here; one that passes a DC in wp goes
  // straight to the default procedure at the end.
  if (msg == WM_PAINT && wp == 0) {
    auto* cw = reinterpret_cast<ControlWindow*>(ref);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    // The bar first paints itself into the same DC, so the text drawn afterwards lands on top of
    // its fill.
    DefSubclassProc(hwnd, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    if (cw && cw->c && !cw->c->caption.empty()) {
      RECT r;
      GetClientRect(hwnd, &r);
      // The control's own font is selected for the text and put back before EndPaint.
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(0, 0, 0));
      std::wstring t = Wide(cw->c->caption);
      DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, old);
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  // The subclass is removed as the window is destroyed, and the message still goes on to the
  // default procedure.
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &ProgressTextProc, 1);
  return DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace

const Adapter kProgressAdapter{
    [](const Form&, const Control&, Creation& how) {
      how.cls = PROGRESS_CLASSW;
      how.style |= PBS_SMOOTH;
      how.text.clear();
    },
    [](Win32Ui&, ControlWindow& cw) {
      // The ControlWindow's address is the subclass data that each paint reads back to find the
      // caption.
      SetWindowSubclass(cw.hwnd, &ProgressTextProc, 1, reinterpret_cast<DWORD_PTR>(&cw));
    },
    [](Win32Ui&, ControlWindow& cw) {
      Control& c = *cw.c;
      HWND h = cw.hwnd;
      if (c.min != cw.min || c.max != cw.max) {
        SendMessageW(h, PBM_SETRANGE32, static_cast<WPARAM>(c.min), c.max);
        cw.min = c.min, cw.max = c.max;
        // A new range sets the cached value to INT_MIN, which no ordinary position matches, so
        // PBM_SETPOS is sent again below.
        cw.value = INT_MIN;
      }
      if (c.value != cw.value) {
        SendMessageW(h, PBM_SETPOS, static_cast<WPARAM>(c.value), 0);
        cw.value = c.value;
        // Invalidated without erasing, so the caption drawn over the bar is redrawn with the new
        // fill.
        InvalidateRect(h, nullptr, FALSE);
      }
      if (cw.caption != c.caption) {
        cw.caption = c.caption;
        // Kept as the window text too, so that tools reading the window see the bar text.
        SetWindowTextW(h, Wide(c.caption).c_str());
        InvalidateRect(h, nullptr, FALSE);
      }
    },
};

const Adapter kScrollBarAdapter{
    [](const Form&, const Control& c, Creation& how) {
      how.cls = WC_SCROLLBARW;
      // The orientation comes from the shape: a control taller than it is wide, or a square one,
      // becomes vertical.
      how.style |= c.height >= c.width ? SBS_VERT : SBS_HORZ;
      how.text.clear();
    },
    nullptr,
    [](Win32Ui&, ControlWindow& cw) {
      Control& c = *cw.c;
      // cw.listIndex keeps the largeChange last seen, so a change to largeChange alone also
      // resends the scroll info.
      if (c.min != cw.min || c.max != cw.max || c.value != cw.value || c.largeChange != cw.listIndex) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_POS | SIF_PAGE, c.min, c.max, 0, c.value, 0};
        SetScrollInfo(cw.hwnd, SB_CTL, &si, TRUE);
        cw.min = c.min, cw.max = c.max, cw.value = c.value, cw.listIndex = c.largeChange;
      }
    },
    nullptr,
    nullptr,
    [](Win32Ui& ui, ControlWindow& cw, WORD code) {
      Control& c = *cw.c;
      int v = c.value;
      // Lines move by smallChange, pages by largeChange, and top and bottom go to the ends of the
      // range; any other code, such as SB_ENDSCROLL, changes nothing.
      switch (code) {
        case SB_LINEUP: v -= c.smallChange; break;
        case SB_LINEDOWN: v += c.smallChange; break;
        case SB_PAGEUP: v -= c.largeChange; break;
        case SB_PAGEDOWN: v += c.largeChange; break;
        case SB_TOP: v = c.min; break;
        case SB_BOTTOM: v = c.max; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          // While the thumb is dragged, its position is read from the control itself.
          SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
          GetScrollInfo(cw.hwnd, SB_CTL, &si);
          v = si.nTrackPos;
          break;
        }
        default: return;
      }
      // The result is kept in range: a value of 95 with largeChange 10 and max 100 pages down to
      // 100, not 105.
      v = std::clamp(v, c.min, c.max);
      // Change fires only when the value actually moved, so a line up while already at min fires
      // nothing.
      if (v != c.value) {
        c.value = v;
        ui.Fire(cw, "Change");
      }
    },
};

}  // namespace bt::win32
