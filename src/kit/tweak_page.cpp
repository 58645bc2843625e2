/*
 * Runs every table-driven tweak page. Factory functions fill TweakWrite, ReadRule and SaveStep
 * records, and Build turns a table into controls and a layout, then checks every name the table
 * refers to. Read sets the controls from the registry, and Save walks the save steps in order,
 * writing through Perform. Perform keeps the last opened key in current_, so consecutive writes to
 * one key share one opening; steps that run page code or ask a question drop it first. Failures
 * are collected per binding in failures_, cleared at each Save, and listed after the table's
 * confirmation text.
 */
#include "kit/tweak_page.h"

#include <charconv>
#include <cmath>
#include <map>
#include <stdexcept>

#include "platform/common.h"
#include "platform/registry_access.h"
#include "platform/text.h"
#include "ui/layout.h"

namespace bt::tweaks {

// Every other registry write factory starts from this one, so hive, key and name are filled the
// same way; number stays 0 for ops that do not use it.
TweakWrite Dword(Hive hive, std::string key, std::string name, std::uint32_t value) {
  TweakWrite w;
  w.op = TweakWrite::Op::Dword;
  w.hive = hive;
  w.key = std::move(key);
  w.name = std::move(name);
  w.number = value;
  return w;
}

TweakWrite Sz(Hive hive, std::string key, std::string name, std::string text) {
  TweakWrite w = Dword(hive, std::move(key), std::move(name), 0);
  w.op = TweakWrite::Op::Sz;
  w.text = std::move(text);
  return w;
}

TweakWrite Binary(Hive hive, std::string key, std::string name, std::vector<std::uint8_t> bytes) {
  TweakWrite w = Dword(hive, std::move(key), std::move(name), 0);
  w.op = TweakWrite::Op::Binary;
  w.bytes = std::move(bytes);
  return w;
}

TweakWrite DeleteValue(Hive hive, std::string key, std::string name) {
  TweakWrite w = Dword(hive, std::move(key), std::move(name), 0);
  w.op = TweakWrite::Op::DeleteValue;
  return w;
}

// The text box's full control name is kept in text; Perform looks the box up with Bound when Save
// runs, and CheckNames verifies the name when the page is built.
TweakWrite DwordFromText(Hive hive, std::string key, std::string name, std::string textBox) {
  TweakWrite w = Dword(hive, std::move(key), std::move(name), 0);
  w.op = TweakWrite::Op::DwordFromText;
  w.text = std::move(textBox);
  return w;
}

TweakWrite SzFromText(Hive hive, std::string key, std::string name, std::string textBox) {
  // Reuses DwordFromText for the text-box name and changes only the op.
  TweakWrite w = DwordFromText(hive, std::move(key), std::move(name), std::move(textBox));
  w.op = TweakWrite::Op::SzFromText;
  return w;
}

// Hive and key keep their defaults; Perform drops the shared key, calls run and treats an empty
// run as success.
TweakWrite Custom(std::string what, std::function<Status(TweakPage&)> run) {
  TweakWrite w;
  w.op = TweakWrite::Op::Custom;
  w.what = std::move(what);
  w.run = std::move(run);
  return w;
}

namespace {

// Shared by the rule factories below; number, text, also and missing keep their defaults unless a
// factory sets them.
ReadRule Rule(ReadRule::Test test, Hive hive, std::string key, std::string name) {
  ReadRule r;
  r.test = test;
  r.hive = hive;
  r.key = std::move(key);
  r.name = std::move(name);
  return r;
}

}  // namespace

ReadRule NonZero(Hive hive, std::string key, std::string name) {
  return Rule(ReadRule::Test::NonZero, hive, std::move(key), std::move(name));
}
ReadRule Equals(Hive hive, std::string key, std::string name, std::uint32_t number) {
  ReadRule r = Rule(ReadRule::Test::Equals, hive, std::move(key), std::move(name));
  r.number = number;
  return r;
}
ReadRule NotEquals(Hive hive, std::string key, std::string name, std::uint32_t number) {
  ReadRule r = Rule(ReadRule::Test::NotEquals, hive, std::move(key), std::move(name));
  r.number = number;
  return r;
}
ReadRule GreaterThanZero(Hive hive, std::string key, std::string name) {
  return Rule(ReadRule::Test::GreaterThanZero, hive, std::move(key), std::move(name));
}
ReadRule TextEquals(Hive hive, std::string key, std::string name, std::string text) {
  ReadRule r = Rule(ReadRule::Test::TextEquals, hive, std::move(key), std::move(name));
  r.text = std::move(text);
  return r;
}
// The value name stays empty: the test only tries to open the key with the write mask.
ReadRule KeyOpensForWrite(Hive hive, std::string key) {
  return Rule(ReadRule::Test::KeyOpensForWrite, hive, std::move(key), "");
}
ReadRule ShowText(Hive hive, std::string key, std::string name) {
  return Rule(ReadRule::Test::ShowText, hive, std::move(key), std::move(name));
}
ReadRule ShowPositive(Hive hive, std::string key, std::string name) {
  return Rule(ReadRule::Test::ShowPositive, hive, std::move(key), std::move(name));
}
// Only the number tests (NonZero, Equals, NotEquals, GreaterThanZero) consult missing in Read;
// text and show rules ignore it.
ReadRule MissingReadsAs(ReadRule rule, std::uint32_t number) {
  rule.missing = number;
  return rule;
}
// Stores second as first's extra condition; a chain already hanging off second stays attached, so
// Both(a, Both(b, c)) needs all three to hold.
ReadRule Both(ReadRule first, ReadRule second) {
  first.also = std::make_shared<const ReadRule>(std::move(second));
  return first;
}

SaveStep Write(std::vector<std::string> bindings) {
  SaveStep s;
  s.kind = SaveStep::Kind::Write;
  s.bindings = std::move(bindings);
  return s;
}

SaveStep WriteIf(std::function<bool(TweakPage&)> when, std::vector<std::string> bindings) {
  SaveStep s = Write(std::move(bindings));
  s.when = std::move(when);
  return s;
}

// A write step with no bindings; Save runs its writes whatever the controls show and discards
// their statuses.
SaveStep Always(std::vector<TweakWrite> writes) {
  SaveStep s;
  s.kind = SaveStep::Kind::Write;
  s.always = std::move(writes);
  return s;
}

SaveStep Ask(std::string binding, std::string title, std::function<std::string(TweakPage&)> text,
             std::function<bool(TweakPage&)> when) {
  SaveStep s;
  s.kind = SaveStep::Kind::Ask;
  s.binding = std::move(binding);
  s.title = std::move(title);
  s.text = std::move(text);
  s.when = std::move(when);
  return s;
}

SaveStep Run(std::function<void(TweakPage&)> run) {
  SaveStep s;
  s.kind = SaveStep::Kind::Run;
  s.run = std::move(run);
  return s;
}

// Linear search on FullName, so "Check1(3)" matches name Check1 with index 3 and "Check1" only an
// unindexed binding; with duplicates the first one wins.
const TweakBinding* TweakPageTable::Find(std::string_view fullName) const {
  for (const auto& b : bindings)
    if (b.FullName() == fullName) return &b;
  return nullptr;
}

void RegisterTablePage(AppContext& app, const TweakPageTable& table) {
  // The factory captures app and table by reference, and TweakPage keeps its own reference to the
  // table, so both must outlive the registration and every page it creates.
  app.forms.RegisterAs(table.window, [&app, &table] { return std::make_unique<TweakPage>(app, table); });
}

// Trims trailing blanks from the shown form of the caption so it reads cleanly inside a message;
// the result may be empty.
std::string ShownCaption(std::string_view stored) {
  std::string out = bt::ShownCaption(stored);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The hive and path are kept next to the open key so Perform can tell whether the next write goes
// to the same key.
struct TweakPage::CurrentKey {
  Hive hive;
  std::string path;
  OpenedKey key;
};

TweakPage::TweakPage(AppContext& app, const TweakPageTable& table)
    : Page(app, table.window, table.caption), table_(table) {
  // Build runs in the constructor, so an unknown group, an Action button without a handler, or a
  // name CheckNames rejects throws std::logic_error when the page is created.
  Build();
}

TweakPage::~TweakPage() = default;

namespace {

// "Check1(3)" into its name and index.
std::pair<std::string, int> SplitFullName(std::string_view full) {
  // Without '(' the index is -1, the unindexed form FullName produces; otherwise std::stoi reads
  // the digits after '(' and stops at ')', so "Check1(3)" gives {"Check1", 3}.
  auto open = full.find('(');
  if (open == std::string_view::npos) return {std::string(full), -1};
  return {std::string(full.substr(0, open)), std::stoi(std::string(full.substr(open + 1)))};
}

}  // namespace

Control& TweakPage::Bound(std::string_view fullName) {
  auto [name, index] = SplitFullName(fullName);
  return Get(name, index);
}

const TweakBinding& TweakPage::Binding(std::string_view fullName) const {
  if (const TweakBinding* b = table_.Find(fullName)) return *b;
  throw std::logic_error(table_.window + ": the page's code names " + std::string(fullName) +
                         ", which is none of its bindings");
}

void TweakPage::Build() {
  icon = "brisktune";
  Control* outer = nullptr;
  // Frame0 exists only when the table names an outer frame; otherwise the layout receives a null
  // outer frame.
  if (!table_.outerFrame.empty()) {
    outer = &Add(ControlKind::Frame, "Frame0");
    outer->caption = table_.outerFrame;
  }
  // Keyed by the group's full frame name, which is what a binding's or a button's group field
  // holds.
  std::map<std::string, Control*, std::less<>> frames;
  for (const TweakGroup& g : table_.groups) {
    auto [frameName, frameIndex] = SplitFullName(g.frame);
    Control& f = Add(ControlKind::Frame, frameName, frameIndex);
    f.caption = g.caption;
    frames[g.frame] = &f;
  }
  // Each group's columns, each a list of rows (a text box's row holds its label first).
  using Rows = std::vector<std::vector<Control*>>;
  std::map<std::string, std::vector<Rows>, std::less<>> columnsOf;
  // Grows a group's column list on demand: a first row in column 2 resizes it to 3, leaving
  // columns 0 and 1 empty until rows arrive.
  auto addRow = [&](const std::string& group, int column, std::vector<Control*> row) {
    auto& cols = columnsOf[group];
    if (static_cast<int>(cols.size()) <= column) cols.resize(static_cast<std::size_t>(column) + 1);
    cols[static_cast<std::size_t>(column)].push_back(std::move(row));
  };
  for (const TweakBinding& b : table_.bindings) {
    // Frames are all created before any binding, so every binding can be checked here against a
    // declared group.
    if (frames.find(b.group) == frames.end()) throw std::logic_error(table_.window + ": no group " + b.group);
    Control& c = Add(b.kind, b.name, b.index);
    // A text box shows no caption of its own; its caption goes on a separate label added just
    // below when non-empty.
    c.caption = b.kind == ControlKind::TextBox ? "" : b.caption;
    c.toolTip = b.toolTip;
    // Typing in a ShowText box clears its unread mark, so Save then writes what the user typed
    // instead of keeping the value Read could not show whole.
    if (b.kind == ControlKind::TextBox && b.read.test == ReadRule::Test::ShowText)
      c.events["Change"] = [this, name = b.FullName()] { unreadTexts_.erase(name); };
    std::vector<Control*> row;
    if (b.kind == ControlKind::TextBox && !b.caption.empty()) {
      Control& label = Add(ControlKind::Label, "lbl" + b.name);
      label.caption = b.caption;
      row.push_back(&label);
    }
    row.push_back(&c);
    addRow(b.group, b.column, std::move(row));
  }
  std::vector<Control*> bottom;
  for (const TweakButton& tb : table_.buttons) {
    Control& c = Add(tb.kind, tb.name);
    c.caption = tb.caption;
    c.toolTip = tb.toolTip;
    switch (tb.role) {
      case TweakButton::Role::Save: c.events["Click"] = [this] { Save(); }; break;
      case TweakButton::Role::Recommend: c.events["Click"] = [this] { Recommend(); }; break;
      case TweakButton::Role::Close: c.events["Click"] = [this] { CloseWindow(); }; break;
      // Save runs first, showing its confirmation unless quiet, and the window closes afterwards
      // even when some writes failed.
      case TweakButton::Role::SaveAndClose:
        c.events["Click"] = [this] {
          Save();
          CloseWindow();
        };
        break;
      case TweakButton::Role::Action:
        // A missing handler stops the build, not the later click.
        if (!tb.onClick) throw std::logic_error(table_.window + ": the button " + tb.name + " has no handler");
        c.events["Click"] = [this, click = tb.onClick] { click(*this); };
        break;
    }
    // Ungrouped buttons form the bottom row; a grouped button takes a row of its own in column 0
    // of its group.
    if (tb.group.empty()) bottom.push_back(&c);
    else addRow(tb.group, 0, {&c});
  }

  // Groups stand in page columns; the columns inside a group share its rows.
  layout::PageLayout lay;
  lay.outer = outer;
  for (const TweakGroup& g : table_.groups) {
    // Page columns grow as groups name them; groups in one page column keep their table order.
    if (static_cast<int>(lay.columns.size()) <= g.pageColumn) lay.columns.resize(static_cast<std::size_t>(g.pageColumn) + 1);
    layout::Group group;
    group.frame = frames[g.frame];
    // Columns of boxes, and labels before text boxes, line up.
    group.grid = g.columns > 1;
    for (const auto& col : columnsOf[g.frame])
      for (const auto& row : col) group.grid = group.grid || row.size() > 1;
    const auto& cols = columnsOf[g.frame];
    // Rows merge across columns by position: line r holds row r of every column that has one, so
    // with columns of 3 and 2 rows the third line holds only the first column's controls.
    std::size_t depth = 0;
    for (const auto& col : cols) depth = std::max(depth, col.size());
    for (std::size_t r = 0; r < depth; ++r) {
      std::vector<Control*> line;
      for (const auto& col : cols)
        if (r < col.size()) line.insert(line.end(), col[r].begin(), col[r].end());
      group.rows.push_back(std::move(line));
    }
    lay.columns[static_cast<std::size_t>(g.pageColumn)].groups.push_back(std::move(group));
  }
  lay.buttons = bottom;
  layout::Arrange(*this, lay);
  // Runs after every control exists, since it resolves names against the built page.
  CheckNames();
}

void TweakPage::CheckNames() {
  // Resolves a name against the page's controls rather than the bindings, so it also covers text
  // boxes reached only by writes.
  auto control = [this](std::string_view full, std::string_view where) {
    auto [name, index] = SplitFullName(full);
    if (Find(name, index) == nullptr)
      throw std::logic_error(table_.window + ": " + std::string(where) + " names " + std::string(full) +
                             ", which the page does not have");
  };
  auto binding = [this](std::string_view full, std::string_view where) {
    if (table_.Find(full) == nullptr)
      throw std::logic_error(table_.window + ": " + std::string(where) + " names " + std::string(full) +
                             ", which is none of its bindings");
  };
  // Only the FromText ops carry a control name (in text); the other writes name registry values
  // and are not checked here.
  auto textBoxes = [&](const std::vector<TweakWrite>& writes, std::string_view where) {
    for (const TweakWrite& w : writes)
      if (w.op == TweakWrite::Op::DwordFromText || w.op == TweakWrite::Op::SzFromText) control(w.text, where);
  };
  for (const TweakBinding& b : table_.bindings) {
    textBoxes(b.whenSet, "a write of " + b.FullName());
    if (b.whenCleared) textBoxes(*b.whenCleared, "a write of " + b.FullName());
  }
  for (const SaveStep& step : table_.save) {
    for (const std::string& name : step.bindings) binding(name, "a save step");
    textBoxes(step.always, "a save step");
    // Only Ask steps use binding; in other steps it is empty and is not checked.
    if (step.kind == SaveStep::Kind::Ask) binding(step.binding, "a question of Save");
  }
  for (const std::string& name : table_.recommendClears) binding(name, "the recommended pattern");
  for (const std::string& name : table_.recommendSets) binding(name, "the recommended pattern");
}

// Unlike Page::Form_Load, loading also fills the controls, and scaling comes first.
void TweakPage::Form_Load() {
  FitToScreen();
  Read();
}

void TweakPage::Read() {
  RegistryAccess& reg = App().reg;
  // Each key is opened once, with the read mask, for all the values read from it.
  std::map<std::pair<Hive, std::string>, OpenedKey> keys;
  // The cache key upper-cases ASCII letters of the path, so "Software\X" and "SOFTWARE\x" share
  // one handle; the first spelling seen is the one opened.
  auto keyOf = [&](const ReadRule& r) -> const OpenedKey& {
    std::string upper = r.key;
    for (char& ch : upper) ch = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
    auto id = std::make_pair(r.hive, upper);
    auto it = keys.find(id);
    // A key that fails to open is cached as well, so every value read from it reuses the same
    // failed handle.
    if (it == keys.end()) it = keys.emplace(id, reg.OpenForRead(r.hive, r.key)).first;
    return it->second;
  };
  auto number = [&](const ReadRule& r) -> std::uint32_t {
    const OpenedKey& k = keyOf(r);
    // With missing set, a value absent from an open key, or a key not found (file or path), yields
    // the default; any other open failure falls through to ReadDword.
    if (r.missing) {
      bool absent = k.IsOpen() ? !k.Has(r.name) : (k.OpenStatus() == kFileNotFound || k.OpenStatus() == kPathNotFound);
      if (absent) return *r.missing;
    }
    return k.ReadDword(r.name);
  };
  auto holds = [&](const ReadRule& r) -> bool {
    switch (r.test) {
      case ReadRule::Test::NonZero: return number(r) != 0;
      case ReadRule::Test::Equals: return number(r) == r.number;
      case ReadRule::Test::NotEquals: return number(r) != r.number;
      // Example: 0xFFFFFFFF reads as -1 and does not hold, while 1 does.
      case ReadRule::Test::GreaterThanZero: return static_cast<std::int32_t>(number(r)) > 0;
      case ReadRule::Test::TextEquals: return keyOf(r).ReadString(r.name).text == r.text;
      // A fresh handle with the write mask, outside the cache, whose handles carry the read mask.
      case ReadRule::Test::KeyOpensForWrite: return reg.OpenForWrite(r.hive, r.key).IsOpen();
      default: return false;
    }
  };
  for (const TweakBinding& b : table_.bindings) {
    const ReadRule& r = b.read;
    Control& c = Bound(b);
    if (r.test == ReadRule::Test::ShowText) {
      RegStringRead s = keyOf(r).ReadString(r.name);
      // A missing text reads as NULs, which show nothing.
      c.text = s.Whole() ? CutAtNul(s.text) : std::string();
      // A value that exists but is not read whole marks the box unread, so Save keeps the stored
      // text; a missing key or value clears the mark, as there is nothing to keep.
      if (!s.Whole() && s.status != kFileNotFound && s.status != kPathNotFound) unreadTexts_.insert(b.FullName());
      else unreadTexts_.erase(b.FullName());
      continue;
    }
    if (r.test == ReadRule::Test::ShowPositive) {
      // Zero or a negative number leaves the box's text untouched.
      auto n = static_cast<std::int32_t>(keyOf(r).ReadDword(r.name));
      if (n > 0) c.text = std::to_string(n);
      continue;
    }
    if (r.test == ReadRule::Test::None) continue;
    bool on = holds(r);
    // Each further rule is tested only while every earlier one held; the control is set when the
    // whole chain holds.
    for (const ReadRule* more = r.also.get(); on && more != nullptr; more = more->also.get()) on = holds(*more);
    // Open only ever sets: the controls start cleared.
    if (on) c.value = 1;
  }
  Changed();
}

// Drops the shared key, so the next registry write opens its key afresh.
void TweakPage::CloseCurrentKey() { current_.reset(); }

Status TweakPage::Perform(const TweakWrite& w) {
  using Op = TweakWrite::Op;
  // Custom code may touch keys itself, so the shared key is dropped before it runs; a Custom write
  // without code counts as success.
  if (w.op == Op::Custom) {
    CloseCurrentKey();
    return w.run ? w.run(*this) : kOk;
  }
  // Consecutive writes to one key share one opening of it, as a routine opens each key once.
  if (!current_ || current_->hive != w.hive || !IEquals(current_->path, w.key)) {
    current_ = std::make_unique<CurrentKey>(CurrentKey{w.hive, w.key, App().reg.OpenForWrite(w.hive, w.key)});
  }
  const OpenedKey& key = current_->key;
  // A key that failed to open stays current, so further writes to it fail with the same open
  // status without reopening it.
  if (!key.IsOpen()) return key.OpenStatus();
  switch (w.op) {
    case Op::Dword: return key.WriteDword(w.name, w.number);
    case Op::Sz: return key.WriteString(w.name, w.text);
    case Op::Binary: return key.WriteBinary(w.name, w.bytes);
    case Op::DeleteValue: {
      Status s = key.DeleteValue(w.name);
      return s == kFileNotFound ? kOk : s;  // nothing there to delete
    }
    case Op::DwordFromText: {
      // Converted as the program converts a number typed in: rounded, and nothing written
      // when the text is not a number a DWORD holds.
      std::optional<std::uint32_t> n = TypedDword(Bound(w.text).text);
      // Text TypedDword rejects writes nothing and reports kOk, so the box is not named as a
      // failure.
      if (!n) return kOk;
      return key.WriteDword(w.name, *n);
    }
    case Op::SzFromText:
      // The empty box stands for a value it could not show, not for an empty text.
      if (unreadTexts_.count(w.text)) return kOk;
      return key.WriteString(w.name, Bound(w.text).text);
    case Op::Custom: break;
  }
  return kOk;
}

void TweakPage::NoteFailure(const TweakBinding& b, Status s) {
  // Only the first failing status of a binding is kept, so a binding is named once however many of
  // its writes fail.
  for (const auto& f : failures_)
    if (f.first == &b) return;
  failures_.push_back({&b, s});
}

void TweakPage::WriteBinding(const TweakBinding& b) {
  Control& c = Bound(b);
  // A text box always uses whenSet; a box or option uses whenSet when its value is non-zero,
  // otherwise whenCleared, and writes nothing when that is nullopt.
  bool set = b.kind == ControlKind::TextBox || c.value != 0;
  const std::vector<TweakWrite>* list = set ? &b.whenSet : (b.whenCleared ? &*b.whenCleared : nullptr);
  if (list == nullptr) return;
  for (const TweakWrite& w : *list) {
    Status s = Perform(w);
    // Only what the user sees as set (a text box always) is promised; a cleared box asks
    // for nothing.
    if (s != kOk && (set || b.clearedIsPromised)) NoteFailure(b, s);
  }
}

void TweakPage::Save() {
  // Failures belong to one Save; the previous run's list is discarded.
  failures_.clear();
  for (const SaveStep& step : table_.save) {
    switch (step.kind) {
      case SaveStep::Kind::Write:
        if (step.when && !step.when(*this)) break;
        for (const auto& name : step.bindings) WriteBinding(*table_.Find(name));  // checked when built
        // The statuses of these writes are dropped: no binding stands behind them for the
        // confirmation to name.
        for (const TweakWrite& w : step.always) (void)Perform(w);
        break;
      case SaveStep::Kind::Ask: {
        // The shared key is dropped before the question, so no key stays open while the user
        // answers.
        CloseCurrentKey();
        // No question unless the box is set; an answer other than Yes clears it, and later steps
        // then see it cleared.
        if (!IsSet(step.binding) || (step.when && !step.when(*this))) break;
        MsgResult r = Message(step.text(*this), MsgIcon::Information, MsgButtons::YesNo, step.title);
        if (r != MsgResult::Yes) {
          SetBox(step.binding, false);
          Changed();
        }
        break;
      }
      case SaveStep::Kind::Run:
        CloseCurrentKey();
        if (step.run) step.run(*this);
        break;
    }
  }
  // Dropped at the end so no key stays open once Save is done.
  CloseCurrentKey();
  // Set after every Save of such a table, even one where some writes failed.
  if (table_.setsRestartPending) App().session.restartPending = true;
  // The confirmation is skipped only when the table looks at quiet mode and the session is quiet.
  if (!(table_.looksAtQuietMode && App().session.quietMode)) Message(Confirmation(), MsgIcon::Information);
}

std::string TweakPage::Confirmation() const {
  std::string text = table_.confirmation;
  // Each failure goes on a line of its own after the table's text, joined with CR LF.
  for (const std::string& line : SaveFailures()) text += "\r\n" + line;
  return text;
}

std::vector<std::string> TweakPage::SaveFailures() const {
  std::vector<std::string> out;
  for (const auto& [b, s] : failures_) {
    const char* why = (s == kFileNotFound || s == kPathNotFound) ? "the registry key is missing"
                      : s == kAccessDenied                        ? "access denied"
                                                                  : nullptr;
    // An option whose caption other groups use as well is told apart by its group's.
    std::string what = ShownCaption(b->caption);
    // Counts option buttons across the whole table with the same shown caption, this one included;
    // two groups each offering an option "Default" give "Caption of its group: Default".
    int sameCaption = 0;
    for (const TweakBinding& o : table_.bindings)
      if (o.kind == ControlKind::OptionButton && ShownCaption(o.caption) == what) ++sameCaption;
    if (b->kind == ControlKind::OptionButton && sameCaption > 1)
      for (const TweakGroup& g : table_.groups)
        if (g.frame == b->group && !ShownCaption(g.caption).empty()) what = ShownCaption(g.caption) + ": " + what;
    // A status without a description shows as "error" followed by its number.
    out.push_back(what + " (not saved: " + (why ? std::string(why) : "error " + std::to_string(s)) + ")");
  }
  return out;
}

void TweakPage::Recommend() {
  // Clears run before sets, so a name in both lists ends set; the machine-dependent part follows
  // and can override both.
  for (const auto& name : table_.recommendClears) SetBox(name, false);
  for (const auto& name : table_.recommendSets) SetBox(name, true);
  RecommendForMachine();
  Changed();
}

}  // namespace bt::tweaks
