#include "ui/win32/win32_ui.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "platform/win32/win32_util.h"
#include "ui/form.h"
#include "ui/forms.h"
#include "ui/win32/win32_dialogs.h"

namespace bt::win32 {

namespace {

constexpr const wchar_t* kFormClass = L"BrisktuneForm";
constexpr const wchar_t* kPanelClass = L"BrisktunePanel";
constexpr UINT kDeferredEvent = WM_APP + 1;
constexpr UINT kRefocus = WM_APP + 2;  // wParam: the text box whose Validate refused  // wParam: ControlWindow*, lParam: event index
constexpr int kComboDropHeight = 200;       // pixels of list below a drop-down

// Events raised from inside a control's own notification run after it returns, so the
// handler may rebuild the control freely.
constexpr const char* kDeferredEvents[] = {"ItemCheck", "ItemClick", "ColumnClick", "NodeClick",
                                           "Expand", "Collapse", "DblClick"};

bool Contained(const Control& c) { return !c.container.empty(); }

}  // namespace

struct ControlWindow {
  FormWindow* fw = nullptr;
  Control* c = nullptr;
  HWND hwnd = nullptr;
  int id = 0;
  bool container = false;  // other controls sit inside it
  // What the window shows now, to touch only what changed.
  std::string caption, tip, picture;
  int value = INT_MIN, min = INT_MIN, max = INT_MIN, listIndex = INT_MIN;
  int fontTenths = 0;
  bool visible = false, enabled = true, shown = false;
  RECT rc{-1, -1, -1, -1};
  std::vector<std::string> columns, entries;
  std::vector<int> columnWidths;
  std::vector<ListItem> items;
  std::vector<TreeNode> nodes;
  std::vector<HTREEITEM> treeItems;
  int sortColumn = -1;
  bool sortDescending = false;
  bool timerOn = false;
  int timerInterval = 0;
  HANDLE image = nullptr;
  bool imageIsIcon = false;
  SIZE imageSize{0, 0};
};

struct FormWindow {
  Win32Ui* ui = nullptr;
  Form* form = nullptr;  // nullptr once unloaded
  HWND hwnd = nullptr;
  HWND tooltip = nullptr;
  HMENU menu = nullptr;
  std::string menuSignature;
  std::map<int, Control*> menuItems;
  std::vector<std::unique_ptr<ControlWindow>> controls;
  std::map<HWND, ControlWindow*> byHwnd;
  std::map<const Control*, ControlWindow*> byControl;
  std::string caption;
  std::string iconName;
  RECT placed{0, 0, 0, 0};
  bool everShown = false;
  bool syncing = false;  // programmatic changes: notifications are not user input
  // A Validate refused: the focus goes back, and the click that took it is dropped.
  bool dropClicks = false;
  int nextId = 1000;
  HICON bigIcon = nullptr, smallIcon = nullptr;

  ~FormWindow() {
    for (auto& cw : controls)
      if (cw->image) {
        if (cw->imageIsIcon) DestroyIcon(static_cast<HICON>(cw->image));
        else DeleteObject(cw->image);
      }
    if (bigIcon) DestroyIcon(bigIcon);
    if (smallIcon) DestroyIcon(smallIcon);
  }
};

namespace {

std::wstring Upper(std::string_view name) {
  std::wstring w = Wide(name);
  for (wchar_t& ch : w) ch = static_cast<wchar_t>(towupper(ch));
  return w;
}

// A picture by the name the form gives it: an icon or bitmap resource of the program,
// or a .ico/.bmp file. A picture that cannot be found draws nothing.
HANDLE LoadPicture(HINSTANCE inst, std::string_view name, int fit, bool* isIcon, SIZE* size) {
  *isIcon = false;
  if (name.empty()) return nullptr;
  std::wstring res = L"PIC_" + Upper(name);
  bool file = name.find('\\') != std::string_view::npos || name.find('.') != std::string_view::npos;
  int sizes[] = {48, 32, 24, 22, 16};
  int want = 16;
  for (int s : sizes)
    if (s <= fit) { want = s; break; }
  HANDLE h = nullptr;
  if (file) {
    std::wstring path = Wide(name);
    h = LoadImageW(nullptr, path.c_str(), IMAGE_ICON, want, want, LR_LOADFROMFILE);
    if (h) *isIcon = true;
    else h = LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
  } else {
    if (FindResourceW(inst, res.c_str(), MAKEINTRESOURCEW(14)) != nullptr) {  // RT_GROUP_ICON
      h = LoadImageW(inst, res.c_str(), IMAGE_ICON, want, want, LR_DEFAULTCOLOR);
      if (h) *isIcon = true;
    }
    if (!h) h = LoadImageW(inst, res.c_str(), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  }
  if (!h) return nullptr;
  if (*isIcon) {
    ICONINFO ii{};
    BITMAP bm{};
    if (GetIconInfo(static_cast<HICON>(h), &ii)) {
      if (GetObjectW(ii.hbmColor ? ii.hbmColor : ii.hbmMask, sizeof bm, &bm)) {
        size->cx = bm.bmWidth;
        size->cy = ii.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
      }
      if (ii.hbmColor) DeleteObject(ii.hbmColor);
      if (ii.hbmMask) DeleteObject(ii.hbmMask);
    }
  } else {
    BITMAP bm{};
    if (GetObjectW(h, sizeof bm, &bm)) size->cx = bm.bmWidth, size->cy = bm.bmHeight;
  }
  return h;
}

std::wstring WindowText(HWND h) {
  int n = GetWindowTextLengthW(h);
  std::wstring s(static_cast<std::size_t>(n) + 1, L'\0');
  n = GetWindowTextW(h, s.data(), n + 1);
  s.resize(static_cast<std::size_t>(std::max(n, 0)));
  return s;
}

std::string LinkMarkup(const std::string& caption) {
  std::string out = "<a>";
  for (char ch : caption) {
    if (ch == '<') out += "&lt;";
    else if (ch == '>') out += "&gt;";
    else out += ch;
  }
  return out + "</a>";
}

bool SameItems(const std::vector<ListItem>& a, const std::vector<ListItem>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].cells != b[i].cells || a[i].key != b[i].key) return false;
  return true;
}

bool SameNodes(const std::vector<TreeNode>& a, const std::vector<TreeNode>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].key != b[i].key || a[i].parentKey != b[i].parentKey || a[i].text != b[i].text ||
        a[i].image != b[i].image)
      return false;
  return true;
}

// Column sort: numbers by value (sizes, counts), everything else without regard to case.
bool CellLess(const std::string& a, const std::string& b) {
  char* ea = nullptr;
  char* eb = nullptr;
  double da = std::strtod(a.c_str(), &ea), db = std::strtod(b.c_str(), &eb);
  bool na = !a.empty() && ea != a.c_str(), nb = !b.empty() && eb != b.c_str();
  if (na && nb && da != db) return da < db;
  std::wstring wa = Upper(a), wb = Upper(b);
  return wa < wb;
}

LRESULT CALLBACK FormProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK PanelProc(HWND, UINT, WPARAM, LPARAM);

// The bar text is drawn over the bar after the control has painted itself.
LRESULT CALLBACK ProgressTextProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref) {
  if (msg == WM_PAINT && wp == 0) {
    auto* cw = reinterpret_cast<ControlWindow*>(ref);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    DefSubclassProc(hwnd, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    if (cw && cw->c && !cw->c->caption.empty()) {
      RECT r;
      GetClientRect(hwnd, &r);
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
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &ProgressTextProc, 1);
  return DefSubclassProc(hwnd, msg, wp, lp);
}

void RegisterClasses(HINSTANCE inst) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &FormProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kFormClass;
  wc.hIcon = LoadIconW(inst, MAKEINTRESOURCEW(1));
  RegisterClassExW(&wc);
  wc.lpfnWndProc = &PanelProc;
  wc.lpszClassName = kPanelClass;
  wc.hIcon = nullptr;
  wc.style = CS_DBLCLKS;
  RegisterClassExW(&wc);
}

}  // namespace

// ---------------------------------------------------------------------------------------

Win32Ui::Win32Ui(HINSTANCE instance) : instance_(instance) {
  HDC dc = GetDC(nullptr);
  if (dc) {
    dpi_ = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
  }
  if (dpi_ <= 0) dpi_ = 96;
  RegisterClasses(instance_);
}

Win32Ui::~Win32Ui() {
  // The forms may be gone already: their windows must not reach them while they close.
  for (auto& [form, fw] : windows_) {
    fw->form = nullptr;
    dying_.push_back(std::move(fw));
  }
  windows_.clear();
  depth_ = 0;
  Collect();
  for (auto& [k, f] : fonts_) DeleteObject(f);
}

int Win32Ui::Px(double twips) const { return static_cast<int>(std::lround(twips * dpi_ / 1440.0)); }

HFONT Win32Ui::Font(double points) {
  int tenths = static_cast<int>(std::lround(points * 10));
  if (tenths <= 0) tenths = 83;
  auto it = fonts_.find(tenths);
  if (it != fonts_.end()) return it->second;
  LOGFONTW lf{};
  lf.lfHeight = -static_cast<LONG>(std::lround(tenths / 10.0 * dpi_ / 72.0));
  lf.lfWeight = tenths >= 120 ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  wcscpy(lf.lfFaceName, L"Tahoma");
  HFONT f = CreateFontIndirectW(&lf);
  fonts_[tenths] = f;
  return f;
}

void Win32Ui::SetDialogColors(const DialogColors& colors) { ArmDialogColoring(colors); }

namespace {
HWND OwnerFor(const std::map<const Form*, std::unique_ptr<FormWindow>>& windows) {
  HWND active = GetActiveWindow();
  if (active) return active;
  for (auto& [f, fw] : windows)
    if (fw->hwnd && IsWindowVisible(fw->hwnd)) return fw->hwnd;
  return nullptr;
}
}  // namespace

MsgResult Win32Ui::Message(const MessageRequest& request) {
  return ShowMessageBox(OwnerFor(windows_), request);
}

std::optional<std::string> Win32Ui::InputBox(std::string_view prompt, std::string_view title,
                                             std::string_view defaultText) {
  return ShowInputBox(OwnerFor(windows_), prompt, title, defaultText);
}

std::optional<std::string> Win32Ui::FileOpen(std::string_view title, std::string_view filter) {
  return ShowFileOpen(OwnerFor(windows_), title, filter);
}

void Win32Ui::SetWaitCursor(bool on) {
  waitCursor_ = on;
  SetCursor(LoadCursorW(nullptr, on ? IDC_WAIT : IDC_ARROW));
}

void Win32Ui::InitCommonControls() {
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX),
                           ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_LINK_CLASS};
  InitCommonControlsEx(&icc);
}

void Win32Ui::DoEvents() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Win32Ui::Repaint() {
  SyncAll();
  for (auto& [form, fw] : windows_)
    if (fw->hwnd && IsWindowVisible(fw->hwnd)) RedrawWindow(fw->hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

bool Win32Ui::PreTranslate(MSG& msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  if (!root) return false;
  wchar_t cls[64] = {};
  GetClassNameW(root, cls, 63);
  if (wcscmp(cls, kFormClass) != 0) return false;
  return IsDialogMessageW(root, &msg) != FALSE;
}

FormWindow* Win32Ui::Find(const Form& form) const {
  auto it = windows_.find(&form);
  return it == windows_.end() ? nullptr : it->second.get();
}

HWND Win32Ui::WindowOf(const Form& form) const {
  FormWindow* fw = Find(form);
  return fw ? fw->hwnd : nullptr;
}

bool Win32Ui::AnyFormVisible() const {
  for (auto& [f, fw] : windows_)
    if (fw->form && fw->form->visible) return true;
  return false;
}

void Win32Ui::FormLoaded(Form& form) {
  if (Find(form)) return;
  auto fw = std::make_unique<FormWindow>();
  fw->ui = this;
  fw->form = &form;
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  fw->hwnd = CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, Wide(form.caption).c_str(), style,
                             CW_USEDEFAULT, CW_USEDEFAULT, Px(form.width), Px(form.height), nullptr,
                             nullptr, instance_, fw.get());
  fw->caption = form.caption;
  if (fw->hwnd) {
    fw->tooltip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, fw->hwnd,
                                  nullptr, instance_, nullptr);
    if (fw->tooltip) SendMessageW(fw->tooltip, TTM_SETMAXTIPWIDTH, 0, 400);
  }
  windows_[&form] = std::move(fw);
}

void Win32Ui::FormShown(Form& form) {
  FormWindow* fw = Find(form);
  if (!fw) {
    FormLoaded(form);
    fw = Find(form);
  }
  if (!fw || !fw->hwnd) return;
  HWND owner = form.owner ? WindowOf(*form.owner) : nullptr;
  SetWindowLongPtrW(fw->hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  Sync(*fw);
  ShowWindow(fw->hwnd, SW_SHOW);
  SetForegroundWindow(fw->hwnd);
  UpdateWindow(fw->hwnd);
}

void Win32Ui::FormHidden(Form& form) {
  if (FormWindow* fw = Find(form); fw && fw->hwnd) ShowWindow(fw->hwnd, SW_HIDE);
}

void Win32Ui::FormUnloaded(Form& form) {
  auto it = windows_.find(&form);
  if (it == windows_.end()) return;
  std::unique_ptr<FormWindow> fw = std::move(it->second);
  windows_.erase(it);
  fw->form = nullptr;
  if (fw->hwnd) {
    for (auto& cw : fw->controls)
      if (cw->timerOn) KillTimer(fw->hwnd, static_cast<UINT_PTR>(cw->id));
    ShowWindow(fw->hwnd, SW_HIDE);
  }
  dying_.push_back(std::move(fw));
  Collect();
}

void Win32Ui::Collect() {
  if (depth_ > 0) return;
  auto dying = std::move(dying_);
  dying_.clear();
  for (auto& fw : dying) {
    if (fw->hwnd) {
      HWND h = fw->hwnd;
      SetWindowLongPtrW(h, GWLP_USERDATA, 0);
      fw->hwnd = nullptr;
      DestroyWindow(h);
    }
  }
}

void Win32Ui::FormChanged(Form& form) {
  if (FormWindow* fw = Find(form)) Sync(*fw);
}

void Win32Ui::Run(const std::function<void()>& action) {
  ++depth_;
  try {
    action();
  } catch (const std::exception& e) {
    // A handler's failure ends that handler, never the program.
    OutputDebugStringA(e.what());
  } catch (...) {
    OutputDebugStringA("event handler failed");
  }
  --depth_;
  SyncAll();
  Collect();
}

void Win32Ui::Fire(ControlWindow& cw, const char* event) { (void)FireChecked(cw, event); }

bool Win32Ui::FireChecked(ControlWindow& cw, const char* event) {
  if (!cw.fw || !cw.fw->form) return true;
  Control* c = cw.c;
  bool allowed = true;
  Run([c, event, &allowed] { allowed = c->Fire(event); });
  return allowed;
}

void Win32Ui::SyncAll() {
  std::vector<FormWindow*> all;
  for (auto& [f, fw] : windows_) all.push_back(fw.get());
  for (FormWindow* fw : all)
    if (fw->form) Sync(*fw);
}

// ---------------------------------------------------------------------------------------
// Creating the child windows.

void Win32Ui::EnsureControls(FormWindow& fw) {
  Form& form = *fw.form;
  std::map<std::string, Control*, std::less<>> byName;
  std::map<std::string, bool, std::less<>> isContainer;
  for (auto& c : form.Controls()) {
    byName[c->FullName()] = c.get();
    if (c->index < 0) byName[c->name] = c.get();
    if (Contained(*c)) isContainer[c->container] = true;
  }
  bool progress = true;
  while (progress) {
    progress = false;
    for (auto& up : form.Controls()) {
      Control& c = *up;
      if (fw.byControl.count(&c)) continue;
      HWND parent = fw.hwnd;
      if (Contained(c)) {
        auto it = byName.find(c.container);
        if (it != byName.end()) {
          auto cit = fw.byControl.find(it->second);
          if (cit == fw.byControl.end()) continue;  // its container comes first
          if (cit->second->hwnd) parent = cit->second->hwnd;
        }
      }
      auto cw = std::make_unique<ControlWindow>();
      cw->fw = &fw;
      cw->c = &c;
      cw->id = fw.nextId++;
      cw->container = isContainer.count(c.FullName()) > 0 || (c.index < 0 && isContainer.count(c.name) > 0);
      const wchar_t* cls = nullptr;
      DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
      DWORD ex = 0;
      std::wstring text = Wide(c.caption);
      switch (c.kind) {
        case ControlKind::Button: cls = WC_BUTTONW; style |= BS_PUSHBUTTON | WS_TABSTOP; break;
        case ControlKind::CheckBox: cls = WC_BUTTONW; style |= BS_AUTOCHECKBOX | WS_TABSTOP; break;
        case ControlKind::OptionButton: {
          cls = WC_BUTTONW;
          style |= BS_AUTORADIOBUTTON;
          // The first option of each container starts its group.
          bool first = true;
          for (auto& o : form.Controls()) {
            if (o.get() == &c) break;
            if (o->kind == ControlKind::OptionButton && o->container == c.container) first = false;
          }
          if (first) style |= WS_GROUP | WS_TABSTOP;
          break;
        }
        case ControlKind::TextBox:
          cls = WC_EDITW;
          ex = WS_EX_CLIENTEDGE;
          style |= WS_TABSTOP | ES_AUTOHSCROLL;
          if (c.password) style |= ES_PASSWORD;
          if (c.alignment == 2) style |= ES_CENTER;
          else if (c.alignment == 1) style |= ES_RIGHT;
          if (c.multiLine) style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
          text = Wide(c.text);
          break;
        case ControlKind::Label:
          cls = WC_STATICW;
          style |= SS_NOTIFY | (c.alignment == 2 ? SS_CENTER : c.alignment == 1 ? SS_RIGHT : SS_LEFT);
          break;
        case ControlKind::Line: {
          cls = WC_STATICW;
          style |= c.width >= c.height ? SS_ETCHEDHORZ : SS_ETCHEDVERT;
          text.clear();
          break;
        }
        case ControlKind::ListView:
          cls = WC_LISTVIEWW;
          ex = WS_EX_CLIENTEDGE;
          style |= WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SINGLESEL;
          text.clear();
          break;
        case ControlKind::ListBox:
          cls = WC_LISTBOXW;
          ex = WS_EX_CLIENTEDGE;
          style |= WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
          text.clear();
          break;
        case ControlKind::TreeView:
          cls = WC_TREEVIEWW;
          ex = WS_EX_CLIENTEDGE;
          style |= WS_TABSTOP | TVS_HASLINES | TVS_LINESATROOT | TVS_HASBUTTONS | TVS_SHOWSELALWAYS;
          text.clear();
          break;
        case ControlKind::ComboBox:
        case ControlKind::DriveList:
          cls = WC_COMBOBOXW;
          style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
          text.clear();
          break;
        case ControlKind::ProgressBar: cls = PROGRESS_CLASSW; style |= PBS_SMOOTH; text.clear(); break;
        case ControlKind::HyperLink: cls = WC_LINK; style |= WS_TABSTOP; text = Wide(LinkMarkup(c.caption)); break;
        case ControlKind::ScrollBar:
          cls = WC_SCROLLBARW;
          style |= c.height >= c.width ? SBS_VERT : SBS_HORZ;
          text.clear();
          break;
        case ControlKind::Frame:
        case ControlKind::Picture:
        case ControlKind::Image:
          cls = kPanelClass;
          style |= WS_CLIPCHILDREN;
          ex = WS_EX_CONTROLPARENT;
          break;
        case ControlKind::Timer:
        case ControlKind::Menu: break;  // no window of their own
      }
      if (cls) {
        cw->hwnd = CreateWindowExW(ex, cls, text.c_str(), style, 0, 0, 0, 0, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(cw->id)), instance_,
                                   cls == kPanelClass ? cw.get() : nullptr);
        if (!cw->hwnd && c.kind == ControlKind::HyperLink) {
          // Without the link control the caption still works as a clickable label.
          cw->hwnd = CreateWindowExW(0, WC_STATICW, Wide(c.caption).c_str(), style | SS_NOTIFY, 0, 0, 0, 0,
                                     parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(cw->id)),
                                     instance_, nullptr);
        }
      }
      if (cw->hwnd) {
        fw.byHwnd[cw->hwnd] = cw.get();
        if (c.kind == ControlKind::TextBox) cw->caption = c.text;
        else cw->caption = c.caption;
        if (c.kind == ControlKind::ProgressBar) SetWindowSubclass(cw->hwnd, &ProgressTextProc, 1, reinterpret_cast<DWORD_PTR>(cw.get()));
        if (c.kind == ControlKind::ListView) {
          DWORD lx = LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | (c.checkBoxes ? LVS_EX_CHECKBOXES : 0);
          SendMessageW(cw->hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, lx, lx);
        }
        if (c.kind == ControlKind::TreeView) {
          HIMAGELIST il = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
          const wchar_t* icons[] = {L"PIC_TREE_FOLDER", L"PIC_TREE_ITEM", L"PIC_TREE_COMPUTER", L"PIC_TREE_DRIVE"};
          for (const wchar_t* n : icons) {
            HICON ic = static_cast<HICON>(LoadImageW(instance_, n, IMAGE_ICON, 16, 16, 0));
            if (ic) {
              ImageList_AddIcon(il, ic);
              DestroyIcon(ic);
            }
          }
          SendMessageW(cw->hwnd, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(il));
        }
      }
      fw.byControl[&c] = cw.get();
      fw.controls.push_back(std::move(cw));
      progress = true;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Bringing windows in step with the model.

namespace {

void SyncMenu(Win32Ui&, FormWindow& fw) {
  std::string sig;
  for (auto& c : fw.form->Controls())
    if (c->kind == ControlKind::Menu)
      sig += c->menuParent + "\x1f" + c->caption + "\x1f" + (c->visible ? "v" : "-") + (c->enabled ? "e" : "-") +
             (c->value ? "c" : "-") + "\x1e";
  if (sig == fw.menuSignature) return;
  fw.menuSignature = sig;
  HMENU bar = sig.empty() ? nullptr : CreateMenu();
  fw.menuItems.clear();
  int id = 100;
  if (bar) {
    for (auto& top : fw.form->Controls()) {
      if (top->kind != ControlKind::Menu || !top->menuParent.empty() || !top->visible) continue;
      HMENU pop = CreatePopupMenu();
      for (auto& item : fw.form->Controls()) {
        if (item->kind != ControlKind::Menu || item->menuParent != top->caption || !item->visible) continue;
        if (item->caption == "-") {
          AppendMenuW(pop, MF_SEPARATOR, 0, nullptr);
          continue;
        }
        UINT f = MF_STRING | (item->enabled ? 0 : MF_GRAYED) | (item->value ? MF_CHECKED : 0);
        AppendMenuW(pop, f, static_cast<UINT_PTR>(id), Wide(item->caption).c_str());
        fw.menuItems[id++] = item.get();
      }
      AppendMenuW(bar, MF_POPUP | (top->enabled ? 0 : MF_GRAYED), reinterpret_cast<UINT_PTR>(pop),
                  Wide(top->caption).c_str());
    }
  }
  HMENU old = fw.menu;
  SetMenu(fw.hwnd, bar);
  fw.menu = bar;
  if (old) DestroyMenu(old);
}

void SyncTip(FormWindow& fw, ControlWindow& cw) {
  if (!fw.tooltip || !cw.hwnd || cw.tip == cw.c->toolTip) return;
  std::wstring t = Wide(cw.c->toolTip);
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = fw.hwnd;
  ti.uId = reinterpret_cast<UINT_PTR>(cw.hwnd);
  ti.lpszText = t.data();
  if (cw.tip.empty()) SendMessageW(fw.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  else if (cw.c->toolTip.empty()) SendMessageW(fw.tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  else SendMessageW(fw.tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  cw.tip = cw.c->toolTip;
}

void SyncListView(Win32Ui& ui, ControlWindow& cw) {
  Control& c = *cw.c;
  HWND h = cw.hwnd;
  if (c.columns != cw.columns || c.columnWidths != cw.columnWidths) {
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
    cw.sortColumn = -1;
    cw.items.clear();
    SendMessageW(h, LVM_DELETEALLITEMS, 0, 0);
  }
  auto setState = [h](int i, UINT state, UINT mask) {
    LVITEMW it{};
    it.stateMask = mask;
    it.state = state;
    SendMessageW(h, LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
  };
  bool rebuilt = false;
  if (!SameItems(c.items, cw.items)) {
    SendMessageW(h, WM_SETREDRAW, FALSE, 0);
    SendMessageW(h, LVM_DELETEALLITEMS, 0, 0);
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      const ListItem& li = c.items[i];
      std::wstring t = Wide(li.cells.empty() ? std::string() : li.cells[0]);
      LVITEMW it{};
      it.mask = LVIF_TEXT;
      it.iItem = static_cast<int>(i);
      it.pszText = t.data();
      int at = static_cast<int>(SendMessageW(h, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
      for (std::size_t s = 1; s < li.cells.size(); ++s) {
        std::wstring st = Wide(li.cells[s]);
        LVITEMW sub{};
        sub.iSubItem = static_cast<int>(s);
        sub.pszText = st.data();
        SendMessageW(h, LVM_SETITEMTEXTW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&sub));
      }
    }
    SendMessageW(h, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(h, nullptr, TRUE);
    rebuilt = true;
  }
  for (std::size_t i = 0; i < c.items.size(); ++i) {
    const ListItem& li = c.items[i];
    bool known = !rebuilt && i < cw.items.size();
    if (c.checkBoxes && (!known || cw.items[i].ticked != li.ticked))
      setState(static_cast<int>(i), INDEXTOSTATEIMAGEMASK(li.ticked ? 2 : 1), LVIS_STATEIMAGEMASK);
    if (!known || cw.items[i].selected != li.selected)
      setState(static_cast<int>(i), li.selected ? LVIS_SELECTED | LVIS_FOCUSED : 0, LVIS_SELECTED | LVIS_FOCUSED);
  }
  cw.items = c.items;
}

void SyncTree(ControlWindow& cw) {
  Control& c = *cw.c;
  HWND h = cw.hwnd;
  if (!SameNodes(c.nodes, cw.nodes)) {
    SendMessageW(h, WM_SETREDRAW, FALSE, 0);
    SendMessageW(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    cw.treeItems.assign(c.nodes.size(), nullptr);
    std::map<std::string, HTREEITEM> byKey;
    // Parents first, whatever order the model lists them in.
    bool progress = true;
    while (progress) {
      progress = false;
      for (std::size_t i = 0; i < c.nodes.size(); ++i) {
        if (cw.treeItems[i]) continue;
        const TreeNode& n = c.nodes[i];
        HTREEITEM parent = TVI_ROOT;
        if (!n.parentKey.empty()) {
          auto it = byKey.find(n.parentKey);
          if (it == byKey.end()) {
            bool parentExists = std::any_of(c.nodes.begin(), c.nodes.end(),
                                            [&](const TreeNode& p) { return p.key == n.parentKey; });
            if (parentExists) continue;
          } else {
            parent = it->second;
          }
        }
        std::wstring t = Wide(n.text);
        TVINSERTSTRUCTW ins{};
        ins.hParent = parent;
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        ins.item.pszText = t.data();
        ins.item.lParam = static_cast<LPARAM>(i);
        ins.item.iImage = ins.item.iSelectedImage = n.image >= 0 ? n.image : 0;
        HTREEITEM hi = reinterpret_cast<HTREEITEM>(SendMessageW(h, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
        cw.treeItems[i] = hi;
        if (!n.key.empty()) byKey[n.key] = hi;
        progress = true;
      }
    }
    SendMessageW(h, WM_SETREDRAW, TRUE, 0);
    cw.nodes.clear();
  }
  for (std::size_t i = 0; i < c.nodes.size(); ++i) {
    bool known = i < cw.nodes.size();
    if (cw.treeItems[i] && (!known || cw.nodes[i].expanded != c.nodes[i].expanded))
      SendMessageW(h, TVM_EXPAND, c.nodes[i].expanded ? TVE_EXPAND : TVE_COLLAPSE,
                   reinterpret_cast<LPARAM>(cw.treeItems[i]));
  }
  if (cw.caption != c.selectedNode || cw.nodes.size() != c.nodes.size()) {
    for (std::size_t i = 0; i < c.nodes.size(); ++i)
      if (c.nodes[i].key == c.selectedNode && cw.treeItems[i])
        SendMessageW(h, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(cw.treeItems[i]));
    cw.caption = c.selectedNode;
  }
  cw.nodes = c.nodes;
  InvalidateRect(h, nullptr, TRUE);
}

void SyncEntries(ControlWindow& cw, bool combo) {
  Control& c = *cw.c;
  HWND h = cw.hwnd;
  UINT reset = combo ? CB_RESETCONTENT : LB_RESETCONTENT, add = combo ? CB_ADDSTRING : LB_ADDSTRING;
  UINT setSel = combo ? CB_SETCURSEL : LB_SETCURSEL;
  if (c.entries != cw.entries) {
    SendMessageW(h, reset, 0, 0);
    for (const auto& e : c.entries) SendMessageW(h, add, 0, reinterpret_cast<LPARAM>(Wide(e).c_str()));
    cw.entries = c.entries;
    cw.listIndex = INT_MIN;
  }
  int want = c.listIndex;
  if (want < 0 && combo && !c.text.empty()) {
    auto it = std::find(c.entries.begin(), c.entries.end(), c.text);
    if (it != c.entries.end()) want = static_cast<int>(it - c.entries.begin());
  }
  if (want != cw.listIndex) {
    SendMessageW(h, setSel, static_cast<WPARAM>(want), 0);
    cw.listIndex = want;
  }
}

}  // namespace

void Win32Ui::Sync(FormWindow& fw) {
  if (!fw.form || !fw.hwnd || fw.syncing) return;
  Form& form = *fw.form;
  fw.syncing = true;
  EnsureControls(fw);
  if (fw.caption != form.caption) {
    SetWindowTextW(fw.hwnd, Wide(form.caption).c_str());
    fw.caption = form.caption;
  }
  if (fw.iconName != form.icon) {
    fw.iconName = form.icon;
    bool isIcon = false;
    SIZE sz{};
    HANDLE big = LoadPicture(instance_, form.icon, 32, &isIcon, &sz);
    if (big && isIcon) {
      HANDLE small = LoadPicture(instance_, form.icon, 16, &isIcon, &sz);
      SendMessageW(fw.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
      SendMessageW(fw.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
      if (fw.bigIcon) DestroyIcon(fw.bigIcon);
      if (fw.smallIcon) DestroyIcon(fw.smallIcon);
      fw.bigIcon = static_cast<HICON>(big);
      fw.smallIcon = static_cast<HICON>(small);
    } else if (big) {
      DeleteObject(big);
    }
  }
  SyncMenu(*this, fw);
  // Place the window: centred on the screen the first time unless the form says where.
  RECT want{Px(form.left), Px(form.top), Px(form.left) + Px(form.width), Px(form.top) + Px(form.height)};
  if (!EqualRect(&want, &fw.placed)) {
    int w = want.right - want.left, h = want.bottom - want.top;
    int x = want.left, y = want.top;
    if (form.left == 0 && form.top == 0) {
      RECT work;
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      x = work.left + std::max(0L, (work.right - work.left - w) / 2);
      y = work.top + std::max(0L, (work.bottom - work.top - h) / 2);
    }
    SetWindowPos(fw.hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    fw.placed = want;
  }

  for (auto& up : fw.controls) {
    ControlWindow& cw = *up;
    Control& c = *cw.c;
    if (c.kind == ControlKind::Timer) {
      bool on = c.value != 0 && c.enabled && c.interval > 0;
      if (on != cw.timerOn || (on && c.interval != cw.timerInterval)) {
        if (on) SetTimer(fw.hwnd, static_cast<UINT_PTR>(cw.id), static_cast<UINT>(c.interval), nullptr);
        else KillTimer(fw.hwnd, static_cast<UINT_PTR>(cw.id));
        cw.timerOn = on;
        cw.timerInterval = c.interval;
      }
      continue;
    }
    HWND h = cw.hwnd;
    if (!h) continue;
    int tenths = static_cast<int>(std::lround(c.fontSize * 10));
    if (tenths != cw.fontTenths) {
      SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(Font(c.fontSize)), TRUE);
      cw.fontTenths = tenths;
    }
    RECT r{Px(c.left), Px(c.top), Px(c.left) + Px(c.width), Px(c.top) + Px(c.height)};
    if (c.kind == ControlKind::ComboBox || c.kind == ControlKind::DriveList) r.bottom += kComboDropHeight;
    if (!EqualRect(&r, &cw.rc)) {
      SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
      cw.rc = r;
    }
    switch (c.kind) {
      case ControlKind::Button:
      case ControlKind::CheckBox:
      case ControlKind::OptionButton:
      case ControlKind::Label:
        if (cw.caption != c.caption) {
          SetWindowTextW(h, Wide(c.caption).c_str());
          cw.caption = c.caption;
        }
        if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::OptionButton) {
          WPARAM state = c.value != 0 ? BST_CHECKED : BST_UNCHECKED;
          if (static_cast<WPARAM>(SendMessageW(h, BM_GETCHECK, 0, 0)) != state) SendMessageW(h, BM_SETCHECK, state, 0);
        }
        break;
      case ControlKind::HyperLink:
        if (cw.caption != c.caption) {
          SetWindowTextW(h, Wide(LinkMarkup(c.caption)).c_str());
          cw.caption = c.caption;
        }
        break;
      case ControlKind::Frame:
        if (cw.caption != c.caption) {
          cw.caption = c.caption;
          SetWindowTextW(h, Wide(c.caption).c_str());
          InvalidateRect(h, nullptr, TRUE);
        }
        break;
      case ControlKind::TextBox:
        if (Narrow(WindowText(h)) != c.text) SetWindowTextW(h, Wide(c.text).c_str());
        break;
      case ControlKind::ProgressBar: {
        if (c.min != cw.min || c.max != cw.max) {
          SendMessageW(h, PBM_SETRANGE32, static_cast<WPARAM>(c.min), c.max);
          cw.min = c.min, cw.max = c.max;
          cw.value = INT_MIN;
        }
        if (c.value != cw.value) {
          SendMessageW(h, PBM_SETPOS, static_cast<WPARAM>(c.value), 0);
          cw.value = c.value;
          InvalidateRect(h, nullptr, FALSE);
        }
        if (cw.caption != c.caption) {
          cw.caption = c.caption;
          // Kept as the window text too, so that tools reading the window see the bar text.
          SetWindowTextW(h, Wide(c.caption).c_str());
          InvalidateRect(h, nullptr, FALSE);
        }
        break;
      }
      case ControlKind::ScrollBar:
        if (c.min != cw.min || c.max != cw.max || c.value != cw.value || c.largeChange != cw.listIndex) {
          SCROLLINFO si{sizeof si, SIF_RANGE | SIF_POS | SIF_PAGE, c.min, c.max, 0, c.value, 0};
          SetScrollInfo(h, SB_CTL, &si, TRUE);
          cw.min = c.min, cw.max = c.max, cw.value = c.value, cw.listIndex = c.largeChange;
        }
        break;
      case ControlKind::ListView: SyncListView(*this, cw); break;
      case ControlKind::TreeView: SyncTree(cw); break;
      case ControlKind::ComboBox:
      case ControlKind::DriveList: SyncEntries(cw, true); break;
      case ControlKind::ListBox: SyncEntries(cw, false); break;
      case ControlKind::Picture:
      case ControlKind::Image:
        if (cw.picture != c.picture) {
          if (cw.image) {
            if (cw.imageIsIcon) DestroyIcon(static_cast<HICON>(cw.image));
            else DeleteObject(cw.image);
          }
          cw.imageSize = SIZE{0, 0};
          cw.image = LoadPicture(instance_, c.picture, std::min(r.right - r.left, r.bottom - r.top), &cw.imageIsIcon,
                                 &cw.imageSize);
          cw.picture = c.picture;
          InvalidateRect(h, nullptr, TRUE);
        }
        break;
      default: break;
    }
    if (cw.enabled != c.enabled || !cw.shown) {
      EnableWindow(h, c.enabled);
      cw.enabled = c.enabled;
    }
    if (cw.visible != c.visible || !cw.shown) {
      ShowWindow(h, c.visible ? SW_SHOWNA : SW_HIDE);
      cw.visible = c.visible;
    }
    cw.shown = true;
    SyncTip(fw, cw);
  }
  fw.syncing = false;
}

// ---------------------------------------------------------------------------------------
// Window procedures: user input goes into the model first, then the event runs.

namespace {

FormWindow* FormOf(HWND hwnd) { return reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

ControlWindow* ChildOf(FormWindow* fw, HWND child) {
  if (!fw || !fw->form) return nullptr;
  auto it = fw->byHwnd.find(child);
  return it == fw->byHwnd.end() ? nullptr : it->second;
}

// The list item an event is about travels with it (lParam = event + 16 * (item + 1)), so
// the handler finds it in listIndex even when several items changed at once.
constexpr LPARAM kEventSlots = 16;
void PostEvent(FormWindow* fw, ControlWindow* cw, int event, int item = -1) {
  PostMessageW(fw->hwnd, kDeferredEvent, reinterpret_cast<WPARAM>(cw), event + kEventSlots * (item + 1));
}

int EventIndex(const char* name) {
  for (int i = 0; i < static_cast<int>(std::size(kDeferredEvents)); ++i)
    if (std::string_view(kDeferredEvents[i]) == name) return i;
  return 0;
}

void SortList(ControlWindow& cw, int column) {
  Control& c = *cw.c;
  if (cw.sortColumn == column) cw.sortDescending = !cw.sortDescending;
  else cw.sortColumn = column, cw.sortDescending = false;
  auto cell = [column](const ListItem& li) {
    return static_cast<std::size_t>(column) < li.cells.size() ? li.cells[static_cast<std::size_t>(column)] : std::string();
  };
  bool desc = cw.sortDescending;
  std::stable_sort(c.items.begin(), c.items.end(), [&](const ListItem& a, const ListItem& b) {
    return desc ? CellLess(cell(b), cell(a)) : CellLess(cell(a), cell(b));
  });
  HWND header = reinterpret_cast<HWND>(SendMessageW(cw.hwnd, LVM_GETHEADER, 0, 0));
  int n = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  for (int i = 0; i < n; ++i) {
    HDITEMW hd{};
    hd.mask = HDI_FORMAT;
    SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&hd));
    hd.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (i == column) hd.fmt |= desc ? HDF_SORTDOWN : HDF_SORTUP;
    SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&hd));
  }
}

// Notifications from child controls, for the form and for panels alike.
bool ChildMessage(FormWindow* fw, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (!fw || !fw->form) return false;
  Win32Ui& ui = *fw->ui;
  switch (msg) {
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lp);
      if (from == nullptr && HIWORD(wp) == 0) {  // a menu item
        auto it = fw->menuItems.find(LOWORD(wp));
        if (it == fw->menuItems.end()) return false;
        Control* item = it->second;
        ui.Run([item] { item->Fire("Click"); });
        result = 0;
        return true;
      }
      ControlWindow* cw = ChildOf(fw, from);
      if (!cw || fw->syncing) return false;
      Control& c = *cw->c;
      WORD code = HIWORD(wp);
      if (fw->dropClicks && c.kind != ControlKind::TextBox) {
        result = 0;
        return true;
      }
      switch (c.kind) {
        case ControlKind::Button:
          if (code == BN_CLICKED) ui.Fire(*cw, "Click");
          break;
        case ControlKind::CheckBox:
          if (code == BN_CLICKED) {
            c.value = SendMessageW(from, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
            ui.Fire(*cw, "Click");
          }
          break;
        case ControlKind::OptionButton:
          if (code == BN_CLICKED && SendMessageW(from, BM_GETCHECK, 0, 0) == BST_CHECKED) {
            bool changed = c.value == 0;
            for (auto& o : fw->form->Controls())
              if (o->kind == ControlKind::OptionButton && o->container == c.container) o->value = 0;
            c.value = 1;
            if (changed) ui.Fire(*cw, "Click");
          }
          break;
        case ControlKind::TextBox:
          if (code == EN_CHANGE) {
            std::string t = Narrow(WindowText(from));
            if (t != c.text) {
              c.text = t;
              ui.Fire(*cw, "Change");
            }
          } else if (code == EN_SETFOCUS) {
            fw->form->focus = c.FullName();
          } else if (code == EN_KILLFOCUS) {
            // Leaving a text box validates it, as the scenarios' "leave" does; a refusal
            // takes the focus back (after this notification, as SetFocus here would
            // re-enter) and drops the click that moved it.
            if (ui.FireChecked(*cw, "Validate")) {
              if (fw->form) fw->form->focus.clear();
              ui.Fire(*cw, "LostFocus");
            } else if (fw->form) {
              fw->dropClicks = true;
              PostMessageW(fw->hwnd, kRefocus, reinterpret_cast<WPARAM>(cw), 0);
            }
          }
          break;
        case ControlKind::Label:
        case ControlKind::HyperLink:
          if (code == STN_CLICKED) ui.Fire(*cw, "Click");
          else if (code == STN_DBLCLK) ui.Fire(*cw, "DblClick");
          break;
        case ControlKind::ComboBox:
        case ControlKind::DriveList:
          if (code == CBN_SELCHANGE) {
            int i = static_cast<int>(SendMessageW(from, CB_GETCURSEL, 0, 0));
            c.listIndex = i;
            cw->listIndex = i;
            if (i >= 0 && static_cast<std::size_t>(i) < c.entries.size()) c.text = c.entries[static_cast<std::size_t>(i)];
            ui.Fire(*cw, c.kind == ControlKind::DriveList ? "Change" : "Click");
          }
          break;
        case ControlKind::ListBox:
          if (code == LBN_SELCHANGE) {
            int i = static_cast<int>(SendMessageW(from, LB_GETCURSEL, 0, 0));
            c.listIndex = i;
            cw->listIndex = i;
            if (i >= 0 && static_cast<std::size_t>(i) < c.entries.size()) c.text = c.entries[static_cast<std::size_t>(i)];
            ui.Fire(*cw, "Click");
          } else if (code == LBN_DBLCLK) {
            ui.Fire(*cw, "DblClick");
          }
          break;
        default: break;
      }
      result = 0;
      return true;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      ControlWindow* cw = ChildOf(fw, nm->hwndFrom);
      if (!cw || fw->syncing) return false;
      Control& c = *cw->c;
      if (c.kind == ControlKind::HyperLink && (nm->code == NM_CLICK || nm->code == NM_RETURN)) {
        ui.Fire(*cw, "Click");
        result = 0;
        return true;
      }
      if (c.kind == ControlKind::ListView) {
        if (nm->code == LVN_ITEMCHANGED) {
          auto* lv = reinterpret_cast<NMLISTVIEW*>(lp);
          if (lv->iItem < 0 || static_cast<std::size_t>(lv->iItem) >= c.items.size() || !(lv->uChanged & LVIF_STATE))
            return false;
          ListItem& li = c.items[static_cast<std::size_t>(lv->iItem)];
          UINT oldImg = (lv->uOldState & LVIS_STATEIMAGEMASK) >> 12, newImg = (lv->uNewState & LVIS_STATEIMAGEMASK) >> 12;
          if (c.checkBoxes && newImg != 0 && oldImg != 0 && oldImg != newImg) {
            li.ticked = newImg == 2;
            if (static_cast<std::size_t>(lv->iItem) < cw->items.size()) cw->items[static_cast<std::size_t>(lv->iItem)].ticked = li.ticked;
            PostEvent(fw, cw, EventIndex("ItemCheck"), lv->iItem);
          }
          if ((lv->uOldState ^ lv->uNewState) & LVIS_SELECTED) {
            li.selected = (lv->uNewState & LVIS_SELECTED) != 0;
            if (static_cast<std::size_t>(lv->iItem) < cw->items.size()) cw->items[static_cast<std::size_t>(lv->iItem)].selected = li.selected;
            if (li.selected) PostEvent(fw, cw, EventIndex("ItemClick"), lv->iItem);
          }
          result = 0;
          return true;
        }
        if (nm->code == LVN_COLUMNCLICK) {
          SortList(*cw, reinterpret_cast<NMLISTVIEW*>(lp)->iSubItem);
          PostEvent(fw, cw, EventIndex("ColumnClick"));
          ui.SyncAll();
          result = 0;
          return true;
        }
        if (nm->code == NM_DBLCLK) {
          PostEvent(fw, cw, EventIndex("DblClick"));
          result = 0;
          return true;
        }
      }
      if (c.kind == ControlKind::TreeView) {
        if (nm->code == TVN_SELCHANGEDW) {
          auto* tv = reinterpret_cast<NMTREEVIEWW*>(lp);
          auto i = static_cast<std::size_t>(tv->itemNew.lParam);
          if (tv->itemNew.hItem && i < c.nodes.size()) {
            c.selectedNode = c.nodes[i].key;
            cw->caption = c.selectedNode;
            PostEvent(fw, cw, EventIndex("NodeClick"));
          }
          result = 0;
          return true;
        }
        if (nm->code == TVN_ITEMEXPANDEDW) {
          auto* tv = reinterpret_cast<NMTREEVIEWW*>(lp);
          auto i = static_cast<std::size_t>(tv->itemNew.lParam);
          if (i < c.nodes.size()) {
            bool open = tv->action == TVE_EXPAND;
            c.nodes[i].expanded = open;
            if (i < cw->nodes.size()) cw->nodes[i].expanded = open;
            PostEvent(fw, cw, EventIndex(open ? "Expand" : "Collapse"));
          }
          result = 0;
          return true;
        }
      }
      return false;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
      ControlWindow* cw = ChildOf(fw, reinterpret_cast<HWND>(lp));
      if (!cw || cw->c->kind != ControlKind::ScrollBar) return false;
      Control& c = *cw->c;
      int v = c.value;
      switch (LOWORD(wp)) {
        case SB_LINEUP: v -= c.smallChange; break;
        case SB_LINEDOWN: v += c.smallChange; break;
        case SB_PAGEUP: v -= c.largeChange; break;
        case SB_PAGEDOWN: v += c.largeChange; break;
        case SB_TOP: v = c.min; break;
        case SB_BOTTOM: v = c.max; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
          GetScrollInfo(cw->hwnd, SB_CTL, &si);
          v = si.nTrackPos;
          break;
        }
        default: return true;
      }
      v = std::clamp(v, c.min, c.max);
      if (v != c.value) {
        c.value = v;
        ui.Fire(*cw, "Change");
      }
      result = 0;
      return true;
    }
    case kRefocus: {
      auto* cw = reinterpret_cast<ControlWindow*>(wp);
      bool known = std::any_of(fw->controls.begin(), fw->controls.end(), [cw](auto& p) { return p.get() == cw; });
      if (known && cw->hwnd) SetFocus(cw->hwnd);
      fw->dropClicks = false;
      result = 0;
      return true;
    }
    case kDeferredEvent: {
      auto* cw = reinterpret_cast<ControlWindow*>(wp);
      bool known = std::any_of(fw->controls.begin(), fw->controls.end(), [cw](auto& p) { return p.get() == cw; });
      LPARAM event = lp % kEventSlots, item = lp / kEventSlots - 1;
      if (known && lp >= 0 && event < static_cast<LPARAM>(std::size(kDeferredEvents))) {
        if (item >= 0 && static_cast<std::size_t>(item) < cw->c->items.size()) cw->c->listIndex = static_cast<int>(item);
        ui.Fire(*cw, kDeferredEvents[event]);
      }
      result = 0;
      return true;
    }
    case WM_SETCURSOR:
      if (ui.WaitCursor()) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        result = TRUE;
        return true;
      }
      return false;
    default: return false;
  }
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  FormWindow* fw = FormOf(hwnd);
  LRESULT result = 0;
  if (ChildMessage(fw, msg, wp, lp, result)) return result;
  if (fw && fw->form) {
    Win32Ui& ui = *fw->ui;
    switch (msg) {
      case WM_CLOSE: {
        Form* form = fw->form;
        ui.Run([form] { if (Forms* forms = form->Owner()) forms->Close(*form); });
        return 0;
      }
      case WM_TIMER: {
        for (auto& cw : fw->controls)
          if (cw->id == static_cast<int>(wp) && cw->c->kind == ControlKind::Timer) {
            ui.Fire(*cw, "Timer");
            break;
          }
        return 0;
      }
      case WM_MOUSEWHEEL: {
        Form* form = fw->form;
        int keys = GET_KEYSTATE_WPARAM(wp), rotation = GET_WHEEL_DELTA_WPARAM(wp);
        int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
        ui.Run([=] { form->OnMouseWheel(keys, rotation, x, y); });
        return 0;
      }
      case WM_QUERYENDSESSION: return TRUE;
      case WM_ENDSESSION:
        if (wp) {
          Form* form = fw->form;
          ui.Run([form] { if (Forms* forms = form->Owner()) forms->Close(*form); });
        }
        return 0;
      default: break;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

void PaintPanel(ControlWindow& cw, HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT r;
  GetClientRect(hwnd, &r);
  Control& c = *cw.c;
  if (c.kind == ControlKind::Frame) {
    HGDIOBJ old = SelectObject(dc, cw.fw->ui->Font(c.fontSize));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    RECT edge = r;
    edge.top += tm.tmHeight / 2;
    DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
    if (!c.caption.empty()) {
      std::wstring t = Wide(c.caption);
      RECT tr{r.left + 8, r.top, r.right - 8, r.top + tm.tmHeight};
      RECT calc = tr;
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
      int iw = c.stretch ? w : std::min<int>(cw.imageSize.cx ? cw.imageSize.cx : 32, w);
      int ih = c.stretch ? h : std::min<int>(cw.imageSize.cy ? cw.imageSize.cy : 32, h);
      DrawIconEx(dc, (w - iw) / 2, (h - ih) / 2, static_cast<HICON>(cw.image), iw, ih, 0, nullptr, DI_NORMAL);
    } else {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, cw.image);
      if (c.stretch) {
        SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, 0, 0, w, h, mem, 0, 0, cw.imageSize.cx, cw.imageSize.cy, SRCCOPY);
      } else {
        // The picture's corner colour is its background: the window's own shows through.
        int bw = std::min<int>(w, cw.imageSize.cx), bh = std::min<int>(h, cw.imageSize.cy);
        GdiTransparentBlt(dc, 0, 0, bw, bh, mem, 0, 0, bw, bh, GetPixel(mem, 0, 0));
      }
      SelectObject(mem, old);
      DeleteDC(mem);
    }
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* cw = reinterpret_cast<ControlWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  FormWindow* fw = cw ? cw->fw : nullptr;
  LRESULT result = 0;
  if (msg != kDeferredEvent && msg != kRefocus && ChildMessage(fw, msg, wp, lp, result)) return result;
  if (cw && fw && fw->form) {
    switch (msg) {
      case WM_PAINT: PaintPanel(*cw, hwnd); return 0;
      case WM_LBUTTONUP: {
        RECT r;
        GetClientRect(hwnd, &r);
        POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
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
      case WM_SIZE: InvalidateRect(hwnd, nullptr, TRUE); break;
      default: break;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

}  // namespace bt::win32
