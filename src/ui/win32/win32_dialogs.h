#pragma once
// The modal pieces of the Win32 Ui: the dialog colouring hook, the message box, the
// input box and the file-open dialog.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "ui/ui.h"

namespace bt::win32 {

// Arms the colouring of the next dialog box ("#32770") created on this thread.
void ArmDialogColoring(const DialogColors& colors);

// MessageBoxW with the request's icon, buttons and modality. A box that cannot be shown
// answers with the most cautious button of its set (never Yes).
MsgResult ShowMessageBox(HWND owner, const MessageRequest& request);

std::optional<std::string> ShowInputBox(HWND owner, std::string_view prompt, std::string_view title,
                                        std::string_view defaultText);
// filter as "Text files (*.txt)|*.txt|All files|*.*"
std::optional<std::string> ShowFileOpen(HWND owner, std::string_view title, std::string_view filter);

}  // namespace bt::win32
