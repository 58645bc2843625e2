#include "platform/win32/win32_misc.h"

#include "platform/win32/win32_util.h"

#include <mmsystem.h>
#include <olectl.h>

namespace bt::win32 {

std::optional<OsVersion> Win32Facts::Version() {
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v))) return std::nullopt;
  return OsVersion{v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber, v.wServicePackMajor};
}

std::optional<std::uint16_t> Win32Facts::NativeArchitecture() {
  // GetNativeSystemInfo arrived with XP; before it, the process's view is the machine's.
  using NativeInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
  static const auto native = LoadProc<NativeInfoFn>(L"kernel32.dll", "GetNativeSystemInfo");
  SYSTEM_INFO si{};
  if (native)
    native(&si);
  else
    GetSystemInfo(&si);
  return si.wProcessorArchitecture;
}

std::optional<MemoryStatus> Win32Facts::Memory() {
  MEMORYSTATUSEX m{};
  m.dwLength = sizeof m;
  if (!GlobalMemoryStatusEx(&m)) return std::nullopt;
  return MemoryStatus{m.dwMemoryLoad,     m.ullTotalPhys,    m.ullAvailPhys,   m.ullTotalPageFile,
                      m.ullAvailPageFile, m.ullTotalVirtual, m.ullAvailVirtual};
}

int Win32Facts::ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int Win32Facts::ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

int Win32Facts::LogPixelsX() {
  HDC dc = GetDC(nullptr);
  if (!dc) return 0;
  int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi;
}

std::uint32_t Win32Facts::TickCount() { return GetTickCount(); }

LocalTime Win32Facts::Now() {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

std::optional<Rgb> Win32Facts::SystemColor(int index) {
  COLORREF c = 0;
  if (index < 0 || FAILED(OleTranslateColor(0x80000000u | static_cast<OLE_COLOR>(index), nullptr, &c)))
    return std::nullopt;
  return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
}

namespace {

SYSTEMTIME ToSystemTime(const LocalTime& t) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.year);
  st.wMonth = static_cast<WORD>(t.month);
  st.wDay = static_cast<WORD>(t.day);
  st.wHour = static_cast<WORD>(t.hour);
  st.wMinute = static_cast<WORD>(t.minute);
  st.wSecond = static_cast<WORD>(t.second);
  st.wMilliseconds = static_cast<WORD>(t.milliseconds);
  return st;
}

}  // namespace

std::string Win32Facts::ShortDateText(const LocalTime& t) {
  const SYSTEMTIME st = ToSystemTime(t);
  wchar_t buf[128];
  int n = GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buf, 128);
  return n > 0 ? Narrow(buf, static_cast<std::size_t>(n - 1)) : std::string();
}

std::string Win32Facts::TimeText(const LocalTime& t) {
  const SYSTEMTIME st = ToSystemTime(t);
  wchar_t buf[128];
  int n = GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, buf, 128);
  return n > 0 ? Narrow(buf, static_cast<std::size_t>(n - 1)) : std::string();
}

std::optional<LocalTime> Win32Facts::UtcToLocal(const LocalTime& utc) {
  const SYSTEMTIME st = ToSystemTime(utc);
  SYSTEMTIME local{};
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &st, &local)) return std::nullopt;
  return LocalTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                   local.wMilliseconds};
}

NumberFormat Win32Facts::UserNumberFormat() {
  NumberFormat f;
  auto info = [](LCTYPE type, std::string* out) {
    wchar_t buf[16] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 16) > 0) *out = Narrow(buf);
  };
  info(LOCALE_SDECIMAL, &f.decimal);
  info(LOCALE_STHOUSAND, &f.thousands);
  std::string grouping;
  info(LOCALE_SGROUPING, &grouping);  // "3;0", "3;2;0": the first group is what counts here
  if (!grouping.empty() && grouping[0] >= '0' && grouping[0] <= '9') f.grouping = grouping[0] - '0';
  return f;
}

bool Win32Sound::PlayAsync(std::string_view path) {
  if (HasNul(path)) return false;
  std::wstring wpath = Wide(path);
  // An asynchronous play may accept a file it will never find; look first. SND_NODEFAULT:
  // a file that cannot be played gives no default beep either.
  DWORD attrs = GetFileAttributesW(wpath.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return false;
  return sndPlaySoundW(wpath.c_str(), SND_ASYNC | SND_NODEFAULT) != FALSE;
}

Win32Help::~Win32Help() {
  if (!module_) return;
  // The viewer's windows run on code in hhctrl: close them before it goes.
  if (htmlHelp_) reinterpret_cast<HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR)>(htmlHelp_)(nullptr, nullptr, 0x12, 0);
  FreeLibrary(static_cast<HMODULE>(module_));
}

bool Win32Help::Show(std::uintptr_t owner, std::string_view chmPath, unsigned command, std::uintptr_t data) {
  using HtmlHelpFn = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);
  if (HasNul(chmPath)) return false;
  if (!module_) {
    module_ = LoadLibraryW(L"hhctrl.ocx");
    if (!module_) return false;
    htmlHelp_ = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module_), "HtmlHelpW"));
  }
  if (!htmlHelp_) return false;
  auto fn = reinterpret_cast<HtmlHelpFn>(htmlHelp_);
  std::wstring path = Wide(chmPath);
  return fn(reinterpret_cast<HWND>(owner), chmPath.empty() ? nullptr : path.c_str(), command, data) != nullptr;
}

}  // namespace bt::win32
