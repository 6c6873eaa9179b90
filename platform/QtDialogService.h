#pragma once
// The dialog service of the running program: Qt message boxes, the override cursor and
// QCoreApplication::processEvents.

#include "platform/DialogService.h"

namespace platform {

class QtDialogService : public DialogService {
 public:
  MsgResult MessageBox(const std::string& text, const std::string& caption, MsgIcon icon,
                       MsgButtons buttons, MsgResult defaultButton) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  void ProcessMessages() override;
};

}  // namespace platform
