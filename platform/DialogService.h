#pragma once
// Message boxes, the hourglass cursor and "let messages through", behind one service so that
// plain classes (the error log, the settings) can show a box without linking Qt, and tests can
// answer every box from a script instead of blocking on it.

#include <string>

namespace platform {

enum class MsgIcon { None, Error, Warning, Information, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgResult { Ok, Cancel, Yes, No };

class DialogService {
 public:
  virtual ~DialogService() = default;

  // Shows a modal box and answers the button pressed. An empty caption takes the
  // application title.
  virtual MsgResult MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                               MsgButtons buttons, MsgResult defaultButton) = 0;
  // Hourglass cursor on (nested calls count) and off.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  // Lets pending window messages through once.
  virtual void ProcessMessages() = 0;
};

// The service in use. Until the program installs its window service, a scripted service
// answers (so a plain class used without windows never blocks).
DialogService& Dialogs();
// Installs a service; the caller keeps ownership and uninstalls it (nullptr) before freeing it.
void InstallDialogService(DialogService* service);

// The shapes every screen uses.
void ShowError(const std::string& text, const std::string& caption = {});
void ShowWarning(const std::string& text, const std::string& caption = {});
void ShowInformation(const std::string& text, const std::string& caption = {});
bool AskYesNo(const std::string& text, const std::string& caption = {},
              MsgIcon icon = MsgIcon::Question, MsgResult defaultButton = MsgResult::Yes);
bool AskOkCancel(const std::string& text, const std::string& caption = {},
                 MsgIcon icon = MsgIcon::Question, MsgResult defaultButton = MsgResult::Ok);
void ProcessMessages();

// Holds the hourglass cursor for a scope.
class WaitCursor {
 public:
  WaitCursor() { Dialogs().BeginWaitCursor(); }
  ~WaitCursor() { Dialogs().EndWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace platform
