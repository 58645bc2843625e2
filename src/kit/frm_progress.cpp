#include "kit/frm_progress.h"

#include <algorithm>

#include "kit/app.h"

namespace bt {

FrmProgress::FrmProgress(AppContext& app) : Page(app, kName, "", Return::Nowhere) {
  width = 4800;
  height = 1140;
  Control& bar = Add(ControlKind::ProgressBar, "ProgressBar1");
  bar_ = &bar;
  bar.Place(120, 120, 4455, 375);
  bar.min = 0, bar.max = 100, bar.value = 0;
}

ProgressWindow FrmProgress::Begin(AppContext& app, std::string_view title, int max, LongWork* work) {
  auto& f = app.forms.Show<FrmProgress>();
  f.work_ = work;
  f.caption = std::string(title);
  Control& bar = *f.bar_;
  bar.max = std::max(max, 0);
  bar.value = 0;
  f.Changed();
  app.ui.ProgressShown(f.caption, bar.max);
  return ProgressWindow(app, f);
}

ProgressWindow::~ProgressWindow() {
  try {
    Finish();
  } catch (...) {
    // Leaving by a failure already: that failure is the one to tell.
  }
}

void ProgressWindow::Step() {
  if (form_ != nullptr) form_->Step();
}

void ProgressWindow::Finish() {
  FrmProgress* f = form_;
  form_ = nullptr;
  if (f != nullptr && app_->forms.Loaded<FrmProgress>() == f) f->Finish();
}

void FrmProgress::Step() {
  // The model only: the screen follows at the caller's work's repaint, a few times a
  // second, rather than once per item.
  Control& bar = *bar_;
  bar.value = std::min(bar.value + 1, bar.max);
}

bool FrmProgress::Form_QueryUnload() {
  if (work_ == nullptr || !work_->Running()) return true;
  work_->Stop();
  return false;
}

void FrmProgress::Finish() {
  work_ = nullptr;
  App().forms.Close(*this);
}

int FrmProgress::Value() { return bar_->value; }
int FrmProgress::Max() { return bar_->max; }

}  // namespace bt
