/*
 * Sends every message box through one global service pointer, looked up anew at each call, so an
 * installed service takes effect from the next call on. The free functions only fix the icon and
 * buttons and boil the answer down to a bool. The scripted service's answering is here too, since
 * it is the fallback while the pointer is null.
 */
#include "platform/DialogService.h"

#include "platform/ScriptedDialogService.h"

namespace platform {
namespace {
DialogService* g_installed = nullptr;

DialogService& Fallback() {
  static ScriptedDialogService fallback;
  return fallback;
}
}  // namespace

DialogService& Dialogs() { return g_installed ? *g_installed : Fallback(); }
void InstallDialogService(DialogService* service) { g_installed = service; }

void ShowError(const std::string& text, const std::string& caption) {
  Dialogs().MessageBox(text, caption, MsgIcon::Error, MsgButtons::Ok, MsgResult::Ok);
}
void ShowWarning(const std::string& text, const std::string& caption) {
  Dialogs().MessageBox(text, caption, MsgIcon::Warning, MsgButtons::Ok, MsgResult::Ok);
}
void ShowInformation(const std::string& text, const std::string& caption) {
  Dialogs().MessageBox(text, caption, MsgIcon::Information, MsgButtons::Ok, MsgResult::Ok);
}
// Every answer but Yes counts as no.
bool AskYesNo(const std::string& text, const std::string& caption, MsgIcon icon, MsgResult defaultButton) {
  return Dialogs().MessageBox(text, caption, icon, MsgButtons::YesNo, defaultButton) == MsgResult::Yes;
}
bool AskOkCancel(const std::string& text, const std::string& caption, MsgIcon icon, MsgResult defaultButton) {
  return Dialogs().MessageBox(text, caption, icon, MsgButtons::OkCancel, defaultButton) == MsgResult::Ok;
}
void ProcessMessages() { Dialogs().ProcessMessages(); }

// The hook runs before the queue is read. With Yes and No queued, the first two boxes get those
// and a third gets its own default button.
MsgResult ScriptedDialogService::MessageBox(const std::string& text, const std::string& caption,
                                            MsgIcon icon, MsgButtons buttons, MsgResult defaultButton) {
  if (onBox_) onBox_();
  MsgResult answer = defaultButton;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  boxes_.push_back({text, caption, icon, buttons, answer});
  return answer;
}

void ScriptedDialogService::ProcessMessages() {
  ++processCount_;
  if (onProcess_) onProcess_();
}

}  // namespace platform
