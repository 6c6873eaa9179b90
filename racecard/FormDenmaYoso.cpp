// The race card's operator buttons: the prediction file of the race shown and the upload of
// the day's prediction files.

#include <QPushButton>
#include <QScopedValueRollback>

#include <exception>

#include "autobet/ClassYosoUpload.h"
#include "autobet/ClassYosoXml.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitMainFrame.h"
#include "platform/DialogService.h"
#include "platform/ProgramFolder.h"
#include "race/ClassRace.h"
#include "racecard/FormDenma.h"
#include "racecard/UnitDenmaYoso.h"

// Built on the first call and kept in YosoXml, so the output and upload buttons share one object.
// The folder is picked at that moment, ProgramDir if Config exists and ProgramFolder() otherwise;
// a later change of Config->ProgramDir does not reach an object already built.
TYosoXml& TfrmDenma::Yoso() {
  if (YosoXml == nullptr)
    YosoXml = std::make_unique<TYosoXml>(Config != nullptr ? std::filesystem::path(Config->ProgramDir) : platform::ProgramFolder());
  return *YosoXml;
}

void TfrmDenma::btnOutputYosoClick() {
  if (NaviSelectedCount == 0 || Race == nullptr) return;
  if (MainFrame() == nullptr || !MainFrame()->IsOperatorMode()) return;
  try {
    const TYosoXml::WriteResult written =
        WriteDenmaYoso(Yoso(), *Race, DenmaYosoUma(*Race, grdShukeiKettoF->store(), grdGaibuSisu->store()),
                       DenmaYosoKaime(grdNavi->store(), NaviSelectedCount), platform::Clock::Now());
    // Saved and CopySaved are checked together: either one being false brings up the same message.
    if (!written.Saved || !written.CopySaved) platform::ShowInformation(TYosoXml::kTooShortText);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "出馬表 - 予想出力", e.what(), "");
  }
}

void TfrmDenma::btnUploadClick() {
  // A click that arrives while an upload is running is dropped here. The rollback object restores
  // uploading_ however the scope is left.
  if (uploading_) return;
  const QScopedValueRollback<bool> busy(uploading_, true);
  btnUpload->setEnabled(false);
  TYosoUpload::UploadNow(Yoso());
  btnUpload->setEnabled(true);
}
