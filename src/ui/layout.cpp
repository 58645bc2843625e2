#include "ui/layout.h"

#include <algorithm>

namespace bt::layout {

namespace {

// The characters a caption shows (UTF-8 lead bytes of its shown text).
double CaptionChars(const std::string& s) {
  double n = 0;
  for (unsigned char ch : ShownCaption(s))
    if ((ch & 0xC0) != 0x80) n += 1;
  return n;
}

double RowWidth(const std::vector<Control*>& row, const Metrics& m) {
  double w = 0;
  for (const Control* c : row) w += NaturalWidth(*c, m);
  return w + m.gap * static_cast<double>(row.empty() ? 0 : row.size() - 1);
}

double RowHeight(const std::vector<Control*>& row, const Metrics& m) {
  double h = 0;
  for (const Control* c : row) h = std::max(h, NaturalHeight(*c, m));
  return h;
}

// A grid group's column widths (empty for other groups).
std::vector<double> GridWidths(const Group& g, const Metrics& m) {
  std::vector<double> widths;
  if (!g.grid) return widths;
  for (const auto& row : g.rows)
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (widths.size() <= i) widths.resize(i + 1, 0);
      widths[i] = std::max(widths[i], NaturalWidth(*row[i], m));
    }
  return widths;
}

double GroupWidth(const Group& g, const Metrics& m) {
  double w = g.frame ? NaturalWidth(*g.frame, m) : 0;
  const double sides = g.frame ? 2 * m.margin : 0;
  if (g.grid) {
    double total = 0;
    auto widths = GridWidths(g, m);
    for (double cw : widths) total += cw;
    total += m.gap * static_cast<double>(widths.empty() ? 0 : widths.size() - 1);
    return std::max(w, total + sides);
  }
  for (const auto& row : g.rows) w = std::max(w, RowWidth(row, m) + sides);
  return w;
}

double GroupHeight(const Group& g, const Metrics& m) {
  double h = 0;
  for (const auto& row : g.rows) h += RowHeight(row, m) + m.rowGap;
  if (g.frame) h += m.frameTop + m.margin;
  return h;
}

}  // namespace

double NaturalWidth(const Control& c, const Metrics& m) {
  if (c.width > 0) return c.width;
  double text = CaptionChars(c.caption) * m.charWidth * (c.fontSize / 8.25);
  switch (c.kind) {
    case ControlKind::CheckBox:
    case ControlKind::OptionButton: return m.boxWidth + text;
    case ControlKind::Button: return text + 2 * m.margin;
    case ControlKind::Frame: return text + 4 * m.margin;
    case ControlKind::TextBox: return 1200;
    default: return text;
  }
}

double NaturalHeight(const Control& c, const Metrics& m) {
  if (c.height > 0) return c.height;
  switch (c.kind) {
    case ControlKind::Button: return m.buttonHeight;
    case ControlKind::TextBox:
    case ControlKind::ComboBox: return m.textHeight;
    default: return m.rowHeight * (c.fontSize / 8.25);
  }
}

void Arrange(Form& form, const PageLayout& layout, const Metrics& m) {
  // The columns stand inside the outer frame when there is one (positions then count from
  // its corner, as the renderer nests a frame's controls in it), else on the window.
  Control* outer = layout.outer;
  const std::string holder = outer ? outer->name : std::string();
  const double x0 = m.margin, y0 = outer ? m.frameTop : m.margin;
  // Each column as wide as its widest group; when the buttons need more room than the
  // columns take, the columns share the rest, so the frames end where the buttons do.
  std::vector<double> widths;
  double columnsWidth = 0;
  for (const Column& col : layout.columns) {
    double width = col.minWidth;
    for (const Group& g : col.groups) width = std::max(width, GroupWidth(g, m));
    widths.push_back(width);
    columnsWidth += width;
  }
  if (!widths.empty()) {
    columnsWidth += m.gap * static_cast<double>(widths.size() - 1);
    double buttons = 0;
    for (const Control* b : layout.buttons) buttons += std::max(layout.minButtonWidth, NaturalWidth(*b, m)) + m.gap;
    if (!layout.buttons.empty()) buttons -= m.gap;
    const double frameSides = outer ? 2 * m.margin : 0;
    const double extra = buttons - (columnsWidth + frameSides);
    if (extra > 0)
      for (double& w : widths) w += extra / static_cast<double>(widths.size());
  }
  // The Tab key follows what the eye reads: the columns left to right, each column's
  // groups top to bottom, a group's rows top to bottom and each row left to right, then
  // the buttons.
  int tab = 0;
  if (outer) outer->tabIndex = tab++;
  double x = x0, bottom = y0;
  for (std::size_t ci = 0; ci < layout.columns.size(); ++ci) {
    const Column& col = layout.columns[ci];
    const double width = widths[ci];
    double y = y0;
    for (const Group& g : col.groups) {
      // Inside a frame, positions count from the frame's corner.
      double inX = g.frame ? m.margin : x, inY = g.frame ? m.frameTop : y;
      double innerWidth = g.frame ? width - 2 * m.margin : width;
      const auto grid = GridWidths(g, m);
      if (g.frame) g.frame->tabIndex = tab++;
      for (const auto& row : g.rows) {
        double h = RowHeight(row, m), rx = inX;
        for (std::size_t i = 0; i < row.size(); ++i) {
          Control* c = row[i];
          // In a grid each control takes its column's width; the last control of a row
          // (in a grid, of the last column) takes what is left.
          const bool last = i + 1 == row.size() && (grid.empty() || i + 1 == grid.size());
          double w = last            ? std::max(grid.empty() ? NaturalWidth(*c, m) : grid[i], inX + innerWidth - rx)
                     : !grid.empty() ? grid[i]
                                     : NaturalWidth(*c, m);
          c->container = g.frame ? g.frame->FullName() : holder;
          c->Place(rx, inY, w, NaturalHeight(*c, m));
          c->tabIndex = tab++;
          rx += w + m.gap;
        }
        inY += h + m.rowGap;
      }
      double gh = GroupHeight(g, m);
      if (g.frame) {
        g.frame->container = holder;
        g.frame->Place(x, y, width, gh);
      }
      y += gh + m.gap;
    }
    bottom = std::max(bottom, y - m.gap);
    x += width + m.gap;
  }
  double right = x - m.gap;  // in the columns' coordinates
  // Where the columns end, in the window's coordinates.
  double contentRight = right, contentBottom = bottom;
  if (outer) {
    double w = std::max(right + m.margin, NaturalWidth(*outer, m));
    double h = bottom + m.margin;
    outer->container.clear();
    outer->Place(m.margin, m.margin, w, h);
    contentRight = m.margin + w;
    contentBottom = m.margin + h;
  }
  if (!layout.buttons.empty()) {
    double top = contentBottom + m.gap;
    double widths = 0;
    for (const Control* b : layout.buttons) widths += std::max(layout.minButtonWidth, NaturalWidth(*b, m)) + m.gap;
    contentRight = std::max(contentRight, m.margin + widths - m.gap);
    for (Control* b : layout.buttons) b->tabIndex = tab++;
    double bx = contentRight;
    for (auto it = layout.buttons.rbegin(); it != layout.buttons.rend(); ++it) {
      double w = std::max(layout.minButtonWidth, NaturalWidth(**it, m));
      bx -= w;
      (*it)->container.clear();
      (*it)->Place(bx, top, w, m.buttonHeight);
      bx -= m.gap;
    }
    contentBottom = top + m.buttonHeight;
  }
  form.width = contentRight + m.margin + m.border;
  form.height = contentBottom + m.margin + m.titleBar;
}

}  // namespace bt::layout
