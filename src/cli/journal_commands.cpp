/*
 * Runs the journal and undo commands. Both open the machine through OpenTarget and read the user's
 * journal at the path Journal::UserPath gives. journal filters the sets by ID and --since and
 * prints them as text or JSON. undo chooses sets with PickSets, then either runs PlanUndo or goes
 * through a ChangeGate with the journal attached, and saves the machine only in that second case.
 * In every run, journal damage is named on err and lowers a successful exit to 1.
 */
#include "cli/journal_commands.h"

#include <charconv>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/session.h"
#include "cli/scenario_runner.h"
#include "platform/change_text.h"

namespace bt::cli {
namespace {

// These must stay equal to the exit codes printed in the two usage texts below.
constexpr int kDone = 0, kFailedInPart = 1, kUsage = 2;

// On --help this prints to out and returns 0. On a bad call it prints to err and returns kUsage,
// which the caller passes straight back.
int JournalUsage(std::ostream& out, int code) {
  out << "Usage: brisktune-cli journal [ID] [--machine NAME|FOLDER] [--json] [--since DATE]\n"
         "Lists the change sets of the user's journal on a machine image (vista-x86 unless\n"
         "--machine names another): id, time, window and button, how many changes and how\n"
         "many of them undo can put back. With ID, lists that set's changes. DATE is\n"
         "YYYY-MM-DD or \"YYYY-MM-DD HH:MM[:SS]\". A damaged journal is listed up to the damage\n"
         "and the rest named on the standard error (exit 1).\n"
         "Exit codes: 0 listed, 1 the journal is damaged, 2 usage.\n";
  return code;
}

int UndoUsage(std::ostream& out, int code) {
  out << "Usage: brisktune-cli undo ID|--last|--since DATE [--force] [--with-running-state] [--plan]\n"
         "                            [--json] [--machine NAME|FOLDER]\n"
         "Puts back what the change set ID (or the last one, or every one since DATE, newest\n"
         "first) changed, as the journal recorded it before the change. An item the machine\n"
         "changed since is left and named, unless --force. --with-running-state starts or\n"
         "stops services again too. --plan runs the undo on a copy of the machine and prints\n"
         "what it would do; nothing changes, and what the copy could not carry out is named.\n"
         "The undo is a change set of its own in the journal.\n"
         "Exit codes: 0 done, 1 failed in part (the items named), 2 usage, 3 a question refused.\n";
  return code;
}

// The machine (an image in memory, or this one on Windows) and its user's journal.
struct Target {
  std::unique_ptr<MachineSource> source;
  std::optional<std::string> journalPath;
};

// On a PlanError it prints the message and returns nullopt, which both callers turn into exit 2.
// journalPath stays empty when UserPath gives none: journal then lists nothing, and undo stops
// with 1.
std::optional<Target> OpenTarget(const std::string& machine, std::string_view argv0, std::ostream& err,
                                 std::string_view command) {
  RunnerOptions options;
  options.machineFolders = DefaultMachineFolders(argv0);
  Target t;
  try {
    // Nothing reaches the machine unless undo runs for real, and then it is the machine.
    t.source = OpenMachine(SessionRequest{machine, cli::Target::Machine, std::nullopt}, options);
  } catch (const PlanError& e) {
    err << "brisktune-cli " << command << ": " << e.what() << "\n";
    return std::nullopt;
  }
  Machine raw = t.source->machine();
  t.journalPath = Journal::UserPath(raw.shell);
  return t;
}

void ReportDamage(const JournalContents& j, std::ostream& err) {
  if (!j.damage) return;
  // With linesLeft 1 this prints "1 line", with 3 it prints "3 lines".
  err << "the journal is damaged at line " << j.damage->line << " (" << j.damage->reason << "): " << j.damage->linesLeft
      << " line" << (j.damage->linesLeft == 1 ? "" : "s") << " from there on not read\n";
}

// A set of 5 records, 2 of which Undoable rejects, gives 3.
int CountUndoable(const JournalSet& s) {
  int n = 0;
  for (const auto& r : s.records) n += Undoable(r) ? 1 : 0;
  return n;
}

// from_chars must use up the whole text: "12" gives 12 and true, while "12a", "-3", "" and a
// number too large for 64 bits give false.
bool ParseId(std::string_view text, std::uint64_t* id) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), *id);
  return ec == std::errc() && p == text.data() + text.size();
}

nlohmann::json ItemJson(const UndoItem& i) {
  return {{"set", i.setId}, {"change", i.change}, {"outcome", UndoOutcomeText(i.outcome)}, {"note", i.note}};
}

}  // namespace

int JournalCommand(const std::vector<std::string>& args, std::string_view argv0, std::ostream& out, std::ostream& err) {
  std::string machine;
  bool json = false;
  std::optional<LocalTime> since;
  std::optional<std::uint64_t> id;
  // --help counts only if it is reached before a bad argument. A word that is not an option is
  // tried as an ID, and only once, so a second number is a usage error. --machine or --since as
  // the last word has no value and also falls to usage.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help") return JournalUsage(out, kDone);
    if (a == "--json") json = true;
    else if (a == "--machine" && i + 1 < args.size()) machine = args[++i];
    else if (a == "--since" && i + 1 < args.size()) {
      since = ParseChangeTime(args[++i]);
      if (!since) return JournalUsage(err, kUsage);
    } else if (std::uint64_t n = 0; !id && ParseId(a, &n)) id = n;
    else return JournalUsage(err, kUsage);
  }
  auto target = OpenTarget(machine, argv0, err, "journal");
  if (!target) return kUsage;
  JournalContents contents;
  Machine raw = target->source->machine();
  // With no journal path, contents stays empty: nothing is listed and the exit status is 0.
  if (target->journalPath) contents = Journal(raw.files, *target->journalPath).Read();

  std::vector<const JournalSet*> shown;
  for (const auto& s : contents.sets)
    if ((!since || NotBefore(s.set.time, *since)) && (!id || s.set.id == *id)) shown.push_back(&s);
  // This returns before ReportDamage, so a damaged journal is not named when the ID is missing.
  if (id && shown.empty()) {
    err << "brisktune-cli journal: no change set " << *id << " in the journal\n";
    return kUsage;
  }
  if (json) {
    nlohmann::json list = nlohmann::json::array();
    for (const JournalSet* s : shown) {
      nlohmann::json j = {{"id", s->set.id}, {"time", ChangeTimeText(s->set.time)}, {"window", s->set.window},
                          {"button", s->set.button}, {"label", s->set.label}, {"changes", s->records.size()},
                          {"undoable", CountUndoable(*s)}};
      // A set's changes are listed only when an ID was given, the same as in the text output.
      if (id) {
        j["items"] = nlohmann::json::array();
        for (const auto& r : s->records) j["items"].push_back({{"change", ChangeText(r)}, {"undoable", Undoable(r)}});
      }
      list.push_back(std::move(j));
    }
    nlohmann::json doc = {{"machine", target->source->Label()}, {"sets", list}};
    // The "damage" key is present only for a damaged journal.
    if (contents.damage)
      doc["damage"] = {{"line", contents.damage->line}, {"linesLeft", contents.damage->linesLeft},
                       {"reason", contents.damage->reason}};
    out << doc.dump(2) << "\n";
  } else {
    for (const JournalSet* s : shown) {
      out << s->set.id << "\t" << ChangeTimeText(s->set.time) << "\t" << s->set.label << "\t" << s->records.size()
          << " changes, " << CountUndoable(*s) << " can be undone\n";
      if (id)
        for (const auto& r : s->records) out << "  " << (Undoable(r) ? "" : "(not undoable) ") << ChangeText(r) << "\n";
    }
  }
  // Damage is named after the listing, so the sets read before it are still printed, and the exit
  // status becomes 1.
  ReportDamage(contents, err);
  return contents.damage ? kFailedInPart : kDone;
}

int UndoCommand(const std::vector<std::string>& args, std::string_view argv0, std::ostream& out, std::ostream& err) {
  std::string machine;
  bool json = false;
  bool plan = false;
  UndoOptions options;
  // Records which one of ID, --last or --since was given. Each is accepted only while pick is
  // empty, so a second choice is a usage error.
  std::optional<UndoPick> pick;
  // id and since are read only by the pick that sets them.
  std::uint64_t id = 0;
  LocalTime since;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help") return UndoUsage(out, kDone);
    if (a == "--json") json = true;
    else if (a == "--force") options.force = true;
    else if (a == "--with-running-state") options.withRunningState = true;
    else if (a == "--plan") plan = true;
    else if (a == "--machine" && i + 1 < args.size()) machine = args[++i];
    else if (a == "--last" && !pick) pick = UndoPick::Last;
    else if (a == "--since" && !pick && i + 1 < args.size()) {
      auto t = ParseChangeTime(args[++i]);
      if (!t) return UndoUsage(err, kUsage);
      since = *t;
      pick = UndoPick::Since;
    } else if (!pick && ParseId(a, &id)) pick = UndoPick::Id;
    else return UndoUsage(err, kUsage);
  }
  if (!pick) return UndoUsage(err, kUsage);
  auto target = OpenTarget(machine, argv0, err, "undo");
  if (!target) return kUsage;
  if (!target->journalPath) {
    err << "brisktune-cli undo: the user has no local application data folder, so no journal\n";
    return kFailedInPart;
  }
  Machine raw = target->source->machine();
  Journal journal(raw.files, *target->journalPath);
  JournalContents contents = journal.Read();
  // The damage is named, but the undo goes on with the sets that could be read; the final code is
  // then 1.
  ReportDamage(contents, err);
  std::vector<JournalSet> sets = PickSets(contents.sets, *pick, id, since);
  if (sets.empty()) {
    err << "brisktune-cli undo: the journal holds no such change set\n";
    // With nothing to undo, the exit status is 2 and the image is not saved.
    return kUsage;
  }
  UndoReport report;
  if (plan) {
    // In plan mode there is no gate, the journal is not attached and nothing is saved below.
    report = PlanUndo(sets, raw, target->source->Layout(), options);
  } else {
    ChangeGate gate(raw, target->source->Layout());
    // The journal is attached before the undo runs, so the changes made through the gate are
    // recorded, making the undo a change set of its own.
    journal.Attach(gate);
    report = UndoAsChangeSet(gate, sets, options);
  }
  if (json) {
    nlohmann::json items = nlohmann::json::array();
    for (const auto& i : report.items) items.push_back(ItemJson(i));
    out << nlohmann::json({{"machine", target->source->Label()}, {"plan", plan}, {"label", UndoLabel(sets)},
                           {"complete", report.Complete()}, {"items", items}, {"notModelled", report.notModelled}})
               .dump(2)
        << "\n";
  } else {
    out << (plan ? "Plan of " : "") << UndoLabel(sets) << " on " << target->source->Label() << "\n";
    for (const auto& i : report.items)
      out << "  " << UndoOutcomeText(i.outcome) << ": " << i.change << (i.note.empty() ? "" : " -- " + i.note) << "\n";
    PrintNotModelled(report.notModelled, out);
  }
  // Items left undone are always named on err, whatever the output format, so the JSON on out
  // stays whole.
  for (const auto& i : report.items)
    if (i.outcome == UndoOutcome::ChangedSince || i.outcome == UndoOutcome::Failed ||
        i.outcome == UndoOutcome::NotUndoable)
      err << "not undone: " << i.change << " (" << i.note << ")\n";
  // Any item not carried out, or a damaged journal, makes the exit status 1 even when the rest
  // succeeded.
  int code = report.Complete() && !contents.damage ? kDone : kFailedInPart;
  if (!plan) {
    // An image is written back whole, its journal with it; Windows has changed already.
    if (auto e = target->source->Save({})) {
      err << "brisktune-cli undo: the machine image could not be written back: " << *e << "\n";
      code = kFailedInPart;
    }
  }
  return code;
}

}  // namespace bt::cli
