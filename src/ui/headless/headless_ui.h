#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace bt {

struct DialogRecord {
  MessageRequest request;
  bool colored = false;  // the colouring was armed for it
  DialogColors colors;
  MsgResult result = MsgResult::Ok;
};

struct InputRecord {
  std::string prompt, title, defaultText;
};

// The Ui without a screen: answers come from queues, and every dialog is logged.
class HeadlessUi final : public Ui {
 public:
  void SetDialogColors(const DialogColors& colors) override {
    armed_ = colors;
  }
  MsgResult Message(const MessageRequest& request) override;
  std::optional<std::string> InputBox(std::string_view prompt, std::string_view title,
                                      std::string_view defaultText) override;
  std::optional<std::string> FileOpen(std::string_view title, std::string_view filter) override;
  void SetWaitCursor(bool on) override { waitCursor = on; }
  // Counts the pump and runs the next queued action of `during`, if any.
  void DoEvents() override;
  void Repaint() override { ++repaints; }
  void ProgressShown(std::string_view title, int max) override {
    progress.push_back({std::string(title), max});
  }

  // Answers, queued before the action that raises the dialogs.
  std::deque<MsgResult> answers;
  std::deque<std::optional<std::string>> inputAnswers;
  std::deque<std::optional<std::string>> fileAnswers;
  // What a user does while a long work runs: one action at each message pump, in order.
  std::deque<std::function<void()>> during;

  std::vector<DialogRecord> dialogs;
  std::vector<InputRecord> inputs;
  std::vector<std::string> fileDialogs;
  std::vector<std::pair<std::string, int>> progress;
  // Dialogs that wanted an answer and found none queued.
  std::vector<MessageRequest> unanswered;
  bool waitCursor = false;
  long doEvents = 0;
  long repaints = 0;

 private:
  std::optional<DialogColors> armed_;
};

}  // namespace bt
