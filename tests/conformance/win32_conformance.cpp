// Cases only a real machine can answer: windows on the screen, the file-system
// redirection of a 32-bit program, processes started by the shell.
#if defined(BT_BACKEND_WIN32)
#include <windows.h>
#undef DeleteFile  // the Files seam has a method of that name

#include <atomic>
#include <utility>
#include <vector>
#include <chrono>
#include <thread>

#include "backend.h"
#include "platform/text.h"
#include "platform/win32/win32_files.h"

namespace bt::conformance {
namespace {

// Checks the Win32 backend against what only a live Windows or Wine session can show: a shell
// restart dialog answered from a second thread, a shell open that starts a hidden command,
// file-system redirection switched off and on for a 32-bit process, refusal of names holding a
// NUL, long-path prefixing, and the fallback when the fast directory listing is refused. The
// helpers above the tests find this process's own visible dialog by enumerating top-level windows,
// and read the machine type out of a PE header. Each test builds its own Backend and writes only
// under its scratch folder or key.
std::string WindowTitle(HWND w) {
  wchar_t buf[256] = {};
  // GetWindowTextW copies at most 255 characters plus a terminator and returns the count copied,
  // so only that many are converted; a longer title arrives cut short.
  int n = GetWindowTextW(w, buf, 256);
  return Utf16ToUtf8(std::u16string(buf, buf + n));
}

// Carries the wanted process id into the enumeration callback and the matching window back out;
// found stays null until a match.
struct DialogSearch {
  DWORD pid;
  HWND found;
};

// Enumeration callback: returning FALSE stops EnumWindows at the first visible window of the
// standard dialog class #32770 owned by the wanted process, and TRUE moves on to the next window.
BOOL CALLBACK MatchOwnDialog(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<DialogSearch*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  wchar_t cls[16] = {};
  GetClassNameW(w, cls, 16);
  if (pid == s->pid && wcscmp(cls, L"#32770") == 0 && IsWindowVisible(w)) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

// The first dialog box of this process, waited for up to five seconds.
HWND WaitForOwnDialog() {
  // 200 rounds with a 25 ms pause after each miss bound the wait; the loop ends as soon as a round
  // finds the dialog.
  DialogSearch s{GetCurrentProcessId(), nullptr};
  for (int i = 0; i < 200 && !s.found; ++i) {
    EnumWindows(MatchOwnDialog, reinterpret_cast<LPARAM>(&s));
    if (!s.found) Sleep(25);
  }
  return s.found;
}

// RestartDialog blocks until its dialog is answered, so a second thread waits for the dialog,
// records its handle and the handle FindWindowByTitle returns for its title, then answers No. Both
// handles are atomics because they pass from the answering thread to the test thread.
TEST(Win32Shell, RestartDialogIsShownAndAnswered) {
  Backend b;
  Shell& shell = b.machine().shell;
  std::atomic<std::uintptr_t> foundByTitle{0}, dialog{0};
  std::thread answer([&] {
    HWND w = WaitForOwnDialog();
    // If no dialog appears in time the thread just ends, and the ASSERT on dialog reports it.
    if (!w) return;
    dialog = reinterpret_cast<std::uintptr_t>(w);
    foundByTitle = shell.FindWindowByTitle(WindowTitle(w));
    PostMessageW(w, WM_COMMAND, IDNO, 0);  // never restart the machine under test
  });
  int r = shell.RestartDialog(0, "Brisktune conformance: answer No.", 2 /* EWX_REBOOT */);
  answer.join();
  ASSERT_NE(dialog.load(), 0u) << "no dialog appeared";
  // The title lookup must lead back to the very window found by enumeration.
  EXPECT_EQ(foundByTitle.load(), dialog.load());
  if (RunningOnWine()) {
    EXPECT_EQ(r, 0) << "Wine's RestartDialog answers 0 whatever the button";
  } else {
    EXPECT_EQ(r, IDNO);
  }
}

TEST(Win32Shell, OpenRunsWithParameters) {
  Backend b;
  const std::string marker = b.scratchFolder + "\\opened.txt";
  // The marker is written by the started cmd process, so its appearance is polled for up to five
  // seconds (200 × 25 ms) instead of being checked at once.
  ASSERT_TRUE(b.machine().shell.Open("cmd.exe", "/c echo opened> \"" + marker + "\"", "open", WindowStyle::Hidden));
  std::uint32_t a = 0;
  for (int i = 0; i < 200 && b.machine().files.GetAttributes(marker, &a) != kOk; ++i) Sleep(25);
  EXPECT_EQ(b.machine().files.GetAttributes(marker, &a), kOk);
  // A path with nothing behind it must make Open report failure.
  EXPECT_FALSE(b.machine().shell.Open(b.scratchFolder + "\\absent.brisktune", {}, {}, WindowStyle::Normal));
}

// The machine type in a PE file's header.
std::uint16_t PeMachine(Files& files, const std::string& path) {
  std::string pe;
  // A file shorter than the 64-byte DOS header has no offset field to read, so it gives 0 like an
  // unreadable file.
  if (files.ReadFile(path, &pe) != kOk || pe.size() < 0x40) return 0;
  // Bytes 0x3C and 0x3D form the little-endian offset of the PE signature; for example 0x80, 0x00
  // gives 128.
  std::uint32_t at = static_cast<std::uint8_t>(pe[0x3C]) | static_cast<std::uint8_t>(pe[0x3D]) << 8;
  // The signature takes four bytes and the machine field the next two, so at least at + 6 bytes
  // are needed; a wrong signature also gives 0.
  if (pe.size() < at + 6u || pe.compare(at, 4, std::string("PE\0\0", 4)) != 0) return 0;
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(pe[at + 4]) | static_cast<std::uint8_t>(pe[at + 5]) << 8);
}

TEST(Win32Shell, FileSystemRedirectionOfA32BitProgram) {
  Backend b;
  // Redirection applies only to a 32-bit process on a 64-bit Windows, so anywhere else the test is
  // skipped.
  if (!b.host64() || !b.process32()) GTEST_SKIP() << "a 32-bit program on a 64-bit machine only";
  Files& files = b.machine().files;
  Shell& shell = b.machine().shell;
  const std::string kernel32 = files.WindowsFolder() + "\\system32\\kernel32.dll";
  EXPECT_EQ(PeMachine(files, kernel32), 0x14C) << "system32 is SysWOW64 for a 32-bit program";
  void* cookie = nullptr;
  // The cookie filled by disabling is what reverting needs; between the two calls a system32 path
  // reaches the native folder.
  ASSERT_TRUE(shell.DisableFsRedirection(&cookie));
  const std::uint16_t native = PeMachine(files, kernel32);
  // Redirection is put back before any expectation is checked, and the last read proves the revert
  // took effect, since system32 again gives the 32-bit machine type.
  ASSERT_TRUE(shell.RevertFsRedirection(cookie));
  EXPECT_EQ(native, 0x8664);
  EXPECT_EQ(PeMachine(files, kernel32), 0x14C);
}

TEST(Win32Backend, NamesWithANulAreRefused) {
  Backend b;
  // The explicit length 3 keeps the NUL inside the string; built from the literal alone the string
  // would end after x.
  const std::string nul("x\0y", 3);
  // Files calls answer kInvalidName, while the registry and shell calls below answer
  // kInvalidParameter.
  EXPECT_EQ(b.machine().files.DeleteFile(b.scratchFolder + "\\" + nul), kInvalidName);
  EXPECT_EQ(b.machine().files.WriteFile(b.scratchFolder + "\\" + nul, "x"), kInvalidName);
  RawKey k = 0;
  EXPECT_EQ(b.machine().registry.OpenKey(ToRaw(Hive::CurrentUser), b.scratchKeyPath + nul, kKeyRead, &k),
            kInvalidParameter);
  EXPECT_EQ(b.machine().shell.DeleteFiles(b.scratchFolder + nul, kFofNoConfirmation), kInvalidParameter);
  std::vector<FileEntry> entries;
  // Find reporting kFileNotFound on the scratch folder shows that no call created any entry, such
  // as one named with the part before the NUL.
  EXPECT_EQ(b.machine().files.Find(b.scratchFolder + "\\*", &entries), kFileNotFound) << "nothing was written";
}

TEST(Win32Backend, LongPathsTakeThePrefix) {
  EXPECT_EQ(win32::LongPath("C:\\short"), L"C:\\short");
  const std::string deep = "C:\\" + std::string(300, 'a');
  EXPECT_EQ(win32::LongPath(deep), L"\\\\?\\" + std::wstring(deep.begin(), deep.end()));
  const std::string unc = "\\\\server\\share\\" + std::string(300, 'b');
  EXPECT_EQ(win32::LongPath(unc), L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'b'));
}

// Find opens a listing with the fast enumeration, and with the plain form where the
// system refuses that as a bad parameter (Windows Vista knows neither FindExInfoBasic nor
// FIND_FIRST_EX_LARGE_FETCH).
TEST(Win32Backend, FindTakesTheFastFormOrThePlainOneOnVista) {
  using Call = std::pair<int, unsigned long>;
  // OpenListing takes a callable given an information level and flags that returns a Win32 error;
  // every attempt is logged here to check the order and count of attempts.
  std::vector<Call> calls;
  auto vista = [&](int level, unsigned long flags) -> unsigned long {
    calls.emplace_back(level, flags);
    // Acts as the comment above says Vista does: only the standard level with no flags succeeds.
    return level != FindExInfoStandard || flags != 0 ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  };
  // The fast form is tried first, then one retry with FindExInfoStandard and no flags, whose
  // success becomes the result.
  EXPECT_EQ(win32::OpenListing(vista), 0u);
  EXPECT_EQ(calls, (std::vector<Call>{{FindExInfoBasic, FIND_FIRST_EX_LARGE_FETCH}, {FindExInfoStandard, 0}}));

  calls.clear();
  auto refusesAll = [&](int level, unsigned long flags) -> unsigned long {
    calls.emplace_back(level, flags);
    return ERROR_INVALID_PARAMETER;
  };
  // When the retry is refused as well, its error is what OpenListing returns.
  EXPECT_EQ(win32::OpenListing(refusesAll), static_cast<unsigned long>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(calls.size(), 2u) << "one retry, never more";

  calls.clear();
  auto missing = [&](int level, unsigned long flags) -> unsigned long {
    calls.emplace_back(level, flags);
    return ERROR_PATH_NOT_FOUND;
  };
  EXPECT_EQ(win32::OpenListing(missing), static_cast<unsigned long>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(calls.size(), 1u) << "any other failure is the answer";

  // The machine itself: Windows 7 and later, and Wine whatever version it shows, take the
  // fast form at once.
  Backend b;
  // A file is written first so the pattern matches something; on the empty scratch folder
  // FindFirstFileExW would fail and the result would not be 0.
  ASSERT_EQ(b.machine().files.WriteFile(b.scratchFolder + "\\x.txt", "x"), kOk);
  const std::wstring pattern = win32::LongPath(b.scratchFolder + "\\*");
  calls.clear();
  auto real = [&](int level, unsigned long flags) -> unsigned long {
    calls.emplace_back(level, flags);
    WIN32_FIND_DATAW fd{};
    HANDLE h = FindFirstFileExW(pattern.c_str(), static_cast<FINDEX_INFO_LEVELS>(level), &fd, FindExSearchNameMatch,
                                nullptr, flags);
    // GetLastError is read at once, before any later call can replace it.
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    FindClose(h);
    return ERROR_SUCCESS;
  };
  EXPECT_EQ(win32::OpenListing(real), 0u);
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  GetVersionExW(&v);
#pragma GCC diagnostic pop
  const bool onVista = v.dwMajorVersion == 6 && v.dwMinorVersion == 0;
  // Only a real Vista, version 6.0, needs both calls; Wine takes the fast form at once whatever
  // version it reports.
  EXPECT_EQ(calls.size(), onVista && !RunningOnWine() ? 2u : 1u) << v.dwMajorVersion << "." << v.dwMinorVersion;
}

}  // namespace
}  // namespace bt::conformance
#endif
