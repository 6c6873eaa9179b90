/*
 * Collects race conditions and a period from the operator, scans the races once, and shows the
 * result grouped by up to two keys with average popularity and a deviation score. A run passes the
 * condition check, then the period check, then the scan, which fills `records_`. Changing a key
 * regroups those records into `groups_` without a new scan, and the display filter rereads
 * `groups_` alone. The inputs come from `Config` when the window is built and are handed back when
 * it closes. While a scan runs, `running_` keeps the window from closing.
 */
#include "statistics/FormRoughRaceInfo.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <exception>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/FormKeyFilter.h"
#include "core/RightEdit.h"
#include "core/UnitKeyFilter.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "core/UnitGeneralForms.h"
#include "core/UnitMainFrame.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/QtGrid.h"
#include "race/ClassRaceSearch.h"
#include "statistics/ClassShukeiFile.h"
#include "statistics/FormShukeiParts.h"
#include "statistics/FormShukeiProgress.h"
#include "statistics/UnitShukeiDisplay.h"

// The one open window, or null. The constructor sets it and the destructor resets it, so it must
// not be kept across a close.
TfrmRoughRaceInfo* frmRoughRaceInfo = nullptr;

namespace {

constexpr const char* kCaption = "荒れ荒れ情報（１着馬からＮ着馬までの平均人気）";
constexpr platform::GridColor kMoneyGreen = platform::GridRgb(192, 220, 192);
// Hidden last column that holds the row selection: "1" marks the selected row, any other text an
// unselected one.
constexpr int kColRoughSelect = 11;

// The position in this table becomes the button id, and the id is cast straight to `RoughKey1`.
// Captions, names and the enum therefore have to stay in the same order: 重賞, at position 8, must
// be `RoughKey1::Jusyo`.
const char* const kKey1Captions[] = {"指定なし", "競馬場",   "競馬場トラック", "コースこまかく", "コースざっくり",
                                     "競走種別", "競走条件", "重量種別",       "重賞"};
const char* const kKey1Names[] = {"radKey1None",    "radKey1JoCode",    "radKey1JoCodeTrackKubun",
                                  "radKey1Course0", "radKey1Course2",   "radKey1SyubetuCD",
                                  "radKey1JyokenCD", "radKey1JuryoCD",  "radKey1Jusyo"};
// Same rule as for the first key: position, button id and `RoughKey2` value are one number, with 0
// for no key.
const char* const kKey2Captions[] = {"指定なし", "開催日目", "馬場状態", "馬場区分"};
const char* const kKey2Names[] = {"radKey2None", "radKey2Nichiji", "radKey2BabaCD", "radKey2BabaKubun"};

// Replaces the items and selects `index`. An index beyond the list, as with 0 on an empty list,
// leaves the combo without a selection (-1) instead of pointing at a missing item.
void FillCombo(QComboBox* combo, const TComboList& list, int index) {
  combo->clear();
  for (const std::string& item : list.Items) combo->addItem(QString::fromStdString(item));
  combo->setCurrentIndex(index < combo->count() ? index : -1);
}

// The trimmed text of an edit box, so that blanks around a number do not reach the checks. A
// widget of another kind gives an empty string.
std::string Text(const QWidget* w) {
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text().trimmed().toStdString();
  return {};
}

}  // namespace

// Builds the controls first, then connects the signals, then fills the lists and restores the
// stored settings. The object names given here matter beyond styling: the checks name the faulty
// control by them and `findChild` looks it up.
TfrmRoughRaceInfo::TfrmRoughRaceInfo(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmRoughRaceInfo"));
  setWindowTitle(QString::fromUtf8(kCaption));
  // Closing deletes the window, so the global pointer has to be reset by the destructor.
  setAttribute(Qt::WA_DeleteOnClose);
  frmRoughRaceInfo = this;

  // Makes a number box whose width follows its length: 4 digits give 12 * 4 + 16 = 64 pixels, 2
  // digits give 40.
  const auto box = [this](QWidget* parent, const char* name, int length) {
    auto* e = new TRightEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setMaxLength(length);
    e->setFixedWidth(12 * length + 16);
    InstallKeyFilter(e, PermitIntOnly);
    return e;
  };
  const auto label = [](const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); };

  auto* top = new QVBoxLayout(this);
  auto* dates = new QHBoxLayout;
  dates->addWidget(label("開催年月日：", this));
  edtYYYY1 = box(this, "edtYYYY1", 4);
  edtMM1 = box(this, "edtMM1", 2);
  edtDD1 = box(this, "edtDD1", 2);
  edtYYYY2 = box(this, "edtYYYY2", 4);
  edtMM2 = box(this, "edtMM2", 2);
  edtDD2 = box(this, "edtDD2", 2);
  const char* const units[] = {"年", "月", "日～", "年", "月", "日"};
  // `DateBoxes` reads the six members, so it may be called only after all of them have been
  // created.
  const std::array<TRightEdit*, 6> boxes = DateBoxes();
  for (std::size_t i = 0; i < 6; ++i) {
    dates->addWidget(boxes[i]);
    dates->addWidget(label(units[i], this));
  }
  dates->addStretch();
  top->addLayout(dates);

  auto* middle = new QHBoxLayout;
  auto* joken = new QGroupBox(QStringLiteral("レース条件など"), this);
  auto* jg = new QGridLayout(joken);
  // Each combo takes two grid cells, its label at `col` and itself at `col + 1`; this is why the
  // callers pass columns 0 and 2.
  const auto combo = [&](const char* name, const char* caption, int row, int col) {
    auto* c = new QComboBox(joken);
    c->setObjectName(QString::fromUtf8(name));
    c->setMinimumWidth(140);
    jg->addWidget(label(caption, joken), row, col);
    jg->addWidget(c, row, col + 1);
    return c;
  };
  cboTohyoArea = combo("cboTohyoArea", "投票場所：", 0, 0);
  cboJomei = combo("cboJomei", "競馬場：", 1, 0);
  cboTrack = combo("cboTrack", "トラック：", 2, 0);
  cboShubetsu = combo("cboShubetsu", "競走種別：", 0, 2);
  cboJoken = combo("cboJoken", "競走条件：", 1, 2);
  cboJuryo = combo("cboJuryo", "重量種別：", 2, 2);
  // Takes the two member pointers by reference and sets them, so one call creates both boxes of a
  // from-to range and places them behind a shared label.
  const auto pair = [&](const char* caption, TRightEdit*& a, const char* na, TRightEdit*& b, const char* nb, int length,
                        int row, int col) {
    auto* line = new QHBoxLayout;
    a = box(joken, na, length);
    b = box(joken, nb, length);
    line->addWidget(a);
    line->addWidget(label("～", joken));
    line->addWidget(b);
    line->addStretch();
    jg->addWidget(label(caption, joken), row, col);
    jg->addLayout(line, row, col + 1);
  };
  pair("距離：", edtKyori1, "edtKyori1", edtKyori2, "edtKyori2", 4, 3, 0);
  pair("頭数：", edtTosu1, "edtTosu1", edtTosu2, "edtTosu2", 2, 3, 2);
  pair("レース：", edtRaceNo1, "edtRaceNo1", edtRaceNo2, "edtRaceNo2", 2, 4, 2);
  auto* baba = new QHBoxLayout;
  const char* const babaNames[4] = {"良", "稍重", "重", "不良"};
  for (std::size_t i = 0; i < 4; ++i) {
    chkBabaJotai[i] = new QCheckBox(QString::fromUtf8(babaNames[i]), joken);
    chkBabaJotai[i]->setObjectName(QStringLiteral("chkBabaJotai%1").arg(i + 1));
    chkBabaJotai[i]->setChecked(true);
    baba->addWidget(chkBabaJotai[i]);
  }
  jg->addWidget(label("馬場状態：", joken), 4, 0);
  jg->addLayout(baba, 4, 1);
  // The group is as tall as the key groups beside it: its rows stay together at its top.
  jg->setRowStretch(5, 1);
  middle->addWidget(joken);

  auto* right = new QVBoxLayout;
  auto* chaku = new QGroupBox(QStringLiteral("集計対象の着順"), this);
  auto* cl = new QHBoxLayout(chaku);
  edtChakujun2 = box(chaku, "edtChakujun2", 2);
  // This default applies each time the window opens: the box is neither stored in `Config` nor
  // emptied by `ClearJoken`.
  edtChakujun2->setText(QStringLiteral("3"));
  cl->addWidget(edtChakujun2);
  cl->addWidget(label("以内", chaku));
  cl->addStretch();
  right->addWidget(chaku);
  // Builds a radio group three to a row, with the table position as id. Position 7, for example,
  // lands in row 7 / 3 = 2, column 7 % 3 = 1.
  const auto keys = [&](QGroupBox*& group, QButtonGroup*& buttons, const char* title, const char* const* captions,
                        const char* const* names, int count) {
    group = new QGroupBox(QString::fromUtf8(title), this);
    auto* g = new QGridLayout(group);
    buttons = new QButtonGroup(this);
    for (int i = 0; i < count; ++i) {
      auto* b = new QRadioButton(QString::fromUtf8(captions[i]), group);
      b->setObjectName(QString::fromUtf8(names[i]));
      buttons->addButton(b, i);
      g->addWidget(b, i / 3, i % 3);
    }
  };
  keys(grpKey1, radKey1, "集計項目１", kKey1Captions, kKey1Names, 9);
  keys(grpKey2, radKey2, "集計項目２", kKey2Captions, kKey2Names, 4);
  right->addWidget(grpKey1);
  right->addWidget(grpKey2);
  middle->addLayout(right);

  auto* disp = new QGroupBox(QStringLiteral("表示条件"), this);
  auto* dl = new QHBoxLayout(disp);
  dl->addWidget(label("レース：", disp));
  edtDispRaceCount = box(disp, "edtDispRaceCount", 4);
  dl->addWidget(edtDispRaceCount);
  dl->addWidget(label("以上", disp));
  btnFilter = new QPushButton(QStringLiteral("表示絞込"), disp);
  btnFilter->setObjectName(QStringLiteral("btnFilter"));
  btnClear = new QPushButton(QStringLiteral("クリア"), disp);
  btnClear->setObjectName(QStringLiteral("btnClear"));
  dl->addWidget(btnFilter);
  dl->addWidget(btnClear);
  middle->addWidget(disp, 0, Qt::AlignTop);
  middle->addStretch();
  top->addLayout(middle);

  auto* buttons = new QHBoxLayout;
  btnSimulate = ShukeiButton("btnSimulate", "検証", this);
  btnSimulate->setDefault(true);
  btnClearJoken = ShukeiButton("btnClearJoken", "条件クリア", this);
  btnSaveGridData = ShukeiButton("btnSaveGridData", "ファイル出力", this);
  btnClose = ShukeiButton("btnClose", "閉じる", this);
  for (QPushButton* b : {btnSimulate, btnClearJoken, btnSaveGridData}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(btnClose);
  top->addLayout(buttons);

  // The grid's place is kept while the grid is hidden (before the first run and while it is
  // filled): the conditions stay at the top and the room below them waits for the grid.
  pnlGrid = new QWidget(this);
  pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
  auto* gridLayout = new QVBoxLayout(pnlGrid);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  grdShukei = new platform::QtGrid(pnlGrid);
  grdShukei->setObjectName(QStringLiteral("grdShukei"));
  grdShukei->SetRowSelect(true);
  gridLayout->addWidget(grdShukei);
  top->addWidget(pnlGrid, 1);
  platform::Grid& g = grdShukei->store();
  g.SetColCount(12);
  g.SetFixedRows(1);
  // Headings are centred, names stand left and figures right. Column 3 counts as a name column
  // only when 重賞 is grouped without a second key, the same case in which `SetGridHeader` widens
  // it.
  g.OnGetAlignment = [this](int col, int row, platform::GridAlign& a) {
    const bool jusyo = radKey1->checkedId() == static_cast<int>(RoughKey1::Jusyo) &&
                       radKey2->checkedId() == static_cast<int>(RoughKey2::None);
    if (row == 0) a = platform::GridAlign::Center;
    else a = col <= 2 || (col == 3 && jusyo) ? platform::GridAlign::Left : platform::GridAlign::Right;
  };
  // The colour comes from the selection column at paint time, so a click has to change cell texts
  // only.
  g.OnGetCellColor = [&g](int, int row, platform::GridCellStyle& style) {
    if (row < g.FixedRows()) return;
    style.background = g.Cells(kColRoughSelect, row) == "1" ? kMoneyGreen : platform::kGridWhite;
  };
  // Selects exactly one row by rewriting the flag in each data row, which also clears the previous
  // selection. Clicks on the heading or below the last row change nothing.
  grdShukei->OnClickCell = [&g](int, int row) {
    if (row < g.FixedRows() || row >= g.RowCount()) return;
    for (int r = g.FixedRows(); r < g.RowCount(); ++r) g.SetCells(kColRoughSelect, r, r == row ? "1" : "");
  };

  connect(btnSimulate, &QPushButton::clicked, this, [this] { btnSimulateClick(); });
  connect(btnFilter, &QPushButton::clicked, this, [this] { btnFilterClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(btnClearJoken, &QPushButton::clicked, this, [this] { btnClearJokenClick(); });
  connect(btnSaveGridData, &QPushButton::clicked, this, [this] { btnSaveGridDataClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  // `activated` fires for a choice by the user, not for `setCurrentIndex`. Code that sets the area
  // itself must call `cboTohyoAreaChange` afterwards, as `LoadSettings` and `ClearJoken` do.
  connect(cboTohyoArea, &QComboBox::activated, this, [this](int) { cboTohyoAreaChange(); });
  connect(radKey1, &QButtonGroup::idClicked, this, [this](int id) {
    // Grouping by 重賞 starts without a second key. `setChecked` does not raise `idClicked`, so the
    // regrouping below still runs once; the user may pick a second key again afterwards.
    if (id == static_cast<int>(RoughKey1::Jusyo)) radKey2->button(0)->setChecked(true);
    RefreshShukei();
  });
  connect(radKey2, &QButtonGroup::idClicked, this, [this](int) { RefreshShukei(); });
  // The range boxes are checked as soon as one is left or Enter is pressed, while the date boxes
  // wait for the run.
  for (TRightEdit* e : {edtKyori1, edtKyori2, edtTosu1, edtTosu2, edtRaceNo1, edtRaceNo2})
    connect(e, &QLineEdit::editingFinished, this, [this, e] { BoxExit(e); });

  // FormCreate.
  if (ErrorLog != nullptr) {
    ErrorLog->SetShowDialog(1);
    ErrorLog->AddTaggedLine(kCaption, "起動");
  }
  btnSaveGridData->setVisible(ShukeiOperatorMode());
  // The lists must be filled before `LoadSettings`, which compares each stored index with the
  // number of items.
  SetComboItems();
  filled_ = false;
  btnFilter->setEnabled(false);
  LoadSettings();
  grdShukei->hide();
  // The stored size counts only when both values are non-zero; otherwise `size_` keeps the value
  // it had.
  if (Config != nullptr && Config->FormBakenSimulationHeight != 0 && Config->FormBakenSimulationWidth != 0)
    size_ = QSize(Config->FormBakenSimulationWidth, Config->FormBakenSimulationHeight);
  resize(size_);
}

QSize TfrmRoughRaceInfo::sizeHint() const {
  // The stored or design size, or what the layout needs beyond it, within the frame's area.
  return WithinFrameArea(this, size_.expandedTo(QWidget::sizeHint()));
}

// The comparison keeps a window that is no longer the current one from wiping the pointer to its
// successor.
TfrmRoughRaceInfo::~TfrmRoughRaceInfo() {
  if (frmRoughRaceInfo == this) frmRoughRaceInfo = nullptr;
}

std::array<TRightEdit*, 6> TfrmRoughRaceInfo::DateBoxes() const {
  return {edtYYYY1, edtMM1, edtDD1, edtYYYY2, edtMM2, edtDD2};
}

// Fills the lists that do not depend on the area, then lets `cboTohyoAreaChange` fill the two that
// do.
void TfrmRoughRaceInfo::SetComboItems() {
  TComboList list;
  SetAreaCombo(list);
  FillCombo(cboTohyoArea, list, 0);
  SetTrackCombo(list);
  FillCombo(cboTrack, list, 0);
  // An exception here is logged without a dialog and the window still opens. The combos not yet
  // reached stay empty, and `ReadJoken` turns their missing selection into code 0.
  try {
    // The code list runs parallel to the combo items: the item at position n stands for
    // `shubetsuCodes_[n]`. The weight, course and central class lists work the same way.
    SetShubetsuCombo(list, shubetsuCodes_);
    FillCombo(cboShubetsu, list, 0);
    SetJuryoCombo(list, juryoCodes_);
    FillCombo(cboJuryo, list, 0);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, "荒れ荒れ情報 - 条件リスト構成", e.what(), "");
  }
  cboTohyoAreaChange();
}

// Central and regional racing have different class lists. The regional one has no codes, so
// `jokenCodes_` is emptied; stale central codes would otherwise be matched to regional items. An
// empty area is treated as central.
void TfrmRoughRaceInfo::FillClassCombo() {
  TComboList list;
  const QString area = cboTohyoArea->currentText();
  if (!area.isEmpty() && area != QStringLiteral("中央")) {
    SetClassComboNAR(list);
    jokenCodes_.clear();
  } else {
    SetClassComboJRA(list, jokenCodes_);
  }
  FillCombo(cboJoken, list, 0);
}

// Rebuilds the course and class lists for the chosen area and puts both back to their first item,
// so an earlier choice in either is lost.
void TfrmRoughRaceInfo::cboTohyoAreaChange() {
  TComboList area;
  SetAreaCombo(area);
  // The course list is derived from a `TComboList`, not from the widget, so the area list is built
  // again and given the widget's current position.
  area.ItemIndex = cboTohyoArea->currentIndex();
  TComboList courses;
  SetKeibajoCombo(area, courses, courseCodes_);
  FillCombo(cboJomei, courses, 0);
  FillClassCombo();
}

// Restores the inputs from `Config`. The area has to come before the course and the class, because
// setting it refills both lists and would undo their selection.
void TfrmRoughRaceInfo::LoadSettings() {
  if (Config == nullptr) return;
  const TConfig& c = *Config;
  const std::array<const std::string*, 6> dates = {&c.RRIYYYY1, &c.RRIMM1, &c.RRIDD1, &c.RRIYYYY2, &c.RRIMM2, &c.RRIDD2};
  const std::array<TRightEdit*, 6> boxes = DateBoxes();
  for (std::size_t i = 0; i < 6; ++i) boxes[i]->setText(QString::fromStdString(*dates[i]));
  // An area index out of range falls back to the first item, since other lists depend on it. The
  // other combos are left unselected in that case.
  cboTohyoArea->setCurrentIndex(c.RRIJRAFlagIndex < cboTohyoArea->count() ? c.RRIJRAFlagIndex : 0);
  cboTohyoAreaChange();
  cboJomei->setCurrentIndex(c.RRIJomeiIndex < cboJomei->count() ? c.RRIJomeiIndex : -1);
  cboTrack->setCurrentIndex(c.RRITrackIndex < cboTrack->count() ? c.RRITrackIndex : -1);
  edtKyori1->setText(QString::fromStdString(c.RRIKyori1));
  edtKyori2->setText(QString::fromStdString(c.RRIKyori2));
  const bool baba[4] = {c.RRIBabaJotai1, c.RRIBabaJotai2, c.RRIBabaJotai3, c.RRIBabaJotai4};
  for (std::size_t i = 0; i < 4; ++i) chkBabaJotai[i]->setChecked(baba[i]);
  cboShubetsu->setCurrentIndex(c.RRIShubetsuIndex < cboShubetsu->count() ? c.RRIShubetsuIndex : -1);
  FillClassCombo();
  // The class is stored by name because its position differs between the central and regional
  // lists. A name not in the present list gives -1, no selection.
  cboJoken->setCurrentIndex(cboJoken->findText(QString::fromStdString(OldJokenNameToNew(c.RRIJokenName))));
  cboJuryo->setCurrentIndex(c.RRIJuryoIndex < cboJuryo->count() ? c.RRIJuryoIndex : -1);
  edtTosu1->setText(QString::fromStdString(c.RRITosu1));
  edtTosu2->setText(QString::fromStdString(c.RRITosu2));
  edtRaceNo1->setText(QString::fromStdString(c.RRIRaceNo1));
  edtRaceNo2->setText(QString::fromStdString(c.RRIRaceNo2));
  // `button` returns null for an id that no button has, and the check then leaves the group as it
  // is.
  if (QAbstractButton* b = radKey1->button(static_cast<int>(RoughKey1FromIndex(c.RRIShukeiKey1Index)))) b->setChecked(true);
  if (QAbstractButton* b = radKey2->button(c.RRIShukeiKey2Index < 4 ? c.RRIShukeiKey2Index : 0)) b->setChecked(true);
}

// Copies the inputs into `Config`, the counterpart of `LoadSettings`. The texts are stored as
// typed, unchecked and untrimmed, so an unfinished entry comes back when the window is next
// opened.
void TfrmRoughRaceInfo::SaveSettings() {
  if (Config == nullptr) return;
  TConfig& c = *Config;
  const std::array<std::string*, 6> dates = {&c.RRIYYYY1, &c.RRIMM1, &c.RRIDD1, &c.RRIYYYY2, &c.RRIMM2, &c.RRIDD2};
  const std::array<TRightEdit*, 6> boxes = DateBoxes();
  for (std::size_t i = 0; i < 6; ++i) *dates[i] = boxes[i]->text().toStdString();
  c.RRIJRAFlagIndex = cboTohyoArea->currentIndex();
  c.RRIJomeiIndex = cboJomei->currentIndex();
  c.RRITrackIndex = cboTrack->currentIndex();
  c.RRIKyori1 = edtKyori1->text().toStdString();
  c.RRIKyori2 = edtKyori2->text().toStdString();
  c.RRIBabaJotai1 = chkBabaJotai[0]->isChecked();
  c.RRIBabaJotai2 = chkBabaJotai[1]->isChecked();
  c.RRIBabaJotai3 = chkBabaJotai[2]->isChecked();
  c.RRIBabaJotai4 = chkBabaJotai[3]->isChecked();
  c.RRIShubetsuIndex = cboShubetsu->currentIndex();
  c.RRIJokenName = cboJoken->currentText().toStdString();
  c.RRIJuryoIndex = cboJuryo->currentIndex();
  c.RRITosu1 = edtTosu1->text().toStdString();
  c.RRITosu2 = edtTosu2->text().toStdString();
  c.RRIRaceNo1 = edtRaceNo1->text().toStdString();
  c.RRIRaceNo2 = edtRaceNo2->text().toStdString();
  // 競馬場トラック has no stored index: the previous one stays.
  const int key1 = RoughKey1ToIndex(static_cast<RoughKey1>(std::max(0, radKey1->checkedId())));
  if (key1 >= 0) c.RRIShukeiKey1Index = static_cast<std::uint8_t>(key1);
  // `checkedId` is -1 when nothing is checked; that is stored as 0, no key, rather than wrapping
  // round to 255.
  c.RRIShukeiKey2Index = static_cast<std::uint8_t>(std::max(0, radKey2->checkedId()));
}

// Turns the controls into a condition record. Position 0 in the course, type, class and weight
// lists means no restriction, so 0 and -1 both give an empty or zero code, while position 3 gives
// the fourth entry of the code list. The result is always true: limits are tested by
// `CheckRoughJoken`, and the period is added by `btnSimulateClick`.
bool TfrmRoughRaceInfo::ReadJoken(TRoughJoken& j) {
  j.AreaIndex = cboTohyoArea->currentIndex();
  j.AreaText = cboTohyoArea->currentText().toStdString();
  const int course = cboJomei->currentIndex();
  j.KeibajoCode = course > 0 && course < static_cast<int>(courseCodes_.size()) ? courseCodes_[static_cast<std::size_t>(course)] : "";
  j.TrackIndex = std::max(0, cboTrack->currentIndex());
  const int shubetsu = cboShubetsu->currentIndex();
  j.ShubetsuCode = shubetsu > 0 && shubetsu < static_cast<int>(shubetsuCodes_.size()) ? shubetsuCodes_[static_cast<std::size_t>(shubetsu)] : 0;
  const int jokenIndex = cboJoken->currentIndex();
  // For a regional area `jokenCodes_` is empty, so the code is 0 whatever is chosen and
  // `JokenText` alone carries the class.
  j.JokenCode = jokenIndex > 0 && jokenIndex < static_cast<int>(jokenCodes_.size()) ? jokenCodes_[static_cast<std::size_t>(jokenIndex)] : 0;
  j.JokenText = cboJoken->currentText().toStdString();
  const int juryo = cboJuryo->currentIndex();
  j.JuryoCode = juryo > 0 && juryo < static_cast<int>(juryoCodes_.size()) ? juryoCodes_[static_cast<std::size_t>(juryo)] : 0;
  j.Kyori1 = Text(edtKyori1);
  j.Kyori2 = Text(edtKyori2);
  j.Tosu1 = Text(edtTosu1);
  j.Tosu2 = Text(edtTosu2);
  j.RaceNo1 = Text(edtRaceNo1);
  j.RaceNo2 = Text(edtRaceNo2);
  for (std::size_t i = 0; i < 4; ++i) j.Baba[i] = chkBabaJotai[i]->isChecked();
  j.Chakujun = RoughChakujun(Text(edtChakujun2));
  j.Jusyo = radKey1->checkedId() == static_cast<int>(RoughKey1::Jusyo);
  return true;
}

// The check before a run. On a failure it warns, empties the box if the check asks for it, puts
// the focus there and returns false; an exception is logged and also returns false, so no scan
// starts on conditions that could not be tested.
bool TfrmRoughRaceInfo::CheckJoken() {
  try {
    TRoughJoken j;
    ReadJoken(j);
    if (const auto failure = CheckRoughJoken(j)) {
      platform::ShowWarning(failure->Message);
      if (auto* w = findChild<QWidget*>(QString::fromStdString(failure->Control))) {
        if (auto* e = qobject_cast<QLineEdit*>(w); e != nullptr && failure->ClearBox) e->clear();
        w->setFocus();
      }
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "馬券購入シミュレーション - 検索条件チェック", e.what(), "");
    return false;
  }
}

// Runs the full condition check when a range box is left, but reports a failure only if it belongs
// to that range. A failure elsewhere stays silent until the run, so the user is not pulled to a
// box not yet filled in.
void TfrmRoughRaceInfo::BoxExit(TRightEdit* box) {
  TRoughJoken j;
  ReadJoken(j);
  const auto failure = CheckRoughJoken(j);
  if (!failure) return;
  // Only the check of the box left (and its partner) speaks here.
  const std::string name = box->objectName().toStdString();
  // Partners differ in their last character only: `edtKyori1` and `edtKyori2` both shorten to
  // `edtKyori`. New range boxes must keep this naming.
  if (failure->Control.substr(0, failure->Control.size() - 1) != name.substr(0, name.size() - 1)) return;
  platform::ShowWarning(failure->Message);
  if (auto* e = findChild<QLineEdit*>(QString::fromStdString(failure->Control))) {
    if (failure->ClearBox) e->clear();
    e->setFocus();
  }
}

// Checks conditions and period first, while nothing has been changed yet, so a refused run leaves
// the previous result on the screen.
void TfrmRoughRaceInfo::btnSimulateClick() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, "「シミュレーション」ボタン");
  if (!CheckJoken()) return;
  TRoughJoken joken;
  ReadJoken(joken);
  {
    ShukeiDateTexts texts;
    const std::array<TRightEdit*, 6> boxes = DateBoxes();
    for (std::size_t i = 0; i < 6; ++i) texts[i] = boxes[i]->text().trimmed().toStdString();
    ShukeiPeriodCheck period;
    try {
      period = CheckShukeiPeriod(texts);
    } catch (const std::exception& e) {
      if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "馬券購入シミュレーション - 日付条件チェック", e.what(), "");
      return;
    }
    // Two valid dates can still be in the wrong order: 10 May to 1 May of one year is refused,
    // while the same day twice is a period of one day.
    if (period.ok && period.from > period.to) {
      period.ok = false;
      period.message = "日付の値が不正です";
    }
    if (!period.ok) {
      platform::ShowWarning(period.message);
      // `focus` is a position among the six boxes, in the order `DateBoxes` gives them.
      boxes[static_cast<std::size_t>(period.focus)]->setFocus();
      return;
    }
    joken.From = period.from;
    joken.To = period.to;
  }

  // Messages are let through during the scan, so the frame and the buttons are disabled
  // beforehand; otherwise a second run could start inside the first.
  QWidget* frame = MainFrameWindow();
  if (frame != nullptr) frame->setEnabled(false);
  for (QPushButton* b : {btnSimulate, btnClearJoken, btnClose}) b->setEnabled(false);
  // Makes `closeEvent` refuse, which keeps this object alive while the scan is still on the stack.
  running_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Declared before `restore`, so it is destroyed after it and can still be closed from there.
  TShukeiWindowProgress progress(nullptr);
  // Ends the run in its destructor, so the window becomes usable again even when the scan throws.
  // Result display is part of this step: the scan itself only delivers records.
  struct Restore {
    TfrmRoughRaceInfo* w;
    QWidget* frame;
    TShukeiWindowProgress& progress;
    ~Restore() {
      progress.Close();
      // Must come before `filled_` is set: while that is false, `ShowShukei` ignores the minimum
      // race count, so a new result first appears in full.
      w->RefreshShukei();
      w->filled_ = true;
      w->btnFilter->setEnabled(true);
      QApplication::restoreOverrideCursor();
      for (QPushButton* b : {w->btnSimulate, w->btnClearJoken, w->btnClose}) b->setEnabled(true);
      w->running_ = false;
      if (frame != nullptr) frame->setEnabled(true);
    }
  } restore{this, frame, progress};
  progress.Start("しばらくお待ち下さい", true, true);
  progress.SetMessage2("");
  // Gives the progress window a chance to appear before the scan takes over.
  platform::ProcessMessages();
  // The old records go before the scan starts. If it throws, `records_` stays empty and no earlier
  // result is shown under the new conditions.
  records_.clear();
  grdShukei->store().ClearToHeader();
  SetGridHeader();
  // Needed from the second run on, where the flag is still true from the run before.
  filled_ = false;
  ++scanCount_;
  TRoughRaceScan scan(joken, progress);
  scan.Run();
  records_ = std::move(scan.Records());
}

// Regroups the records already held by the two chosen keys and shows them. It costs no new scan,
// so each click on a key can call it. With either group unchecked the id is -1, which is no key
// value, and the grid is just hidden.
void TfrmRoughRaceInfo::RefreshShukei() {
  if (radKey1->checkedId() < 0 || radKey2->checkedId() < 0) {
    grdShukei->hide();
    return;
  }
  grpKey1->setEnabled(false);
  grpKey2->setEnabled(false);
  // Enables the key groups again on each way out, an exception included.
  struct Enable {
    TfrmRoughRaceInfo* w;
    ~Enable() {
      w->grpKey1->setEnabled(true);
      w->grpKey2->setEnabled(true);
    }
  } enable{this};
  grdShukei->store().ClearToHeader();
  SetGridHeader();
  groups_ = MakeRoughShukei(records_, static_cast<RoughKey1>(radKey1->checkedId()),
                            static_cast<RoughKey2>(radKey2->checkedId()));
  // The deviations compare the groups with one another, so all groups must exist first, and they
  // must be worked out before `ShowShukei` reads `groups_`.
  CalcRoughHensachi(groups_, deviation_);
  ShowShukei();
}

// Writes the headings and sets the widths for the chosen keys. Columns are hidden by width 0
// rather than removed, so the column numbers stay the same for each choice of keys.
void TfrmRoughRaceInfo::SetGridHeader() {
  platform::Grid& g = grdShukei->store();
  const int key1 = radKey1->checkedId();
  const int key2 = radKey2->checkedId();
  const bool jusyo = key1 == static_cast<int>(RoughKey1::Jusyo) && key2 == static_cast<int>(RoughKey2::None);
  const auto caption = [](QButtonGroup* group, const char* fallback) {
    QAbstractButton* b = group->checkedButton();
    return b != nullptr && !b->text().isEmpty() ? b->text().toStdString() : std::string(fallback);
  };
  const char* const heads[12] = {"", "", "", "", "平均人気", "荒れ偏差値", "レース数", "単勝値", "複勝値",
                                 "ソートキー１", "ソートキー２", "選択"};
  for (int c = 0; c < 12; ++c) g.SetCells(c, 0, heads[c]);
  g.SetCells(1, 0, caption(radKey1, "キー１名称"));
  g.SetCells(3, 0, jusyo ? std::string("重賞") : caption(radKey2, "キー２名称"));
  // The sort keys and the selection flag stay readable in the cells though the user does not see
  // them.
  for (int c : {0, 2, 9, 10, 11}) g.SetColWidths(c, 0);
  for (int c = 4; c <= 8; ++c) g.SetColWidths(c, 96);
  // `<= 0` covers both 指定なし (0) and an unchecked group (-1): a key that is not used takes no room.
  g.SetColWidths(1, key1 <= 0 ? 0 : 160);
  g.SetColWidths(3, jusyo ? 160 : key2 <= 0 ? 0 : 96);
}

// Appends the rows of `groups_` below the header. It does not clear the grid, so callers do that
// first; otherwise the rows would appear twice.
void TfrmRoughRaceInfo::ShowShukei() {
  grdShukei->hide();
  platform::Grid& g = grdShukei->store();
  if (!groups_.empty()) {
    // Left unset, it means no limit. That is so when the box is empty or not a number, and during
    // the first display after a scan; with "10" in the box and `filled_` true it becomes 10.
    std::optional<int> minRaces;
    bool ok = false;
    const int count = edtDispRaceCount->text().trimmed().toInt(&ok);
    if (filled_ && ok) minRaces = count;
    platform::GridUpdate update(g);
    for (const RoughRow& row : RoughDisplayRows(groups_, minRaces)) {
      const int r = g.AddRow();
      // Columns 0 to 10 come from the row; column 11 is left to the click handler.
      for (int c = 0; c < 11; ++c) g.SetCells(c, r, row[static_cast<std::size_t>(c)]);
    }
  }
  grdShukei->show();
}

// Applies the minimum race count to the groups at hand. They are not recalculated, so the
// deviations still refer to all groups, including those the filter leaves out.
void TfrmRoughRaceInfo::btnFilterClick() {
  grdShukei->hide();
  grdShukei->store().ClearToHeader();
  ShowShukei();
}

// With the box empty, `ShowShukei` finds no limit and all groups return.
void TfrmRoughRaceInfo::btnClearClick() {
  edtDispRaceCount->clear();
  SetGridHeader();
  btnFilterClick();
}

// Resets the search conditions. The number of places counted, the two keys and the display filter
// are kept, as is the result on the screen.
void TfrmRoughRaceInfo::ClearJoken() {
  for (TRightEdit* b : DateBoxes()) b->clear();
  cboTohyoArea->setCurrentIndex(0);
  // Has to come before the selections are removed, because it refills the course and class lists
  // and selects their first item.
  cboTohyoAreaChange();
  for (QComboBox* c : {cboJomei, cboTrack, cboShubetsu, cboJoken, cboJuryo}) c->setCurrentIndex(-1);
  for (TRightEdit* b : {edtKyori1, edtKyori2, edtTosu1, edtTosu2, edtRaceNo1, edtRaceNo2}) b->clear();
  for (QCheckBox* c : chkBabaJotai) c->setChecked(true);
}

void TfrmRoughRaceInfo::btnClearJokenClick() {
  if (platform::AskYesNo("設定済みの全条件をクリアしますか？")) ClearJoken();
}

void TfrmRoughRaceInfo::btnSaveGridDataClick() {
  const platform::Grid& g = grdShukei->store();
  if (g.RowCount() > g.FixedRows()) {
    std::string text;
    for (int r = 0; r < g.RowCount(); ++r) {
      // Columns 0 to 8 are written, heading row included and hidden ones too; the sort keys and
      // the selection are left out.
      for (int c = 0; c <= 8; ++c) text += (c > 0 ? "," : "") + g.Cells(c, r);
      text += "\r\n";
    }
    if (g.RowCount() > 2) {
      // The part of the file name for a key: its caption, or なし for id 0 and for no checked
      // button.
      const auto caption = [](QButtonGroup* group) {
        QAbstractButton* b = group->checkedButton();
        return b != nullptr && group->checkedId() > 0 ? b->text().toStdString() : std::string("なし");
      };
      const platform::DateTime now = platform::Clock::Now();
      const platform::Date day = platform::DateOf(now);
      // Seconds since midnight, split below into hours, minutes and seconds: 32707 gives 9, 545 %
      // 60 = 5 and 7, so the stamp ends in `_090507`.
      const auto secs = std::chrono::duration_cast<std::chrono::seconds>(platform::TimeOfDay(now)).count();
      char stamp[64];
      std::snprintf(stamp, sizeof stamp, "%04d%02u%02u_%02lld%02lld%02lld", static_cast<int>(day.year()),
                    static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()), static_cast<long long>(secs / 3600),
                    static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60));
      try {
        SaveShukeiText(ShukeiProgramPath("Data/シミュ集計" + cboTohyoArea->currentText().toStdString() + "キー１" +
                                         caption(radKey1) + "キー２" + caption(radKey2) + std::string(stamp) + ".csv"),
                       text);
      } catch (const std::exception& e) {
        if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "荒れ荒れ情報 - ファイル出力", e.what(), "");
        // Leaves before the success message, so a failed write is not reported as done.
        return;
      }
    }
  }
  platform::ShowInformation("出力しました");
}

void TfrmRoughRaceInfo::btnCloseClick() { CloseShukeiWindow(this, kCaption); }

void TfrmRoughRaceInfo::closeEvent(QCloseEvent* event) {
  if (running_) {  // the run lets messages through; the window goes only after it
    event->ignore();
    return;
  }
  // `SaveSettings` is passed as a callback and reads the widgets, so it has to run while they
  // still exist, before the accepted close deletes the window.
  NoteSimulationSizedWindowClosing(this, kCaption, [this] { SaveSettings(); });
  event->accept();
}

// Keeps to one window: an open one is only raised, with its inputs and result intact. A new one
// needs no assignment here because its constructor sets `frmRoughRaceInfo`.
TfrmRoughRaceInfo* ShowFrmRoughRaceInfo() {
  if (frmRoughRaceInfo == nullptr) {
    auto* window = new TfrmRoughRaceInfo;
    ShowInFrame(window, Config != nullptr && Config->ChildFormMaximize);
  }
  RaiseInFrame(frmRoughRaceInfo);
  return frmRoughRaceInfo;
}
