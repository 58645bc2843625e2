#pragma once
// Undo of journalled change sets: each record's prior state is put back, newest first,
// through whatever machine it is given (the gated one, so that the undo is a change set
// of its own). An item whose place no longer holds what the set wrote is left alone
// unless forced: the machine changed since, and the user's later change wins.
#include <span>
#include <string>
#include <vector>

#include "platform/journal.h"

namespace bt {

struct UndoOptions {
  bool force = false;             // put back the prior state even where the machine changed since
  bool withRunningState = false;  // start or stop services again, not only their start type
};

enum class UndoOutcome {
  Undone,        // put back (in a plan: would be)
  AsBefore,      // already holds the prior state: nothing to do
  NothingToUndo, // the change had failed, or only told the user something
  ChangedSince,  // left: the machine no longer holds what the set wrote
  NotUndoable,   // the journal cannot put it back (a permanent delete, a command without inverse)
  Skipped,       // not asked for (a service's running state without withRunningState)
  Failed,        // tried, and the machine refused
};

struct UndoItem {
  std::uint64_t setId = 0;
  std::string change;  // the record as ChangeText writes it
  UndoOutcome outcome = UndoOutcome::Undone;
  std::string note;    // what was (or would be) done, or why not
};

struct UndoReport {
  std::vector<UndoItem> items;
  // A plan's: what the copy it ran on answered without carrying it out (a command not
  // run), where the plan is only a forecast.
  std::vector<std::string> notModelled;
  // True when every item is undone, already as before, or had nothing to undo.
  bool Complete() const;
};

// Whether undo can put the record back (what the change-set listings count).
bool Undoable(const ChangeRecord& record);

const char* UndoOutcomeText(UndoOutcome outcome);

// Undoes the sets newest first (by id), each one's records last first. `layout` says how
// the records' keys are reached on this machine.
UndoReport UndoSets(std::span<const JournalSet> sets, Machine& machine, const RegistryLayout& layout,
                    const UndoOptions& options);

// The same as a plan: the undo run over a copy-on-write overlay of `machine`, so each
// item is what undoing then does; nothing reaches the machine.
UndoReport PlanUndo(std::span<const JournalSet> sets, Machine& machine, const RegistryLayout& layout,
                    const UndoOptions& options);

// Undoes the sets through the gate's machine as one change set of its own, named for
// what it undoes (inside a user's action, the action takes that name).
UndoReport UndoAsChangeSet(ChangeGate& gate, std::span<const JournalSet> sets, const UndoOptions& options);

// The sets an undo request names: one id, the last, or every set since a time (in the
// journal's order). Empty when none matches.
enum class UndoPick { Id, Last, Since };
std::vector<JournalSet> PickSets(const std::vector<JournalSet>& all, UndoPick pick, std::uint64_t id = 0,
                                 const LocalTime& since = {});

// The label an undo's own change set carries: "Undo 12 (Performance: Save)".
std::string UndoLabel(std::span<const JournalSet> sets);

}  // namespace bt
