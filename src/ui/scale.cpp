/*
 * Scales a form's model to the screen. FitToScreen gets horizontal and vertical factors from
 * ComputeScaleFactors and learns whether the screen measures 96 DPI. When scaling is called for,
 * ScaleControls multiplies the place and size of each control, and of the form, by those factors.
 */
#include "ui/scale.h"

namespace bt {

void ScaleControls(double h, double v, Form& form, bool at96Dpi) {
  // Fonts take the mean of the two factors: 1.25 and 1.5 give 1.375.
  double font = (h + v) / 2.0;
  for (const auto& c : form.Controls()) {
    // Timers and menus have no place on the window, so they keep their values.
    if (c->kind == ControlKind::Timer || c->kind == ControlKind::Menu) continue;
    c->left *= h;
    c->width *= h;
    c->top *= v;
    // A combo box or drive list keeps the height its font gives it.
    if (c->kind != ControlKind::ComboBox && c->kind != ControlKind::DriveList) c->height *= v;
    if (!at96Dpi && c->kind == ControlKind::Image) c->stretch = true;
    c->fontSize *= font;
  }
  form.left *= h;
  form.top *= v;
  form.width *= h;
  form.height *= v;
}

void FitToScreen(Form& form, SystemFacts& facts, bool* at96Dpi) {
  bool measured96 = true;
  ScaleFactors f = ComputeScaleFactors(facts, &measured96);
  if (at96Dpi) *at96Dpi = measured96;
  if (f.scale) ScaleControls(f.h, f.v, form, measured96);
}

}  // namespace bt
