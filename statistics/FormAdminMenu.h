#pragma once
// The operator's window 「管理者メニュー」 (`TfrmAdminMenu`): the two operator tools, the timed
// prediction output of the day (the schedule is TYosoSchedule; the window holds its timer and
// its controls and hands it the other windows' work), and the re-output over a date range.

#include <QWidget>

#include <string>

#include "platform/Clock.h"
#include "statistics/ClassYosoSchedule.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class TRightEdit;

class TfrmAdminMenu : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmAdminMenu(QWidget* parent = nullptr);
  ~TfrmAdminMenu() override;

  QPlainTextEdit* memLog;
  TRightEdit *edtYYYY1, *edtMM1, *edtDD1, *edtYYYY2, *edtMM2, *edtDD2;
  QPushButton* btnYosoReOutput;
  QLabel* Label1;
  QPushButton* btnYosoAutoOutput;
  QPushButton* btnStop;
  QCheckBox* chkAutoFTP;
  QLabel *lblTimer, *lblYosoTomorrow, *lblYosoToday;
  QTimer* timYoso;
  QPushButton *btnCallRoughRaceinfo, *btnCallShukeiBanei, *btnClose;

  TYosoSchedule& Schedule() { return schedule_; }

  // One line "hh時nn分 Text" in the window's log.
  void AddLog(const std::string& text);
  void InitKikan();
  // 0, or the warning (its box focused) and -900.
  int CheckKikan();
  void ShowYosoStatus();
  bool ReOutputYosoDay(platform::Date day);  // false when the period check refused

 public slots:
  void btnCloseClick();
  void btnCallRoughRaceinfoClick();
  void btnCallShukeiBaneiClick();
  void btnYosoAutoOutputClick();
  void btnStopClick();
  void timYosoTimer();
  void btnYosoReOutputClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  ShukeiDateTexts PeriodBoxes() const;
  void ImportLinkData(bool central, platform::Date tomorrow);

  TYosoSchedule schedule_;
};

extern TfrmAdminMenu* frmAdminMenu;

// Opens the window in the frame unless one is open, and shows it.
TfrmAdminMenu* ShowFrmAdminMenu();
