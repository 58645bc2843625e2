#include "app/frm_undo.h"

#include "kit/app.h"
#include "platform/change_text.h"
#include "platform/undo.h"

namespace bt {

FrmUndoChanges::FrmUndoChanges(AppContext& app) : Page(app, kName, "Undo Changes", Return::Nowhere) {
  width = 9600;
  height = 7200;

  Control& setsLabel = Add(ControlKind::Label, "lblSets");
  setsLabel.caption = "Changes made by this program, newest last:";
  setsLabel.Place(120, 120, 9135, 255);
  Control& sets = Add(ControlKind::ListView, "lstSets");
  sets_ = &sets;
  sets.columns = {"Number", "Time", "Window and button", "Changes", "Can be undone"};
  sets.columnWidths = {900, 1900, 3935, 1100, 1300};
  sets.Place(120, 420, 9135, 2700);
  sets.events["ItemClick"] = [this] { lstSets_ItemClick(); };

  Control& itemsLabel = Add(ControlKind::Label, "lblItems");
  itemsLabel.caption = "What the chosen change set changed:";
  itemsLabel.Place(120, 3240, 9135, 255);
  Control& items = Add(ControlKind::ListView, "lstItems");
  items_ = &items;
  items.columns = {"Change", "Can be undone"};
  items.columnWidths = {7735, 1300};
  items.Place(120, 3540, 9135, 2340);

  Control& status = Add(ControlKind::Label, "lblStatus");
  status_ = &status;
  status.Place(120, 6000, 5800, 495);
  status.multiLine = true;

  Control& undo = Add(ControlKind::Button, "cmdUndo");
  undo_ = &undo;
  undo.caption = "&Undo";
  undo.toolTip = "Put back what the chosen change set changed";
  undo.Place(6060, 6000, 1500, 495);
  undo.events["Click"] = [this] { cmdUndo_Click(); };
  Control& close = Add(ControlKind::Button, "cmdClose");
  close.caption = "&Close";
  close.Place(7755, 6000, 1500, 495);
  close.events["Click"] = [this] { cmdClose_Click(); };
}

void FrmUndoChanges::Form_Load() {
  path_ = Journal::UserPath(App().machine.shell);
  Fill();
  FitToScreen();
}

void FrmUndoChanges::Fill() {
  // Reading the journal through the gate changes nothing: reads pass through.
  journal_ = path_ ? Journal(App().machine.files, *path_).Read() : JournalContents{};
  sets_->items.clear();
  for (const JournalSet& s : journal_.sets) {
    int undoable = 0;
    for (const auto& r : s.records) undoable += Undoable(r) ? 1 : 0;
    ListItem row;
    row.cells = {std::to_string(s.set.id), ChangeTimeText(s.set.time), s.set.label, std::to_string(s.records.size()),
                 std::to_string(undoable)};
    row.key = std::to_string(s.set.id);
    sets_->items.push_back(std::move(row));
  }
  sets_->listIndex = -1;
  items_->items.clear();
  undo_->enabled = false;
  if (!path_)
    status_->caption = "This user has no folder for the journal: there is nothing to undo.";
  else if (journal_.damage)
    status_->caption = "The journal is damaged at line " + std::to_string(journal_.damage->line) + ": " +
                       std::to_string(journal_.damage->linesLeft) + " lines from there on could not be read.";
  else
    status_->caption = journal_.sets.empty() ? "No changes have been recorded yet." : "";
  Changed();
}

const JournalSet* FrmUndoChanges::Chosen() const {
  for (const ListItem& row : sets_->items) {
    if (!row.selected) continue;
    for (const JournalSet& s : journal_.sets)
      if (std::to_string(s.set.id) == row.key) return &s;
  }
  return nullptr;
}

void FrmUndoChanges::lstSets_ItemClick() {
  items_->items.clear();
  const JournalSet* s = Chosen();
  if (s != nullptr)
    for (const auto& r : s->records) items_->items.push_back({{ChangeText(r), Undoable(r) ? "yes" : "no"}, false, false, {}});
  undo_->enabled = s != nullptr;
  Changed();
}

void FrmUndoChanges::cmdUndo_Click() {
  const JournalSet* chosen = Chosen();
  if (chosen == nullptr) return;
  std::vector<JournalSet> sets{*chosen};
  AppContext& app = App();
  // The plan first: what undo would do to each item, on the machine as it is now.
  UndoReport plan = PlanUndo(sets, app.machine, app.gate.Layout(), {});
  std::string text = "Undoing " + UndoLabel(sets).substr(5) + " would:\n";
  for (const UndoItem& i : plan.items) text += "\n" + i.change + ": " + i.note;
  // Where the plan could only assume the outcome, the user is told before saying yes.
  if (!plan.notModelled.empty()) {
    text += "\n\nNot tried beforehand, so only a forecast:";
    for (const std::string& n : plan.notModelled) text += "\n" + n;
  }
  text += "\n\nUndo these changes?";
  if (Message(text, MsgIcon::Question, MsgButtons::YesNo, "Undo Changes") != MsgResult::Yes) return;
  UndoReport done = UndoAsChangeSet(app.gate, sets, {});
  std::string left;
  for (const UndoItem& i : done.items)
    if (i.outcome == UndoOutcome::ChangedSince || i.outcome == UndoOutcome::Failed ||
        i.outcome == UndoOutcome::NotUndoable)
      left += "\n" + i.change + ": " + i.note;
  // Ends the undo's own change set, so it is in the journal (and listed) before the user
  // is told it is done; anything after belongs to the click.
  app.gate.NameAction(ShownCaption(caption), "Undo");
  Fill();
  if (left.empty())
    Message("The changes are undone.", MsgIcon::Information, MsgButtons::Ok, "Undo Changes");
  else
    Message("Some changes were not undone:\n" + left, MsgIcon::Exclamation, MsgButtons::Ok, "Undo Changes");
}

}  // namespace bt
