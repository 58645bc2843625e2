#pragma once
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bt {

class Forms;
class Ui;

// What an event handler is told, and how it refuses: a Validate handler that sets
// cancel keeps the focus where it is, and the click that moved it is dropped.
struct Event {
  bool cancel = false;
};

// An event handler: takes the Event, or nothing when it cannot refuse.
class Handler {
 public:
  Handler() = default;
  template <class F>
    requires std::invocable<F&, Event&>
  Handler(F f) : fn_(std::move(f)) {}
  template <class F>
    requires(std::invocable<F&> && !std::invocable<F&, Event&>)
  Handler(F f) : fn_([g = std::move(f)](Event&) mutable { g(); }) {}
  explicit operator bool() const { return static_cast<bool>(fn_); }
  void operator()(Event& e) const { fn_(e); }

 private:
  std::function<void(Event&)> fn_;
};

enum class ControlKind {
  Button, CheckBox, OptionButton, TextBox, Label, Frame, ListView, ListBox, TreeView,
  ComboBox, DriveList, ProgressBar, HyperLink, Picture, Image, Timer, ScrollBar, Line, Menu,
};

// A row of a list view. Whatever an operation does to a row it finds through the row's
// own key (or cells), never through its position: sorting moves rows.
struct ListItem {
  std::vector<std::string> cells;  // cells[0] is the item's own text
  bool ticked = false;
  bool selected = false;
  std::string key;  // what the page's operations act on (a service name, a value name)
};

struct TreeNode {
  std::string key;
  std::string parentKey;  // "" for a root
  std::string text;
  int image = -1;
  bool expanded = false;
};

// One control of a form model: plain data with events. Fields a kind does not use stay
// at their defaults.
struct Control {
  ControlKind kind = ControlKind::Label;
  std::string name;       // as the program names it: Check1, Command19, Image4
  int index = -1;         // member of a control family when >= 0: Check1(3)
  std::string container;  // the frame or panel holding it ("" = the form)
  std::string caption;    // buttons, labels, frames, check and option boxes, links, menus
  std::string text;       // text box, combo box / drive list selection
  std::string toolTip;
  bool visible = true;
  bool enabled = true;
  bool password = false;  // text box shows '*'
  bool multiLine = false;
  int alignment = 0;      // label and text box text: 0 left, 1 right, 2 centred
  int value = 0;          // check box 0/1, option 0/1, progress and scroll value, timer enabled
  int min = 0, max = 100;
  int smallChange = 1, largeChange = 1;
  int interval = 0;       // timer, ms
  std::string picture;    // resource name of a picture or image
  std::string target;     // a hyperlink label's target
  // Layout in twips (1/1440 inch), for a 1024 by 768 screen before scaling.
  double left = 0, top = 0, width = 0, height = 0;
  double fontSize = 8.25;
  // The place in the keyboard's (Tab) order, from 0, as the layout gives it; controls
  // without one come after, in reading order of their places.
  int tabIndex = -1;
  bool stretch = false;   // image stretches its picture
  // Lists, combo boxes, trees.
  std::vector<std::string> columns;
  std::vector<int> columnWidths;
  std::vector<std::string> columnToolTips;  // a list view column heading's tip, "" for none
  std::vector<ListItem> items;
  bool checkBoxes = false;  // list view with tick boxes
  // The column the rows were last sorted by (from 0; -1: as the page listed them) and
  // the direction; SortItems sets them.
  int sortColumn = -1;
  bool sortDescending = false;
  std::vector<std::string> entries;  // combo box / list box / drive list
  // The chosen entry of a combo or list box; for a list view, the item the last
  // ItemCheck or ItemClick event is about.
  int listIndex = -1;
  std::vector<TreeNode> nodes;
  std::string selectedNode;
  // A list view the shell's own view of this special folder (its CSIDL) stands in for
  // where the platform has one; -1: none. The rows serve wherever it is missing.
  int shellFolder = -1;
  std::string menuParent;  // a menu item's top-level menu caption

  // "Click", "Change", "Timer", ...: only the events the kind has (see EventsOf).
  std::map<std::string, Handler, std::less<>> events;

  bool Checked() const { return value != 0; }
  void Place(double l, double t, double w, double h) {
    left = l, top = t, width = w, height = h;
  }
  std::string FullName() const {
    return index >= 0 ? name + "(" + std::to_string(index) + ")" : name;
  }
  // Runs an event handler if the form gave one; false when the handler refused.
  bool Fire(std::string_view event) {
    auto it = events.find(event);
    if (it == events.end() || !it->second) return true;
    Event e;
    it->second(e);
    return !e.cancel;
  }
};

// Sorts a list view's rows by one column (from 0), as a click on its header does: rows
// ascending by that column's text without regard to case (as a Windows list view's
// default sort), a second click on the same column descending, and so on. Rows with
// equal texts keep their order; each row keeps its tick, selection and key, and
// listIndex follows the row it named.
void SortItems(Control& list, int column);
// True while the rows are in the order of the list's last sort (so the header shows it).
bool SortedAsShown(const Control& list);
// The order SortItems gives: a before b by column text, without regard to case.
int CompareCells(std::string_view a, std::string_view b);

// What a caption shows: the access-key marker dropped ("&Save" -> "Save", "A && B" -> "A & B").
std::string ShownCaption(std::string_view caption);

// The events a control of this kind raises. A handler for any other name would never
// run, so building a form with one is an error.
const std::vector<std::string_view>& EventsOf(ControlKind kind);
// True when the control takes the focus when clicked (and so validates the one that
// held it first).
bool TakesFocus(ControlKind kind);

// A window: a form model with its controls, their layout and its event handlers.
class Form {
 public:
  Form(Ui& ui, std::string name, std::string caption);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& Name() const { return name_; }
  Ui& UiOf() const { return ui_; }
  // The windows of the session that loaded this one (nullptr before it is loaded).
  Forms* Owner() const { return forms_; }

  // Called once when the window is created (hidden); the window's load sequence.
  virtual void Form_Load() {}
  // Called when the window is closed (by its close box, a button or the program);
  // return false to refuse.
  virtual bool Form_QueryUnload() { return true; }
  virtual void Form_Unload() {}
  // A mouse-wheel turn while the window is active (wParam/lParam already split: keys,
  // signed rotation, screen x and y). Windows that scroll override it.
  virtual void OnMouseWheel(int /*keys*/, int /*rotation*/, int /*x*/, int /*y*/) {}

  Control& Add(ControlKind kind, std::string name, int index = -1);
  Control* Find(std::string_view name, int index = -1);
  Control& Get(std::string_view name, int index = -1);  // throws when missing
  Control* FindByCaption(std::string_view caption);
  const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }

  std::string caption;
  bool visible = false;
  Form* owner = nullptr;
  double left = 0, top = 0, width = 9000, height = 7000;  // twips
  std::string icon;

  // Tell the renderer that the model changed (headless: nothing).
  void Changed();

  // The control that holds the focus, "" for none: a text box the user typed into keeps
  // it until a Validate lets it go.
  std::string focus;

  // Throws when a control has a handler for an event its kind does not raise.
  void CheckEvents() const;

 private:
  friend class Forms;
  Ui& ui_;
  Forms* forms_ = nullptr;
  std::string name_;
  std::vector<std::unique_ptr<Control>> controls_;
};

}  // namespace bt
