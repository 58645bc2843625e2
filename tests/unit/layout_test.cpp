#include "ui/layout.h"

#include <gtest/gtest.h>

#include "ui/headless/headless_ui.h"

namespace bt::layout {
namespace {

struct Box {
  double l, t, r, b;
};

// A control's box in window coordinates (inside a frame, positions count from the frame).
Box Outer(Form& f, const Control& c) {
  Box box{c.left, c.top, c.left + c.width, c.top + c.height};
  if (!c.container.empty()) {
    const Control& frame = f.Get(c.container);
    box = {box.l + frame.left, box.t + frame.top, box.r + frame.left, box.b + frame.top};
  }
  return box;
}

bool Overlap(const Box& a, const Box& b) { return a.l < b.r && b.l < a.r && a.t < b.b && b.t < a.b; }

TEST(Layout, GroupsInColumnsNeitherOverlapNorLeaveTheirFramesOrTheWindow) {
  HeadlessUi ui;
  Form f(ui, "frmT", "T");
  Control& f1 = f.Add(ControlKind::Frame, "Frame1");
  f1.caption = "File System";
  Control& f2 = f.Add(ControlKind::Frame, "Frame2");
  f2.caption = "Memory";
  Control& f3 = f.Add(ControlKind::Frame, "Frame3");
  f3.caption = "A frame whose caption is far wider than anything inside it";
  std::vector<Control*> boxes;
  for (int i = 0; i < 7; ++i) {
    Control& c = f.Add(ControlKind::CheckBox, "Check1", i);
    c.caption = std::string(static_cast<std::size_t>(10 + i * 7), 'x');
    boxes.push_back(&c);
  }
  Control& text = f.Add(ControlKind::TextBox, "Text1");
  Control& label = f.Add(ControlKind::Label, "Label1");
  label.caption = "Seconds:";
  Control& save = f.Add(ControlKind::Button, "Command1");
  save.caption = "Save Settings";
  Control& close = f.Add(ControlKind::Button, "Command2");
  close.caption = "Close This Window";

  PageLayout p;
  Group g1{&f1, {{boxes[0]}, {boxes[1]}, {boxes[2]}}};
  Group g2{&f2, {{boxes[3]}, {&label, &text}}};
  Group g3{&f3, {{boxes[4]}, {boxes[5]}, {boxes[6]}}};
  p.columns.push_back(Column{{g1, g2}});
  p.columns.push_back(Column{{g3}});
  p.buttons = {&save, &close};
  Arrange(f, p);

  std::vector<Control*> all = boxes;
  for (Control* c : {&text, &label, &save, &close, &f1, &f2, &f3}) all.push_back(c);
  for (Control* c : all) {
    SCOPED_TRACE(c->FullName());
    Box b = Outer(f, *c);
    EXPECT_GT(c->width, 0);
    EXPECT_GE(b.l, 0);
    EXPECT_GE(b.t, 0);
    EXPECT_LE(b.r, f.width);
    EXPECT_LE(b.b, f.height);
    EXPECT_GE(c->width, NaturalWidth(*c) - 1e-9);  // the caption shows whole
    if (!c->container.empty()) {
      const Control& frame = f.Get(c->container);
      EXPECT_LE(c->left + c->width, frame.width);
      EXPECT_LE(c->top + c->height, frame.height);
    }
  }
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      // A frame holds its own controls; everything else stands apart.
      if (all[i]->kind == ControlKind::Frame && all[j]->container == all[i]->name) continue;
      if (all[j]->kind == ControlKind::Frame && all[i]->container == all[j]->name) continue;
      EXPECT_FALSE(Overlap(Outer(f, *all[i]), Outer(f, *all[j]))) << all[i]->FullName() << " and " << all[j]->FullName();
    }
  // The buttons sit under both columns, the last one at the right.
  EXPECT_GT(Outer(f, close).l, Outer(f, save).l);
  EXPECT_GE(close.top, f2.top + f2.height);
  EXPECT_GE(close.top, f3.top + f3.height);
  EXPECT_EQ(boxes[4]->container, "Frame3");
}

}  // namespace
}  // namespace bt::layout
