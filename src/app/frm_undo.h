#pragma once
#include <optional>
#include <string>
#include <vector>

#include "kit/page.h"
#include "platform/journal.h"

namespace bt {

// Lists the change sets of the user's journal, with their changes, and undoes the chosen
// one after showing what the undo would do and asking.
class FrmUndoChanges : public Page {
 public:
  static constexpr const char* kName = "frmUndoChanges";

  explicit FrmUndoChanges(AppContext& app);
  void Form_Load() override;

  void lstSets_ItemClick();
  void cmdUndo_Click();
  void cmdClose_Click() { CloseWindow(); }

 private:
  void Fill();
  const JournalSet* Chosen() const;

  std::optional<std::string> path_;
  JournalContents journal_;
  Control* sets_ = nullptr;
  Control* items_ = nullptr;
  Control* undo_ = nullptr;
  Control* status_ = nullptr;
};

}  // namespace bt
