// How smoothly the program's folder delete keeps its windows alive: deletes a folder tree
// through FolderDelete with a LongWork on the steady clock, as a page does, and prints the
// longest gap between two ticks of the work, the ticks, the message pumps and the time.
//   bench_folder_delete.exe FOLDER
// The folder (a Windows path) is made by the caller; it is gone afterwards.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "kit/app.h"
#include "kit/session.h"
#include "platform/change_gate.h"
#include "platform/registry_access.h"
#include "platform/win32/win32_machine.h"
#include "ui/long_work.h"
#include "ui/win32/win32_ui.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: bench_folder_delete.exe FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  bt::win32::Win32Machine real;
  // The machine as the windows get it: every change passes the gate.
  bt::ChangeGate gate(real.machine(), bt::RegistryLayout::ThisProcess(bt::IsHost64Bit(real.machine().facts)));
  bt::Session session;
  bt::win32::Win32Ui ui(GetModuleHandleW(nullptr));
  bt::AppContext app(gate, session, ui);

  bt::LongWork work(ui, bt::SteadyMilliseconds());
  bool deleted = false;
  auto start = std::chrono::steady_clock::now();
  {
    bt::LongWork::Run run = work.Begin();
    deleted = bt::FolderDelete(app, folder, false, false, &work);
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  DWORD left = GetFileAttributesA(folder.c_str());
  std::printf("folder delete: %s in %.0f ms; %ld ticks, %ld pumps, longest gap between ticks %u ms\n",
              deleted && left == INVALID_FILE_ATTRIBUTES ? "deleted" : "NOT deleted", ms, work.Ticks(),
              work.Pumps(), work.LongestGapMs());
  return deleted && left == INVALID_FILE_ATTRIBUTES ? 0 : 1;
}
