#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/form.h"

namespace bt {

// Owns the loaded windows of a session and keeps the program's rules for their lives:
// created on first use, loaded hidden when an operation needs them, unloaded when
// closed, created afresh (re-reading the machine) when opened again.
class Forms {
 public:
  using Factory = std::function<std::unique_ptr<Form>()>;

  explicit Forms(Ui& ui) : ui_(ui) {}
  ~Forms();

  void Register(std::string name, Factory factory);
  bool Known(std::string_view name) const;

  // The loaded window, loading it hidden (its Form_Load runs) when it is not.
  Form& Load(std::string_view name);
  template <class T>
  T& Load(std::string_view name) { return static_cast<T&>(Load(name)); }
  Form* Loaded(std::string_view name) const;  // nullptr when not loaded
  bool IsLoaded(std::string_view name) const { return Loaded(name) != nullptr; }

  // Shows a window modeless (loading it first), owned by owner or by none.
  Form& Show(std::string_view name, Form* owner = nullptr);
  void Hide(Form& form);
  // Closes by the title bar or a button: runs QueryUnload/Unload and forgets the window.
  // Returns false when the window refused.
  bool Close(Form& form);
  // Unloads without asking (the program is ending).
  void UnloadAll();

  std::vector<Form*> LoadedForms() const;  // in load order
  bool AnyLoaded() const { return !order_.empty(); }

 private:
  Ui& ui_;
  std::map<std::string, Factory, std::less<>> factories_;
  std::map<std::string, std::unique_ptr<Form>, std::less<>> loaded_;
  std::vector<std::string> order_;
  std::vector<std::unique_ptr<Form>> closed_;  // kept until no handler can still be running
};

}  // namespace bt
