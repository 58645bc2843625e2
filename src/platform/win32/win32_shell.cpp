#include "platform/win32/win32_shell.h"

#include "platform/win32/win32_util.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cmath>
#include <vector>

namespace bt::win32 {
namespace {

int ShowCommand(WindowStyle s) {
  switch (s) {
    case WindowStyle::Hidden: return SW_HIDE;
    case WindowStyle::Minimized: return SW_SHOWMINIMIZED;
    case WindowStyle::Maximized: return SW_SHOWMAXIMIZED;
    case WindowStyle::Normal: break;
  }
  return SW_SHOWNORMAL;
}

}  // namespace

bool Win32Shell::Open(std::string_view target, std::string_view parameters, std::string_view verb,
                      WindowStyle show) {
  if (HasNul(target) || HasNul(parameters) || HasNul(verb)) return false;
  EnsureCom();  // some handlers are shell extensions
  std::wstring wtarget = Wide(target), wparams = Wide(parameters), wverb = Wide(verb);
  HINSTANCE r = ShellExecuteW(nullptr, verb.empty() ? nullptr : wverb.c_str(), wtarget.c_str(),
                              parameters.empty() ? nullptr : wparams.c_str(), nullptr, ShowCommand(show));
  return reinterpret_cast<INT_PTR>(r) > 32;
}

Status Win32Shell::Run(std::string_view commandLine, bool wait, WindowStyle style, std::uint32_t* exitCode) {
  if (HasNul(commandLine)) return kInvalidParameter;
  std::wstring cmd = Wide(commandLine);  // CreateProcessW may write into the command line
  std::vector<wchar_t> buf(cmd.begin(), cmd.end());
  buf.push_back(L'\0');
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(ShowCommand(style));
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, buf.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si,
                      &pi))
    return static_cast<Status>(GetLastError());
  Handle process(pi.hProcess), thread(pi.hThread);
  if (!wait) return kOk;
  if (WaitForSingleObject(process.get(), INFINITE) == WAIT_FAILED) return static_cast<Status>(GetLastError());
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) return static_cast<Status>(GetLastError());
  if (exitCode) *exitCode = code;
  return kOk;
}

int Win32Shell::DeleteFiles(std::string_view path, std::uint32_t flags) {
  if (HasNul(path) || path.empty()) return ERROR_INVALID_PARAMETER;
  std::wstring from = Wide(path);
  from.push_back(L'\0');  // the list ends with a second NUL
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = static_cast<FILEOP_FLAGS>(flags);
  return SHFileOperationW(&op);
}

bool Win32Shell::MatchSpec(std::string_view name, std::string_view pattern) {
  if (HasNul(name) || HasNul(pattern)) return false;
  return PathMatchSpecW(Wide(name).c_str(), Wide(pattern).c_str()) != FALSE;
}

std::optional<std::string> Win32Shell::SpecialFolder(int csidl) {
  LPITEMIDLIST pidl = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &pidl)) || !pidl) return std::nullopt;
  wchar_t buf[MAX_PATH] = {};
  BOOL ok = SHGetPathFromIDListW(pidl, buf);
  CoTaskMemFree(pidl);
  // Wine names virtual folders "::{CLSID}" where Windows gives no path: neither is one.
  if (!ok || !buf[0] || (buf[0] == L':' && buf[1] == L':')) return std::nullopt;
  return Narrow(buf);
}

SpecialFolderPlace Win32Shell::LocateSpecialFolder(int csidl) {
  LPITEMIDLIST pidl = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &pidl)) || !pidl) return {};
  CoTaskMemFree(pidl);
  SpecialFolderPlace place;
  place.exists = true;
  // The folder's own path first; a folder it has none for through its item list.
  wchar_t buf[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, buf, csidl, FALSE) || !buf[0]) {
    if (std::optional<std::string> p = SpecialFolder(csidl)) place.path = *p;
    return place;
  }
  // Wine names virtual folders "::{CLSID}" where Windows gives no path: neither is one.
  if (!(buf[0] == L':' && buf[1] == L':')) place.path = Narrow(buf);
  return place;
}

std::uintptr_t Win32Shell::FindWindowByTitle(std::string_view title) {
  if (HasNul(title)) return 0;
  return reinterpret_cast<std::uintptr_t>(FindWindowW(nullptr, Wide(title).c_str()));
}

bool Win32Shell::CentreWindow(std::uintptr_t window) {
  HWND hwnd = reinterpret_cast<HWND>(window);
  RECT client{};
  if (hwnd == nullptr || !IsWindow(hwnd) || !GetClientRect(hwnd, &client)) return false;
  // Each half rounded to a whole pixel, a half to the even neighbour.
  auto half = [](int whole) { return static_cast<int>(std::nearbyint(whole / 2.0)); };
  int x = half(GetSystemMetrics(SM_CXSCREEN) - (client.right - client.left));
  int y = half(GetSystemMetrics(SM_CYSCREEN) - (client.bottom - client.top));
  bool moved = SetWindowPos(hwnd, HWND_TOP, x, y, 0, 0, SWP_NOSIZE) != FALSE;
  // Another program's window may only be asked to the front; Windows can refuse it.
  (void)SetForegroundWindow(hwnd);
  return moved;
}

int Win32Shell::RestartDialog(std::uintptr_t owner, std::string_view prompt, std::uint32_t flags) {
  // Exported by ordinal only; the prompt is wide on every NT system.
  using RestartDialogFn = int(WINAPI*)(HWND, PCWSTR, DWORD);
  HMODULE shell32 = LoadLibraryW(L"shell32.dll");
  if (!shell32) return 0;
  auto fn = reinterpret_cast<RestartDialogFn>(reinterpret_cast<void*>(GetProcAddress(shell32, MAKEINTRESOURCEA(59))));
  int r = 0;
  if (fn) {
    std::wstring wprompt = Wide(prompt);
    r = fn(reinterpret_cast<HWND>(owner), prompt.empty() ? nullptr : wprompt.c_str(), flags);
  }
  FreeLibrary(shell32);
  return r;
}

bool Win32Shell::DisableFsRedirection(void** cookie) {
  using DisableFn = BOOL(WINAPI*)(PVOID*);
  static const auto fn = LoadProc<DisableFn>(L"kernel32.dll", "Wow64DisableWow64FsRedirection");
  return fn && fn(cookie) != FALSE;
}

bool Win32Shell::RevertFsRedirection(void* cookie) {
  using RevertFn = BOOL(WINAPI*)(PVOID);
  static const auto fn = LoadProc<RevertFn>(L"kernel32.dll", "Wow64RevertWow64FsRedirection");
  return fn && fn(cookie) != FALSE;
}

}  // namespace bt::win32
