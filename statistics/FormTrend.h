#pragma once
// "本日の傾向": how the races of the last days went at one racecourse, in eight tables and a
// list of every runner. It refreshes the day's live data through the import windows first, and
// every click on a condition computes again.

#include <QWidget>

#include <array>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "statistics/ClassTrend.h"

class QButtonGroup;
class QCheckBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
namespace platform {
class QtGrid;
}

class TfrmTrend : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmTrend(QWidget* parent = nullptr);
  ~TfrmTrend() override;

  QButtonGroup* radFromDate;
  std::array<QRadioButton*, 10> radJoJRA{};   // radJo01 .. radJo10
  std::array<QRadioButton*, 14> radJoNAR{};   // the local courses in the order of the window
  QButtonGroup* radTrackKubn;
  QButtonGroup* radKyoriKubun;
  std::array<QCheckBox*, 4> chkBabaJotai{};
  QPushButton* btnSimulate;
  QPushButton* btnClose;
  QTabWidget* pagLeft;
  QTabWidget* pagRight;
  std::array<platform::QtGrid*, kTrendTableCount> grdShukei{};  // in TrendTableKind order
  platform::QtGrid* grdSimulation;

  void btnSimulateClick();
  void btnSimulateClickSub();
  void btnCloseClick();
  // The racecourse codes of today, first start first, as the window found them.
  const std::vector<std::string>& TodayKeibajo() const { return today_; }
  const std::string& Area() const { return area_; }
  int ComputeCount() const { return computeCount_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void GetTodayKeibajo();
  void SetKeibajoRadio();
  void EnableKeibajoRadios();
  void LoadSettings();
  void SaveSettings();
  void GetSokuhoJRA(platform::Date day);
  void GetSokuhoNAR();
  void InitGrids();
  void ClearGrids();
  void SetButtonsEnabled(bool on);
  void CourseClicked(bool central, QRadioButton* button);
  TTrendJoken ReadJoken() const;

  std::vector<std::string> today_;
  std::string defaultCourse_;
  std::string area_ = "JRA";
  bool setupMark_ = true;
  bool running_ = false;  // a computation runs: closing is refused
  int computeCount_ = 0;
};

extern TfrmTrend* frmTrend;

// The codes of the course buttons, central ones first.
extern const std::array<const char*, 10> kTrendJRACodes;
extern const std::array<const char*, 14> kTrendNARCodes;

// Opens the window in the frame unless one is open, and shows it.
TfrmTrend* ShowFrmTrend();
