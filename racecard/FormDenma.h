#pragma once
// The race card (出馬表): a child window of the frame that lists the meeting dates and their
// races on the left and shows one race on the right: its header, the card, the past runs, the
// sire and dam-sire view and the statistics, result, payout and index views. A click on a race
// switches the window's own race model to it and has every view refilled; during the switch the
// window and the frame are locked and always unlocked again, whatever fails.

#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/QtGrid.h"
#include "platform/QtInputLock.h"
#include "racecard/UnitDenma.h"
#include "racecard/UnitDenmaNavi.h"
#include "racecard/UnitDenmaResult.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class TRace;
class TYosoXml;
class TTohyoKaime;
class TfrmSetColorOne;
class TfraChushutsuJoken;

// An aggregation file the statistics views could not read (a line too short, a read failure):
// already logged when thrown; it ends the run that refilled the views.
class ShukeiFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TfrmDenma : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmDenma(QWidget* parent = nullptr);
  ~TfrmDenma() override;

  // The window's life: creation reads the dates and opens the first race; closing keeps the
  // screen settings.
  void FormCreate();
  void FormClose();

  // ---- Meeting dates and races ---------------------------------------------------------------
  platform::Date GetLatestKaisaiDate();
  int LoadKaisaiList();
  void ShowKaisaiList();
  void SelectKaisaiDate();
  int LoadRaceList(platform::Date date);
  void ShowRaceList();
  void SelectRaceRow();
  void grdKaisaibiInfoClick();
  void grdRaceListClick();
  void FilterClick();
  // Loads the race into `Race` and refills every view; the window is always usable afterwards.
  void RaceChange(const std::string& keibajoCode, int raceNo, platform::Date date);

  // ---- Layout and card views -----------------------------------------------------------------
  void SetGridLayout();
  void ShowRaceHeader();
  void SetSelectColumns(int betType);
  void ShowDenma();
  void ShowZenso();
  void ShowBataiju();
  void ShowOdds();
  void ReloadOdds();
  void ShowKettoFMF();
  void SaveScreenSettings();
  void LoadScreenSettings();

  // ---- Statistics views and horse extraction ----------------------------------------------
  // Both statistics views from the aggregation file of the chosen method (Ban'ei: its one
  // file). A line too short is logged and thrown on, ending the caller's run.
  void ShowShukeiKetto();
  void ShowShukeiKettoF() { ShowShukeiKettoSide(false); }
  void ShowShukeiKettoMF() { ShowShukeiKettoSide(true); }
  void SetKeitoColorF();
  void SetKeitoColorMF();
  void cboDispShukeiHohoChange();
  void btnUmaChushutsuClick();

  // ---- Picks, bet navigator and stakes ------------------------------------------------------
  void ReflectUmaSelect();
  void RunNavi();
  void ExecNavi();
  void ShowNaviKaime();
  void CalcNaviTotal();
  void ReflectKeshiCheck();
  void ReflectNaviOdds();
  void ToggleRowSelect(int row);
  int TogglePickColumn(int col);
  int ToggleWakuColumn(int col) { return -900; }
  void cboKakeshikiChange();
  void chkZoromeClick();
  // The bracket rule after a tick in `col` of `row` (row 0: the ゾロ目 box): 0 or -900.
  int CheckWakuSelect(int col, int row, bool ticking);
  void grdDenmaMainCheckBoxClick(int col, int row, bool checked);
  bool grdNaviCellValidate(int col, int row, std::string& value);
  void DistributeStake(bool interactive);
  void btnHaibunClick() { DistributeStake(true); }
  void btnKaimeChushutsuClick();
  void radHaibunKintoClick();
  void radHaibunHaraimodoshiClick();

  // ---- Results, payouts, index and mining views ----------------------------------------------
  // 0, or -900 (no row, a count other than the registered runners, a read failure).
  int LoadSeiseki();
  void ShowSeiseki();
  void ClearHaitoKaime();
  void ShowHaito();
  void ShowGaibuSisu();
  void ShowCustomSisu();
  void ShowMining();

  // ---- Live data and odds ---------------------------------------------------------------------
  int FetchSokuho();
  int FetchSokuhoJRA();
  int FetchSokuhoNAR();
  int FetchSokuhoMining();
  void btnSokuhoGetClick();
  void btnOddsGetClick();
  void btnOddsGetClickJV();
  void btnOddsGetClickNV();
  void EnableFetchButtons(bool enabled);
  bool SokuhoFetching = false;
  bool OddsFetching = false;

  // ---- Votes and the account ------------------------------------------------------------------
  void btnTohyoClick();
  void btnTohyoClickJRA();
  void btnTohyoClickNAR();
  void btnGetPatZandakaClick();
  void ShowAccountInfo();
  std::unique_ptr<TTohyoKaime> TohyoKaime;

  // ---- Highlight and phase report --------------------------------------------------------------
  // Mode 1 from the results grid (its row and the horse in it), mode 0 from a horse-ordered grid.
  void SyncRowColor(int mode, int row, int umaban);
  void WritePhaseReport();

  // ---- Screen lock -------------------------------------------------------------------------
  void LockScreen();
  void UnlockScreen();

  // ---- Handlers ------------------------------------------------------------------------------
  void grdDenmaMainClickCell(int col, int row);
  void grdDenmaMainDblClickCell(int col, int row);
  bool grdDenmaMainCanEditCell(int col, int row) const;
  void grdKettoFMFClickCell(int col, int row);
  void grdKettoFMFDblClickCell(int col, int row);
  void grdShukeiKettoDblClickCell(bool sire, int col, int row);
  void ColorMenuRightClick(platform::QtGrid* grid, bool sire, int col, int row);
  void pmnSetFMFColorClick();
  void btnChangeWidthClick();
  void btnChushutsuSetClick();
  void btnCloseClick();
  // 予想出力 (operator mode): the race shown with the ticked bets as a prediction file.
  void btnOutputYosoClick();
  // アップロード (operator mode): today's prediction files not yet sent, to the partner's server.
  void btnUploadClick();
  // The window's prediction-file writer and its list of uploaded files.
  TYosoXml& Yoso();
  // Opens a horse's page of the outside horse database (number 0: the site's top page).
  void OpenHorsePage(std::int64_t number);
  // A named horse's page; a name without number opens the site's top page and copies the name.
  void OpenNamedHorse(const std::string& name, std::int64_t number);

  // ---- State ---------------------------------------------------------------------------------
  std::unique_ptr<TRace> Race;
  std::unique_ptr<TYosoXml> YosoXml;
  std::vector<KaisaiListItem> KaisaiList;
  int KaisaiIndex = 0;
  std::vector<RaceListItem> RaceList;
  int RaceIndex = 0;
  bool Ready = false;
  // The pick modes of columns 3, 4 and 5 (0 horses, 2 brackets), set by the bet-type layout.
  std::array<int, 3> PickColumnMode{0, 0, 0};
  // The states the last header click on columns 3, 4, 5 and the last horse-number click on rows
  // 1 .. 24 set.
  std::array<bool, 3> PickColumnToggle{};
  RowToggleState RowToggle{};
  int NaviSelectedCount = 0;
  // The winning combinations of the race per bet type 1 .. 8, as the navigator shows them; the
  // payout view fills them.
  std::array<std::vector<std::string>, 9> HaitoKaime;
  // The results of the race by horse number.
  SeisekiTable SeisekiInfo{};
  struct ColorTargetInfo {
    std::string Kind;  // "F" or "MF"
    std::string Bamei;
    std::int64_t HanshokuNum = 0;
    std::int32_t BackColor = 16777215;
    std::int32_t FontColor = 0;
  } ColorTarget;
  struct PendingColorInfo {
    bool Flag = false;
    std::int32_t BackColor = 16777215;
    std::int32_t FontColor = 0;
  } PendingColor;
  // Phase durations of the start (index 0 .. 99), for the operator's report.
  std::array<std::chrono::milliseconds, 100> PhaseTimes{};
  void StartPhase(int phase);
  void EndPhase();
  std::chrono::milliseconds TotalStart{};
  // The address the last double-click opened (empty when none was opened).
  std::string LastOpenedUrl;

  // ---- Controls ------------------------------------------------------------------------------
  QWidget* pnlLeft;
  platform::QtGrid* grdKaisaibiInfo;
  platform::QtGrid* grdRaceList;
  QCheckBox* chkDispRaceJRA;
  QCheckBox* chkDispRaceNAR;
  QCheckBox* chkDispRaceJusho;
  QCheckBox* chkHideRaceIchiran;
  QPushButton* btnChangeWidth;
  QWidget* pnlRight;
  QLabel* lblRaceUP1;
  QLabel* txtRaceNo;
  QLabel* lblRaceUP2;
  QLabel* lblRaceDown1;
  QComboBox* cboKakeshiki;
  QCheckBox* chkZorome;
  QComboBox* cboDispShukeiHoho;
  QPushButton* btnOddsGet;
  QPushButton* btnSokuhoGet;
  QPushButton* btnChushutsuSet;
  QPushButton* btnOutputYoso;
  QPushButton* btnUpload;
  QPushButton* btnClose;
  QSplitter* splDenma;
  QTabWidget* pagDenma;
  platform::QtGrid* grdDenmaMain;
  QTabWidget* pagSubInfo;
  platform::QtGrid* grdShukeiKettoF;
  platform::QtGrid* grdShukeiKettoMF;
  platform::QtGrid* grdZenso;
  platform::QtGrid* grdKettoFMF;
  platform::QtGrid* grdMing;
  platform::QtGrid* grdGaibuSisu;
  platform::QtGrid* grdCustomSisu;
  platform::QtGrid* grdSeiseki;
  platform::QtGrid* grdHaito1;
  QWidget* tabMining;
  QWidget* tabSeiseki;
  QWidget* tabHaito;
  QWidget* pnlUmaChushutsu;
  QTabWidget* pagKaime;
  // edtUma<p><item><side>: p 1 .. 3, the seven items, side F then MF.
  std::array<QLineEdit*, 42> edtUma{};
  platform::QtGrid* grdNavi;
  TfraChushutsuJoken* fraChushutsuJoken;
  QRadioButton* radHaibunKinto;
  QRadioButton* radHaibunHaraimodoshi;
  QLineEdit* edtHaibunTanka;
  QLineEdit* edtHaibunTotalKingaku;
  QLabel* lblHaibunTanka;
  QLabel* lblHaibunTankaYen;
  QLabel* lblHaibunTotalKingaku;
  QLabel* lblHaibunTotalKingakuYen;
  QPushButton* btnHaibun;
  QPushButton* btnTohyo;
  QPushButton* btnGetPatZandaka;
  QPushButton* btnKaimeChushutsu;
  QPushButton* btnUmaChushutsu;
  QLineEdit* txtTotalKaimeCount;
  QLineEdit* txtTotalKonyuKingaku;
  QStatusBar* stbDenma;
  std::array<QLabel*, 3> stbPanels{};
  QMenu* popMarkHorse;
  QAction* pmnSetFMFColor;
  QWidget* popMarkHorseOwner = nullptr;  // the grid the menu is attached to, or none
  TfrmSetColorOne* frmSetColorOne = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  std::vector<platform::QtGrid*> HorseGrids() const;
  // The rows of every horse-ordered grid, emptied, with the card's tick boxes and bracket merges.
  void PrepareRows();
  void HideRight(bool hide);
  // Gives the card the width the race switch asked for, once the splitter has room for it.
  void ApplyDenmaWidth();
  // Brings a list's chosen row into view, now or once the list is laid out.
  void ShowChosenRow(platform::QtGrid* list);
  int ScaledWidth(int width) const;
  int UnscaledWidth(int width) const;
  void ShowShukeiKettoSide(bool damSire);
  // The stake box of 均等配分 usable (else the total box of 均等払戻); the other greyed.
  void EnableHaibunBoxes(bool tanka);
  void SetKeitoColor(bool damSire);
  bool HasPayouts() const;
  QWidget* TopWindow();
  std::string Caption() const;

  // Runs a live fetch with the window locked and the busy flag set; restores everything after.
  int RunFetch(bool& busy, const std::string& process, const std::function<int()>& fetch);
  void SetResultViewEvents();
  enum class LiveFetchKind { JRA = 0, NAR = 1, Mining = 2 };
  int RunLiveFetch(LiveFetchKind kind);
  void FetchOdds(bool central);
  std::vector<std::string> MakeTohyoLinesOrEmpty(bool central, const std::vector<NaviBet>& bets);
  void VoteLines(bool central, std::vector<std::string> lines);
  // After a vote: the balance asked again and the account line refreshed; a failure stays quiet.
  void RefreshBalanceQuietly();

  int phaseNo_ = 0;
  // Inside the race switch a fetch leaves the windows locked: the switch unlocks them.
  bool inRaceChange_ = false;
  // Inside a click on a race the switch leaves them locked too: the click unlocks them.
  bool unlockAfterClick_ = false;
  // Held by LockScreen: the user's input is kept from this window and the main window.
  platform::InputLock screenLock_;
  // The lines of the last vote and how many of its blocks were bought: pressing the vote
  // button again on the same lines sends only the blocks not bought yet.
  // The last vote's lines and when it ended: the same lines again soon after are asked about.
  static constexpr std::chrono::seconds kRepeatVoteWindow{60};
  std::vector<std::string> lastVoteLines_;
  platform::DateTime lastVoteTime_{};
  std::chrono::milliseconds phaseStart_{};
  bool closed_ = false;
  // The upload lets messages through while the server answers; the window stays until it ends.
  bool uploading_ = false;
  int denmaWidthToApply_ = -1;  // shown pixels; -1 when none waits
};

// The open race card, or nullptr.
extern TfrmDenma* frmDenma;
// Opens the race card in the frame's multiple-document area, or brings the open one forward.
TfrmDenma* ShowFrmDenma();
