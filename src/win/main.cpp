// brisktune.exe: the real machine, the real windows.
#include <windows.h>

#include <exception>
#include <optional>

#include "app/startup.h"
#include "kit/app.h"
#include "platform/change_gate.h"
#include "platform/journal.h"
#include "platform/registry_access.h"
#include "platform/win32/win32_machine.h"
#include "program/all_windows.h"
#include "ui/win32/win32_ui.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  bt::win32::Win32Machine real;
  // The windows reach the machine only through the gate.
  bt::ChangeGate gate(real.machine(), bt::RegistryLayout::ThisProcess(bt::IsHost64Bit(real.machine().facts)));
  // The user's journal, kept through the raw seams so that keeping it changes nothing.
  std::optional<bt::Journal> journal;
  if (auto path = bt::Journal::UserPath(real.machine().shell)) {
    journal.emplace(real.machine().files, *path);
    journal->Attach(gate);
  }
  bt::Session session;
  bt::win32::Win32Ui ui(instance);
  int exitCode = 0;
  {
    bt::AppContext app(gate, session, ui);
    bt::RegisterAllWindows(app);
    ui.Run([&app] { bt::StartRoutine(app); });
    gate.Finish();
    // The program ends when none of its windows is left on the screen: the main window
    // closed, or the login window closed without the password. Windows loaded without
    // being shown (the auto tuner's pages) end with it.
    MSG msg;
    while (app.forms.AnyLoaded() && ui.AnyFormVisible()) {
      BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got == 0 || got == -1) {
        exitCode = got == 0 ? static_cast<int>(msg.wParam) : 1;
        break;
      }
      if (!ui.PreTranslate(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      ui.Collect();
    }
    gate.SetIdleLabel("closing");
    app.forms.UnloadAll();
    ui.Collect();
    gate.Finish();
  }
  return exitCode;
}
