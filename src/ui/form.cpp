#include "ui/form.h"

#include <stdexcept>

#include "app/app.h"

namespace bt {

Form::Form(AppContext& app, std::string name, std::string caption)
    : caption(std::move(caption)), app_(app), name_(std::move(name)) {}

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

void Form::Changed() { app_.ui.FormChanged(*this); }

}  // namespace bt
