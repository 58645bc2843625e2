#include "ui/form.h"

#include <algorithm>
#include <stdexcept>

#include "ui/ui.h"

namespace bt {

Form::Form(Ui& ui, std::string name, std::string caption)
    : caption(std::move(caption)), ui_(ui), name_(std::move(name)) {}

Form::~Form() = default;

Control& Form::Add(ControlKind kind, std::string name, int index) {
  auto c = std::make_unique<Control>();
  c->kind = kind;
  c->name = std::move(name);
  c->index = index;
  controls_.push_back(std::move(c));
  return *controls_.back();
}

Control* Form::Find(std::string_view name, int index) {
  for (auto& c : controls_)
    if (c->index == index && c->name == name) return c.get();
  return nullptr;
}

Control& Form::Get(std::string_view name, int index) {
  if (Control* c = Find(name, index)) return *c;
  throw std::logic_error(name_ + " has no control " + std::string(name) +
                         (index >= 0 ? "(" + std::to_string(index) + ")" : ""));
}

Control* Form::FindByCaption(std::string_view caption) {
  for (auto& c : controls_)
    if (c->caption == caption && c->kind != ControlKind::Frame) return c.get();
  for (auto& c : controls_)
    if (c->caption == caption) return c.get();
  return nullptr;
}

void Form::Changed() { ui_.FormChanged(*this); }

void Form::CheckEvents() const {
  for (const auto& c : controls_) {
    const auto& known = EventsOf(c->kind);
    for (const auto& [event, handler] : c->events) {
      if (std::find(known.begin(), known.end(), event) == known.end())
        throw std::logic_error(name_ + "." + c->FullName() + " has a handler for " + event +
                               ", an event its kind never raises");
    }
  }
}

const std::vector<std::string_view>& EventsOf(ControlKind kind) {
  static const std::vector<std::string_view> kClick{"Click", "DblClick"};
  static const std::vector<std::string_view> kCheck{"Click"};
  static const std::vector<std::string_view> kText{"Change", "Validate", "LostFocus", "GotFocus"};
  static const std::vector<std::string_view> kList{"ItemCheck", "ItemClick", "ColumnClick", "Click", "DblClick"};
  static const std::vector<std::string_view> kListBox{"Click", "DblClick"};
  static const std::vector<std::string_view> kTree{"NodeClick", "Expand"};
  static const std::vector<std::string_view> kCombo{"Click", "Change"};
  static const std::vector<std::string_view> kScroll{"Change", "Scroll"};
  static const std::vector<std::string_view> kTimer{"Timer"};
  static const std::vector<std::string_view> kNone{};
  switch (kind) {
    case ControlKind::Button:
    case ControlKind::Label:
    case ControlKind::HyperLink:
    case ControlKind::Picture:
    case ControlKind::Image:
    case ControlKind::Frame:
      return kClick;
    case ControlKind::CheckBox:
    case ControlKind::OptionButton:
    case ControlKind::Menu:
      return kCheck;
    case ControlKind::TextBox: return kText;
    case ControlKind::ListView: return kList;
    case ControlKind::ListBox: return kListBox;
    case ControlKind::TreeView: return kTree;
    case ControlKind::ComboBox:
    case ControlKind::DriveList:
      return kCombo;
    case ControlKind::ScrollBar: return kScroll;
    case ControlKind::Timer: return kTimer;
    case ControlKind::ProgressBar:
    case ControlKind::Line:
      return kNone;
  }
  return kNone;
}

int CompareCells(std::string_view a, std::string_view b) {
  auto fold = [](char ch) {
    unsigned char u = static_cast<unsigned char>(ch);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
  };
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = fold(a[i]), y = fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

namespace {

std::string_view CellOf(const ListItem& item, int column) {
  auto c = static_cast<std::size_t>(column);
  return c < item.cells.size() ? std::string_view(item.cells[c]) : std::string_view();
}

// Whether b may follow a in the list's sort order.
bool InOrder(const ListItem& a, const ListItem& b, int column, bool descending) {
  int r = CompareCells(CellOf(a, column), CellOf(b, column));
  return descending ? r >= 0 : r <= 0;
}

}  // namespace

void SortItems(Control& list, int column) {
  if (column < 0) return;
  list.sortDescending = list.sortColumn == column ? !list.sortDescending : false;
  list.sortColumn = column;
  const bool desc = list.sortDescending;
  // Sort positions, so that listIndex can follow its row.
  std::vector<std::size_t> order(list.items.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    int r = CompareCells(CellOf(list.items[x], column), CellOf(list.items[y], column));
    return desc ? r > 0 : r < 0;
  });
  std::vector<ListItem> sorted;
  sorted.reserve(order.size());
  int index = -1;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (static_cast<int>(order[i]) == list.listIndex) index = static_cast<int>(i);
    sorted.push_back(std::move(list.items[order[i]]));
  }
  list.items = std::move(sorted);
  list.listIndex = index;
}

bool SortedAsShown(const Control& list) {
  if (list.sortColumn < 0) return false;
  for (std::size_t i = 1; i < list.items.size(); ++i)
    if (!InOrder(list.items[i - 1], list.items[i], list.sortColumn, list.sortDescending)) return false;
  return true;
}

std::string ShownCaption(std::string_view caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

MessageRequest HandlerFailure(const Form* form, const Control* control, std::string_view why) {
  std::string what;
  if (control != nullptr) {
    what = ShownCaption(control->caption);
    if (what.empty()) what = control->FullName();
    what = "\"" + what + "\"";
  } else {
    what = form != nullptr ? "The window" : "The program";
  }
  MessageRequest r;
  r.text = what + " did not finish: " + std::string(why);
  if (form != nullptr && control != nullptr) r.text = "In the window \"" + ShownCaption(form->caption) + "\", " + r.text;
  r.icon = MsgIcon::Critical;
  r.title = form != nullptr ? ShownCaption(form->caption) : std::string();
  return r;
}

bool TakesFocus(ControlKind kind) {
  switch (kind) {
    case ControlKind::Button:
    case ControlKind::CheckBox:
    case ControlKind::OptionButton:
    case ControlKind::TextBox:
    case ControlKind::ListView:
    case ControlKind::ListBox:
    case ControlKind::TreeView:
    case ControlKind::ComboBox:
    case ControlKind::DriveList:
      return true;
    default:
      return false;
  }
}

}  // namespace bt
