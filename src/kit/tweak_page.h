#pragma once
// The tweak page engine: a page is a table of bindings (control, caption, tool tip, what
// Save writes when the control is set and when it is cleared, and when Open shows it
// set), its save routine as an ordered list of steps, its recommended pattern and its
// confirmation. One engine builds, opens, saves, recommends and closes every page; a
// page's own code holds only what a table cannot say.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kit/page.h"
#include "platform/registry.h"
#include "kit/typed_number.h"

namespace bt::tweaks {

inline constexpr Hive HKLM = Hive::LocalMachine;
inline constexpr Hive HKCU = Hive::CurrentUser;
inline constexpr Hive HKCR = Hive::ClassesRoot;

class TweakPage;

// One change a binding makes when Save writes it.
struct TweakWrite {
  enum class Op {
    Dword,          // REG_DWORD number
    Sz,             // REG_SZ text
    Binary,         // REG_BINARY bytes
    DeleteValue,    // the value goes (a value already absent is no failure)
    DwordFromText,  // REG_DWORD: the number in a text box, rounded; nothing when it is not one
    SzFromText,     // REG_SZ: a text box's text
    Custom,         // page code: a command, a WMI call, key steps
  };
  Op op = Op::Dword;
  Hive hive = HKLM;
  std::string key;
  std::string name;
  std::uint32_t number = 0;
  std::string text;                 // Sz data, or the text box of the *FromText ops
  std::vector<std::uint8_t> bytes;  // Binary data
  // Custom: what it does (for reviewers and the tests) and the code; the status of the
  // step that failed, or kOk. `hive` and `key` name an existing key it needs, if any.
  std::string what;
  std::function<Status(TweakPage&)> run;
};

TweakWrite Dword(Hive hive, std::string key, std::string name, std::uint32_t value);
TweakWrite Sz(Hive hive, std::string key, std::string name, std::string text);
TweakWrite Binary(Hive hive, std::string key, std::string name, std::vector<std::uint8_t> bytes);
TweakWrite DeleteValue(Hive hive, std::string key, std::string name);
TweakWrite DwordFromText(Hive hive, std::string key, std::string name, std::string textBox);
TweakWrite SzFromText(Hive hive, std::string key, std::string name, std::string textBox);
TweakWrite Custom(std::string what, std::function<Status(TweakPage&)> run);

// When Open shows a control set (or what it puts into a text box).
struct ReadRule {
  enum class Test {
    None,             // nothing is read
    NonZero,          // number non-zero
    Equals,           // number equals `number` (a missing value reads 0)
    NotEquals,        // number is not `number` (so a missing value holds unless `number` is 0)
    GreaterThanZero,  // number, taken as signed, above zero
    TextEquals,       // text equals `text` exactly
    KeyOpensForWrite, // the key can be opened with the write mask
    ShowText,         // text box: shows the text
    ShowPositive,     // text box: shows the number in decimal when above zero
  };
  Test test = Test::None;
  Hive hive = HKLM;
  std::string key;
  std::string name;
  std::uint32_t number = 0;
  std::string text;
  std::shared_ptr<const ReadRule> also;  // a second condition that must hold as well
  // The number a missing value stands for, where Windows' own default is not 0.
  std::optional<std::uint32_t> missing;
};

ReadRule NonZero(Hive hive, std::string key, std::string name);
ReadRule Equals(Hive hive, std::string key, std::string name, std::uint32_t number);
ReadRule NotEquals(Hive hive, std::string key, std::string name, std::uint32_t number);
ReadRule GreaterThanZero(Hive hive, std::string key, std::string name);
ReadRule TextEquals(Hive hive, std::string key, std::string name, std::string text);
ReadRule KeyOpensForWrite(Hive hive, std::string key);
ReadRule ShowText(Hive hive, std::string key, std::string name);
ReadRule ShowPositive(Hive hive, std::string key, std::string name);
ReadRule Both(ReadRule first, ReadRule second);
// A number rule whose missing value (or missing key) reads as Windows' default `number`.
ReadRule MissingReadsAs(ReadRule rule, std::uint32_t number);

struct TweakBinding {
  ControlKind kind = ControlKind::CheckBox;  // CheckBox, OptionButton or TextBox
  std::string name;
  int index = -1;
  std::string caption;  // as stored ("&&" shows one ampersand); a text box's label
  std::string toolTip;
  std::vector<TweakWrite> whenSet;  // a text box: what Save writes, always
  std::optional<std::vector<TweakWrite>> whenCleared;  // nullopt: no change
  ReadRule read;
  std::string group;  // the frame it sits in
  int column = 0;     // the column inside a group of several
  // A write that fails is named in the confirmation also when the box is cleared: for a
  // box whose cleared state is as much a request as its set one.
  bool clearedIsPromised = false;

  std::string FullName() const { return index >= 0 ? name + "(" + std::to_string(index) + ")" : name; }
};

// A framed box of bindings (and action buttons) inside the page's outer frame.
struct TweakGroup {
  std::string frame;    // the frame's control name, with its index in a family ("Frame2(0)")
  std::string caption;  // as stored
  int pageColumn = 0;   // the page column the group stands in
  int columns = 1;      // columns of controls inside it
};

// What a button of the page's own does when clicked.
using ButtonClick = std::function<void(TweakPage&)>;

struct TweakButton {
  enum class Role { Save, Recommend, Close, SaveAndClose, Action };
  std::string name;
  std::string caption;
  std::string toolTip;
  Role role = Role::Action;
  std::string group;  // "" : the row under the groups
  ButtonClick onClick = {};  // Action: its handler (a button without one does not build)
  ControlKind kind = ControlKind::Button;  // a clickable label ("More Info...") acts as well
};

// The handler of an action button that is a member of the page's class. The table is the
// class's own, so a page of another class is a mistake: the click then fails loudly.
template <class P>
ButtonClick Calls(void (P::*member)()) {
  return [member](TweakPage& page) { (dynamic_cast<P&>(page).*member)(); };
}

// One step of Save, run in order.
struct SaveStep {
  enum class Kind { Write, Ask, Run };
  Kind kind = Kind::Write;
  // Write: these bindings (full names) write their set or cleared lists, in this order;
  // "" stands for `always`, written whatever the controls show.
  std::vector<std::string> bindings;
  std::vector<TweakWrite> always;
  // Ask: when `binding` is set (and `when` holds), the question; No clears the box.
  // Write: runs only when `when` (if given) holds, so a page can skip bindings an
  // earlier step failed for.
  std::string binding;
  std::string title;
  std::function<std::string(TweakPage&)> text;
  std::function<bool(TweakPage&)> when;
  // Run: page code.
  std::function<void(TweakPage&)> run;
};

SaveStep Write(std::vector<std::string> bindings);
SaveStep WriteIf(std::function<bool(TweakPage&)> when, std::vector<std::string> bindings);
SaveStep Always(std::vector<TweakWrite> writes);
SaveStep Ask(std::string binding, std::string title, std::function<std::string(TweakPage&)> text,
             std::function<bool(TweakPage&)> when = {});
SaveStep Run(std::function<void(TweakPage&)> run);

struct TweakPageTable {
  std::string window;        // frmPerformance
  std::string caption;       // the window's title
  std::string outerFrame;    // the outer group's caption ("" for none)
  std::vector<TweakGroup> groups;
  std::vector<TweakBinding> bindings;  // in visual order, group by group
  std::vector<TweakButton> buttons;    // in visual order
  std::vector<SaveStep> save;
  std::string confirmation;
  bool setsRestartPending = true;
  bool looksAtQuietMode = false;
  // Recommend: these are cleared, then these set (full names); the page adds what
  // depends on the machine.
  std::vector<std::string> recommendClears;
  std::vector<std::string> recommendSets;

  const TweakBinding* Find(std::string_view fullName) const;
};

// A tweak page built from its table.
class TweakPage : public Page {
 public:
  TweakPage(AppContext& app, const TweakPageTable& table);
  ~TweakPage() override;

  // Open: scales the window, then reads every binding.
  void Form_Load() override;

  void Read();
  void Save();
  void Recommend();
  void CloseWindow() { Page::CloseWindow(); }

  const TweakPageTable& Table() const { return table_; }
  // The binding of that name; a name the table does not have throws. Page code looks its
  // bindings up once, when the page is built (members initialised from it), so a typo
  // fails the opening of the page rather than the click that would reach it.
  const TweakBinding& Binding(std::string_view fullName) const;
  Control& Bound(const TweakBinding& b) { return Get(b.name, b.index); }
  bool IsSet(const TweakBinding& b) { return Bound(b).value != 0; }
  void SetBox(const TweakBinding& b, bool on) { Bound(b).value = on ? 1 : 0; }

  // Runs one write now (the Save steps do it through here). Returns the status the user
  // must hear of: kOk also for a value to delete that was not there.
  Status Perform(const TweakWrite& w);
  // Notes that a box the user sees set could not be written (Save names it).
  void NoteFailure(const TweakBinding& b, Status s);
  // What the last Save could not write, as its confirmation names it ("caption (not saved:
  // why)"): a key the write needs may be missing, and that leaves no change to record.
  std::vector<std::string> SaveFailures() const;

 protected:
  // The part of Recommend that depends on the machine, after the table's pattern.
  virtual void RecommendForMachine() {}

 private:
  void Build();
  // By names the table's lists hold, which CheckNames has checked.
  Control& Bound(std::string_view fullName);
  bool IsSet(std::string_view fullName) { return Bound(fullName).value != 0; }
  void SetBox(std::string_view fullName, bool on) { Bound(fullName).value = on ? 1 : 0; }
  // Every control name the table refers to (save steps, questions, recommended pattern,
  // text boxes a write reads) names a control of the page: a typo fails the build of
  // the page, not the click that would reach it.
  void CheckNames();
  void WriteBinding(const TweakBinding& b);
  void CloseCurrentKey();
  std::string Confirmation() const;

  const TweakPageTable& table_;
  // The key the last write opened, kept open while the next writes go to it.
  struct CurrentKey;
  std::unique_ptr<CurrentKey> current_;
  std::vector<std::pair<const TweakBinding*, Status>> failures_;
  // Text boxes whose value exists but could not be read whole (too long for the read
  // buffer): Save leaves such a value as it is unless the user typed in the box.
  std::set<std::string, std::less<>> unreadTexts_;
};

// Registers a page that is only its table, with no class of its own, under the table's
// window name.
void RegisterTablePage(AppContext& app, const TweakPageTable& table);

// The caption as a message names it: as the window shows it, without trailing blanks.
std::string ShownCaption(std::string_view stored);

}  // namespace bt::tweaks
