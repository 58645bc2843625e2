#pragma once
#include <vector>

#include "ui/form.h"

namespace bt::layout {

// Sizes in twips on the design screen (1024 by 768 at 96 dots per inch, 15 twips a pixel).
struct Metrics {
  double margin = 120;        // inside the window's edge and a frame's sides
  double gap = 120;           // between columns, between groups, before the buttons
  double rowHeight = 285;     // a check box, option button or one-line label
  double rowGap = 30;
  double textHeight = 315;    // a one-line text box
  double buttonHeight = 375;
  double frameTop = 270;      // a frame's caption
  double charWidth = 100;     // an average character at 8.25 points, with room to spare
  double boxWidth = 300;      // a check or option box and its space before the caption
  double border = 240;        // the window's two side borders
  double titleBar = 510;      // the caption bar and the bottom border
};

// Controls in rows inside a frame (or on the window, when frame is nullptr). A row holds
// one or more controls side by side.
struct Group {
  Control* frame = nullptr;
  std::vector<std::vector<Control*>> rows;
  // The i-th controls of all rows line up in one column, as wide as the widest of them.
  bool grid = false;
};

struct Column {
  std::vector<Group> groups;
  double minWidth = 0;  // the column's content width at least this
};

struct PageLayout {
  Control* outer = nullptr;  // a frame drawn around all the columns (not their container)
  std::vector<Column> columns;
  std::vector<Control*> buttons;  // one row under the columns, aligned right
  double minButtonWidth = 1500;
};

// The width a control needs to show its caption (or text) whole.
double NaturalWidth(const Control& c, const Metrics& m = {});
double NaturalHeight(const Control& c, const Metrics& m = {});

// Places every control the layout names (controls in a frame relative to the frame, as
// the renderer takes them) and sizes the window to hold them all.
void Arrange(Form& form, const PageLayout& layout, const Metrics& m = {});

}  // namespace bt::layout
