#pragma once
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/change_gate.h"
#include "ui/form.h"

namespace bt {

// A window class that names itself once: `static constexpr const char* kName`, the name
// it is registered, loaded, shown and closed under.
template <class T>
concept NamedWindow = std::derived_from<T, Form> && requires {
  { T::kName } -> std::convertible_to<std::string_view>;
};

// Owns the loaded windows of a session and keeps the program's rules for their lives:
// created on first use, loaded hidden when an operation needs them, unloaded when
// closed, created afresh (re-reading the machine) when opened again.
class Forms {
 public:
  using Factory = std::function<std::unique_ptr<Form>()>;

  explicit Forms(Ui& ui) : ui_(ui) {}
  ~Forms();

  // Registers a window class under the name it gives itself. A later registration under
  // the same name replaces the earlier one (a test's stand-in for a window).
  template <NamedWindow T>
  void Register(std::function<std::unique_ptr<T>()> make) {
    RegisterAs(T::kName, [make = std::move(make)]() -> std::unique_ptr<Form> { return make(); });
  }
  // Registers a window under a name chosen at run time, for a class that stands for
  // several windows (a page that is only a table). The window it makes must carry that
  // name.
  void RegisterAs(std::string name, Factory factory);
  bool Known(std::string_view name) const;

  // The loaded window of class T, loading it hidden (its Form_Load runs) when it is not.
  // A window registered under T's name that is not a T is an error.
  template <NamedWindow T>
  T& Load() {
    return Checked<T>(Load(std::string_view(T::kName)));
  }
  // The same by a name known only at run time (a scenario's, the main window's widgets).
  Form& Load(std::string_view name);
  // The loaded window of class T, nullptr when it is not loaded.
  template <NamedWindow T>
  T* Loaded() const {
    Form* f = Loaded(std::string_view(T::kName));
    return f == nullptr ? nullptr : &Checked<T>(*f);
  }
  Form* Loaded(std::string_view name) const;  // nullptr when not loaded
  bool IsLoaded(std::string_view name) const { return Loaded(name) != nullptr; }

  // Shows a window modeless (loading it first), owned by owner or by none.
  template <NamedWindow T>
  T& Show(Form* owner = nullptr) {
    return Checked<T>(Show(std::string_view(T::kName), owner));
  }
  Form& Show(std::string_view name, Form* owner = nullptr);
  void Hide(Form& form);
  // Closes by the title bar or a button: runs QueryUnload/Unload and forgets the window.
  // Returns false when the window refused. Closing a window that is not the one loaded
  // under its name (closed already, or never loaded) is an error.
  bool Close(Form& form);
  // Unloads without asking (the program is ending).
  void UnloadAll();

  std::vector<Form*> LoadedForms() const;  // in load order
  bool AnyLoaded() const { return !order_.empty(); }

  // The gate whose change sets the user's actions on these windows open.
  void SetGate(ChangeGate* gate) { gate_ = gate; }
  ChangeGate* Gate() const { return gate_; }

 private:
  template <class T>
  static T& Checked(Form& form) {
    if (auto* t = dynamic_cast<T*>(&form)) return *t;
    throw std::logic_error("the window " + form.Name() + " is not of the class asked for");
  }

  Ui& ui_;
  ChangeGate* gate_ = nullptr;
  std::map<std::string, Factory, std::less<>> factories_;
  std::map<std::string, std::unique_ptr<Form>, std::less<>> loaded_;
  std::vector<std::string> order_;
  std::vector<std::unique_ptr<Form>> closed_;  // kept until no handler can still be running
};

// An event the user raised (a click, a tick, a choice): the one place that hands it to
// the window's handler. What the handler changes is one change set, named by the window's
// and the control's captions; events it raises in code join that set.
bool FireUserEvent(Form& form, Control& control, std::string_view event);

}  // namespace bt
