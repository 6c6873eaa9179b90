#pragma once
// The betting simulation window (`TfrmBakenSimulation`, "馬券シミュレーション"): the condition
// screen, built from one table of controls bound to the keys of the condition record, the run
// through the simulation engine, the result grid with its totals, and the condition files.
//
// The 集計 tab collects the runners of the first slot during a run (the engine's OnShukeiTaisho /
// OnShukeiTaishoAdmin, set through OnPrepareRun) and groups them after it (RefreshShukei); the
// values only a key of the tab reads (pedigree, mining, indices) are read when a key first
// shows them, for the collected runners only. The two selection dialogs are created with the
// window and answer into its boxes (caller "SIM").

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/SettingsCatalogue.h"
#include "simulation/ClassSimulationJoken.h"
#include "simulation/ClassSimulationRun.h"
#include "simulation/UnitSimulationShukei.h"

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
namespace platform {
class QtGrid;
}
class TfrmProgress;
class TfrmSelectBRJRA;
class TfrmSelectHorse;
class QListWidget;

class TfrmBakenSimulation : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmBakenSimulation(QWidget* parent = nullptr);
  ~TfrmBakenSimulation() override;

  // One control of the condition screen and the key it holds.
  enum class Kind { Edit, Check, Combo, ComboText, Label, Radio };
  struct ControlDef {
    const SettingKey<_SimJokenRec>* Key;
    std::string Name;
    enum Kind Kind;
    QWidget* Widget = nullptr;
    QButtonGroup* Group = nullptr;  // Radio
  };
  const std::vector<ControlDef>& Controls() const { return controls_; }
  // The control of an object name, or nullptr.
  QWidget* Control(const std::string& name) const;

  // Screen and condition record.
  void ScreenToJoken(_SimJokenRec& joken, bool blankCourseAsZero) const;
  void JokenToScreen(const _SimJokenRec& joken);
  void ReadScreenSettings();
  void WriteScreenSettings();
  void ClearJoken();
  // The file halves of the two buttons: 0 done, else the status of the condition file.
  int SaveJokenTo(const std::string& path);
  int LoadJokenFrom(const std::string& path);

  // Handlers.
  void btnSimulateClick();
  void btnSaveJokenClick();
  void btnLoadJokenClick();
  void btnClearJokenClick();
  void btnMessageClick();
  void btnCloseClick();
  void btnUma1SelectFClick();
  void btnUma1SelectMFClick();
  void btnUma1SelectBRClick();
  void cboTohyoAreaChange();
  void KingakuRadioSelect();
  void ZensoKyoriRangeClick(int slot);
  // The exit of a distance, starters or race-number box (edtKyori1Exit .. edtRaceNo2Exit): the
  // box's own check; a refused value is cleared with a warning and the box keeps the focus.
  void RangeBoxExit(const std::string& name);
  // The hint of 使用する集計ファイル: the period of the aggregation file chosen for the area.
  void grbShukeiFileMouseUp();

  // The run's outcome and the engine's figures of the last run.
  int LastRunResult() const { return lastRun_; }
  const TSimTotals& LastTotals() const { return lastTotals_; }
  bool RunIdle() const { return runIdle_; }
  bool AutoOutputMode = false;

  // Hooks around a run and the selection buttons; the window sets its own in the constructor.
  std::function<void(TSimulationRun& run)> OnPrepareRun;      // statistics collection
  std::function<void()> RefreshShukei;                       // after every run
  std::function<void(const std::string& kind)> OnSelectHorse;  // "F" or "MF"
  std::function<void()> OnSelectBreeder;

  // The 集計 tab.
  void ClearShukeiTaisho();
  void AddShukeiTaisho(const TRace& race, int umaban, int chakujun, bool zenso, std::int32_t tan, std::int32_t fuku);
  void AddShukeiTaishoAdmin(TSimulationRun& run, std::uint8_t bakenShubetsu, bool zenso);
  void RefreshShukeiTab();
  void SetupShukeiGrid();
  void ShowShukeiRows();
  std::string GetShukeiKikanText() const;
  // The aggregation-file warning before a run (asked only while the setting allows it).
  void CheckShukeiKikanBeforeRun(const TSimPeriod& period);
  void btnFilterClick();
  void btnClearClick();
  void btnSaveGridDataClick();
  // The operator's automatic outputs: a run and its files for every racecourse and track of
  // both areas ("自動出力血統" first clears the second statistics key).
  void btnSaveGridDataAutoKettoClick();
  void btnSaveGridDataAutoGaibuClick();
  // One run and its eight statistics files.
  void AutoOutputCourse();
  void grdShukeiClickCell(int col, int row);
  void grdShukeiDblClickCell(int col, int row);
  const std::vector<_SimTaishoRec>& ShukeiTaisho() const { return shukei_.Targets(); }
  TfrmSelectHorse* SelectHorseDialog() const { return selectHorse_; }
  TfrmSelectBRJRA* SelectBRDialog() const { return selectBR_; }

  platform::QtGrid* grdShukei = nullptr;
  QListWidget* lstShukeiItem1 = nullptr;
  QListWidget* lstShukeiItem2 = nullptr;
  std::array<QLineEdit*, 9> edtDisp{};  // 1st, 2nd, 3rd, runs, three rates, two returns
  QLineEdit* edtBamei = nullptr;
  QPushButton* btnFilter = nullptr;
  QPushButton* btnClear = nullptr;
  QPushButton* btnSaveGridData = nullptr;  // the three operator buttons
  QPushButton* btnSaveGridDataAutoKetto = nullptr;
  QPushButton* btnSaveGridDataAutoGaibu = nullptr;

  platform::QtGrid* grdSimulation = nullptr;
  QTabWidget* pagMain = nullptr;
  QTabWidget* pagKaime = nullptr;
  QPushButton* btnSimulate = nullptr;
  QPushButton* btnMessage = nullptr;
  QPushButton* btnSaveJoken = nullptr;
  QPushButton* btnLoadJoken = nullptr;
  QPushButton* btnClearJoken = nullptr;
  QPushButton* btnClose = nullptr;
  QLabel* lblHaibunKingaku = nullptr;
  QLineEdit* edtKaishuritsu = nullptr;
  QLineEdit* edtTekichuRace = nullptr;
  QLineEdit* edtTaishoRace = nullptr;
  QLineEdit* edtMinShushi = nullptr;
  QLineEdit* edtMaxShushi = nullptr;
  QLineEdit* edtMinRuikei = nullptr;
  QLineEdit* edtMaxRuikei = nullptr;
  QLineEdit* edtShoritsu = nullptr;
  std::array<QLineEdit*, 5> edtTotal{};  // 購入金額, 配当金, 点的中率, レース的中率, 収支

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  QWidget* MakeControl(ControlDef& def, QWidget* parent);
  void FillConditionCombos();
  void FillClassCombo();
  // The six outside-index name labels of every slot: the configured names, "（設定なし）" for an
  // empty settings slot.
  void ShowGaibuSisuNames();
  void ClearResults();
  void ShowTotals(const TSimTotals& t);
  void SetRunControlsEnabled(bool enabled);
  bool Refuse(const TSimCheckFailure& f);
  void Log(const std::string& text) const;
  std::string Caption() const;

  void BuildShukeiPage();
  void AutoOutputAll();
  void DefaultSelectHorse(const std::string& kind);
  void DefaultSelectBreeder();
  // The period of the aggregation file for the chosen area and method; none without settings.
  std::optional<TShukeiKikan> CurrentShukeiKikan() const;

  std::vector<ControlDef> controls_;
  TSimShukeiTargets shukei_;
  TfrmSelectHorse* selectHorse_ = nullptr;
  TfrmSelectBRJRA* selectBR_ = nullptr;
  std::unique_ptr<TSimulationJoken> joken_;
  std::unique_ptr<TfrmProgress> ownProgress_;
  int lastRun_ = 0;
  TSimTotals lastTotals_;
  bool runIdle_ = false;
  bool running_ = false;
  bool inBoxExit_ = false;
};
