#pragma once
// The dialog service of the tests: every box is recorded with its text, caption, icon and
// buttons, and answered from a queue of answers (or its default button when the queue is
// empty), so no test ever waits on a modal box.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/DialogService.h"

namespace platform {

struct RecordedBox {
  std::string text;
  std::string caption;
  MsgIcon icon;
  MsgButtons buttons;
  MsgResult answer;
};

class ScriptedDialogService : public DialogService {
 public:
  MsgResult MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                       MsgButtons buttons, MsgResult defaultButton) override;
  void BeginWaitCursor() override { ++waitDepth_; ++waitCursorShown_; }
  void EndWaitCursor() override { if (waitDepth_ > 0) --waitDepth_; }
  void ProcessMessages() override;

  // Answer for the next box; answers are used in the order queued.
  void QueueAnswer(MsgResult answer) { answers_.push_back(answer); }
  // Called on every ProcessMessages (a test can advance a clock or press a cancel button).
  void SetOnProcessMessages(std::function<void()> hook) { onProcess_ = std::move(hook); }
  // Called when a box comes, before it is answered (a test can look at the screen behind it).
  void SetOnMessageBox(std::function<void()> hook) { onBox_ = std::move(hook); }

  const std::vector<RecordedBox>& boxes() const { return boxes_; }
  void ClearBoxes() { boxes_.clear(); }
  int waitDepth() const { return waitDepth_; }
  int waitCursorShown() const { return waitCursorShown_; }
  int processCount() const { return processCount_; }
  std::size_t pendingAnswers() const { return answers_.size(); }

 private:
  std::deque<MsgResult> answers_;
  std::vector<RecordedBox> boxes_;
  std::function<void()> onProcess_;
  std::function<void()> onBox_;
  int waitDepth_ = 0;
  int waitCursorShown_ = 0;
  int processCount_ = 0;
};

// Installs a scripted service for the lifetime of a test and removes it again.
class ScopedScriptedDialogs {
 public:
  ScopedScriptedDialogs() { InstallDialogService(&service_); }
  ~ScopedScriptedDialogs() { InstallDialogService(nullptr); }
  ScriptedDialogService* operator->() { return &service_; }
  ScriptedDialogService& service() { return service_; }

 private:
  ScriptedDialogService service_;
};

}  // namespace platform
