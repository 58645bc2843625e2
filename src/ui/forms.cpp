/*
 * Keeps a session's windows. A factory registered by name makes a window the first time Load asks
 * for it; the window is then held in loaded_ and its name appended to order_. Show loads and then
 * marks the window visible, Hide only clears visibility, and Close asks the window, takes it out
 * of both maps and runs its unload code. UnloadAll empties everything in reverse load order
 * without asking. FireUserEvent runs a control's handler inside one change set whenever the
 * session has a gate.
 */
#include "ui/forms.h"

#include <algorithm>
#include <stdexcept>

#include "ui/ui.h"

namespace bt {

Forms::~Forms() = default;

void Forms::RegisterAs(std::string name, Factory factory) { factories_[std::move(name)] = std::move(factory); }

bool Forms::Known(std::string_view name) const { return factories_.find(name) != factories_.end(); }

Form* Forms::Loaded(std::string_view name) const {
  auto it = loaded_.find(name);
  return it == loaded_.end() ? nullptr : it->second.get();
}

Form& Forms::Load(std::string_view name) {
  if (Form* f = Loaded(name)) return *f;
  auto fac = factories_.find(name);
  if (fac == factories_.end()) throw std::logic_error("no window named " + std::string(name));
  auto form = fac->second();
  // A factory that builds a window under another name would leave it loaded under a key that
  // Close, which looks the window up by its own name, could never find.
  if (form->Name() != name)
    throw std::logic_error("the window registered as " + std::string(name) + " calls itself " + form->Name());
  form->CheckEvents();
  // Set before Form_Load, so that Owner() already works inside the load sequence.
  form->forms_ = this;
  Form& ref = *form;
  loaded_.emplace(std::string(name), std::move(form));
  order_.emplace_back(name);
  ui_.FormLoaded(ref);
  ref.Form_Load();
  return ref;
}

Form& Forms::Show(std::string_view name, Form* owner) {
  Form& f = Load(name);
  // A window that closed itself while loading is gone: show nothing.
  if (!IsLoaded(name)) return f;
  f.owner = owner;
  f.visible = true;
  ui_.FormShown(f);
  return f;
}

void Forms::Hide(Form& form) {
  form.visible = false;
  ui_.FormHidden(form);
}

bool Forms::Close(Form& form) {
  std::string name = form.Name();
  auto it = loaded_.find(name);
  if (it == loaded_.end() || it->second.get() != &form)
    throw std::logic_error("cannot close " + name + ": that window is not loaded");
  if (!form.Form_QueryUnload()) return false;
  // Take the window out first, so that Form_Unload may open others (the main window
  // comes back when a page closes) without finding this one still loaded.
  std::unique_ptr<Form> owned = std::move(it->second);
  loaded_.erase(it);
  order_.erase(std::remove(order_.begin(), order_.end(), name), order_.end());
  form.visible = false;
  form.Form_Unload();
  ui_.FormUnloaded(form);
  // Kept alive, not destroyed: Close may be called from the closing window's own handler, which is
  // still running.
  closed_.push_back(std::move(owned));
  return true;
}

void Forms::UnloadAll() {
  while (!order_.empty()) {
    // order_ and loaded_ hold the same names, so this lookup always succeeds; QueryUnload and
    // Unload are not run here.
    auto it = loaded_.find(order_.back());
    std::unique_ptr<Form> owned = std::move(it->second);
    loaded_.erase(it);
    order_.pop_back();
    owned->visible = false;
    ui_.FormUnloaded(*owned);
    closed_.push_back(std::move(owned));
  }
}

std::vector<Form*> Forms::LoadedForms() const {
  std::vector<Form*> out;
  for (const auto& n : order_) out.push_back(loaded_.find(n)->second.get());
  return out;
}

bool FireUserEvent(Form& form, Control& control, std::string_view event) {
  ChangeGate* gate = form.Owner() != nullptr ? form.Owner()->Gate() : nullptr;
  if (gate == nullptr) return control.Fire(event);
  std::string button = ShownCaption(control.caption);
  // "&Save" names the change set "Save"; a control with no caption, such as Check1 at index 3,
  // falls back to "Check1(3)".
  if (button.empty()) button = control.FullName();
  ChangeGate::ActionScope scope(*gate, ShownCaption(form.caption), std::move(button));
  return control.Fire(event);
}

}  // namespace bt
