/*
 * Gives conformance tests one backend over two machines: the real Win32 machine when
 * BT_BACKEND_WIN32 is defined, the simulated one otherwise. Each Backend sets up a scratch
 * registry key under the current user and a scratch folder, both named after the running test, and
 * exposes the Machine seams. Its helpers put the machine into states the tests need: a test
 * service, junctions, a folder that refuses listing, a held-open file, file times and windows.
 * Helpers returning a HeldFile put their undo in its callback. On the real machine, the destructor
 * also removes what the backend made, and the helpers only the simulation can act on do nothing or
 * answer nullopt.
 */
#include "backend.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "platform/tree_walk.h"

#if defined(BT_BACKEND_WIN32)
#include <windows.h>
#include <aclapi.h>
#include <winioctl.h>
#undef DeleteFile  // the Files seam has a method of that name

#include "platform/win32/win32_machine.h"
#include "platform/win32/win32_util.h"
#else
#include "platform/sim/sim_machine.h"
#endif

namespace bt::conformance {
namespace {

// Builds Suite.Test from the running gtest case, or Outside when none runs. Slashes, backslashes
// and spaces become underscores, so the name fits as one key or folder component. Example:
// Params/Suite and Case/0 give Params_Suite.Case_0.
std::string TestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "Outside";
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ' ') c = '_';
  return name;
}

}  // namespace

// Packs the value little-endian, lowest byte first: 0x12345678 becomes bytes 78 56 34 12.
RegValue Dword(std::uint32_t v) {
  return RegValue{kRegDword, {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                              static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)}};
}

RegValue Sz(std::string_view text) { return RegValue{kRegSz, ToRegSz(text)}; }

// True only when BT_WINE_TODO is set to exactly "run".
bool RunWineTodos() {
  const char* v = std::getenv("BT_WINE_TODO");
  return v != nullptr && std::string_view(v) == "run";
}

// Deletes a key and everything under it, depth first, in the given view. An open failure is
// returned unchanged and nothing is deleted.
Status DeleteTree(Registry& reg, RawKey parent, std::string_view path, std::uint32_t viewSam) {
  RegKey key;
  Status s = OpenKey(reg, parent, path, kKeyRead | viewSam, &key);
  if (s != kOk) return s;
  // Always delete the first subkey: the indexes move as keys go.
  for (;;) {
    std::string child;
    // The loop ends when index 0 no longer enumerates, that is, when no subkeys are left or
    // enumeration fails.
    if (reg.EnumKey(key.get(), 0, &child) != kOk) break;
    if (Status d = DeleteTree(reg, key.get(), child, viewSam); d != kOk) return d;
  }
  // The handle is closed before the key itself is deleted through its parent.
  key.Reset();
  return reg.DeleteKey(parent, path, viewSam);
}

// Removes a folder and its contents. A folder that is itself a reparse point is not walked; only
// the link is removed, so its target's contents are left in place.
Status DeleteFolderTree(Files& files, const std::string& folder) {
  std::uint32_t attrs = 0;
  if (Status s = files.GetAttributes(folder, &attrs); s != kOk) return s;
  if (!(attrs & kAttrReparsePoint)) {
    Status failed = kOk;
    WalkOptions options;
    // Post-order visits each folder's contents first, so the folder is empty when its Leave event
    // removes it.
    options.postOrder = true;
    const WalkResult walk = WalkTree(
        files, folder,
        [&](const WalkItem& it) {
          if (it.event == WalkEvent::Unreadable) {
            failed = it.status;
          } else if (it.event == WalkEvent::Leave) {
            failed = files.RemoveFolder(it.path);
          } else {
            // Read-only is cleared first, since Windows refuses to delete a read-only file.
            if (it.entry.attributes & kAttrReadOnly)
              (void)files.SetAttributes(it.path, it.entry.attributes & ~kAttrReadOnly);
            if (!it.entry.IsDirectory()) failed = files.DeleteFile(it.path);
          }
          // The first failure stops the walk and becomes the returned status.
          return failed == kOk ? WalkAction::Continue : WalkAction::Stop;
        },
        options);
    // A walk that reports the folder not found is not treated as an error here; any other walk
    // failure is returned.
    if (walk.status != kOk && walk.status != kFileNotFound) return walk.status;
    if (failed != kOk) return failed;
  }
  return files.RemoveFolder(folder);
}

#if defined(BT_BACKEND_WIN32)

bool RunningOnWine() {
  // Detects Wine by the wine_get_version export in ntdll, looked up once and cached.
  static const bool wine =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

namespace {

std::wstring W(std::string_view s) {
  // Converts UTF-8 to UTF-16 code units, then copies them into a wide string.
  std::u16string u = Utf8ToUtf16(s);
  return std::wstring(u.begin(), u.end());
}

// Reads the native architecture rather than the process's, so a 32-bit process on a 64-bit host
// still reports a 64-bit host.
bool RealHost64() {
  SYSTEM_INFO si{};
  GetNativeSystemInfo(&si);
  return si.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
         si.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64 ||
         si.wProcessorArchitecture == 12;  // ARM64
}

// Stops and deletes a service of ours, waiting until it has stopped.
void RemoveService(SC_HANDLE scm, const std::wstring& name) {
  SC_HANDLE svc = OpenServiceW(scm, name.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE);
  if (!svc) return;
  SERVICE_STATUS st{};
  if (QueryServiceStatus(svc, &st) && st.dwCurrentState != SERVICE_STOPPED) {
    ControlService(svc, SERVICE_CONTROL_STOP, &st);
    // Polls up to 100 times, 50 ms apart (about five seconds), then deletes the service whether or
    // not it stopped.
    for (int i = 0; i < 100 && QueryServiceStatus(svc, &st) && st.dwCurrentState != SERVICE_STOPPED; ++i)
      Sleep(50);
  }
  DeleteService(svc);
  CloseServiceHandle(svc);
}

}  // namespace

// The real machine plus what the destructor must undo: installed service names and window handles.
struct Backend::Impl {
  win32::Win32Machine real;
  std::vector<std::wstring> services;
  std::vector<HWND> windows;
};

Backend::Backend(bool host64) : impl_(std::make_unique<Impl>()), machine_(impl_->real.machine()) {
  // host64_ follows the real host, and process32_ says whether this build has 4-byte pointers.
  host64_ = RealHost64();
  process32_ = sizeof(void*) == 4;
  (void)host64;  // Offers() tells the case whether it gets the kind it wants
  const std::string test = TestName();

  Registry& reg = machine_.registry;
  // A leftover key from an earlier run of the same test is deleted before a fresh one is created.
  scratchKeyPath = "Software\\BrisktuneConformance\\" + test;
  (void)DeleteTree(reg, ToRaw(Hive::CurrentUser), scratchKeyPath, 0);
  RegKey key;
  Status s = CreateKey(reg, ToRaw(Hive::CurrentUser), scratchKeyPath, kKeyAllAccess, &key);
  if (s != kOk) ADD_FAILURE() << "cannot create the scratch key: " << s;
  // On a 64-bit host the machine key is cleared in both views; on a 32-bit host both passes use
  // view 0.
  for (std::uint32_t view : {kKeyWow64_64Key, kKeyWow64_32Key})
    (void)DeleteTree(reg, ToRaw(Hive::LocalMachine), machineKeyPath, host64_ ? view : 0);

  wchar_t temp[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  std::u16string t(temp, temp + n);
  std::string base = Utf16ToUtf8(t);
  // A trailing backslash on the temp path is stripped before the shared parent folder name is
  // appended.
  if (!base.empty() && base.back() == '\\') base.pop_back();
  base += "\\BrisktuneConformance";
  (void)machine_.files.CreateFolder(base);
  // The shared parent's creation failure is ignored because it may already exist. The per-test
  // folder is cleared and then created, and only that creation failure is reported.
  scratchFolder = base + "\\" + test;
  (void)DeleteFolderTree(machine_.files, scratchFolder);
  if (Status f = machine_.files.CreateFolder(scratchFolder); f != kOk)
    ADD_FAILURE() << "cannot create the scratch folder " << scratchFolder << ": " << f;
  // Under Wine, junctions go under a separate fixed folder where MakeJunction expects them to be
  // planted already; elsewhere they go in the scratch folder.
  junctionFolder = RunningOnWine() ? "C:\\bt-junctions\\" + test : scratchFolder;
}

// Destroys the windows, stops and deletes the installed services, then removes the scratch folder,
// the scratch key and the machine key in both views, ignoring every failure.
Backend::~Backend() {
  for (HWND h : impl_->windows) DestroyWindow(h);
  if (!impl_->services.empty()) {
    SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (scm) {
      for (const auto& name : impl_->services) RemoveService(scm, name);
      CloseServiceHandle(scm);
    }
  }
  (void)DeleteFolderTree(machine_.files, scratchFolder);
  Registry& reg = machine_.registry;
  (void)DeleteTree(reg, ToRaw(Hive::CurrentUser), scratchKeyPath, 0);
  (void)reg.DeleteKey(ToRaw(Hive::CurrentUser), "Software\\BrisktuneConformance", 0);  // when empty
  for (std::uint32_t view : {kKeyWow64_64Key, kKeyWow64_32Key})
    (void)DeleteTree(reg, ToRaw(Hive::LocalMachine), machineKeyPath, host64_ ? view : 0);
}

// A host kind is offered only when it matches the real host.
bool Backend::Offers(bool host64) { return host64 == RealHost64(); }

// A leftover service with the same name is removed first. The new service is demand start and runs
// bt_test_service.exe from the program folder. Its name is recorded for removal even when creation
// failed.
std::string Backend::InstallTestService() {
  const std::string name = "BrisktuneConf_" + TestName();
  std::wstring wname = W(name);
  std::wstring exe = W(machine_.files.ProgramFolder() + "\\bt_test_service.exe");
  SC_HANDLE scm = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!scm) {
    ADD_FAILURE() << "OpenSCManager: " << GetLastError();
    return name;
  }
  RemoveService(scm, wname);
  // The path is quoted, so a program folder with spaces still parses as one executable path.
  std::wstring command = L"\"" + exe + L"\"";
  std::wstring display = W("Brisktune Conformance " + TestName());
  SC_HANDLE svc = CreateServiceW(scm, wname.c_str(), display.c_str(), SERVICE_ALL_ACCESS,
                                 SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                                 command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!svc)
    ADD_FAILURE() << "CreateService: " << GetLastError();
  else
    CloseServiceHandle(svc);
  CloseServiceHandle(scm);
  impl_->services.push_back(wname);
  return name;
}

void Backend::SetEnv(std::string_view name, std::optional<std::string> value) {
  // A null value deletes the variable from this process's environment.
  SetEnvironmentVariableW(W(name).c_str(), value ? W(*value).c_str() : nullptr);
}

Status Backend::MakeJunction(std::string_view link, std::string_view target) {
  Files& files = machine_.files;
  std::uint32_t attrs = 0;
  // An existing reparse point is checked rather than made. A probe file written into target must
  // read back as "p" through link; anything else returns kAlreadyExists.
  if (files.GetAttributes(link, &attrs) == kOk && (attrs & kAttrReparsePoint)) {
    // Planted (under Wine, by the test script): it must lead to the target.
    const std::string probe = std::string(target) + "\\bt-junction-probe.tmp";
    if (Status s = files.WriteFile(probe, "p"); s != kOk) return s;
    std::string through;
    Status s = files.ReadFile(std::string(link) + "\\bt-junction-probe.tmp", &through);
    (void)files.DeleteFile(probe);
    return s == kOk && through == "p" ? kOk : kAlreadyExists;
  }
  if (Status s = files.CreateFolder(link); s != kOk) return s;
  HANDLE h = CreateFileW(W(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return static_cast<Status>(GetLastError());
  // A mount-point reparse buffer: the NT path, then the path as shown, each with a NUL.
  std::wstring nt = L"\\??\\" + W(target), shown = W(target);
  const WORD ntBytes = static_cast<WORD>(nt.size() * 2), shownBytes = static_cast<WORD>(shown.size() * 2);
  std::vector<BYTE> buf(8 + 8 + ntBytes + 2 + shownBytes + 2, 0);
  auto put16 = [&](std::size_t at, WORD v) { memcpy(buf.data() + at, &v, 2); };
  DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  memcpy(buf.data(), &tag, 4);
  // The data length excludes the 8-byte header: 36 in the example above.
  put16(4, static_cast<WORD>(buf.size() - 8));
  put16(8, 0);
  put16(10, ntBytes);
  // The shown name's offset skips the NT name and its NUL.
  put16(12, static_cast<WORD>(ntBytes + 2));
  put16(14, shownBytes);
  memcpy(buf.data() + 16, nt.data(), ntBytes);
  memcpy(buf.data() + 16 + ntBytes + 2, shown.data(), shownBytes);
  DWORD ret = 0;
  BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buf.data(), static_cast<DWORD>(buf.size()), nullptr, 0,
                            &ret, nullptr);
  Status s = ok ? kOk : static_cast<Status>(GetLastError());
  CloseHandle(h);
  // A failed reparse leaves an ordinary empty folder, so it is removed.
  if (s != kOk) (void)machine_.files.RemoveFolder(link);
  return s;
}

// Adds a non-inherited entry denying folder listing to Everyone, merged into the folder's current
// DACL. Any failure returns an empty HeldFile with nothing to undo.
std::unique_ptr<HeldFile> Backend::RefuseListing(std::string_view folder) {
  std::wstring path = W(folder);
  PACL old = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old,
                            nullptr, &sd) != ERROR_SUCCESS)
    return std::make_unique<HeldFile>();
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  EXPLICIT_ACCESSW deny{};
  deny.grfAccessPermissions = FILE_LIST_DIRECTORY;
  deny.grfAccessMode = DENY_ACCESS;
  deny.grfInheritance = NO_INHERITANCE;
  deny.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  deny.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  deny.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
  PACL denied = nullptr;
  DWORD set = SetEntriesInAclW(1, &deny, old, &denied);
  if (set == ERROR_SUCCESS)
    set = SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, denied,
                                nullptr);
  if (denied) LocalFree(denied);
  FreeSid(everyone);
  if (set != ERROR_SUCCESS) {
    LocalFree(sd);
    return std::make_unique<HeldFile>();
  }
  // The folder's own list back (old points into sd, kept until then).
  return std::make_unique<HeldFile>([path, old, sd]() mutable {
    SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                          nullptr, nullptr, old, nullptr);
    LocalFree(sd);
  });
}

Status Backend::SetFileTimes(std::string_view path, FileTime creation, FileTime lastAccess, FileTime lastWrite) {
  // FILE_FLAG_BACKUP_SEMANTICS lets folders open as well as files. The wide sharing lets a file
  // that is held open elsewhere still have its times set.
  HANDLE h = CreateFileW(W(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return static_cast<Status>(GetLastError());
  // Splits the 64-bit count into low and high DWORDs; Now joins them back the same way.
  auto ft = [](FileTime t) { return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)}; };
  FILETIME c = ft(creation), a = ft(lastAccess), w = ft(lastWrite);
  Status s = SetFileTime(h, &c, &a, &w) ? kOk : static_cast<Status>(GetLastError());
  CloseHandle(h);
  return s;
}

FileTime Backend::Now() {
  FILETIME t{};
  GetSystemTimeAsFileTime(&t);
  return (static_cast<FileTime>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

std::unique_ptr<HeldFile> Backend::HoldOpen(std::string_view path) {
  // Read access shared only with readers, so while the handle lives, others cannot open the file
  // for writing or delete it. The handle closes when the HeldFile's callback runs.
  HANDLE h = CreateFileW(W(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::make_unique<HeldFile>();
  return std::make_unique<HeldFile>([h] { CloseHandle(h); });
}

// On the real machine these only have effect in the simulation: the four setters do nothing, and
// WasRecycled answers unknown.
void Backend::ExpectCommand(std::string_view, std::uint32_t) {}
void Backend::AddWmiRow(std::string_view, WmiObject) {}
void Backend::SetSpecialFolder(int, std::string) {}
void Backend::SetVirtualSpecialFolder(int) {}
std::optional<bool> Backend::WasRecycled(std::string_view) { return std::nullopt; }

std::uintptr_t Backend::OpenWindow(std::string_view title, int clientWidth, int clientHeight, bool framed) {
  static const wchar_t* const kClass = L"BrisktuneConformanceWindow";
  // The window class is registered once per process; if that fails, every OpenWindow returns 0.
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    return RegisterClassW(&wc) != 0;
  }();
  if (!registered) return 0;
  DWORD style = framed ? WS_OVERLAPPEDWINDOW : WS_POPUP;
  RECT r{0, 0, clientWidth, clientHeight};
  // Grows the rectangle so that the client area, not the outer frame, has the requested size.
  AdjustWindowRectEx(&r, style, FALSE, 0);
  HWND h = CreateWindowExW(0, kClass, win32::Wide(title).c_str(), style, 10, 20, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!h) return 0;
  impl_->windows.push_back(h);
  // Shown without activation, so the new window does not take the focus.
  ShowWindow(h, SW_SHOWNOACTIVATE);
  return reinterpret_cast<std::uintptr_t>(h);
}

// Returns the outer rectangle plus the primary screen size, or nullopt when the handle is not a
// window.
std::optional<Backend::WindowPlace> Backend::PlaceOf(std::uintptr_t window) {
  RECT r;
  if (!GetWindowRect(reinterpret_cast<HWND>(window), &r)) return std::nullopt;
  return WindowPlace{r.left, r.top, r.right - r.left, r.bottom - r.top, GetSystemMetrics(SM_CXSCREEN),
                     GetSystemMetrics(SM_CYSCREEN)};
}

std::optional<std::vector<std::string>> Backend::CentredTitles() { return std::nullopt; }

#else  // the simulated machine

bool RunningOnWine() { return false; }

struct Backend::Impl {
  explicit Impl(bool host64) : sim(host64) {}
  sim::SimMachine sim;
};

Backend::Backend(bool host64) : impl_(std::make_unique<Impl>(host64)), machine_(impl_->sim.machine()) {
  host64_ = host64;
  // The simulated process always counts as 32-bit, while host64_ follows the request, so both host
  // kinds can be run.
  process32_ = true;
  const std::string test = TestName();
  sim::SimMachine& m = impl_->sim;

  scratchKeyPath = "Software\\BrisktuneConformance\\" + test;
  (void)m.registry.CreateKeyPath("HKEY_CURRENT_USER\\" + scratchKeyPath);

  // A minimal image: drive C with Windows\System32, windir and TEMP set, and the scratch folder
  // under TEMP.
  m.files.AddDrive('C');
  (void)m.files.AddFolder("C:\\Windows\\System32");
  m.files.SetWindowsFolder("C:\\Windows");
  m.files.SetEnv("windir", "C:\\Windows");
  m.files.SetEnv("TEMP", "C:\\Temp");
  scratchFolder = "C:\\Temp\\BrisktuneConformance\\" + test;
  (void)m.files.AddFolder(scratchFolder);
  junctionFolder = scratchFolder;

  // What every real machine has and an empty image lacks.
  m.facts.memory = MemoryStatus{40, 2ull << 30, 1ull << 30, 4ull << 30, 3ull << 30, 2ull << 30, 1ull << 30};
  m.facts.systemColors[15] = Rgb{240, 240, 240};  // COLOR_BTNFACE
}

Backend::~Backend() = default;

// The simulation can play either host kind.
bool Backend::Offers(bool) { return true; }

std::string Backend::InstallTestService() {
  const std::string name = "BrisktuneConf_" + TestName();
  // No leftover removal is needed, because each Backend owns its own simulated machine.
  impl_->sim.services.Install(name, "Brisktune Conformance " + TestName(), kStartManual, false);
  return name;
}

void Backend::SetEnv(std::string_view name, std::optional<std::string> value) {
  impl_->sim.files.SetEnv(name, std::move(value));
}

Status Backend::MakeJunction(std::string_view link, std::string_view target) {
  return impl_->sim.files.AddJunction(link, target);
}

std::unique_ptr<HeldFile> Backend::RefuseListing(std::string_view folder) {
  sim::SimFiles* files = &impl_->sim.files;
  // Access is refused on the simulated folder, and the HeldFile sets it back to OK. A folder the
  // simulation cannot mark gets an empty HeldFile.
  if (files->SetListRefusal(folder, kAccessDenied) != kOk) return std::make_unique<HeldFile>();
  std::string p(folder);
  return std::make_unique<HeldFile>([files, p] { (void)files->SetListRefusal(p, kOk); });
}

Status Backend::SetFileTimes(std::string_view path, FileTime creation, FileTime lastAccess, FileTime lastWrite) {
  return impl_->sim.files.SetTimes(path, sim::FileTimes{creation, lastAccess, lastWrite});
}

FileTime Backend::Now() { return impl_->sim.files.Now(); }

std::unique_ptr<HeldFile> Backend::HoldOpen(std::string_view path) {
  // A missing file gets an empty HeldFile. The callback keeps a pointer into this Backend's
  // simulation, so the HeldFile must not outlive the Backend.
  if (!impl_->sim.files.Exists(path)) return std::make_unique<HeldFile>();
  impl_->sim.files.SetInUse(path, true);
  sim::SimFiles* files = &impl_->sim.files;
  std::string p(path);
  return std::make_unique<HeldFile>([files, p] { files->SetInUse(p, false); });
}

void Backend::ExpectCommand(std::string_view commandLine, std::uint32_t exitCode) {
  impl_->sim.shell.SetExitCode(std::string(commandLine), exitCode);
}

void Backend::AddWmiRow(std::string_view className, WmiObject row) {
  impl_->sim.wmi.Table(className).push_back(std::move(row));
}

void Backend::SetSpecialFolder(int csidl, std::string path) { impl_->sim.shell.SetSpecialFolder(csidl, std::move(path)); }
void Backend::SetVirtualSpecialFolder(int csidl) { impl_->sim.shell.SetVirtualSpecialFolder(csidl); }

std::optional<bool> Backend::WasRecycled(std::string_view path) {
  // Compares each item's original path with the given path, ignoring case.
  for (const auto& item : impl_->sim.files.RecycleBin())
    if (IEquals(item.originalPath, path)) return true;
  return false;
}

std::uintptr_t Backend::OpenWindow(std::string_view title, int, int, bool) {
  // Size and frame are ignored; the handle is whatever the simulated shell finds for the title.
  impl_->sim.shell.AddWindow(std::string(title));
  return impl_->sim.shell.FindWindowByTitle(title);
}

std::optional<Backend::WindowPlace> Backend::PlaceOf(std::uintptr_t) { return std::nullopt; }

std::optional<std::vector<std::string>> Backend::CentredTitles() { return impl_->sim.shell.Centred(); }

#endif

Status Backend::EnsureFolder(std::string_view folder) {
  // A folder that already exists counts as success; any other failure is returned as is.
  Status s = machine_.files.CreateFolder(folder);
  return s == kAlreadyExists ? kOk : s;
}

}  // namespace bt::conformance
