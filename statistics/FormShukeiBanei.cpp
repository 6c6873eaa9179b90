/*
 * Moves two result tables, kettoF_ and kettoMF_, between the saved files, the aggregator and the
 * grids. They are filled from the files when the window opens and from banei_ after a run;
 * display, filtering and saving all work on these copies. The dates take a separate path: the
 * boxes are copied into ConfigShukei on a save and on closing, and the caption is built from the
 * settings, not from the boxes. Hiding the grids also empties them, so rows have to be filled in
 * after the hiding call and before the showing one.
 */
#include "statistics/FormShukeiBanei.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>
#include <utility>

#include "core/ClassConfig.h"
#include "core/ClassConfigShukei.h"
#include "core/ClassErrorLog.h"
#include "core/RightEdit.h"
#include "core/UnitGeneralForms.h"
#include "core/UnitMainFrame.h"
#include "platform/DialogService.h"
#include "platform/QtGrid.h"
#include "statistics/FormShukeiParts.h"

// Set at the end of the constructor and reset by the destructor, so it is null whenever no window
// is open and ShowFrmShukeiBanei can build a new one.
TfrmShukeiBanei* frmShukeiBanei = nullptr;

namespace {

constexpr const char* kCaption = "集計データの更新（ばんえい）";

// The labels of the seven phases of the time report.
constexpr const char* kSlotLabels[7] = {
    "レース情報取得・・・・・・・", "血統情報中央設定・・・・・・", "払戻情報取得・・・・・・・・",
    "集計（血統父）・・・・・・・", "集計（血統母父）・・・・・・", "表示（血統父）・・・・・・・",
    "表示（血統母父）・・・・・・"};

}  // namespace

// The order of construction matters: the group boxes come before the boxes placed in them, the
// name box before the grid events that capture it, and every control before LoadShukeiFiles, which
// disables, fills and enables them. progress_ starts with a null memo because memMain does not
// exist yet.
TfrmShukeiBanei::TfrmShukeiBanei(QWidget* parent) : QWidget(parent), progress_(nullptr) {
  setObjectName(QStringLiteral("frmShukeiBanei"));
  setWindowTitle(QString::fromUtf8(kCaption));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(1000, 700);

  auto* top = new QVBoxLayout(this);
  lblSetsumei = ShukeiLabel("指定した条件で、父や母父の成績を集計します。ここで保存した内容は出馬表など他の画面で使われます。", this);
  top->addWidget(lblSetsumei);
  lblShukeiSetsumei = new QLabel(this);
  lblShukeiSetsumei->setObjectName(QStringLiteral("lblShukeiSetsumei"));
  top->addWidget(lblShukeiSetsumei);
  auto* upper = new QHBoxLayout;
  top->addLayout(upper);

  grbKyotsuJoken = new QGroupBox(QStringLiteral("集計条件"), this);
  auto* kyotsu = new QVBoxLayout(grbKyotsuJoken);
  const std::array<TRightEdit*, 6> boxes = BuildShukeiDateBoxes(grbKyotsuJoken, kyotsu);
  edtYYYY1 = boxes[0], edtMM1 = boxes[1], edtDD1 = boxes[2];
  edtYYYY2 = boxes[3], edtMM2 = boxes[4], edtDD2 = boxes[5];
  chkShukeiBabaBetsu = new QCheckBox(QStringLiteral("水分量を区別して集計する"), grbKyotsuJoken);
  chkShukeiBabaBetsu->setObjectName(QStringLiteral("chkShukeiBabaBetsu"));
  kyotsu->addWidget(chkShukeiBabaBetsu);
  upper->addWidget(grbKyotsuJoken);

  grbDispJoken = new QGroupBox(QStringLiteral("表示条件"), this);
  auto* disp = new QVBoxLayout(grbDispJoken);
  // Also sets the window's edtDisp members and edtBamei, and needs grbDispJoken to exist already
  // as the parent of the boxes.
  limits_ = BuildShukeiLimitBoxesOf(*this, disp);
  btnFilter = ShukeiButton("btnFilter", "上の条件に当てはまるデータのみを表示する", grbDispJoken);
  disp->addWidget(btnFilter);
  upper->addWidget(grbDispJoken);
  memMain = new QPlainTextEdit(this);
  memMain->setObjectName(QStringLiteral("memMain"));
  memMain->setReadOnly(true);
  upper->addWidget(memMain, 1);

  auto* buttons = new QHBoxLayout;
  btnShukei = ShukeiButton("btnShukei", "集計", this);
  btnSaveShukeiFile = ShukeiButton("btnSaveShukeiFile", "集計した内容を保存する", this);
  btnSaveGridData = ShukeiButton("btnSaveGridData", "ファイル出力", this);
  btnClose = ShukeiButton("btnClose", "閉じる", this);
  for (QPushButton* b : {btnShukei, btnSaveShukeiFile, btnSaveGridData}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(btnClose);
  top->addLayout(buttons);

  pagShukeiBanei = new QTabWidget(this);
  pagShukeiBanei->setObjectName(QStringLiteral("pagShukeiBanei"));
  grdShukeiKettoF = ShukeiGrid("grdShukeiKettoF", ShukeiGridKind::BaneiF, pagShukeiBanei);
  grdShukeiKettoMF = ShukeiGrid("grdShukeiKettoMF", ShukeiGridKind::BaneiMF, pagShukeiBanei);
  pagShukeiBanei->addTab(grdShukeiKettoF, QStringLiteral("父"));
  pagShukeiBanei->addTab(grdShukeiKettoMF, QStringLiteral("母父"));
  top->addWidget(pagShukeiBanei, 1);

  // memMain exists from here on, so the progress object is replaced by one that writes into it. It
  // holds a plain pointer and does not own the box.
  progress_ = TShukeiWindowProgress(memMain);
  connect(btnShukei, &QPushButton::clicked, this, [this] { btnShukeiClick(); });
  connect(btnSaveShukeiFile, &QPushButton::clicked, this, [this] { btnSaveShukeiFileClick(); });
  connect(btnSaveGridData, &QPushButton::clicked, this, [this] { btnSaveGridDataClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  connect(btnFilter, &QPushButton::clicked, this, [this] { btnFilterClick(); });
  for (platform::QtGrid* grid : {grdShukeiKettoF, grdShukeiKettoMF}) {
    // edtBamei is passed by value, so this has to follow the building of the limit boxes. A
    // double-click then filters by the same route as the button.
    ConnectShukeiGridEvents(grid, true, edtBamei, [this] { btnFilterClick(); });
  }

  // FormCreate.
  btnFilter->setEnabled(false);
  if (ErrorLog != nullptr) {
    ErrorLog->SetShowDialog(1);
    ErrorLog->AddTaggedLine(kCaption, "起動");
  }
  // The keys hold pointers to six date texts in the settings, in the order of the boxes: index 0
  // is the first year and index 5 the last day.
  const ShukeiSetKeys keys = ShukeiBaneiSettings(*ConfigShukei);
  for (std::size_t i = 0; i < 6; ++i) boxes[i]->setText(QString::fromStdString(*keys.dates[i]));
  pagShukeiBanei->setCurrentIndex(0);
  LoadShukeiFiles();
  // A width or height of 0 counts as no stored size and keeps the 1000 by 700 set above.
  if (ConfigShukei->FormShukeiAllHeight != 0 && ConfigShukei->FormShukeiAllWidth != 0) {
    resize(ConfigShukei->FormShukeiAllWidth, ConfigShukei->FormShukeiAllHeight);
  }
  frmShukeiBanei = this;
}

// The window deletes itself on closing (WA_DeleteOnClose). The comparison keeps the pointer intact
// if it already refers to another window.
TfrmShukeiBanei::~TfrmShukeiBanei() {
  if (frmShukeiBanei == this) frmShukeiBanei = nullptr;
}

TfrmShukeiBanei* ShowFrmShukeiBanei() {
  // The constructor assigns frmShukeiBanei, which is why the pointer can be used below without
  // taking it from `window`. A stored height of 0 has the same effect here as ChildFormMaximize.
  if (frmShukeiBanei == nullptr) {
    auto* window = new TfrmShukeiBanei;
    OpenInMainFrame(window, Config->ChildFormMaximize || ConfigShukei->FormShukeiAllHeight == 0);
  }
  frmShukeiBanei->show();
  frmShukeiBanei->raise();
  return frmShukeiBanei;
}

// Both settings objects are saved last, so that the maximised state noted first and the dates
// taken from the boxes are included.
void TfrmShukeiBanei::closeEvent(QCloseEvent* event) {
  NoteShukeiWindowClosing(this, kCaption);
  StoreKikanSettings();
  ConfigShukei->ShukeiHohoIndex = 0;
  ConfigShukei->SaveSettings();
  Config->SaveSettings();
  event->accept();
}

// The order is part of the contract: it matches the date keys of the settings, and the period
// check names the faulty box by its index, so 3 means edtYYYY2.
std::array<TRightEdit*, 6> TfrmShukeiBanei::DateBoxes() const {
  return {edtYYYY1, edtMM1, edtDD1, edtYYYY2, edtMM2, edtDD2};
}

void TfrmShukeiBanei::btnCloseClick() { CloseShukeiWindow(this, kCaption); }

// Passing false also hides both grids and cuts them to their headers. Passing true shows them
// again but brings no rows back, so callers fill them in between.
void TfrmShukeiBanei::SetControlsEnabled(bool value) {
  for (QWidget* w : std::initializer_list<QWidget*>{grbKyotsuJoken, grbDispJoken, btnShukei, btnSaveShukeiFile, btnClose}) {
    w->setEnabled(value);
  }
  ShowShukeiGrids({grdShukeiKettoF, grdShukeiKettoMF}, value);
  btnFilter->setEnabled(value);
}

// Writes through the pointers into ConfigShukei in memory; the settings reach the disk when
// SaveSettings is called, as on closing.
void TfrmShukeiBanei::StoreKikanSettings() {
  const ShukeiSetKeys keys = ShukeiBaneiSettings(*ConfigShukei);
  const ShukeiDateTexts texts = ShukeiBoxTexts(DateBoxes());
  for (std::size_t i = 0; i < 6; ++i) *keys.dates[i] = texts[i];
}

void TfrmShukeiBanei::ShowKikanCaption() {
  const ShukeiSetKeys keys = ShukeiBaneiSettings(*ConfigShukei);
  ShukeiDateTexts period;
  for (std::size_t i = 0; i < 6; ++i) period[i] = *keys.dates[i];
  lblShukeiSetsumei->setText(QString::fromStdString(ShukeiKikanCaption(period)));
}

bool TfrmShukeiBanei::ReadFilter(ShukeiDisplayFilter& f, bool warn) {
  f.active = filterMark_;
  // This window has no turf, dirt or jump check boxes, so the surface tests are switched off.
  f.surfaceTests = false;
  return ReadShukeiLimitBoxes(limits_, f, warn);
}

void TfrmShukeiBanei::SetGridColWidths() {
  for (platform::QtGrid* grid : {grdShukeiKettoF, grdShukeiKettoMF}) {
    SetShukeiColWidths(grid->store(), ShukeiGridKind::BaneiF, 0);
  }
}

// Uses slots 5 and 6 because the aggregator's timer holds 0 to 4; WriteTimeReport relies on this
// numbering.
void TfrmShukeiBanei::ShowBoth(const ShukeiDisplayFilter& filter) {
  displayTimer_.Start(5);
  ShowShukeiRows(grdShukeiKettoF->store(), ShukeiGridKind::BaneiF, kettoF_, filter, progress_);
  displayTimer_.Stop();
  displayTimer_.Start(6);
  ShowShukeiRows(grdShukeiKettoMF->store(), ShukeiGridKind::BaneiMF, kettoMF_, filter, progress_);
  displayTimer_.Stop();
}

// Both files are read in one try block: if the sire file fails, the dam-sire file is not read
// either. The failure is logged and the controls are enabled all the same, so the window stays
// usable for a new run.
void TfrmShukeiBanei::LoadShukeiFiles() {
  ShowKikanCaption();
  SetControlsEnabled(false);
  SetGridColWidths();
  ShukeiDisplayFilter filter;
  ReadFilter(filter, false);
  try {
    LoadShukeiKetto(ShukeiKettoFile(*Config, "BAN", "F", 0), kettoF_, ShukeiSumForm::Integer);
    ShowShukeiRows(grdShukeiKettoF->store(), ShukeiGridKind::BaneiF, kettoF_, filter, progress_);
    LoadShukeiKetto(ShukeiKettoFile(*Config, "BAN", "MF", 0), kettoMF_, ShukeiSumForm::Integer);
    ShowShukeiRows(grdShukeiKettoMF->store(), ShukeiGridKind::BaneiMF, kettoMF_, filter, progress_);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, e.what());
  }
  // Set after the grids are filled, so the constructor's call reads the filter with `active` false
  // and later filter clicks read it with `active` true.
  filterMark_ = true;
  SetControlsEnabled(true);
}

void TfrmShukeiBanei::btnShukeiClick() {
  const auto started = std::chrono::steady_clock::now();
  SetControlsEnabled(false);
  filterMark_ = false;
  pagShukeiBanei->setCurrentIndex(0);
  // Emptied before the period check and the run, so neither a refused period nor a run that throws
  // leaves rows of an earlier result behind.
  kettoF_.clear();
  kettoMF_.clear();
  SetGridColWidths();
  // ShowBoth also runs on filter clicks, so the display slots are cleared before each run is
  // timed.
  displayTimer_.Reset();

  ShukeiPeriodCheck check;
  try {
    check = CheckShukeiPeriod(ShukeiBoxTexts(DateBoxes()));
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "馬券購入シミュレーション - 日付条件チェック", e.what(), "");
  }
  if (!check.ok) {
    if (!check.message.empty()) platform::ShowWarning(check.message);
    // Enabling comes before setFocus, because Qt gives no focus to a disabled widget.
    SetControlsEnabled(true);
    DateBoxes()[static_cast<std::size_t>(check.focus)]->setFocus();
    return;
  }

  try {
    banei_.Run(chkShukeiBabaBetsu->isChecked(), check.from, check.to, progress_);
    // The results are copied out of the aggregator, so filtering and saving do not need it again.
    kettoF_ = banei_.KettoF();
    kettoMF_ = banei_.KettoMF();
    ShukeiDisplayFilter filter;
    ReadFilter(filter, false);
    ShowBoth(filter);
    platform::ProcessMessages();
  } catch (const std::exception& e) {
    progress_.Close();
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "一括集計", e.what(), "");
  }
  if (ShukeiOperatorMode()) WriteTimeReport(std::chrono::steady_clock::now() - started);
  SetControlsEnabled(true);
  // The header takes one row, so a count above 1 means that at least one sire row is shown.
  if (grdShukeiKettoF->store().RowCount() > 1) filterMark_ = true;
}

void TfrmShukeiBanei::WriteTimeReport(std::chrono::nanoseconds total) {
  try {
    std::vector<std::pair<std::string, std::chrono::nanoseconds>> phases;
    // Phases 0 to 4 come from the aggregator and 5 and 6 from the display timer, which is asked
    // with the same index: phase 5 is its slot 5, not 0.
    for (int i = 0; i < 7; ++i) phases.emplace_back(kSlotLabels[i], i < 5 ? banei_.Timer().Total(i) : displayTimer_.Total(i));
    WriteShukeiTimeReport(ShukeiProgramPath("Log/ReportShukeiBanei.txt"), total, phases);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, e.what());
  }
}

// Integer is the form LoadShukeiFiles reads with, so the two must change together. If the second
// file fails, the first is already written, but the stored period and the caption stay as they
// were.
void TfrmShukeiBanei::btnSaveShukeiFileClick() {
  try {
    SaveShukeiKetto(ShukeiKettoFile(*Config, "BAN", "F", 0), kettoF_, ShukeiSumForm::Integer);
    SaveShukeiKetto(ShukeiKettoFile(*Config, "BAN", "MF", 0), kettoMF_, ShukeiSumForm::Integer);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->AddLine(e.what());
    platform::ShowError(e.what());
    return;
  }
  // The caption reads the settings, so the boxes have to be stored first.
  StoreKikanSettings();
  ShowKikanCaption();
  memMain->appendPlainText(QStringLiteral("集計ファイル保存しました"));
}

void TfrmShukeiBanei::btnSaveGridDataClick() {
  try {
    const std::string moisture = chkShukeiBabaBetsu->isChecked() ? "水分ごと" : "";
    const std::pair<platform::QtGrid*, const char*> grids[2] = {{grdShukeiKettoF, "Data/ばんえいこまかい集計（父）"},
                                                                {grdShukeiKettoMF, "Data/ばんえいこまかい集計（母父）"}};
    for (const auto& [grid, stem] : grids) {
      // A grid holding just its header writes no file. With the moisture box checked, "水分ごと" goes
      // between the stem and ".csv", which keeps the two kinds of output apart.
      if (grid->store().RowCount() > 1) SaveShukeiExport(ShukeiProgramPath(stem + moisture + ".csv"), grid->store());
    }
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, e.what());
  }
  memMain->appendPlainText(QStringLiteral("出力しました"));
}

void TfrmShukeiBanei::btnFilterClick() {
  ShukeiDisplayFilter filter;
  if (!ReadFilter(filter, true)) return;
  // Hiding cuts the old rows away before the tables in memory are shown again through the new
  // filter; no file is read.
  ShowShukeiGrids({grdShukeiKettoF, grdShukeiKettoMF}, false);
  SetGridColWidths();
  ShowBoth(filter);
  ShowShukeiGrids({grdShukeiKettoF, grdShukeiKettoMF}, true);
}
