// Looks at and drives the real windows of a running brisktune.exe, for the GUI smoke test.
//   gui_probe wait TITLE [SECONDS]          waits for a visible top-level window
//   gui_probe gone TITLE SECONDS KNOWN      waits until no visible window has the title
//   gui_probe none TITLE SECONDS KNOWN      no visible window has the title, all the while
//                                           (a "no window" answer counts only when the probe
//                                           sees windows: both first find the visible window
//                                           KNOWN, known to be there, or exit 2)
//   gui_probe list TITLE                    its child windows: class|text|visible|x,y,w,h
//   gui_probe click TITLE CLASS TEXT        clicks the visible child (button: BM_CLICK, other: mouse)
//   gui_probe type TITLE TEXT               clicks into its first visible edit box (so it
//                                           holds the focus) and replaces the box's text
//   gui_probe command TITLE ID              posts WM_COMMAND for a menu item id (another
//                                           process cannot read Wine's menus; the renderer
//                                           numbers the items from 100 in menu order)
//   gui_probe answer TITLE BUTTON           presses a dialog's button by its text
//   gui_probe dialog TITLE                  a dialog's texts and the colour of its face
//   gui_probe close TITLE                   posts WM_CLOSE
//   gui_probe wheel TITLE ROTATION          posts one WM_MOUSEWHEEL (120: away from the user)
//   gui_probe tree TITLE                    the top-level items of its first visible tree view
//                                           (read through memory in the window's process)
//   gui_probe focus TITLE                   the control holding the keyboard focus: class|text
//   gui_probe key TITLE KEY [COUNT]         posts a key press (tab, space) to the
//                                           control holding the focus, COUNT times
//   gui_probe checked TITLE TEXT            1 or 0: the visible check box with that text
//   gui_probe headertips TITLE              rests the mouse on each column heading of its
//                                           first visible list view and prints the tip the
//                                           program then shows on the screen: COLUMN|TEXT
// Exit code 0 on success; a failure prints why and exits 1 (2: the probe cannot see KNOWN).
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Child {
  HWND hwnd;
  std::wstring cls, text;
};

std::wstring Text(HWND h) {
  wchar_t buf[1024] = {};
  // Another process's controls answer WM_GETTEXT; GetWindowText would not ask them.
  SendMessageTimeoutW(h, WM_GETTEXT, 1023, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 2000, nullptr);
  return buf;
}

std::wstring Class(HWND h) {
  wchar_t buf[256] = {};
  GetClassNameW(h, buf, 255);
  return buf;
}

void Print(const std::wstring& s) {
  std::string out;
  int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, nullptr, 0, nullptr, nullptr);
  out.resize(static_cast<size_t>(n > 0 ? n - 1 : 0));
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, out.data(), n, nullptr, nullptr);
  std::printf("%s\n", out.c_str());
}

struct Search {
  const std::wstring* title;
  HWND found;
};

BOOL CALLBACK MatchTop(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  if (IsWindowVisible(h) && Text(h) == *s->title) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}

HWND FindTop(const std::wstring& title) {
  Search s{&title, nullptr};
  EnumWindows(&MatchTop, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND WaitTop(const std::wstring& title, double seconds) {
  DWORD end = GetTickCount() + static_cast<DWORD>(seconds * 1000);
  for (;;) {
    if (HWND h = FindTop(title)) return h;
    if (static_cast<LONG>(GetTickCount() - end) > 0) return nullptr;
    Sleep(100);
  }
}

BOOL CALLBACK AddChild(HWND h, LPARAM lp) {
  reinterpret_cast<std::vector<Child>*>(lp)->push_back({h, Class(h), Text(h)});
  return TRUE;
}

std::vector<Child> Children(HWND top) {
  std::vector<Child> out;
  EnumChildWindows(top, &AddChild, reinterpret_cast<LPARAM>(&out));
  return out;
}

int Fail(const wchar_t* what, const std::wstring& arg) {
  Print(std::wstring(L"gui_probe: ") + what + L": " + arg);
  return 1;
}

bool Visible(HWND h) { return IsWindowVisible(h) != FALSE; }

// The texts of a tree view's top-level items. Another process's tree view writes the item
// into memory of its own process, so the request and the text buffer live there.
int TreeItems(HWND tree) {
  DWORD pid = 0;
  GetWindowThreadProcessId(tree, &pid);
  HANDLE proc = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!proc) return Fail(L"cannot open the process of", L"the tree view");
  constexpr int kChars = 512;
  auto* remote = static_cast<char*>(
      VirtualAllocEx(proc, nullptr, sizeof(TVITEMW) + kChars * sizeof(wchar_t), MEM_COMMIT, PAGE_READWRITE));
  if (!remote) {
    CloseHandle(proc);
    return Fail(L"cannot reserve memory in", L"the tree view's process");
  }
  auto* remoteText = reinterpret_cast<wchar_t*>(remote + sizeof(TVITEMW));
  int shown = 0;
  for (LRESULT item = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0); item;
       item = SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, item)) {
    TVITEMW tv{};
    tv.mask = TVIF_TEXT | TVIF_HANDLE;
    tv.hItem = reinterpret_cast<HTREEITEM>(item);
    tv.pszText = remoteText;
    tv.cchTextMax = kChars;
    wchar_t text[kChars] = {};
    SIZE_T done = 0;
    if (!WriteProcessMemory(proc, remote, &tv, sizeof tv, &done) ||
        !SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote)) ||
        !ReadProcessMemory(proc, remoteText, text, sizeof text - sizeof(wchar_t), &done))
      continue;
    Print(text);
    ++shown;
  }
  VirtualFreeEx(proc, remote, 0, MEM_RELEASE);
  CloseHandle(proc);
  return shown > 0 ? 0 : Fail(L"no items in", L"the tree view");
}

struct TipSearch {
  DWORD pid;
  std::wstring text;
};

BOOL CALLBACK MatchTip(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<TipSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid != s->pid || !IsWindowVisible(h) || Class(h) != TOOLTIPS_CLASSW) return TRUE;
  std::wstring t = Text(h);
  if (t.empty()) return TRUE;
  s->text = t;
  return FALSE;
}

// The text of a tip window of process pid shown on the screen now ("" when none).
std::wstring ShownTip(DWORD pid) {
  TipSearch s{pid, {}};
  EnumWindows(&MatchTip, reinterpret_cast<LPARAM>(&s));
  return s.text;
}

// The mouse really rests on each heading (a tooltip control pops up on the mouse moves it
// sees in its tool's window), and the tip is read from the window it shows.
int HeaderTips(HWND list) {
  DWORD pid = 0;
  GetWindowThreadProcessId(list, &pid);
  auto header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
  if (!header) return Fail(L"no header in", L"the list view");
  int n = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
  RECT hr, lr;
  GetWindowRect(header, &hr);
  GetWindowRect(list, &lr);
  int y = (hr.top + hr.bottom) / 2, left = hr.left, shown = 0;
  for (int i = 0; i < n; ++i) {
    int w = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
    int right = std::min<int>(left + w, lr.right - 4);  // the part of the heading on the screen
    // Off the header first, until no tip is shown, so the next tip is this heading's own.
    SetCursorPos((lr.left + lr.right) / 2, lr.bottom + 40);
    for (int t = 0; t < 30 && !ShownTip(pid).empty(); ++t) Sleep(100);
    SetCursorPos((left + right) / 2, y);
    Sleep(50);
    SetCursorPos((left + right) / 2 + 1, y);
    std::wstring tip;
    for (int t = 0; t < 40 && tip.empty(); ++t) {
      Sleep(100);
      tip = ShownTip(pid);
    }
    Print(std::to_wstring(i) + L"|" + tip);
    if (!tip.empty()) ++shown;
    left += w;
  }
  SetCursorPos((lr.left + lr.right) / 2, lr.bottom + 40);
  return shown > 0 ? 0 : Fail(L"no tip shown over", L"the column headings");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return Fail(L"usage", L"see the source");
  std::wstring cmd = argv[1], title = argv[2];
  double seconds = argc > 3 ? _wtof(argv[3]) : 10;

  if (cmd == L"wait") return WaitTop(title, seconds) ? 0 : Fail(L"no window", title);
  if (cmd == L"gone" || cmd == L"none") {
    // Not finding a window proves something only when the probe finds the one that is there.
    if (argc < 5) return Fail(L"usage", cmd + L" TITLE SECONDS KNOWN");
    const std::wstring known = argv[4];
    if (!FindTop(known)) {
      Fail(L"cannot see the window known to be there", known);
      return 2;
    }
    DWORD end = GetTickCount() + static_cast<DWORD>(seconds * 1000);
    if (cmd == L"gone") {
      while (FindTop(title)) {
        if (static_cast<LONG>(GetTickCount() - end) > 0) return Fail(L"still open", title);
        Sleep(100);
      }
    } else {
      for (;;) {
        if (FindTop(title)) return Fail(L"a window is open", title);
        if (static_cast<LONG>(GetTickCount() - end) > 0) break;
        Sleep(100);
      }
    }
    if (!FindTop(known)) {
      Fail(L"lost sight of the window known to be there", known);
      return 2;
    }
    return 0;
  }

  HWND top = WaitTop(title, 5);
  if (!top) return Fail(L"no window", title);

  if (cmd == L"list") {
    for (const Child& c : Children(top)) {
      RECT r;
      GetWindowRect(c.hwnd, &r);
      wchar_t line[2048];
      swprintf(line, 2048, L"%ls|%ls|%d|%ld,%ld,%ld,%ld", c.cls.c_str(), c.text.c_str(), Visible(c.hwnd) ? 1 : 0,
               r.left, r.top, r.right - r.left, r.bottom - r.top);
      Print(line);
    }
    return 0;
  }
  if (cmd == L"click" && argc > 4) {
    std::wstring cls = argv[3], text = argv[4];
    for (const Child& c : Children(top)) {
      if (c.cls != cls || c.text != text || !Visible(c.hwnd)) continue;
      if (_wcsicmp(cls.c_str(), L"Button") == 0) {
        PostMessageW(c.hwnd, BM_CLICK, 0, 0);
      } else {
        RECT r;
        GetClientRect(c.hwnd, &r);
        LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
        PostMessageW(c.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(c.hwnd, WM_LBUTTONUP, 0, at);
      }
      return 0;
    }
    return Fail(L"no visible child", cls + L" " + text);
  }
  if (cmd == L"type" && argc > 3) {
    for (const Child& c : Children(top)) {
      if (_wcsicmp(c.cls.c_str(), L"Edit") != 0 || !Visible(c.hwnd)) continue;
      PostMessageW(c.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
      PostMessageW(c.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
      Sleep(300);  // the clicks are handled before the text arrives
      SendMessageTimeoutW(c.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[3]), SMTO_ABORTIFHUNG, 2000, nullptr);
      return 0;
    }
    return Fail(L"no visible edit box in", title);
  }
  if (cmd == L"choose" && argc > 3) {
    // As a user picking the entry from the drop-down: the choice, then the note of it.
    for (const Child& c : Children(top)) {
      if (_wcsicmp(c.cls.c_str(), L"ComboBox") != 0 || !Visible(c.hwnd)) continue;
      LRESULT i = SendMessageW(c.hwnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(argv[3]));
      if (i == CB_ERR) return Fail(L"no entry", argv[3]);
      SendMessageW(c.hwnd, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      PostMessageW(GetParent(c.hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c.hwnd), CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(c.hwnd));
      return 0;
    }
    return Fail(L"no visible combo box in", title);
  }
  if (cmd == L"command" && argc > 3) {
    PostMessageW(top, WM_COMMAND, MAKEWPARAM(_wtoi(argv[3]), 0), 0);
    return 0;
  }
  if (cmd == L"answer" && argc > 3) {
    std::wstring button = argv[3];
    for (const Child& c : Children(top)) {
      std::wstring t;
      for (wchar_t ch : c.text)
        if (ch != L'&') t += ch;
      if (_wcsicmp(c.cls.c_str(), L"Button") == 0 && t == button) {
        PostMessageW(top, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c.hwnd), BN_CLICKED), reinterpret_cast<LPARAM>(c.hwnd));
        return 0;
      }
    }
    return Fail(L"no button", button);
  }
  if (cmd == L"dialog") {
    for (const Child& c : Children(top)) Print(c.cls + L"|" + c.text);
    // The colour of the dialog's face, a few pixels inside its client area, away from text.
    RECT r;
    GetClientRect(top, &r);
    POINT p{3, r.bottom - 3};
    ClientToScreen(top, &p);
    HDC dc = GetDC(nullptr);
    COLORREF px = GetPixel(dc, p.x, p.y);
    ReleaseDC(nullptr, dc);
    std::printf("face=%02x%02x%02x\n", GetRValue(px), GetGValue(px), GetBValue(px));
    return 0;
  }
  if (cmd == L"wheel" && argc > 3) {
    RECT r;
    GetWindowRect(top, &r);
    PostMessageW(top, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<short>(_wtoi(argv[3]))),
                 MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    return 0;
  }
  if (cmd == L"tree") {
    for (const Child& c : Children(top))
      if (c.cls == L"SysTreeView32" && Visible(c.hwnd)) return TreeItems(c.hwnd);
    return Fail(L"no visible tree view in", title);
  }
  if (cmd == L"focus" || cmd == L"key") {
    GUITHREADINFO gti{};
    gti.cbSize = sizeof gti;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &gti) || !gti.hwndFocus)
      return Fail(L"no focus in", title);
    if (cmd == L"focus") {
      Print(Class(gti.hwndFocus) + L"|" + Text(gti.hwndFocus));
      return 0;
    }
    if (argc < 4) return Fail(L"usage", L"key TITLE KEY [COUNT]");
    std::wstring key = argv[3];
    int count = argc > 4 ? _wtoi(argv[4]) : 1;
    UINT vk = key == L"space" ? VK_SPACE : VK_TAB;
    if (key != L"space" && key != L"tab") return Fail(L"unknown key", key);
    for (int i = 0; i < count; ++i) {
      // Each press goes to whatever holds the focus after the one before.
      if (!GetGUIThreadInfo(GetWindowThreadProcessId(top, nullptr), &gti) || !gti.hwndFocus)
        return Fail(L"no focus in", title);
      PostMessageW(gti.hwndFocus, WM_KEYDOWN, vk, 1);
      PostMessageW(gti.hwndFocus, WM_KEYUP, vk, 0xC0000001);
      Sleep(200);
    }
    return 0;
  }
  if (cmd == L"checked" && argc > 3) {
    std::wstring text = argv[3];
    for (const Child& c : Children(top))
      if (_wcsicmp(c.cls.c_str(), L"Button") == 0 && c.text == text && Visible(c.hwnd)) {
        LRESULT state = 0;
        SendMessageTimeoutW(c.hwnd, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, reinterpret_cast<PDWORD_PTR>(&state));
        std::printf("%d\n", state == BST_CHECKED ? 1 : 0);
        return 0;
      }
    return Fail(L"no visible check box", text);
  }
  if (cmd == L"choose" && argc > 3) {
    // As a user picking the entry: the selection moves, then the owner hears of it.
    for (const Child& c : Children(top)) {
      if (_wcsicmp(c.cls.c_str(), L"ComboBox") != 0 || !Visible(c.hwnd)) continue;
      DWORD_PTR index = static_cast<DWORD_PTR>(CB_ERR);
      SendMessageTimeoutW(c.hwnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(argv[3]),
                          SMTO_ABORTIFHUNG, 2000, &index);
      if (static_cast<LRESULT>(index) == CB_ERR) return Fail(L"no entry", argv[3]);
      SendMessageTimeoutW(c.hwnd, CB_SETCURSEL, index, 0, SMTO_ABORTIFHUNG, 2000, nullptr);
      PostMessageW(GetParent(c.hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c.hwnd), CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(c.hwnd));
      return 0;
    }
    return Fail(L"no visible combo box in", title);
  }
  if (cmd == L"rows") {
    for (const Child& c : Children(top))
      if (c.cls == L"SysListView32" && Visible(c.hwnd)) {
        DWORD_PTR n = 0;
        SendMessageTimeoutW(c.hwnd, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &n);
        std::printf("%lu\n", static_cast<unsigned long>(n));
        return 0;
      }
    return Fail(L"no visible list view in", title);
  }
  if (cmd == L"headertips") {
    for (const Child& c : Children(top))
      if (c.cls == L"SysListView32" && Visible(c.hwnd)) return HeaderTips(c.hwnd);
    return Fail(L"no visible list view in", title);
  }
  if (cmd == L"close") {
    PostMessageW(top, WM_CLOSE, 0, 0);
    return 0;
  }
  return Fail(L"unknown command", cmd);
}
