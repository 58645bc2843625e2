// How long the renderer takes to fill a list view from the form model: 10,000 rows and
// 100,000 rows, each into a fresh window, painted, with the ratio of the two times. A
// list that costs linear time gives about 10.
//   bench_list_fill.exe [SMALL [LARGE [RUNS]]]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/form.h"
#include "ui/win32/win32_ui.h"

namespace {

double Now() {
  LARGE_INTEGER f, t;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// Fills the model with rows rows, shows them, and lets the window paint; seconds taken.
double Fill(bt::win32::Win32Ui& ui, int rows, bool ticks) {
  bt::Form form(ui, "frmBench", "List fill");
  form.width = 9000;
  form.height = 7000;
  bt::Control& list = form.Add(bt::ControlKind::ListView, "ListView1");
  list.Place(120, 120, 8500, 6000);
  list.checkBoxes = ticks;
  list.columns = {"Name", "Path"};
  list.columnWidths = {3000, 5000};
  ui.FormLoaded(form);
  ui.FormShown(form);
  ui.DoEvents();

  double start = Now();
  list.items.reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    bt::ListItem item;
    item.cells = {"Entry " + std::to_string(i), "C:\\Program Files\\Bench\\entry" + std::to_string(i) + ".exe"};
    item.key = std::to_string(i);
    item.ticked = i % 3 == 0;
    list.items.push_back(std::move(item));
  }
  double filled = Now();
  form.Changed();
  double synced = Now();
  HWND h = ui.WindowOf(form);
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  double painted = Now();
  ui.DoEvents();
  double took = Now() - start;
  if (std::getenv("BENCH_PHASES"))
    std::printf("  %d rows: model %.1f ms, sync %.1f ms, paint %.1f ms, messages %.1f ms\n", rows,
                (filled - start) * 1000, (synced - filled) * 1000, (painted - synced) * 1000, (Now() - painted) * 1000);
  ui.FormUnloaded(form);
  ui.DoEvents();
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  int small = argc > 1 ? std::atoi(argv[1]) : 10000;
  int large = argc > 2 ? std::atoi(argv[2]) : 100000;
  int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  bt::win32::Win32Ui ui(GetModuleHandleW(nullptr));
  ui.InitCommonControls();
  Fill(ui, 1000, true);  // warm up the window classes and fonts
  for (bool ticks : {false, true}) {
    double best[2] = {1e9, 1e9};
    int sizes[2] = {small, large};
    for (int r = 0; r < runs; ++r)
      for (int k = 0; k < 2; ++k) best[k] = std::min(best[k], Fill(ui, sizes[k], ticks));
    std::printf("list fill%s: %d rows %.1f ms, %d rows %.1f ms, ratio %.2f\n", ticks ? " (tick boxes)" : "", small,
                best[0] * 1000, large, best[1] * 1000, best[1] / best[0]);
  }
  return 0;
}
