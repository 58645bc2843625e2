// The disk cleaner's search as the user runs it: the real page in a real window, on the
// real machine (every change through the gate, though a search changes nothing), on one
// drive. Prints the counters, the time, and the longest time the window's messages
// waited unserved while it ran (pump-gap-ms).
//   bench_cleaner_search.exe DRIVE-LETTER
#include <windows.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>

#include "cleaner/frm_diskcleaner.h"
#include "kit/app.h"
#include "kit/session.h"
#include "platform/change_gate.h"
#include "platform/registry_access.h"
#include "platform/win32/win32_machine.h"
#include "program/all_windows.h"
#include "ui/win32/win32_ui.h"

int main(int argc, char** argv) {
  if (argc < 2 || !std::isalpha(static_cast<unsigned char>(argv[1][0]))) {
    std::printf("usage: bench_cleaner_search.exe DRIVE-LETTER\n");
    return 2;
  }
  bt::win32::Win32Machine real;
  bt::ChangeGate gate(real.machine(), bt::RegistryLayout::ThisProcess(bt::IsHost64Bit(real.machine().facts)));
  bt::Session session;
  bt::win32::Win32Ui ui(GetModuleHandleW(nullptr));
  ui.InitCommonControls();
  bt::AppContext app(gate, session, ui);
  bt::RegisterAllWindows(app);

  auto& page = app.forms.Show<bt::cleaner::FrmDiskCleaner>();
  bt::Control& drive = page.Get("Drive1");
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(argv[1][0])));
  drive.text.clear();
  for (const std::string& e : drive.entries)
    if (!e.empty() && e[0] == letter) drive.text = e;
  if (drive.text.empty()) {
    std::printf("no drive %c: in the drive list\n", letter);
    return 2;
  }
  page.Changed();
  auto start = std::chrono::steady_clock::now();
  page.Command22_Click();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const auto& c = page.Counts();
  std::printf("scanned %u found %u ms %.0f pump-gap-ms %u pumps %ld\n", c.scanned, c.found, ms,
              page.Work().LongestUnservedMs(), page.Work().Pumps());
  return 0;
}
