#pragma once
// What the administrator's commands run on a session: a page's Save, a service preset,
// the auto tuner, the disk cleaner's delete; and the state of a page's bindings. On a
// copy the changes are the plan; on the machine they are what apply did. Both run the
// same code, so a plan equals what applying it then does.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/session.h"

namespace bt::cli {

struct ActionRequest {
  enum class Kind { Page, Preset, AutoTuner, Clean };
  Kind kind = Kind::Page;
  std::string page;                                           // Page: window name or caption
  bool recommended = false;                                   // Page: its Recommended pattern first
  std::vector<std::pair<std::string, std::string>> settings;  // Page: CONTROL, on|off|TEXT
  std::string preset;                                         // Preset: as its button names it
  std::string drive;                                          // Clean: "C"; empty: the page's own choice
  bool topOnly = false;                                       // Clean: the drive's top folder only
};

struct ActionResult {
  std::string window, caption;  // of the window that acted
  std::vector<ChangeRecord> changes;
  std::vector<std::string> refusedQuestions;  // texts of the questions nobody answered
  // What a page's Save could not write without a change to show for it (a missing key),
  // as the page names it; of every page the action saved.
  std::vector<std::string> notSaved;
  std::vector<std::string> notModelled;  // a plan's: what the copy did not carry out
};

// Checks the request against the session first (a PlanError for a wrong one), then runs it.
ActionResult RunAction(CliSession& session, const ActionRequest& request);

struct PageEntry {
  std::string window, caption;
};
// The tweak pages the main window opens, in its order.
std::vector<PageEntry> TweakPages(CliSession& session);
// The presets the service manager offers, in its order.
std::vector<std::string> PresetNames();

// One registry value a binding writes, as it is now.
struct ValueState {
  std::string hive, key, name;
  bool readable = true;
  std::optional<RegValue> value;  // nullopt: not there
};
struct BindingState {
  std::string control, caption;
  std::string holds;  // "set", "cleared", "neither", or "unknown" (page code decides, no data to compare)
  bool shown = false;  // what the page shows when opened (a box ticked); a text box: false
  std::string text;    // a text box: what it shows
  bool isText = false;
  std::vector<ValueState> values;
};
struct PageStatus {
  std::string window, caption;
  std::vector<BindingState> bindings;
};
PageStatus StatusOf(CliSession& session, const std::string& page);

}  // namespace bt::cli
