/*
 * Stands in for a screen: each dialog or input takes its answer from the front of a queue the
 * caller filled, and every request is logged for later checks.
 */
#include "ui/headless/headless_ui.h"

namespace bt {

MsgResult HeadlessUi::Message(const MessageRequest& request) {
  DialogRecord rec;
  rec.request = request;
  rec.colored = armed_.has_value();
  if (armed_) rec.colors = *armed_;
  // Colours set by SetDialogColors apply only to the next Message call.
  armed_.reset();  // the colouring serves one dialog
  if (request.buttons == MsgButtons::Ok) {
    rec.result = MsgResult::Ok;
  } else if (!answers.empty()) {
    rec.result = answers.front();
    answers.pop_front();
  } else {
    unanswered.push_back(request);
    // The safe way out of a dialog nobody answered.
    rec.result = request.buttons == MsgButtons::OkCancel ? MsgResult::Cancel : MsgResult::No;
    if (request.buttons == MsgButtons::YesNoCancel) rec.result = MsgResult::Cancel;
  }
  dialogs.push_back(rec);
  return rec.result;
}

void HeadlessUi::DoEvents() {
  ++doEvents;
  if (during.empty()) return;
  // Taken off the queue first: the action may itself pump.
  std::function<void()> action = std::move(during.front());
  during.pop_front();
  action();
}

std::optional<std::string> HeadlessUi::InputBox(std::string_view prompt, std::string_view title,
                                                std::string_view defaultText) {
  inputs.push_back({std::string(prompt), std::string(title), std::string(defaultText)});
  // An empty queue answers nothing, but the request is still logged.
  if (inputAnswers.empty()) return std::nullopt;
  auto a = inputAnswers.front();
  inputAnswers.pop_front();
  return a;
}

std::optional<std::string> HeadlessUi::FileOpen(std::string_view title, std::string_view) {
  fileDialogs.emplace_back(title);
  if (fileAnswers.empty()) return std::nullopt;
  auto a = fileAnswers.front();
  fileAnswers.pop_front();
  return a;
}

}  // namespace bt
