#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "kit/page.h"

namespace bt {

// What the password windows share: the stored password, read and checked.
namespace password {

// The stored form of a password, or nullopt when it must not be stored: a character the
// shift cannot carry (Encrypt has said so) or a text too long to be read back whole.
std::optional<std::string> StorableForm(AppContext& app, std::string_view password);
// Stores the password and switches the lock on; false (nothing stored) when it cannot be.
bool Store(AppContext& app, std::string_view password);
// The stored password, decrypted; nullopt when the stored text is too long to read whole.
// A missing value, or one the shift cannot undo, gives "" once Decrypt has shown its
// error, so an empty entry then matches it.
std::optional<std::string> Stored(AppContext& app);
// Two entries that differ: both are emptied and the user is told.
void ReportMismatch(Page& form, Control& first, Control& second);

// Lays out a caption label and a password box in one row of a password window.
void AddPasswordRow(Form& form, int row, const char* labelName, int labelIndex, const char* caption,
                    const char* boxName);
void AddButtons(Form& form, double top);

}  // namespace password

}  // namespace bt
