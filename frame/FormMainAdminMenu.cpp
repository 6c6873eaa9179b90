// The operator menu's command, and the links by which two windows of lower folders drive windows
// above them: the operator menu drives the automatic-betting window and the outside-index window,
// and the IPAT code dialog refreshes the automatic-betting window's account choice. The frame
// sets them once when it is made and takes them back when it goes.
#include <QCheckBox>
#include <QScopedValueRollback>
#include <QTimer>

#include <stdexcept>
#include <string>

#include "autobet/FormAutoHandle.h"
#include "core/RightEdit.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralForms.h"
#include "frame/FormMain.h"
#include "indices/FormGaibuKanri.h"
#include "statistics/FormAdminMenu.h"
#include "statistics/FormAdminMenuLinks.h"
#include "voting/FormIpatNinshoCode.h"

namespace {

void HoldTimer(TfrmAutoHandle* window) {
  if (window->timAuto != nullptr) window->timAuto->stop();
}

// The timed output sets the batch flag for its calls: nothing it starts waits for a person.
template <class Step>
void Unattended(TfrmAutoHandle* window, Step step) {
  const QScopedValueRollback<bool> batch(window->SkipConfirmation, true);
  step();
}

}  // namespace

void TfrmMain::actAdminMenuExecute() {
  LogStart("「管理者メニュー」起動");
  ShowFrmAdminMenu();
}

void TfrmMain::LinkLowerWindows() {
  TfrmIpatNinshoCode::SetAutoHandleRefresh([] {
    if (frmAutoHandle != nullptr) frmAutoHandle->RefreshAccounts();
  });
  AdminMenuLinks& links = AdminMenuHooks();
  // The automatic-betting window as its command opens it, with its own links; nobody watches it.
  const auto take = [this] {
    if (frmAutoHandle == nullptr) OpenAutoHandle(true);
    if (frmAutoHandle == nullptr) throw std::runtime_error("自動投票画面を開けません");
    return frmAutoHandle;
  };
  links.AutoHandleOpen = [] { return IsFormOpen("frmAutoHandle"); };
  links.CloseAutoHandle = [] {
    if (frmAutoHandle != nullptr) frmAutoHandle->btnCloseClick();
  };
  links.StartTojitsu = [take](const std::string& file, bool autoFtp) {
    TfrmAutoHandle* window = take();
    window->show();
    window->LoadJokenFileByName(file);
    window->chkOutputYoso->setChecked(true);
    window->chkAutoFTP->setChecked(autoFtp);
    Unattended(window, [window] { window->btnStartClick(); });
  };
  links.HoldAutoRun = [take](int waitMs) {
    TfrmAutoHandle* window = take();
    HoldTimer(window);
    if (waitMs <= 0) return;
    WaitWithMessages(waitMs);
    HoldTimer(window);
  };
  links.ReleaseAutoRun = [] {
    if (frmAutoHandle != nullptr) frmAutoHandle->ResumeHeldRun();
  };
  links.AutoRunBusy = [] { return frmAutoHandle != nullptr && frmAutoHandle->InWakeUp(); };
  links.WriteYoso = [take](const std::string& file, platform::Date day, bool autoFtp) {
    TfrmAutoHandle* window = take();
    window->show();
    window->YosoWritten = false;
    if (!file.empty()) window->LoadJokenFileByName(file);
    window->chkOutputYoso->setChecked(true);
    window->chkAutoFTP->setChecked(autoFtp);
    Unattended(window, [window, day] {
      window->RunDay = day;
      window->btnSimulationClick();
    });
    return window->YosoWritten;
  };
  links.ImportGaibuSisu = [](const ShukeiDateTexts& boxes) {
    TfrmGaibuKanri* window = IsFormOpen("frmGaibuKanri") && frmGaibuKanri != nullptr ? frmGaibuKanri : ShowFrmGaibuKanri();
    window->show();
    TRightEdit* edits[] = {window->edtYYYY1, window->edtMM1, window->edtDD1,
                           window->edtYYYY2, window->edtMM2, window->edtDD2};
    for (std::size_t i = 0; i < boxes.size(); ++i) edits[i]->setText(QString::fromStdString(boxes[i]));
    window->btnImportClick();
    window->btnCloseClick();
  };
}

void TfrmMain::UnlinkLowerWindows() {
  TfrmIpatNinshoCode::SetAutoHandleRefresh(nullptr);
  AdminMenuHooks() = AdminMenuLinks{};
}
