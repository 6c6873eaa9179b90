// The automatic-betting window's prediction files: the writer's steps behind the operator mode
// and the box 予想出力, the late post-time shift at the start, and the upload button.

#include <QScopedValueRollback>
#include <QPushButton>
#include <QCheckBox>

#include <cstdio>
#include <string>
#include <vector>

#include "autobet/ClassAutoHandleRaces.h"
#include "autobet/ClassYosoUpload.h"
#include "autobet/FormAutoHandle.h"
#include "autobet/ClassAutoHandleRun.h"
#include "statistics/FormAdminMenu.h"
#include "core/ClassErrorLog.h"
#include "core/UnitMainFrame.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"

bool TfrmAutoHandle::YosoOutputOn() const {
  return MainFrame() != nullptr && MainFrame()->IsOperatorMode() && chkOutputYoso->isChecked();
}

void TfrmAutoHandle::BeginYosoXml() {
  if (YosoOutputOn()) yoso_.BeginYosoXml();
}

void TfrmAutoHandle::AddYosoLine(const std::string& text) {
  if (YosoOutputOn()) yoso_.AddYosoLine(text);
}

void TfrmAutoHandle::AddYosoRace(TRace& race, const std::vector<YosoKaime>& kaime, const YosoUmaFlags& firstLeg,
                                 std::uint8_t pointOption) {
  yoso_.AddYosoRace(race, YosoUmaOfRace(race), kaime, firstLeg, pointOption);
}

void TfrmAutoHandle::AddYosoKaime(const std::vector<YosoKaime>& kaime) { yoso_.AddYosoKaime(kaime); }

void TfrmAutoHandle::WriteYosoXml(bool preCheck, platform::Date runDay, const std::string& indexNote) {
  if (!YosoOutputOn()) return;
  const TYosoXml::WriteResult result = yoso_.WriteYosoXml(preCheck ? 50 : 20);
  if (result.Saved) {
    YosoWritten = true;
    if (chkAutoFTP->isChecked()) {
      // A run, and the operator's schedule, must not stop on a box: their upload failures go to
      // the error log and the screen log.
      if (!IsRunFinished() || SkipConfirmation) {
        TYosoUpload::UploadNow(yoso_, [this](const std::string& caption, const std::string& message) {
          if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, caption, message, "");
          AddLog(caption);
        });
      } else {
        btnUploadClick();
      }
    }
  } else {
    AddLog(TYosoXml::kTooShortText);
    AddLog(indexNote);
    // The operator menu's log, while that window is open.
    if (frmAdminMenu != nullptr) {
      char day[40];
      std::snprintf(day, sizeof day, "%04d年%02u月%02u日", static_cast<int>(runDay.year()),
                    static_cast<unsigned>(runDay.month()), static_cast<unsigned>(runDay.day()));
      frmAdminMenu->AddLog(std::string(day) + "の予想ファイルが正しく作成されませんでした。");
      frmAdminMenu->AddLog(indexNote);
    }
  }
  if (!result.CopySaved) AddLog(TYosoXml::kTooShortText);
}

void TfrmAutoHandle::LinkYoso(TAutoHandleRun& start) {
  start.OperatorMode = MainFrame() != nullptr && MainFrame()->IsOperatorMode();
  start.OutputYoso = chkOutputYoso != nullptr && chkOutputYoso->isChecked();
  yosoRaceOpen_ = false;
  yosoRunDay_ = start.RunDay;
  start.AddYosoRace = [this](TRace& race, const std::vector<YosoKaime>& kaime, const TUmaSelect& firstLeg, bool real) {
    YosoRaceElement(race, kaime, firstLeg, real);
  };
  start.EndYosoRace = [this](TRace& race, bool real, const std::string& indexNote) { YosoRaceEnd(race, real, indexNote); };
}

void TfrmAutoHandle::YosoRaceElement(TRace& race, const std::vector<YosoKaime>& kaime, const YosoUmaFlags& firstLeg,
                                     bool real) {
  if (!YosoOutputOn()) return;
  yoso_.YosoSetNo = 1;
  // The pre-check gathers the day in the file it began; a real run publishes race by race.
  if (real) BeginYosoXml();
  // A race that fails halfway leaves no broken element in the day's file.
  const std::size_t before = yoso_.YosoLines.size();
  try {
    AddYosoRace(race, kaime, firstLeg, real ? 1 : 0);
    AddYosoLine("<kaime>");
    AddYosoKaime(kaime);
    AddYosoLine("</kaime>");
    AddYosoLine("<jikoku>" + TYosoXml::JikokuText(platform::Clock::Now(), !real) + "</jikoku>");
  } catch (...) {
    yoso_.YosoLines.resize(before);
    throw;
  }
  yosoRaceOpen_ = true;
}

void TfrmAutoHandle::YosoRaceEnd(TRace& race, bool real, const std::string& indexNote) {
  yosoIndexNote_ = indexNote;
  // A race without bets has no element, and a real run then has no file to publish.
  if (!yosoRaceOpen_) return;
  yosoRaceOpen_ = false;
  yoso_.AddYosoRaceEnd(race);
  if (real) WriteYosoXml(false, yosoRunDay_, indexNote);
}


void TfrmAutoHandle::ChangeHassoJikoku(std::vector<_RaceKanriWork>& races) {
  if (!YosoOutputOn()) return;
  AddLog("");
  AddLog("発走時刻の変更処理");
  for (const std::string& line : ::ChangeHassoJikoku(races)) AddLog(line);
}

void TfrmAutoHandle::btnUploadClick() {
  if (uploading_) return;
  const QScopedValueRollback<bool> busy(uploading_, true);
  btnUpload->setEnabled(false);
  TYosoUpload::UploadNow(yoso_);
  btnUpload->setEnabled(true);
}
