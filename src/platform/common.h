#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/service_control.h"
#include "platform/shell.h"
#include "platform/system_facts.h"

namespace bt {

// Shows a message to the user; the caller's layer decides how.
using ReportFn = std::function<void(const std::string& text)>;
// Asked once per item by long work (the ui layer's long-work Tick): false stops the work
// at once, leaving the rest as it is.
using KeepGoingFn = std::function<bool()>;

// The number if its nearest whole number (halves to even) is even, otherwise the number plus 1.
double OddOrEven(double x);
// Nearest whole number, halves to even, as the program rounds megabyte figures.
long long RoundHalfEven(double x);
// Bytes as the program shows megabytes: the nearest whole number, then raised to even.
long long EvenMebibytes(std::uint64_t bytes);

// Waits at least `seconds` whole-second boundaries of the tick count, calling keepGoing
// (which lets pending window messages run) meanwhile. Between two calls it hands idle
// the milliseconds left to the end, so that the wait sleeps instead of spinning (idle
// may return sooner, for a message). Ends at once, false, when keepGoing returns false
// (the wait was stopped).
bool Pause(SystemFacts& facts, const std::function<bool()>& keepGoing, int seconds,
           const std::function<void(std::uint32_t ms)>& idle = {});

// Starts a command line and waits for it; its exit code, or nullopt when it could not start.
std::optional<std::uint32_t> RunAndWait(Shell& shell, std::string_view commandLine);

// Deletes a path permanently through the shell; true when the shell reports success.
// beforeCall runs just before (the windows arm the dialog colouring there, as the shell
// may show a dialog of its own).
bool ShellDelete(Shell& shell, std::string_view path, bool noConfirmation,
                 const std::function<void()>& beforeCall = {});

bool MatchesFileSpec(Shell& shell, std::string_view name, std::string_view pattern);
std::string AddTrailingBackslash(std::string_view path);
std::string CutAtNul(std::string_view text);
std::uintptr_t FindWindowByTitle(Shell& shell, std::string_view title);

// Makes sure the WMI service runs (starting it, set to automatic, when it does not).
void CheckWMI(ServiceControl& sc);
void StartWMI(ServiceControl& sc);

// What a failed file call is called in the messages the user sees.
std::string DescribeStatus(Status s);

// Deletes a folder tree. Never follows a junction or symbolic link out of the folder:
// the link itself is removed. Refuses, before any file call, an empty path, a drive or
// share root (also as \\?\ paths) and any path with a "." or ".." part. Each file or
// folder that cannot be deleted is named to showError (when given) as "PATH: reason".
// Returns false when something could not be deleted (or the path was refused). Each
// folder's subfolders go before its files. keepGoing (when given) is asked before each
// file or folder; false stops at once, leaves the rest, and returns false.
bool FolderDelete(Files& files, std::string_view folder, bool contentOnly, const ReportFn& showError,
                  const KeepGoingFn& keepGoing = {});

// Deletes the Windows prefetch files ("windir" + "\Prefetch\*.pf"); a file that cannot be
// deleted is skipped. Without "windir" the Windows folder is used, never a folder of the
// current drive. Returns how many files were deleted. keepGoing as for FolderDelete.
int ClearPrefetch(Files& files, const KeepGoingFn& keepGoing = {});

// The scaling rule of every window, for a layout made for a 1024 by 768 screen.
struct ScaleFactors {
  bool scale = false;
  double h = 1.0, v = 1.0;
  double Font() const { return (h + v) / 2.0; }
};
// Measures the screen (and sets at96Dpi) and gives the factors.
ScaleFactors ComputeScaleFactors(SystemFacts& facts, bool* at96Dpi);

}  // namespace bt
