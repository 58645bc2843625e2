// The renderer's window lifetime, menus, timers, tool tips, keyboard order and event
// dispatch; each control kind's window is made, updated and read by its adapter
// (win32_buttons, win32_text, win32_choices, win32_bars, win32_panels, win32_list,
// win32_tree). A closed form's window is destroyed only once no handler is running.
#include "ui/win32/win32_ui.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <tuple>

#include "platform/win32/win32_util.h"
#include "ui/form.h"
#include "ui/forms.h"
#include "ui/win32/win32_dialogs.h"
#include "ui/win32/win32_window.h"

namespace bt::win32 {

namespace {

// Sync adds these pixels to the window height of combo boxes and drive lists, which is the room
// their drop-down list gets.
constexpr int kComboDropHeight = 200;       // pixels of list below a drop-down

// Events raised from inside a control's own notification run after it returns, so the
// handler may rebuild the control freely.
constexpr const char* kDeferredEvents[] = {"ItemCheck", "ItemClick", "ColumnClick", "NodeClick",
                                           "Expand", "Collapse", "DblClick"};

// A control is inside another when it names a container. EnsureControls looks the container up by
// name.
bool Contained(const Control& c) { return !c.container.empty(); }

LRESULT CALLBACK FormProc(HWND, UINT, WPARAM, LPARAM);

// The two classes share every field except those changed in between. The panel class has no icon
// and adds CS_DBLCLKS, so PanelProc receives WM_LBUTTONDBLCLK. The form class does not add it.
void RegisterClasses(HINSTANCE inst) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &FormProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The usual system-colour brush convention: a colour index plus one.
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
  // The screen's horizontal DPI scales every twip and point value. If the DC cannot be had or
  // reports nothing, 96 is used.
  HDC dc = GetDC(nullptr);
  if (dc) {
    dpi_ = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
  }
  if (dpi_ <= 0) dpi_ = 96;
  RegisterClasses(instance_);
}

// depth_ is forced to zero so Collect destroys every window even if the object is torn down from
// inside a handler. Fonts are deleted only after the windows that used them are gone.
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

// Converts twips to pixels at 1440 twips per inch. At 96 DPI, 1440 twips is 96 pixels and 120
// twips is 8 pixels.
int Win32Ui::Px(double twips) const { return static_cast<int>(std::lround(twips * dpi_ / 1440.0)); }

// Fonts are cached by size in tenths of a point and shared by every control of that size. The
// destructor is the only place they are deleted.
HFONT Win32Ui::Font(double points) {
  int tenths = static_cast<int>(std::lround(points * 10));
  // A zero or negative size falls back to 8.3 points.
  if (tenths <= 0) tenths = 83;
  auto it = fonts_.find(tenths);
  if (it != fonts_.end()) return it->second;
  LOGFONTW lf{};
  // A negative height asks for that character height in pixels. At 96 DPI, 8.3 points gives −11,
  // from 8.3 × 96 / 72 ≈ 11.07.
  lf.lfHeight = -static_cast<LONG>(std::lround(tenths / 10.0 * dpi_ / 72.0));
  // Sizes of 12 points and above are made bold.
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
// The owner of a message or file box is the active window. Failing that, it is the first visible
// form window in the map's order, and otherwise there is none.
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
  // The flag is also checked in ChildMessage's WM_SETCURSOR handling, so the wait cursor stays as
  // the mouse moves over forms and controls.
  waitCursor_ = on;
  SetCursor(LoadCursorW(nullptr, on ? IDC_WAIT : IDC_ARROW));
}

void Win32Ui::InitCommonControls() {
  // ICC_LINK_CLASS is what allows WC_LINK windows. EnsureControls makes a plain static instead
  // when a link window cannot be created.
  INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX),
                           ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_LINK_CLASS};
  InitCommonControlsEx(&icc);
}

// Drains the queue without waiting. Each message first goes through PreTranslate for Tab and
// dialog keys.
void Win32Ui::DoEvents() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // WM_QUIT is posted again so the outer message loop still sees it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    if (PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Waits up to ms milliseconds. It returns true when input or messages are available and false on
// timeout.
bool Win32Ui::WaitForMessages(std::uint32_t ms) {
  // MWMO_INPUTAVAILABLE: messages already queued (seen by an earlier peek) wake it too.
  return MsgWaitForMultipleObjectsEx(0, nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0;
}

namespace {

// Whether the user can reach the control with the keyboard now.
bool Reachable(const ControlWindow& cw) {
  // Only windows with WS_TABSTOP take part, with option buttons as the exception. Every window
  // from the control up to the form must be visible and enabled.
  if (!cw.hwnd) return false;
  const bool tabStop = (GetWindowLongW(cw.hwnd, GWL_STYLE) & WS_TABSTOP) != 0;
  if (!tabStop && cw.c->kind != ControlKind::OptionButton) return false;
  for (HWND h = cw.hwnd; h && h != cw.fw->hwnd; h = GetParent(h))
    if (!IsWindowVisible(h) || !IsWindowEnabled(h)) return false;
  return true;
}

// The form's controls in the order the Tab key visits them: the layout's order, then
// the controls it did not place, top to bottom and left to right. Of a group of option
// buttons only the chosen one (or the first) takes part, as in a dialog.
std::vector<ControlWindow*> TabOrder(FormWindow& fw) {
  std::vector<ControlWindow*> order;
  std::map<std::string, ControlWindow*> optionOf;  // by container
  for (auto& up : fw.controls) {
    ControlWindow* cw = up.get();
    if (!Reachable(*cw)) continue;
    if (cw->c->kind == ControlKind::OptionButton) {
      // Only one option button is kept per container. The first reachable one is replaced by a
      // later one whose value is set, if the first is not set itself.
      auto [it, fresh] = optionOf.emplace(cw->c->container, cw);
      if (!fresh) {
        if (cw->c->value != 0 && it->second->c->value == 0) it->second = cw;
        continue;
      }
    }
    order.push_back(cw);
  }
  // Drops option buttons that were pushed first but later replaced. The next loop appends the
  // chosen ones that never made it into order.
  std::erase_if(order, [&](ControlWindow* cw) {
    return cw->c->kind == ControlKind::OptionButton && optionOf[cw->c->container] != cw;
  });
  for (auto& [container, cw] : optionOf)
    if (std::find(order.begin(), order.end(), cw) == order.end()) order.push_back(cw);
  auto key = [](const ControlWindow* cw) {
    RECT r{};
    GetWindowRect(cw->hwnd, &r);
    // The sort key is tabIndex, with a negative index sorted last, then screen top, then left,
    // then creation id. For example, tab index 2 comes before 5, and two controls without an index
    // go top to bottom.
    return std::tuple(cw->c->tabIndex < 0 ? INT_MAX : cw->c->tabIndex, r.top, r.left, cw->id);
  };
  std::sort(order.begin(), order.end(), [&](const ControlWindow* a, const ControlWindow* b) { return key(a) < key(b); });
  return order;
}

// Moves the focus to the next (or previous) control in Tab order; false when none can
// take it.
bool TabFrom(FormWindow& fw, HWND focus, bool back) {
  std::vector<ControlWindow*> order = TabOrder(fw);
  if (order.empty()) return false;
  const int n = static_cast<int>(order.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (focus && (order[static_cast<std::size_t>(i)]->hwnd == focus || IsChild(order[static_cast<std::size_t>(i)]->hwnd, focus)))
      at = i;
  // The next index wraps around. With n = 4, going forward from 3 gives 0 and going back from 0
  // gives 3. With no match, forward starts at the first control and back at the last.
  int next = at < 0 ? (back ? n - 1 : 0) : (at + (back ? n - 1 : 1)) % n;
  ControlWindow* cw = order[static_cast<std::size_t>(next)];
  SetFocus(cw->hwnd);
  // A text box reached by Tab has all of its text selected.
  if (cw->c->kind == ControlKind::TextBox) SendMessageW(cw->hwnd, EM_SETSEL, 0, -1);
  return true;
}

}  // namespace

// Brings every form in step with the model, then paints the visible forms and their children at
// once rather than waiting for WM_PAINT.
void Win32Ui::Repaint() {
  SyncAll();
  for (auto& [form, fw] : windows_)
    if (fw->hwnd && IsWindowVisible(fw->hwnd)) RedrawWindow(fw->hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

bool Win32Ui::PreTranslate(MSG& msg) {
  // Only keyboard messages for windows whose top-level ancestor is a form window are handled here.
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  if (!root) return false;
  wchar_t cls[64] = {};
  GetClassNameW(root, cls, 63);
  if (wcscmp(cls, kFormClass) != 0) return false;
  // Tab follows the layout's order rather than the order the windows were made in.
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
    auto* fw = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(root, GWLP_USERDATA));
    // A control that wants Tab, such as through DLGC_WANTTAB, keeps it. The message then falls
    // through to IsDialogMessageW.
    LRESULT wants = SendMessageW(msg.hwnd, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&msg));
    if (fw && fw->form && !(wants & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) && TabFrom(*fw, msg.hwnd, GetKeyState(VK_SHIFT) < 0))
      return true;
  }
  // IsDialogMessageW returns nonzero when it handled the message, such as arrows or Enter, so
  // DoEvents skips translating and dispatching it.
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

// This reads the model's visible flag, not the window's state.
bool Win32Ui::AnyFormVisible() const {
  for (auto& [f, fw] : windows_)
    if (fw->form && fw->form->visible) return true;
  return false;
}

void Win32Ui::FormLoaded(Form& form) {
  // Loading is done only once per form. The window is created hidden at a default position, and
  // Sync places it later.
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
    // A maximum tip width makes long tool tips wrap onto several lines.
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
  // The owner is set again on every show, so the form follows the owner form's window. A form
  // without an owner gets none.
  SetWindowLongPtrW(fw->hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  // Syncing before ShowWindow lets the form appear with its controls already in place.
  Sync(*fw);
  ShowWindow(fw->hwnd, SW_SHOW);
  SetForegroundWindow(fw->hwnd);
  // As a dialog does: the first control in Tab order takes the focus.
  HWND focus = GetFocus();
  // The first control in Tab order gets the focus only when the focus is not already inside this
  // form.
  if (fw->form && (!focus || !IsChild(fw->hwnd, focus))) TabFrom(*fw, nullptr, false);
  UpdateWindow(fw->hwnd);
}

void Win32Ui::FormHidden(Form& form) {
  if (FormWindow* fw = Find(form); fw && fw->hwnd) ShowWindow(fw->hwnd, SW_HIDE);
}

// Unloading nulls the form pointer so the procedures stop reaching the model, and kills the
// running timers. It also hides the window. The window is destroyed by Collect once no handler is
// running.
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
  // A positive depth means a handler is still on the stack, possibly inside this very window's
  // procedure. Destruction then waits for the outermost Run.
  if (depth_ > 0) return;
  // The list is moved out first, so windows added to dying_ while these are destroyed are kept for
  // a later Collect.
  auto dying = std::move(dying_);
  dying_.clear();
  for (auto& fw : dying) {
    if (fw->hwnd) {
      HWND h = fw->hwnd;
      // Clearing the user data first makes FormProc find no FormWindow while DestroyWindow sends
      // its messages. The shell views are released before their list views go.
      SetWindowLongPtrW(h, GWLP_USERDATA, 0);
      fw->hwnd = nullptr;
      for (auto& cw : fw->controls) ReleaseShellView(*cw);
      DestroyWindow(h);
    }
  }
}

void Win32Ui::FormChanged(Form& form) {
  if (FormWindow* fw = Find(form)) Sync(*fw);
}

void Win32Ui::Run(const std::function<void()>& action, const Form* form, const Control* control) {
  // depth_ counts nested handlers, which Collect checks.
  ++depth_;
  std::optional<std::string> failed;
  try {
    action();
  } catch (const std::exception& e) {
    failed = e.what();
  } catch (...) {
    failed = "an unknown error";
  }
  if (failed) {
    // A handler's failure ends that handler, never the program, and is never silent.
    OutputDebugStringA(failed->c_str());
    SetWaitCursor(false);
    (void)Message(HandlerFailure(form, control, *failed));
  }
  --depth_;
  // Every form is synced after any handler, so whatever the handler changed in the model shows up.
  // Collect then destroys forms closed during it, but only when this is the outermost Run.
  SyncAll();
  Collect();
}

void Win32Ui::Fire(ControlWindow& cw, const char* event) { (void)FireChecked(cw, event); }

bool Win32Ui::FireChecked(ControlWindow& cw, const char* event) {
  // When the form is gone, nothing runs and the event counts as allowed.
  if (!cw.fw || !cw.fw->form) return true;
  Control* c = cw.c;
  bool allowed = true;
  Form* form = cw.fw->form;
  // The result is FireUserEvent's answer. The text box uses it for Validate.
  Run([form, c, event, &allowed] { allowed = FireUserEvent(*form, *c, event); }, form, c);
  return allowed;
}

void Win32Ui::SyncAll() {
  // The loop walks a copied list of pointers rather than the map, and skips forms already
  // unloaded.
  std::vector<FormWindow*> all;
  for (auto& [f, fw] : windows_) all.push_back(fw.get());
  for (FormWindow* fw : all)
    if (fw->form) Sync(*fw);
}

// ---------------------------------------------------------------------------------------
// Creating the child windows.

void Win32Ui::EnsureControls(FormWindow& fw) {
  // Containers can be found by full name and, for controls that are not in an array (index < 0),
  // also by plain name. isContainer marks every name some control uses as its container.
  Form& form = *fw.form;
  std::map<std::string, Control*, std::less<>> byName;
  std::map<std::string, bool, std::less<>> isContainer;
  for (auto& c : form.Controls()) {
    byName[c->FullName()] = c.get();
    if (c->index < 0) byName[c->name] = c.get();
    if (Contained(*c)) isContainer[c->container] = true;
  }
  bool progress = true;
  // The passes repeat until one makes nothing new. This way a control listed before its container
  // is made on a later pass, once the container's window exists.
  while (progress) {
    progress = false;
    for (auto& up : form.Controls()) {
      Control& c = *up;
      // A control is recorded even when its window could not be made, so creation is not tried
      // again.
      if (fw.byControl.count(&c)) continue;
      HWND parent = fw.hwnd;
      if (Contained(c)) {
        auto it = byName.find(c.container);
        // A container name that matches no control, or a container without a window, leaves the
        // form as the parent.
        if (it != byName.end()) {
          auto cit = fw.byControl.find(it->second);
          if (cit == fw.byControl.end()) continue;  // its container comes first
          if (cit->second->hwnd) parent = cit->second->hwnd;
        }
      }
      auto cw = std::make_unique<ControlWindow>();
      cw->fw = &fw;
      cw->c = &c;
      // The id is unique within the form. It serves as the child window id and as the timer id.
      cw->id = fw.nextId++;
      cw->container = isContainer.count(c.FullName()) > 0 || (c.index < 0 && isContainer.count(c.name) > 0);
      const Adapter& adapter = AdapterFor(c.kind);
      Creation how;
      // WS_VISIBLE is never set here. Sync's first pass shows or hides each window, because shown
      // is still false.
      how.style = WS_CHILD | WS_CLIPSIBLINGS;
      how.text = Wide(c.caption);
      if (adapter.create) adapter.create(form, c, how);
      // Kinds whose adapter sets no class, such as timers and menus, get no window.
      if (how.cls) {
        cw->hwnd = CreateWindowExW(how.ex, how.cls, how.text.c_str(), how.style, 0, 0, 0, 0, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(cw->id)), instance_,
                                   how.panel ? cw.get() : nullptr);
        if (!cw->hwnd && c.kind == ControlKind::HyperLink) {
          // Without the link control the caption still works as a clickable label.
          cw->hwnd = CreateWindowExW(0, WC_STATICW, Wide(c.caption).c_str(), how.style | SS_NOTIFY, 0, 0, 0, 0,
                                     parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(cw->id)),
                                     instance_, nullptr);
        }
      }
      if (cw->hwnd) {
        // ChildOf uses this map to route child notifications to their ControlWindow.
        fw.byHwnd[cw->hwnd] = cw.get();
        cw->caption = c.caption;
        if (adapter.created) adapter.created(*this, *cw);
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
  // Every menu control's parent, caption and flags are joined into one string. The menu bar is
  // rebuilt only when that string changes.
  for (auto& c : fw.form->Controls())
    if (c->kind == ControlKind::Menu)
      sig += c->menuParent + "\x1f" + c->caption + "\x1f" + (c->visible ? "v" : "-") + (c->enabled ? "e" : "-") +
             (c->value ? "c" : "-") + "\x1e";
  if (sig == fw.menuSignature) return;
  fw.menuSignature = sig;
  // With no menu controls, the bar is removed.
  HMENU bar = sig.empty() ? nullptr : CreateMenu();
  fw.menuItems.clear();
  // Item ids start at 100. menuItems maps each id back to its control for WM_COMMAND.
  int id = 100;
  if (bar) {
    for (auto& top : fw.form->Controls()) {
      // There are only two levels: top menus have an empty menuParent, and items name their top
      // menu's caption as menuParent. Hidden menus are left out.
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
  // The new bar is set before the old one is destroyed, so the window never holds a destroyed
  // menu.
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
  // The tool is keyed by the control's window handle. TTF_SUBCLASS lets the tool tip watch that
  // window's mouse messages itself.
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = fw.hwnd;
  ti.uId = reinterpret_cast<UINT_PTR>(cw.hwnd);
  ti.lpszText = t.data();
  // A control that had no tip gets one added, one whose tip is now empty has it removed, and any
  // other is updated.
  if (cw.tip.empty()) SendMessageW(fw.tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  else if (cw.c->toolTip.empty()) SendMessageW(fw.tooltip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  else SendMessageW(fw.tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  cw.tip = cw.c->toolTip;
}

}  // namespace

void Win32Ui::Sync(FormWindow& fw) {
  // The syncing flag stops re-entry. The window calls below send messages whose handlers could
  // otherwise call Sync again, and ChildMessage ignores commands while it is set.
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
    // The big icon is used only if it really is an icon. A bitmap loaded by that name is deleted,
    // and the old icons stay.
    HANDLE big = LoadFormIcon(instance_, form.icon, 32, &isIcon);
    if (big && isIcon) {
      HANDLE small = LoadFormIcon(instance_, form.icon, 16, &isIcon);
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
    // A form at left 0 and top 0 is centred in the work area, clamped so it never starts above or
    // left of it. For example, an 800×600 window in a 1920×1040 area goes to (560, 220).
    if (form.left == 0 && form.top == 0) {
      RECT work;
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
      x = work.left + std::max(0L, (work.right - work.left - w) / 2);
      y = work.top + std::max(0L, (work.bottom - work.top - h) / 2);
    }
    SetWindowPos(fw.hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    // The model's rectangle is recorded rather than the centred one, so the window moves again
    // only when the model changes it.
    fw.placed = want;
  }

  for (auto& up : fw.controls) {
    ControlWindow& cw = *up;
    Control& c = *cw.c;
    if (c.kind == ControlKind::Timer) {
      // A timer runs when its value is nonzero, it is enabled and its interval is positive. A
      // running timer whose interval changes is set again under the same id.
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
    // WM_SETFONT is sent only when the size in tenths of a point changes.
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
    // The adapter's update runs after placement, so cw.rc already holds the new size. The panel's
    // picture fit uses it.
    if (const Adapter& adapter = AdapterFor(c.kind); adapter.update) adapter.update(*this, cw);
    // On a control's first sync, shown is false, which forces both the enable and the show calls
    // whatever the cached values are.
    if (cw.enabled != c.enabled || !cw.shown) {
      EnableWindow(h, c.enabled);
      cw.enabled = c.enabled;
    }
    if (cw.visible != c.visible || !cw.shown) {
      // SW_SHOWNA shows the control without activating anything.
      ShowWindow(h, c.visible ? SW_SHOWNA : SW_HIDE);
      cw.visible = c.visible;
    }
    cw.shown = true;
    SyncTip(fw, cw);
  }
  fw.syncing = false;
}

const Adapter& AdapterFor(ControlKind kind) {
  // kNone has no hooks, so callers skip every step for it.
  static const Adapter kNone{};
  switch (kind) {
    case ControlKind::Button: return kButtonAdapter;
    case ControlKind::CheckBox: return kCheckBoxAdapter;
    case ControlKind::OptionButton: return kOptionAdapter;
    case ControlKind::TextBox: return kTextBoxAdapter;
    case ControlKind::Label: return kLabelAdapter;
    case ControlKind::Line: return kLineAdapter;
    case ControlKind::HyperLink: return kLinkAdapter;
    case ControlKind::ComboBox:
    case ControlKind::DriveList: return kComboAdapter;
    case ControlKind::ListBox: return kListBoxAdapter;
    case ControlKind::ProgressBar: return kProgressAdapter;
    case ControlKind::ScrollBar: return kScrollBarAdapter;
    case ControlKind::Frame:
    case ControlKind::Picture:
    case ControlKind::Image: return kPanelAdapter;
    case ControlKind::ListView: return kListViewAdapter;
    case ControlKind::TreeView: return kTreeViewAdapter;
    case ControlKind::Timer:
    case ControlKind::Menu: return kNone;  // no window of their own: the form's timers and menu bar
  }
  return kNone;
}

void PostEvent(FormWindow* fw, ControlWindow* cw, const char* event, int item) {
  LPARAM index = 0;
  // An event name that is not in the list is sent as index 0.
  for (std::size_t i = 0; i < std::size(kDeferredEvents); ++i)
    if (std::string_view(kDeferredEvents[i]) == event) index = static_cast<LPARAM>(i);
  // The event index and the item travel together in lParam as index + kEventSlots × (item + 1),
  // where item −1 means no item. For example, NodeClick (index 3) with no item is sent as 3. The
  // kDeferredEvent case decodes it.
  PostMessageW(fw->hwnd, kDeferredEvent, reinterpret_cast<WPARAM>(cw), index + kEventSlots * (item + 1));
}

// ---------------------------------------------------------------------------------------
// Window procedures: user input goes into the model first, then the event runs.

namespace {

FormWindow* FormOf(HWND hwnd) { return reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

ControlWindow* ChildOf(FormWindow* fw, HWND child) {
  // Once the form is unloaded, no child is found.
  if (!fw || !fw->form) return nullptr;
  auto it = fw->byHwnd.find(child);
  return it == fw->byHwnd.end() ? nullptr : it->second;
}

}  // namespace

// Used by both FormProc and PanelProc. It returns true when it handled the message and set result.
bool ChildMessage(FormWindow* fw, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (!fw || !fw->form) return false;
  Win32Ui& ui = *fw->ui;
  switch (msg) {
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(lp);
      // Menu commands have no control window and a notify code of 0.
      if (from == nullptr && HIWORD(wp) == 0) {  // a menu item
        auto it = fw->menuItems.find(LOWORD(wp));
        if (it == fw->menuItems.end()) return false;
        Control* item = it->second;
        Form* form = fw->form;
        // A menu item has no ControlWindow, so its Click runs through Run directly.
        ui.Run([form, item] { (void)FireUserEvent(*form, *item, "Click"); }, form, item);
        result = 0;
        return true;
      }
      ControlWindow* cw = ChildOf(fw, from);
      // Commands raised while syncing come from the model's own changes, not from the user, so
      // they go to default handling.
      if (!cw || fw->syncing) return false;
      Control& c = *cw->c;
      WORD code = HIWORD(wp);
      // While a refused validation is being undone, clicks on other controls are dropped. Text
      // boxes still get their focus notifications.
      if (fw->dropClicks && c.kind != ControlKind::TextBox) {
        result = 0;
        return true;
      }
      if (const Adapter& adapter = AdapterFor(c.kind); adapter.command) adapter.command(ui, *cw, code);
      result = 0;
      return true;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      ControlWindow* cw = ChildOf(fw, nm->hwndFrom);
      // A list view's header speaks through the list view.
      if (!cw && nm->code <= HDN_FIRST && nm->code >= HDN_LAST) cw = ChildOf(fw, GetParent(nm->hwndFrom));
      if (!cw) return false;
      const Adapter& adapter = AdapterFor(cw->c->kind);
      // A virtual list asks for its rows whenever it paints, while syncing too.
      if (fw->syncing && nm->code != LVN_GETDISPINFOW) return false;
      return adapter.notify && adapter.notify(ui, *cw, nm, result);
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
      ControlWindow* cw = ChildOf(fw, reinterpret_cast<HWND>(lp));
      if (!cw) return false;
      const Adapter& adapter = AdapterFor(cw->c->kind);
      if (!adapter.scroll) return false;
      adapter.scroll(ui, *cw, LOWORD(wp));
      result = 0;
      return true;
    }
    case kRefocus: {
      auto* cw = reinterpret_cast<ControlWindow*>(wp);
      // The pointer came through the queue, so it is used only if it still belongs to this form.
      // dropClicks is cleared either way.
      bool known = std::any_of(fw->controls.begin(), fw->controls.end(), [cw](auto& p) { return p.get() == cw; });
      if (known && cw->hwnd) SetFocus(cw->hwnd);
      fw->dropClicks = false;
      result = 0;
      return true;
    }
    case kDeferredEvent: {
      auto* cw = reinterpret_cast<ControlWindow*>(wp);
      bool known = std::any_of(fw->controls.begin(), fw->controls.end(), [cw](auto& p) { return p.get() == cw; });
      // Decoding reverses PostEvent. For example, lp = 3 + kEventSlots × 3 gives event 3 and item
      // 2.
      LPARAM event = lp % kEventSlots, item = lp / kEventSlots - 1;
      if (known && lp >= 0 && event < static_cast<LPARAM>(std::size(kDeferredEvents))) {
        // The list index is set before the event only when the item is within the control's items.
        // Item −1 leaves it as it was.
        if (item >= 0 && static_cast<std::size_t>(item) < cw->c->items.size()) cw->c->listIndex = static_cast<int>(item);
        ui.Fire(*cw, kDeferredEvents[event]);
      }
      result = 0;
      return true;
    }
    case WM_SETCURSOR:
      // While the wait cursor is on, it wins over every cursor a form or control would set.
      if (ui.WaitCursor()) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        result = TRUE;
        return true;
      }
      return false;
    default: return false;
  }
}

namespace {

// Window procedure of the form class. It stores its FormWindow the same way PanelProc does and
// hands child messages to ChildMessage first.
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
        // Closing goes through the model's form collection instead of DefWindowProcW, which would
        // destroy the window. The window then goes through FormUnloaded and Collect.
        ui.Run([form] { if (Forms* forms = form->Owner()) forms->Close(*form); }, form);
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
        // The wheel's key state, rotation and the screen coordinates from lParam go to the model
        // unchanged.
        ui.Run([=] { form->OnMouseWheel(keys, rotation, x, y); }, form);
        return 0;
      }
      // Ending the session is allowed. When it really ends (wp nonzero), the form is closed
      // through the model as WM_CLOSE does.
      case WM_QUERYENDSESSION: return TRUE;
      case WM_ENDSESSION:
        if (wp) {
          Form* form = fw->form;
          ui.Run([form] { if (Forms* forms = form->Owner()) forms->Close(*form); }, form);
        }
        return 0;
      default: break;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

}  // namespace bt::win32
