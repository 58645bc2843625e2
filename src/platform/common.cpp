/*
 * Helpers shared by the platform layer: local-time arithmetic, the program's rounding of megabyte
 * figures, a tick-count pause that hands control to caller callbacks, thin wrappers over the Shell
 * and ServiceControl seams, and a guarded recursive folder delete. FolderDelete is the public way
 * into the tree deletion: it trims the path and refuses root-like paths through MightBeRoot before
 * DeleteTree makes any file call. DeleteTree then relies on WalkTree's post-order, folders-first
 * walk, so each folder is already empty when it is removed. ClearPrefetch uses the same walk,
 * limited to one pattern. No state is kept between calls.
 */
#include "platform/common.h"

#include <chrono>
#include <cmath>

#include "platform/text.h"
#include "platform/tree_walk.h"

namespace bt {

// Goes through a day count plus a seconds count, so minutes of either sign carry into hours, days,
// months and years, and floor keeps the day right for a negative result: 23:50 plus 20 minutes
// gives 00:10 of the next day. Milliseconds are carried over unchanged.
LocalTime AddMinutes(const LocalTime& t, long long minutes) {
  using namespace std::chrono;
  const sys_days day{year{t.year} / month{static_cast<unsigned>(t.month)} / static_cast<unsigned>(t.day)};
  const sys_seconds at = day + hours{t.hour} + std::chrono::minutes{t.minute + minutes} + seconds{t.second};
  const sys_days newDay = floor<days>(at);
  const year_month_day ymd{newDay};
  const hh_mm_ss<seconds> clock{at - newDay};
  return LocalTime{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                   static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(clock.hours().count()),
                   static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()),
                   t.milliseconds};
}

// std::nearbyint rounds in the current floating-point rounding mode, which by default is to
// nearest with halves to even: 2.5 gives 2, 3.5 gives 4.
long long RoundHalfEven(double x) { return static_cast<long long>(std::nearbyint(x)); }

long long EvenMebibytes(std::uint64_t bytes) {
  // The mebibyte count is rounded first, then an odd result is raised by one: 3.4 MiB rounds to 3,
  // which is odd, so 4; exactly 2.5 MiB (2,621,440 bytes) rounds to 2 and stays 2. The outer
  // rounding turns OddOrEven's double back into a whole number.
  return RoundHalfEven(OddOrEven(static_cast<double>(RoundHalfEven(static_cast<double>(bytes) / 1048576.0))));
}

double OddOrEven(double x) {
  long long n = RoundHalfEven(x);
  // x comes back unchanged when it rounds to an even number, so a fractional x such as 2.3 stays
  // 2.3, while 2.7 rounds to 3, which is odd, giving 3.7.
  return (n % 2 == 0) ? x : x + 1;
}

bool Pause(SystemFacts& facts, const std::function<bool()>& keepGoing, int seconds,
           const std::function<void(std::uint32_t ms)>& idle) {
  // start is in whole seconds of the tick count, so the wait counts second boundaries crossed, not
  // elapsed milliseconds: starting at tick 5300 with seconds 2, passed reaches 2 at tick 7000, 1.7
  // s later. Without idle the loop spins.
  const std::uint32_t start = facts.TickCount() / 1000;
  while (true) {
    if (keepGoing && !keepGoing()) return false;
    const std::uint32_t now = facts.TickCount();
    const long long passed = static_cast<long long>(now / 1000 - start);
    if (passed >= seconds) return true;
    // To the boundary that ends the wait: the rest of this second, then whole seconds.
    const long long left = (seconds - passed) * 1000 - static_cast<long long>(now % 1000);
    // In that example left is 2 * 1000 - 300 = 1700 ms; when idle returns early the loop asks
    // keepGoing and measures again.
    if (idle) idle(static_cast<std::uint32_t>(left));
  }
}

std::optional<std::uint32_t> RunAndWait(Shell& shell, std::string_view commandLine) {
  std::uint32_t code = 0;
  // Run is asked to wait, with a normal window; any status other than kOk counts as not started,
  // and code is then not returned.
  if (shell.Run(commandLine, true, WindowStyle::Normal, &code) != kOk) return std::nullopt;
  return code;
}

bool ShellDelete(Shell& shell, std::string_view path, bool noConfirmation,
                 const std::function<void()>& beforeCall) {
  if (beforeCall) beforeCall();
  // kFofNoErrorUi is always set, so failures come back as the return value instead of as shell
  // error messages; the no-confirmation flag is added only on request. Success is a zero return.
  std::uint32_t flags = kFofNoErrorUi | (noConfirmation ? kFofNoConfirmation : 0);
  return shell.DeleteFiles(path, flags) == 0;
}

bool MatchesFileSpec(Shell& shell, std::string_view name, std::string_view pattern) {
  return shell.MatchSpec(name, pattern);
}

std::string AddTrailingBackslash(std::string_view path) {
  std::string p(path);
  // An empty path becomes a single backslash.
  if (p.empty() || p.back() != '\\') p += '\\';
  return p;
}

std::string CutAtNul(std::string_view text) {
  size_t n = text.find('\0');
  // Text without a NUL is returned whole.
  return std::string(n == std::string_view::npos ? text : text.substr(0, n));
}

std::uintptr_t FindWindowByTitle(Shell& shell, std::string_view title) {
  return shell.FindWindowByTitle(title);
}

void StartWMI(ServiceControl& sc) {
  sc.ServiceName = "winmgmt";
  // Start type 2 is set before the start call, so the service is both running now and set to start
  // automatically.
  sc.SetStartType(2);
  sc.StartService();
}

void CheckWMI(ServiceControl& sc) {
  sc.ServiceName = "winmgmt";
  // Only the exact text "Started" counts as running; any other answer, a failed query included,
  // leads to StartWMI.
  if (sc.QueryService() == "Started") return;
  StartWMI(sc);
}

std::string DescribeStatus(Status s) {
  switch (s) {
    case kOk: return "The operation completed successfully";
    case kFileNotFound: return "File not found";
    case kPathNotFound: return "Path not found";
    case kAccessDenied: return "Permission denied";
    case kSharingViolation: return "Permission denied (the file is in use)";
    case kDirNotEmpty: return "The folder is not empty";
    case kInvalidName: return "Bad file name or number";
    // Codes without a message of their own are shown by number.
    default: return "Error " + std::to_string(s);
  }
}

namespace {

bool MightBeRoot(std::string_view p) {
  // "C:", "C:\", "\", "\\server\share" and the like: never a folder to empty.
  std::string t(p);
  // Forward slashes become backslashes, so both separators are judged alike.
  for (char& c : t)
    if (c == '/') c = '\\';
  // "\\?\C:\" and "\\.\C:\" name the same root; "\\?\UNC\server\share" a share.
  const bool device = t.rfind("\\\\?\\", 0) == 0 || t.rfind("\\\\.\\", 0) == 0;
  if (device) {
    t.erase(0, 4);
    // "\\?\UNC\server\share" loses its prefix and becomes "\\server\share", judged as a share
    // below; "\\?\C:\" becomes "C:\", and a bare "\\?\" becomes empty and is refused.
    if (t.size() >= 4 && IEquals(t.substr(0, 4), "UNC\\")) t.replace(0, 4, "\\\\");
    if (t.empty()) return true;
  }
  while (t.size() > 1 && t.back() == '\\') t.pop_back();
  if (t == "\\") return true;
  if (t.size() == 2 && t[1] == ':') return true;
  std::vector<std::string_view> parts;
  // Splits on backslashes; empty parts, as from the leading "\\" of a share, are not counted.
  for (std::size_t at = 0; at <= t.size();) {
    std::size_t end = t.find('\\', at);
    if (end == std::string::npos) end = t.size();
    std::string_view part(t.data() + at, end - at);
    // A path that climbs or stands still can land on a root: never vouch for it.
    if (part == "." || part == "..") return true;
    if (!part.empty()) parts.push_back(part);
    at = end + 1;
  }
  // "\\server\share" gives the parts server and share, two, so it is refused; "\\server\share\dir"
  // has three and passes.
  if (t.rfind("\\\\", 0) == 0 && parts.size() <= 2) return true;  // a share and its server
  if (device && parts.size() <= 1) return true;                      // "\\?\Volume{...}\" and the like
  return false;
}

bool DeleteTree(Files& files, const std::string& folder, bool contentOnly, const ReportFn& showError,
                const KeepGoingFn& keepGoing) {
  std::uint32_t attrs = 0;
  // A missing path, or one that is a file, counts as nothing to delete and gives true.
  if (files.GetAttributes(folder, &attrs) != kOk || (attrs & kAttrDirectory) == 0) return true;
  bool ok = true;
  // Each failure clears ok for the result, whether or not a reporter is given.
  auto report = [&](const std::string& path, Status s) {
    ok = false;
    if (showError) showError(path + ": " + DescribeStatus(s));
  };
  // A folder that is itself a junction or link loses only the link.
  if ((attrs & kAttrReparsePoint) == 0) {
    // Each folder's folders first, each emptied and removed, then its files.
    WalkOptions options;
    options.postOrder = true;
    options.foldersFirst = true;
    const WalkResult walk = WalkTree(
        files, folder,
        [&](const WalkItem& item) {
          switch (item.event) {
            case WalkEvent::Enter:
              if (keepGoing && !keepGoing()) return WalkAction::Stop;
              if (!item.entry.IsDirectory()) {
                // Files go on Enter; folders wait for Leave, after the post-order walk has handled
                // everything below them.
                Status s = files.DeleteFile(item.path);
                if (s != kOk && s != kFileNotFound) report(item.path, s);  // a file gone meanwhile is gone
              }
              break;
            case WalkEvent::Unreadable:  // its removal below names what keeps it
              break;
            case WalkEvent::Leave:
              // For an ordinary folder a not-found result is not reported; for a reparse point
              // every failure is.
              if (Status s = files.RemoveFolder(item.path); s != kOk) {
                // A junction or link (never entered) is removed itself, never what it points to.
                if (item.entry.IsReparsePoint() || (s != kFileNotFound && s != kPathNotFound)) report(item.path, s);
              }
              break;
          }
          return WalkAction::Continue;
        },
        options);
    if (walk.stopped) return false;  // stopped: the rest stays
  }
  // With contentOnly the top folder stays; otherwise it goes last. A top folder that is itself a
  // reparse point was not walked, so only the link is removed here.
  if (!contentOnly) {
    Status s = files.RemoveFolder(folder);
    if (s != kOk && s != kFileNotFound && s != kPathNotFound) report(folder, s);
  }
  return ok;
}

}  // namespace

bool FolderDelete(Files& files, std::string_view folder, bool contentOnly, const ReportFn& showError,
                  const KeepGoingFn& keepGoing) {
  std::string f = Trim(folder);
  // A refused path returns false before any file call and without a report.
  if (f.empty() || MightBeRoot(f)) return false;
  while (f.size() > 3 && f.back() == '\\') f.pop_back();
  return DeleteTree(files, f, contentOnly, showError, keepGoing);
}

ScaleFactors ComputeScaleFactors(SystemFacts& facts, bool* at96Dpi) {
  int dpi = facts.LogPixelsX();
  if (at96Dpi) *at96Dpi = dpi == 96;
  ScaleFactors f;
  int width = facts.ScreenWidth(), height = facts.ScreenHeight();
  // A screen 1024 pixels wide or less, or an unreadable measure, keeps both factors at 1 with
  // scale false; at96Dpi is set all the same.
  if (dpi <= 0 || width <= 1024 || height <= 0) return f;
  // 1440 / dpi is twips per pixel: 15 at 96 dpi, 12 at 120 dpi, 10 at 144 dpi.
  long long twips = RoundHalfEven(1440.0 / dpi);
  f.scale = true;
  // At 11 twips per pixel or more the factors grow with the screen, 1920 by 1080 giving h 1.875
  // and v 1.40625; at higher dpi they are the inverse ratios, below 1.
  if (twips >= 11) {
    f.h = width / 1024.0;
    f.v = height / 768.0;
  } else {
    f.h = 1024.0 / width;
    f.v = 768.0 / height;
  }
  return f;
}

int ClearPrefetch(Files& files, const KeepGoingFn& keepGoing) {
  std::string windows = files.GetEnv("windir").value_or("");
  // An unset "windir" would make the pattern "\Prefetch\*.pf", a folder of whatever drive
  // is current.
  if (windows.empty()) windows = files.WindowsFolder();
  while (!windows.empty() && (windows.back() == '\\' || windows.back() == '/')) windows.pop_back();
  // With no Windows folder at all nothing is deleted.
  if (windows.empty()) return 0;
  WalkOptions options;
  options.pattern = "*.pf";
  int deleted = 0;
  WalkTree(
      files, windows + "\\Prefetch",
      [&](const WalkItem& item) {
        if (keepGoing && !keepGoing()) return WalkAction::Stop;
        // Subfolders of Prefetch are skipped, not walked; the walk's own result is not used.
        if (item.entry.IsDirectory()) return WalkAction::Skip;
        if (files.DeleteFile(item.path) == kOk) ++deleted;  // one that cannot go is skipped
        return WalkAction::Continue;
      },
      options);
  return deleted;
}

}  // namespace bt
