#pragma once
// The condition group "共通条件" of the standard-time and data-update windows (one stored
// condition set for both): the period, area, course and track, and the runs both windows offer
// on it: standard times, reference times, the pace survey and the Ban'ei condition times.

#include <QGroupBox>

#include <array>
#include <functional>
#include <string>

#include "indices/UnitKijunTime.h"
#include "platform/Clock.h"

class QComboBox;
class TRightEdit;

class TFrameKijunTimeJoken : public QGroupBox {
  Q_OBJECT
 public:
  // `caption` tags the window's log lines; `setButtonsEnabled` switches the window's buttons
  // (and the main window) while a run works.
  TFrameKijunTimeJoken(std::string caption, std::function<void(bool)> setButtonsEnabled, QWidget* parent = nullptr);

  TRightEdit *edtYYYY1, *edtMM1, *edtDD1, *edtYYYY2, *edtMM2, *edtDD2;
  QComboBox *cboTohyoArea, *cboJomei, *cboTrack;

  void InitJokenCombo();
  void LoadJoken();
  void SaveJoken();
  void ClearJoken();
  // The period check of the six boxes; on failure the warning is shown and the box focused.
  bool CheckDateJoken(platform::Date& fromDate, platform::Date& toDate);
  TKijunTimeJoken Joken() const;

  // The runs: each writes its file(s) under the program folder's Data folder.
  void MakeKijunTime();
  void MakeHyojunTime();
  void MakePaceChosa();
  void MakeBaneiJokenTime();

 private:
  void RebuildJomei();
  void MakeTimeFile(bool kijun);
  void MakeSurveyFile(const char* fileName, bool pace);
  std::array<TRightEdit*, 6> DateBoxes() const;

  std::string caption_;
  std::function<void(bool)> setButtonsEnabled_;
};
