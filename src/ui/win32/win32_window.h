#pragma once
// What the renderer keeps for each window and control, shared by its files: the form
// window (lifetime, menus, timers, events) and one adapter per control kind.
#include <windows.h>
#include <commctrl.h>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/win32_util.h"
#include "ui/form.h"
#include "ui/win32/win32_ui.h"

namespace bt::win32 {

// A list view row as the window shows it: enough to tell what changed.
struct ShownRow {
  std::uint64_t digest = 0;  // of the row's cells
  bool ticked = false;
  bool selected = false;
};

// A tree view node as the window shows it. Its address is the item's lParam, so a
// notification finds its node whatever the model did to the order meanwhile.
struct ShownNode {
  std::string key, parentKey, text;
  int image = -1;
  bool expanded = false;
  HTREEITEM item = nullptr;
};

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
  // List view: each row as the window last showed it; the header's sort arrow.
  std::vector<ShownRow> rows;
  int sortColumn = -1;
  bool sortDescending = false;
  // List view: the tips its header items carry, and each tip's place in the header.
  std::vector<std::string> headerTips;
  std::vector<RECT> headerTipRects;
  // Tree view: its nodes by key, each with its item; the selection shown.
  std::unordered_map<std::string, std::unique_ptr<ShownNode>> treeNodes;
  std::vector<std::string> treeKeys;  // the model's node keys at the last sync
  std::string selectedNode;
  HIMAGELIST treeImages = nullptr;
  bool timerOn = false;
  int timerInterval = 0;
  HANDLE image = nullptr;
  bool imageIsIcon = false;
  SIZE imageSize{0, 0};
  // List view: the shell's own view standing in for it (an Explorer browser inside it),
  // the folder it shows, and whether making one was tried (it is missing on old shells).
  IUnknown* shellView = nullptr;
  int shellViewFolder = -1;
  bool shellViewTried = false;
  RECT shellViewRect{0, 0, 0, 0};
};

// Brings a list view's shell view in step with the model's folder (win32_shellview.cpp);
// true while it stands in for the list's rows.
bool SyncShellView(Win32Ui& ui, ControlWindow& cw);
// Takes the shell view down, before its list view's window goes.
void ReleaseShellView(ControlWindow& cw);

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
  bool syncing = false;  // programmatic changes: notifications are not user input
  // A Validate refused: the focus goes back, and the click that took it is dropped.
  bool dropClicks = false;
  int nextId = 1000;
  HICON bigIcon = nullptr, smallIcon = nullptr;

  // After the window and its children are destroyed: the handles they used go last.
  ~FormWindow() {
    for (auto& cw : controls) {
      ReleaseShellView(*cw);
      if (cw->treeImages) ImageList_Destroy(cw->treeImages);
      if (cw->image) {
        if (cw->imageIsIcon) DestroyIcon(static_cast<HICON>(cw->image));
        else DeleteObject(cw->image);
      }
    }
    if (bigIcon) DestroyIcon(bigIcon);
    if (smallIcon) DestroyIcon(smallIcon);
  }
};


// What a control's window is made with.
struct Creation {
  const wchar_t* cls = nullptr;  // nullptr: the control has no window (a timer, a menu item)
  DWORD style = 0, ex = 0;
  std::wstring text;
  bool panel = false;  // the renderer's own panel class: its window knows its control
};

// One control kind on the screen: how its window is made, how it is brought in step with
// the model, and how the user's input on it reaches the model and then its events.
struct Adapter {
  void (*create)(const Form& form, const Control& c, Creation& how) = nullptr;
  void (*created)(Win32Ui& ui, ControlWindow& cw) = nullptr;
  void (*update)(Win32Ui& ui, ControlWindow& cw) = nullptr;
  void (*command)(Win32Ui& ui, ControlWindow& cw, WORD code) = nullptr;          // WM_COMMAND
  bool (*notify)(Win32Ui& ui, ControlWindow& cw, NMHDR* nm, LRESULT& result) = nullptr;  // WM_NOTIFY
  void (*scroll)(Win32Ui& ui, ControlWindow& cw, WORD code) = nullptr;           // WM_HSCROLL, WM_VSCROLL
};
const Adapter& AdapterFor(ControlKind kind);
extern const Adapter kButtonAdapter, kCheckBoxAdapter, kOptionAdapter;  // win32_buttons.cpp
extern const Adapter kTextBoxAdapter, kLabelAdapter, kLineAdapter, kLinkAdapter;  // win32_text.cpp
extern const Adapter kComboAdapter, kListBoxAdapter;                     // win32_choices.cpp
extern const Adapter kProgressAdapter, kScrollBarAdapter;                // win32_bars.cpp
extern const Adapter kPanelAdapter;                                      // win32_panels.cpp
extern const Adapter kListViewAdapter;                                   // win32_list.cpp
extern const Adapter kTreeViewAdapter;                                   // win32_tree.cpp

// The renderer's window classes: forms, and panels (frames and pictures).
constexpr const wchar_t* kFormClass = L"BrisktuneForm";
constexpr const wchar_t* kPanelClass = L"BrisktunePanel";
LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Notifications from child controls, for the form and for panels alike (win32_ui.cpp).
bool ChildMessage(FormWindow* fw, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
// A text box whose Validate refused takes the focus back (wParam: its ControlWindow).
constexpr UINT kRefocus = WM_APP + 2;
std::wstring WindowText(HWND h);
// A window icon by the name a form gives it (win32_panels.cpp); nullptr when none.
HANDLE LoadFormIcon(HINSTANCE inst, std::string_view name, int size, bool* isIcon);

// Events raised from inside a control's own notification run after it returns, so the
// handler may rebuild the control freely. The list item an event is about travels with
// it (lParam = event + kEventSlots * (item + 1)).
constexpr UINT kDeferredEvent = WM_APP + 1;
constexpr LPARAM kEventSlots = 16;
void PostEvent(FormWindow* fw, ControlWindow* cw, const char* event, int item = -1);


}  // namespace bt::win32
