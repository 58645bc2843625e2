// Frames, pictures and images: windows of the renderer's own panel class, which draw
// a frame's edge and caption or a picture, and pass their children's notifications on.
#include <windowsx.h>

#include <algorithm>

#include "ui/win32/win32_window.h"

namespace bt::win32 {

namespace {

// Converts the name to UTF-16 and upper-cases each character with towupper, so that resource
// lookups do not depend on the case the form used. For example, "logo" becomes L"LOGO", and
// LoadPicture then looks for L"PIC_LOGO".
std::wstring Upper(std::string_view name) {
  std::wstring w = Wide(name);
  for (wchar_t& ch : w) ch = static_cast<wchar_t>(towupper(ch));
  return w;
}

// A picture by the name the form gives it: an icon or bitmap resource of the program,
// or a .ico/.bmp file. A picture that cannot be found draws nothing.
HANDLE LoadPicture(HINSTANCE inst, std::string_view name, int fit, bool* isIcon, SIZE* size) {
  *isIcon = false;
  // An empty name loads nothing. isIcon stays false and *size is left as the caller set it.
  if (name.empty()) return nullptr;
  std::wstring res = L"PIC_" + Upper(name);
  // A name with a backslash or a dot is treated as a file path, and any other name as a resource
  // of the program. For example, "logo.ico" is read from a file, while "LOGO" is read from the
  // resource PIC_LOGO.
  bool file = name.find('\\') != std::string_view::npos || name.find('.') != std::string_view::npos;
  // The icon size is the largest of these that is no larger than fit. A fit of 40 gives 32, and a
  // fit of 100 gives 48. When fit is under 16, no entry matches and want keeps 16.
  int sizes[] = {48, 32, 24, 22, 16};
  int want = 16;
  for (int s : sizes)
    if (s <= fit) { want = s; break; }
  HANDLE h = nullptr;
  if (file) {
    std::wstring path = Wide(name);
    // The file is tried first as an icon at the chosen size. Only if that fails is it loaded as a
    // bitmap at its own size.
    h = LoadImageW(nullptr, path.c_str(), IMAGE_ICON, want, want, LR_LOADFROMFILE);
    if (h) *isIcon = true;
    else h = LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  } else {
    // The icon load is attempted only when a group-icon resource of that name exists. Otherwise
    // the name goes straight to the bitmap load below.
    if (FindResourceW(inst, res.c_str(), MAKEINTRESOURCEW(14)) != nullptr) {  // RT_GROUP_ICON
      h = LoadImageW(inst, res.c_str(), IMAGE_ICON, want, want, LR_DEFAULTCOLOR);
      if (h) *isIcon = true;
    }
    // LR_CREATEDIBSECTION keeps the bitmap as a DIB section, so it can be selected into a memory
    // DC in PaintPanel.
    if (!h) h = LoadImageW(inst, res.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  }
  if (!h) return nullptr;
  // The icon's size is read from its bitmaps. An icon with no colour bitmap keeps its AND and XOR
  // masks in one bitmap of twice the height, which is why that height is halved.
  if (*isIcon) {
    ICONINFO ii{};
    BITMAP bm{};
    if (GetIconInfo(static_cast<HICON>(h), &ii)) {
      if (GetObjectW(ii.hbmColor ? ii.hbmColor : ii.hbmMask, sizeof bm, &bm)) {
        size->cx = bm.bmWidth;
        size->cy = ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
      }
      // GetIconInfo hands the caller its own copies of both bitmaps, so they are deleted here once
      // measured.
      if (ii.hbmColor) DeleteObject(ii.hbmColor);
      if (ii.hbmMask) DeleteObject(ii.hbmMask);
    }
  } else {
    BITMAP bm{};
    if (GetObjectW(h, sizeof bm, &bm)) size->cx = bm.bmWidth, size->cy = bm.bmHeight;
  }
  // The caller owns the handle. It must be freed with DestroyIcon when *isIcon is true, and with
  // DeleteObject otherwise, as the panel adapter's update does.
  return h;
}

// Paints a panel. A frame gets an etched edge with its caption set into the top edge. A picture or
// image with a loaded handle gets that image drawn. A panel with neither gets only the background
// erased by BeginPaint with the class brush.
void PaintPanel(ControlWindow& cw, HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  Control& c = *cw.c;
  if (c.kind == ControlKind::Frame) {
    // The control's own font is selected before measuring, so the text metrics below match the
    // caption that is drawn.
    HGDIOBJ old = SelectObject(dc, cw.fw->ui->Font(c.fontSize));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    RECT edge = r;
    // The edge starts half a line down, so the caption line straddles the top edge. With tmHeight
    // 14, the edge is drawn 7 pixels below the top.
    edge.top += tm.tmHeight / 2;
    DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
    if (!c.caption.empty()) {
      std::wstring t = Wide(c.caption);
      RECT tr{r.left + 8, r.top, r.right - 8, r.top + tm.tmHeight};
      RECT calc = tr;
      // DT_CALCRECT only measures the caption into calc. That rectangle, widened by 2 pixels on
      // each side, is filled with the face colour to erase the edge behind the text.
      DrawTextW(dc, t.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
      calc.left -= 2, calc.right += 2;
      FillRect(dc, &calc, GetSysColorBrush(COLOR_BTNFACE));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(c.enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
      DrawTextW(dc, t.c_str(), -1, &tr, DT_SINGLELINE);
    }
    SelectObject(dc, old);
  } else if (cw.image) {
    int w = r.right - r.left, h = r.bottom - r.top;
    if (cw.imageIsIcon) {
      // Without stretch, an icon keeps its own size (32 when unknown), is clipped to the client
      // area and is centred. For example, a 48×48 icon in a 40×60 panel is drawn 40×48 at (0,6).
      // With stretch, it fills the panel.
      int iw = c.stretch ? w : std::min<int>(cw.imageSize.cx ? cw.imageSize.cx : 32, w);
      int ih = c.stretch ? h : std::min<int>(cw.imageSize.cy ? cw.imageSize.cy : 32, h);
      DrawIconEx(dc, (w - iw) / 2, (h - ih) / 2, static_cast<HICON>(cw.image), iw, ih, 0, nullptr, DI_NORMAL);
    } else {
      // A bitmap has to be selected into a memory DC before it can be blitted.
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, cw.image);
      if (c.stretch) {
        SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, 0, 0, w, h, mem, 0, 0, cw.imageSize.cx, cw.imageSize.cy, SRCCOPY);
      } else {
        // The picture's corner colour is its background: the window's own shows through.
        int bw = std::min<int>(w, cw.imageSize.cx), bh = std::min<int>(h, cw.imageSize.cy);
        // Without stretch, the bitmap is drawn at its own size from the top-left corner and
        // clipped to the panel.
        GdiTransparentBlt(dc, 0, 0, bw, bh, mem, 0, 0, bw, bh, GetPixel(mem, 0, 0));
      }
      // The old object is put back before the DC is deleted. The bitmap itself stays owned by the
      // ControlWindow.
      SelectObject(mem, old);
      DeleteDC(mem);
    }
  }
  EndPaint(hwnd, &ps);
}

}  // namespace

// Window procedure of the panel class. At WM_NCCREATE it stores the ControlWindow passed as the
// create parameter; EnsureControls passes one only for adapters that set panel. Messages that
// arrive before then find no ControlWindow and get default handling.
LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* cw = reinterpret_cast<ControlWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  FormWindow* fw = cw ? cw->fw : nullptr;
  LRESULT result = 0;
  // WM_COMMAND, WM_NOTIFY and scroll messages from controls inside a frame are routed the same way
  // as at form level. The two private messages are left for the form window's procedure, which is
  // where they are posted.
  if (msg != kDeferredEvent && msg != kRefocus && ChildMessage(fw, msg, wp, lp, result)) return result;
  // Once the form is unloaded, its form pointer is null and only default handling remains.
  if (cw && fw && fw->form) {
    switch (msg) {
      case WM_PAINT: PaintPanel(*cw, hwnd); return 0;
      case WM_LBUTTONUP: {
        RECT r;
        GetClientRect(hwnd, &r);
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        // Click fires only when the button is released inside the panel, so dragging out and
        // releasing cancels it. Frames never fire Click or DblClick.
        if (PtInRect(&r, p) && cw->c->kind != ControlKind::Frame) fw->ui->Fire(*cw, "Click");
        return 0;
      }
      case WM_LBUTTONDBLCLK:
        if (cw->c->kind != ControlKind::Frame) fw->ui->Fire(*cw, "DblClick");
        return 0;
      case WM_SETCURSOR:
        // Pictures that do something when clicked say so with the hand.
        if (reinterpret_cast<HWND>(wp) == hwnd && cw->c->events.count("Click") && cw->c->kind != ControlKind::Frame) {
          SetCursor(LoadCursorW(nullptr, IDC_HAND));
          return TRUE;
        }
        break;
      // The edge, the caption and a centred icon all depend on the client size, so the whole panel
      // is repainted.
      case WM_SIZE: InvalidateRect(hwnd, nullptr, TRUE); break;
      default: break;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

const Adapter kPanelAdapter{
    [](const Form&, const Control&, Creation& how) {
      how.cls = kPanelClass;
      // WS_CLIPCHILDREN keeps the panel's painting off its children. WS_EX_CONTROLPARENT lets
      // IsDialogMessage walk into them.
      how.style |= WS_CLIPCHILDREN;
      how.ex = WS_EX_CONTROLPARENT;
      how.panel = true;
    },
    nullptr,
    [](Win32Ui& ui, ControlWindow& cw) {
      Control& c = *cw.c;
      HWND h = cw.hwnd;
      if (c.kind == ControlKind::Frame) {
        // A frame's caption is compared with the last one set, so the window text changes only
        // when the model's caption changes.
        if (cw.caption != c.caption) {
          cw.caption = c.caption;
          SetWindowTextW(h, Wide(c.caption).c_str());
          InvalidateRect(h, nullptr, TRUE);
        }
        return;
      }
      // A picture is reloaded only when its name changes, not when the panel is resized.
      if (cw.picture == c.picture) return;
      if (cw.image) {
        if (cw.imageIsIcon) DestroyIcon(static_cast<HICON>(cw.image));
        else DeleteObject(cw.image);
      }
      // LoadPicture writes the size only on success, so it is reset first to keep a failed load
      // from keeping the old size.
      cw.imageSize = SIZE{0, 0};
      // The fit is the smaller side of cw.rc, which Sync updates before calling update. A 40×60
      // panel asks for an icon of at most 40, which gives 32.
      cw.image = LoadPicture(ui.Instance(), c.picture, std::min(cw.rc.right - cw.rc.left, cw.rc.bottom - cw.rc.top),
                             &cw.imageIsIcon, &cw.imageSize);
      cw.picture = c.picture;
      InvalidateRect(h, nullptr, TRUE);
    },
};

// The same lookup as a panel picture, with the measured size dropped, for the form's big and small
// icons.
HANDLE LoadFormIcon(HINSTANCE inst, std::string_view name, int size, bool* isIcon) {
  SIZE sz{};
  return LoadPicture(inst, name, size, isIcon, &sz);
}

}  // namespace bt::win32
