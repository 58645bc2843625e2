/*
 * Implements the modal dialogs of the Win32 Ui and the colouring of the next dialog box. Arm
 * stores colours in thread-local state and hooks the calling thread's window procedure calls. The
 * hook picks the first dialog-class window created while armed, makes its brushes and subclasses
 * it with ColoringProc. ColoringProc answers the colour messages and, when the dialog is
 * destroyed, restores the original procedure, unhooks, and arms any colours that arrived in the
 * meantime. The message box maps a request to MessageBoxW flags and back, the input box runs a
 * template built in memory through InputProc, and the file-open dialog wraps GetOpenFileNameW.
 */
#include "ui/win32/win32_dialogs.h"

#include <commdlg.h>

#include <cstddef>
#include <cwchar>
#include <vector>

#include "platform/win32/win32_util.h"

namespace bt::win32 {

namespace {

// Declared ahead of its definition because Unhook re-arms the pending colours.
void Arm(const DialogColors& colors);
// This property holds a subclassed window's previous procedure, and its presence marks the window
// as already subclassed.
constexpr const wchar_t* kOrigProcProp = L"OrigWindowProc";

// The hook is per thread, as the window procedures it watches are.
struct Coloring {
  HHOOK hook = nullptr;
  bool armed = false;
  DialogColors colors;
  HWND dialog = nullptr;
  HBRUSH back = nullptr;
  HBRUSH editBack = nullptr;
  // Colours armed while a coloured dialog is still open: they wait for the next one.
  bool pending = false;
  DialogColors pendingColors;
};
// Each thread has its own hook, dialog and brushes.
thread_local Coloring g_coloring;

COLORREF Ref(Rgb c) { return RGB(c.r, c.g, c.b); }

// Removes the hook, frees both brushes, forgets the dialog and disarms, so later dialogs stay
// plain unless colours were pending; pending colours are armed again here with a new hook.
void Unhook() {
  Coloring& s = g_coloring;
  if (s.hook) UnhookWindowsHookEx(s.hook);
  s.hook = nullptr;
  if (s.back) DeleteObject(s.back);
  if (s.editBack) DeleteObject(s.editBack);
  s.back = s.editBack = nullptr;
  s.dialog = nullptr;
  s.armed = false;
  if (s.pending) {
    s.pending = false;
    Arm(s.pendingColors);
  }
}

LRESULT CALLBACK ColoringProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Coloring& s = g_coloring;
  auto orig = reinterpret_cast<WNDPROC>(GetPropW(hwnd, kOrigProcProp));
  // Without a saved procedure there is nothing to forward to, so the default procedure answers.
  if (orig == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  // For the coloured dialog, once its brushes exist, messages in this range get the armed colours
  // and a brush: the edit colours for WM_CTLCOLOREDIT and the general colours for the rest.
  if (msg >= 0x131 && msg <= 0x138 && hwnd == s.dialog && s.back != nullptr) {
    HDC dc = reinterpret_cast<HDC>(wp);
    if (msg == WM_CTLCOLOREDIT) {
      SetTextColor(dc, Ref(s.colors.editText));
      SetBkColor(dc, Ref(s.colors.editBack));
      return reinterpret_cast<LRESULT>(s.editBack);
    }
    SetTextColor(dc, Ref(s.colors.text));
    SetBkColor(dc, Ref(s.colors.back));
    return reinterpret_cast<LRESULT>(s.back);
  }
  if (msg == WM_DESTROY) {
    // The dialog's own procedure handles WM_DESTROY first; only then is it put back and the
    // property removed, so later messages no longer pass through here.
    LRESULT r = CallWindowProcW(orig, hwnd, msg, wp, lp);
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(orig));
    RemovePropW(hwnd, kOrigProcProp);
    if (hwnd == s.dialog) Unhook();
    return r;
  }
  return CallWindowProcW(orig, hwnd, msg, wp, lp);
}

LRESULT CALLBACK HookProc(int code, WPARAM wp, LPARAM lp) {
  Coloring& s = g_coloring;
  HHOOK hook = s.hook;
  // Acts only while armed and while no dialog is coloured yet, so each arming colours one dialog;
  // negative codes are passed straight on.
  if (code >= 0 && s.armed && s.dialog == nullptr) {
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(lp);
    if (m->message == WM_CREATE || m->message == WM_INITDIALOG) {
      // The buffer holds 129 characters and at most 128 are read, so the name always stays
      // terminated.
      wchar_t cls[129] = {};
      GetClassNameW(m->hwnd, cls, 128);
      // Only a window whose class name contains the dialog class and that has no saved procedure
      // yet is taken, so no window is subclassed twice.
      if (std::wcsstr(cls, L"#32770") != nullptr && GetPropW(m->hwnd, kOrigProcProp) == nullptr) {
        s.dialog = m->hwnd;
        s.back = CreateSolidBrush(Ref(s.colors.back));
        s.editBack = CreateSolidBrush(Ref(s.colors.editBack));
        // The procedure that the swap returns is stored as the property ColoringProc forwards to.
        LONG_PTR prev = SetWindowLongPtrW(m->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ColoringProc));
        SetPropW(m->hwnd, kOrigProcProp, reinterpret_cast<HANDLE>(prev));
      }
    }
  }
  // Every message goes on to the next hook, whether or not it was acted on.
  return CallNextHookEx(hook, code, wp, lp);
}

void Arm(const DialogColors& colors) {
  Coloring& s = g_coloring;
  // A dialog already coloured keeps its brushes until it closes; the new colours wait
  // for the next one.
  if (s.dialog != nullptr) {
    s.pending = true;
    s.pendingColors = colors;
    return;
  }
  // With no coloured dialog open, new colours replace any earlier ones; the hook is installed once
  // and stays until Unhook.
  s.colors = colors;
  s.armed = true;
  if (s.hook == nullptr) s.hook = SetWindowsHookExW(WH_CALLWNDPROC, &HookProc, nullptr, GetCurrentThreadId());
}

}  // namespace

void ArmDialogColoring(const DialogColors& colors) { Arm(colors); }

MsgResult ShowMessageBox(HWND owner, const MessageRequest& r) {
  UINT flags = 0;
  switch (r.icon) {
    case MsgIcon::Critical: flags |= MB_ICONHAND; break;
    case MsgIcon::Question: flags |= MB_ICONQUESTION; break;
    case MsgIcon::Exclamation: flags |= MB_ICONEXCLAMATION; break;
    case MsgIcon::Information: flags |= MB_ICONINFORMATION; break;
    case MsgIcon::None: break;
  }
  switch (r.buttons) {
    case MsgButtons::Ok: flags |= MB_OK; break;
    case MsgButtons::OkCancel: flags |= MB_OKCANCEL; break;
    case MsgButtons::YesNo: flags |= MB_YESNO; break;
    case MsgButtons::YesNoCancel: flags |= MB_YESNOCANCEL; break;
  }
  if (r.systemModal) flags |= MB_SYSTEMMODAL;
  // The message text may carry CR/LF pairs or bare LFs; the box shows both as breaks.
  int id = MessageBoxW(owner, Wide(r.text).c_str(), Wide(r.title).c_str(), flags);
  // Any other result, such as 0 when the box could not be shown, falls through to the cautious
  // answer below.
  switch (id) {
    case IDOK: return MsgResult::Ok;
    case IDYES: return MsgResult::Yes;
    case IDNO: return MsgResult::No;
    case IDCANCEL: return MsgResult::Cancel;
    default: break;
  }
  // A lone OK button answers Ok, Yes/No answers No, and the sets that have Cancel answer Cancel.
  switch (r.buttons) {
    case MsgButtons::Ok: return MsgResult::Ok;
    case MsgButtons::YesNo: return MsgResult::No;
    default: return MsgResult::Cancel;
  }
}

namespace {

// A dialog template built in memory: DLGTEMPLATE, then items, each DWORD aligned.
class DialogTemplate {
 public:
  // The header is the DLGTEMPLATE followed by words for the menu, the class and the title, then,
  // because of DS_SETFONT, the point size 8 and the font name.
  DialogTemplate(std::wstring_view title, short cx, short cy) {
    Align();
    DLGTEMPLATE t{};
    t.style = DS_SETFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = cx;
    t.cy = cy;
    Put(&t, sizeof t);
    Word(0);  // no menu
    Word(0);  // default class
    Text(title);
    Word(8);
    Text(L"MS Shell Dlg");
  }
  void Item(WORD id, DWORD style, WORD cls, std::wstring_view text, short x, short y, short cx, short cy) {
    Align();
    DLGITEMTEMPLATE it{};
    it.style = style | WS_CHILD | WS_VISIBLE;
    it.x = x, it.y = y, it.cx = cx, it.cy = cy, it.id = id;
    Put(&it, sizeof it);
    // The word 0xFFFF followed by a class word gives the item's class as an ordinal rather than as
    // a name.
    Word(0xFFFF);
    Word(cls);
    Text(text);
    Word(0);  // no creation data
    // The header's item count goes up through a pointer taken fresh each time, because appending
    // can move the buffer.
    auto* t = reinterpret_cast<DLGTEMPLATE*>(bytes_.data());
    ++t->cdit;
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(bytes_.data()); }

 private:
  // Pads with zero bytes to the next multiple of 4: a size of 38 gets two.
  void Align() { while (bytes_.size() % 4) bytes_.push_back(0); }
  void Put(const void* p, std::size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    bytes_.insert(bytes_.end(), b, b + n);
  }
  void Word(WORD w) { Put(&w, sizeof w); }
  // Each string is written as wide words ending in a zero word, so an empty string is a single
  // zero word.
  void Text(std::wstring_view s) {
    for (wchar_t ch : s) Word(static_cast<WORD>(ch));
    Word(0);
  }
  std::vector<unsigned char> bytes_;
};

struct InputState {
  std::wstring prompt, text;
  bool ok = false;
};

constexpr WORD kPromptId = 100, kEditId = 101;

INT_PTR CALLBACK InputProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      // The InputState that DialogBoxIndirectParamW passed in is kept in DWLP_USER for the
      // WM_COMMAND calls that follow.
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      auto* st = reinterpret_cast<InputState*>(lp);
      SetDlgItemTextW(dlg, kPromptId, st->prompt.c_str());
      SetDlgItemTextW(dlg, kEditId, st->text.c_str());
      // The default text starts out selected, so typing replaces it.
      SendDlgItemMessageW(dlg, kEditId, EM_SETSEL, 0, -1);
      SetFocus(GetDlgItem(dlg, kEditId));
      // FALSE because the focus has already been set here by hand.
      return FALSE;
    }
    case WM_COMMAND: {
      auto* st = reinterpret_cast<InputState*>(GetWindowLongPtrW(dlg, DWLP_USER));
      if (LOWORD(wp) == IDOK) {
        HWND edit = GetDlgItem(dlg, kEditId);
        // The buffer has room for the terminator and is then cut back to the n characters that
        // were read.
        int n = GetWindowTextLengthW(edit);
        std::wstring buf(static_cast<std::size_t>(n) + 1, L'\0');
        GetWindowTextW(edit, buf.data(), n + 1);
        buf.resize(static_cast<std::size_t>(n));
        st->text = buf;
        st->ok = true;
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      // IDCANCEL ends the dialog with st.ok still false.
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, IDCANCEL);
        return TRUE;
      }
      break;
    }
    default: break;
  }
  return FALSE;
}

}  // namespace

std::optional<std::string> ShowInputBox(HWND owner, std::string_view prompt, std::string_view title,
                                        std::string_view defaultText) {
  // Sizes are in dialog units: a 260 by 92 box with the prompt at the top left, OK and Cancel to
  // its right, and the edit along the bottom.
  DialogTemplate t(Wide(title), 260, 92);
  t.Item(kPromptId, SS_LEFT, 0x0082, L"", 7, 7, 190, 52);
  t.Item(IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0x0080, L"OK", 203, 7, 50, 14);
  t.Item(IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 0x0080, L"Cancel", 203, 25, 50, 14);
  t.Item(kEditId, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0x0081, L"", 7, 68, 246, 14);
  InputState st;
  st.prompt = Wide(prompt);
  st.text = Wide(defaultText);
  INT_PTR r = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.Get(), owner, &InputProc,
                                      reinterpret_cast<LPARAM>(&st));
  // Any ending other than OK, including a failure to show the dialog, answers nullopt.
  if (r != IDOK || !st.ok) return std::nullopt;
  return Narrow(st.text);
}

std::optional<std::string> ShowFileOpen(HWND owner, std::string_view title, std::string_view filter) {
  std::wstring f = Wide(filter);
  // Each '|' becomes a null and two more nulls close the list: "Text|*.txt" turns into
  // Text\0*.txt\0\0.
  for (wchar_t& ch : f)
    if (ch == L'|') ch = L'\0';
  f.push_back(L'\0');
  f.push_back(L'\0');
  std::wstring t = Wide(title);
  // The chosen path is written into this zeroed buffer of 32768 wide characters.
  std::vector<wchar_t> file(32768, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  // An empty filter or title is passed as null rather than as an empty string.
  ofn.lpstrFilter = filter.empty() ? nullptr : f.c_str();
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrTitle = title.empty() ? nullptr : t.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // Cancel and failure both answer nullopt.
  if (!GetOpenFileNameW(&ofn)) return std::nullopt;
  return Narrow(file.data());
}

}  // namespace bt::win32
