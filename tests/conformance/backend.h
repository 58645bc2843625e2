#pragma once
// The machine a conformance case runs against: the simulated machine on Linux, the real
// one (Windows, or Wine) in the Windows build. Each case gets a fresh backend and scratch
// places of its own, removed afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace bt::conformance {

#if defined(BT_BACKEND_WIN32)
inline constexpr bool kWin32Backend = true;
#else
inline constexpr bool kWin32Backend = false;
#endif

// True inside Wine (ntdll exports wine_get_version); false on Windows and in the sim.
bool RunningOnWine();

// True when BT_WINE_TODO=run asks the marked cases to run anyway (to see whether a
// newer Wine does them).
bool RunWineTodos();

// A case Wine does not carry out as Windows does. Under Wine it first checks Wine's own
// answer (the status or HRESULT Wine returns, or what it reads back), so that a newer
// Wine, or a mark on a case Wine does run, fails here instead of skipping unseen; then
// the rest of the case (Windows' answer) is skipped with the reason. The Wine runs also
// fail on a skip that tests/wine/expected-skips.txt does not list.
#define WINE_TODO(actual, wineAnswer, reason)                                                  \
  do {                                                                                         \
    if (::bt::conformance::RunningOnWine()) {                                                  \
      EXPECT_EQ(actual, wineAnswer) << "Wine no longer answers as its mark says: " << (reason); \
      if (!::bt::conformance::RunWineTodos()) GTEST_SKIP() << "Wine: " << (reason);            \
    }                                                                                          \
  } while (0)

// A file held open by someone else; let go when this goes.
class HeldFile {
 public:
  HeldFile() = default;
  explicit HeldFile(std::function<void()> release) : release_(std::move(release)) {}
  ~HeldFile() {
    if (release_) release_();
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return static_cast<bool>(release_); }

 private:
  std::function<void()> release_;
};

class Backend {
 public:
  // The kind of machine the case wants. The real machine is what it is: a case that
  // needs the other kind checks Offers() first.
  explicit Backend(bool host64 = true);
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  static bool Offers(bool host64);

  Machine& machine() { return machine_; }
  bool host64() const { return host64_; }
  // A mask without a view flag reaches the 32-bit view of HKLM\SOFTWARE (a 32-bit
  // program on a 64-bit machine; the sim models the shipping 32-bit program).
  bool process32() const { return process32_; }

  // Under HKEY_CURRENT_USER, created empty: Software\BrisktuneConformance\<test>.
  std::string scratchKeyPath;
  // Under HKEY_LOCAL_MACHINE, not created; removed from both views afterwards.
  std::string machineKeyPath = "Software\\BrisktuneConformance";
  // A Windows path to an empty folder of the test's own.
  std::string scratchFolder;
  // Where the case may have junctions: the scratch folder, except under Wine, which
  // cannot make a junction but shows a Unix symbolic link to a folder as one. There it is
  // C:\bt-junctions\<Suite.Test>, where scripts/wine-tests.sh plants the case's links
  // and their target folders (MakeJunction then checks the planted link); it is not
  // emptied between cases, and the script removes it after each run.
  std::string junctionFolder;

  // A stopped, demand-start Win32 service of the test's own; its key name.
  std::string InstallTestService();
  void SetEnv(std::string_view name, std::optional<std::string> value);
  // A junction (a folder reparse point) at link pointing to target. Under Wine: a link
  // planted at `link` by the test script, checked to lead to `target`; kAlreadyExists when
  // it leads elsewhere, and Wine's own answer (50) when nothing was planted there.
  Status MakeJunction(std::string_view link, std::string_view target);
  // Makes a folder if it is not there (a planted target folder is).
  Status EnsureFolder(std::string_view folder);
  // Refuses the listing of a folder (its entries stay reachable by name) until the
  // result goes: a deny entry for FILE_LIST_DIRECTORY on the real machine. Not held()
  // when it could not be set.
  std::unique_ptr<HeldFile> RefuseListing(std::string_view folder);
  // Sets a file's times (SetFileTime); the machine's clock as a file time.
  Status SetFileTimes(std::string_view path, FileTime creation, FileTime lastAccess, FileTime lastWrite);
  FileTime Now();
  // Opens an existing file as a program does that shares reading only: deleting it
  // fails as "in use" until the result goes. Not held() when the file cannot be opened.
  std::unique_ptr<HeldFile> HoldOpen(std::string_view path);

  // A shown top-level window of the test's own with that title and client size, framed
  // (caption and border) or bare; closed when the backend goes. The sim learns its title.
  std::uintptr_t OpenWindow(std::string_view title, int clientWidth, int clientHeight, bool framed);
  struct WindowPlace {
    int left, top, width, height;     // the window's outer rectangle
    int screenWidth, screenHeight;
  };
  // Where a window is on the screen, in pixels; the sim places no window (nullopt).
  std::optional<WindowPlace> PlaceOf(std::uintptr_t window);
  // The titles CentreWindow was called for, in order: only the sim logs them.
  std::optional<std::vector<std::string>> CentredTitles();

  // Set-up the sim needs to answer as a real machine does; nothing on the real one.
  void ExpectCommand(std::string_view commandLine, std::uint32_t exitCode);
  void AddWmiRow(std::string_view className, WmiObject row);
  void SetSpecialFolder(int csidl, std::string path);
  void SetVirtualSpecialFolder(int csidl);
  // Whether a path went to the Recycle Bin: only the sim can say (under Wine the test
  // script checks the scratch home's Trash folder).
  std::optional<bool> WasRecycled(std::string_view path);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Machine machine_;
  bool host64_ = true;
  bool process32_ = true;
};

// Registry helpers for the cases (through the seam under test).
RegValue Dword(std::uint32_t v);
RegValue Sz(std::string_view text);
// Deletes a key and everything below it in the given view (0, 0x100 or 0x200).
Status DeleteTree(Registry& reg, RawKey parent, std::string_view path, std::uint32_t viewSam);
// Deletes a folder tree; junctions are removed, never followed.
Status DeleteFolderTree(Files& files, const std::string& folder);

}  // namespace bt::conformance
