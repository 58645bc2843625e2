#include "ui/layout.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/headless/headless_ui.h"

namespace bt::layout {
namespace {

struct Box {
  double l, t, r, b;
};

// A control's box in window coordinates (inside a frame, positions count from the frame,
// which may itself sit in another).
Box Outer(Form& f, const Control& c) {
  Box box{c.left, c.top, c.left + c.width, c.top + c.height};
  for (const Control* in = &c; !in->container.empty();) {
    in = &f.Get(in->container);
    box = {box.l + in->left, box.t + in->top, box.r + in->left, box.b + in->top};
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

  Control& outer = f.Add(ControlKind::Frame, "Frame0");
  outer.caption = "Performance";
  PageLayout p;
  p.outer = &outer;
  Group g1{&f1, {{boxes[0]}, {boxes[1]}, {boxes[2]}}};
  Group g2{&f2, {{boxes[3]}, {&label, &text}}};
  Group g3{&f3, {{boxes[4]}, {boxes[5]}, {boxes[6]}}};
  p.columns.push_back(Column{{g1, g2}});
  p.columns.push_back(Column{{g3}});
  p.buttons = {&save, &close};
  Arrange(f, p);

  std::vector<Control*> all = boxes;
  for (Control* c : {&text, &label, &save, &close, &f1, &f2, &f3, &outer}) all.push_back(c);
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
      // A frame holds what it contains (directly or through another frame); everything else
      // stands apart.
      auto within = [&](const Control* inner, const Control* frame) {
        for (const Control* in = inner; !in->container.empty();) {
          in = &f.Get(in->container);
          if (in == frame) return true;
        }
        return false;
      };
      if (within(all[j], all[i]) || within(all[i], all[j])) continue;
      EXPECT_FALSE(Overlap(Outer(f, *all[i]), Outer(f, *all[j]))) << all[i]->FullName() << " and " << all[j]->FullName();
    }
  // The groups sit in the outer frame; the buttons under it, the last one at the right.
  EXPECT_EQ(f1.container, "Frame0");
  EXPECT_GT(Outer(f, close).l, Outer(f, save).l);
  EXPECT_GE(Outer(f, close).t, Outer(f, outer).b);
  EXPECT_EQ(boxes[4]->container, "Frame3");

  // The Tab key reads the page as the eye does: the first column's groups top to bottom
  // (a row left to right), then the next column, then the buttons left to right.
  std::vector<std::string> order;
  std::vector<const Control*> byTab(all.begin(), all.end());
  std::sort(byTab.begin(), byTab.end(), [](const Control* a, const Control* b) { return a->tabIndex < b->tabIndex; });
  for (const Control* c : byTab) order.push_back(c->FullName());
  EXPECT_EQ(order, (std::vector<std::string>{"Frame0", "Frame1", "Check1(0)", "Check1(1)", "Check1(2)", "Frame2",
                                             "Check1(3)", "Label1", "Text1", "Frame3", "Check1(4)", "Check1(5)",
                                             "Check1(6)", "Command1", "Command2"}));
}

}  // namespace
}  // namespace bt::layout
