/*
 * Lets the user tick breeders in a grid and writes the ticked codes, with one of three patterns,
 * into labels of the calling window. The constructor loads the breeders once, and DispBRInfo
 * filters that copy in memory by the texts in the threshold boxes. DispBRInfo sets the ticks from
 * chosen_, while Recount goes the other way and rebuilds chosen_ and ticks_ from the grid.
 * SetSelectInfo therefore has to be followed by DispBRInfo before anything recounts, or the grid's
 * old ticks replace the choice passed in.
 */
#include "simulation/FormSelectBRJRA.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralForms.h"
#include "platform/DialogService.h"
#include "platform/QtGrid.h"
#include "simulation/ClassSimulationFilter.h"
#include "simulation/FormSelectCaller.h"

TfrmSelectBRJRA* frmSelectBRJRA = nullptr;

namespace {

constexpr const char* kCaption = "生産者の選択";
// The dialog's height: as much room for the list as a screen of 768 lines leaves under a title bar.
constexpr int kHeight = 690;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The dialog's refusals are plain boxes without an icon.
void Plain(const std::string& text) {
  platform::Dialogs().MessageBox(text, "", platform::MsgIcon::None, platform::MsgButtons::Ok, platform::MsgResult::Ok);
}

using BoxMember = std::string TConfig::*;
// Shares its order with boxes_: nine keys for this year, then nine for the cumulative results, so
// box side * 9 + i belongs to the key at the same index. The cumulative first-place box, for
// example, is 1 * 9 + 2 = 11, SelectBRRuiChaku1. Moving an entry here alone would load and save a
// box under another box's setting.
constexpr std::array<BoxMember, 18> kBoxKeys = {
    &TConfig::SelectBRHonSyokinKMan, &TConfig::SelectBRHonSyokin1So, &TConfig::SelectBRHonChaku1,
    &TConfig::SelectBRHonChaku2,     &TConfig::SelectBRHonChaku3,    &TConfig::SelectBRHonChakukei,
    &TConfig::SelectBRHonRitsu1,     &TConfig::SelectBRHonRitsu2,    &TConfig::SelectBRHonRitsu3,
    &TConfig::SelectBRRuiSyokinOku,  &TConfig::SelectBRRuiSyokin1So, &TConfig::SelectBRRuiChaku1,
    &TConfig::SelectBRRuiChaku2,     &TConfig::SelectBRRuiChaku3,    &TConfig::SelectBRRuiChakukei,
    &TConfig::SelectBRRuiRitsu1,     &TConfig::SelectBRRuiRitsu2,    &TConfig::SelectBRRuiRitsu3};
constexpr std::array<const char*, 9> kBoxStems = {"SyokinKMan", "Syokin1So", "Chaku1", "Chaku2", "Chaku3",
                                                  "Chakukei",   "Ritsu1",    "Ritsu2", "Ritsu3"};
constexpr std::array<const char*, 9> kBoxCaptions = {"賞金：", "１走賞金：", "１着数：", "２着数：", "３着数：",
                                                     "着数計：", "勝率：", "連対率：", "複勝率："};
constexpr std::array<const char*, 9> kBoxUnits = {"千万円以上", "万円以上", "以上", "以上", "以上",
                                                  "以上",       "%以上",   "%以上", "%以上"};

// Each side takes ten columns, 4 to 13 for this year and 14 to 23 for the cumulative results, so
// the same offsets from kColHon or kColRui serve both.
enum Col : int { kColCheck, kColCode, kColName, kColKana, kColHon = 4, kColRui = 14, kColCount = 24 };

}  // namespace

TfrmSelectBRJRA::TfrmSelectBRJRA(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSelectBRJRA"));
  setWindowTitle(QString::fromUtf8(kCaption));
  auto* root = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  root->addLayout(top);
  auto* patternBox = new QGroupBox(QStringLiteral("生産者の選択パターン"), this);
  patternBox->setObjectName(QStringLiteral("rdoSelectPattern"));
  auto* patternLayout = new QVBoxLayout(patternBox);
  rdoSelectPattern = new QButtonGroup(patternBox);
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(Q(TSimulationFilter::SelectBRPatternCaption(i)), patternBox);
    patternLayout->addWidget(b);
    // The button id is the pattern index itself, 0 to 2, so SetSelectInfo can look a button up by
    // index and btnSetBRClick can read it back with checkedId().
    rdoSelectPattern->addButton(b, i);
  }
  top->addWidget(patternBox);
  auto* filterGroup = new QGroupBox(QStringLiteral("表示の絞り込み条件（チェック済みのものは常に表示します）"), this);
  auto* filterLayout = new QHBoxLayout(filterGroup);
  for (int side = 0; side < 2; ++side) {
    auto* g = new QGroupBox(side == 0 ? QStringLiteral("本年の成績") : QStringLiteral("累計の成績"), filterGroup);
    if (side == 0) g->setObjectName(QStringLiteral("grpHon"));
    auto* grid = new QGridLayout(g);
    for (std::size_t i = 0; i < 9; ++i) {
      std::string stem = kBoxStems[i];
      const char* unit = kBoxUnits[i];
      // The cumulative prize is entered in units of 100 million yen, not the 10 million of this
      // year's box, so its name stem and unit label differ; the other eight rows share both.
      if (side == 1 && i == 0) stem = "SyokinOku", unit = "億円以上";
      auto* e = new QLineEdit(g);
      e->setObjectName(Q(std::string(side == 0 ? "edtHon" : "edtRui") + stem));
      e->setFixedWidth(56);
      const int r = static_cast<int>(i);
      grid->addWidget(new QLabel(QString::fromUtf8(kBoxCaptions[i]), g), r, 0);
      grid->addWidget(e, r, 1);
      grid->addWidget(new QLabel(QString::fromUtf8(unit), g), r, 2);
      boxes_[static_cast<std::size_t>(side) * 9 + i] = e;
    }
    filterLayout->addWidget(g);
  }
  auto* filterButtons = new QVBoxLayout;
  btnFilter = new QPushButton(QStringLiteral("上の条件に当てはまるデータのみを表示する"), filterGroup);
  btnFilter->setObjectName(QStringLiteral("btnFilter"));
  btnClear = new QPushButton(QStringLiteral("クリア"), filterGroup);
  btnClear->setObjectName(QStringLiteral("btnClear"));
  filterButtons->addWidget(btnFilter);
  filterButtons->addWidget(btnClear);
  filterButtons->addStretch();
  filterLayout->addLayout(filterButtons);
  top->addWidget(filterGroup, 1);

  auto* mid = new QHBoxLayout;
  root->addLayout(mid);
  txtTaishoJokenCount = new QLabel(this);
  txtTaishoJokenCount->setObjectName(QStringLiteral("txtTaishoJokenCount"));
  mid->addWidget(txtTaishoJokenCount);
  mid->addWidget(new QLabel(QStringLiteral("件"), this));
  memo = new QPlainTextEdit(this);
  memo->setReadOnly(true);
  memo->setMaximumHeight(64);
  mid->addWidget(memo, 1);

  grdMain = new platform::QtGrid(this);
  grdMain->setObjectName(QStringLiteral("grdMain"));
  root->addWidget(grdMain, 1);
  auto* buttons = new QHBoxLayout;
  root->addLayout(buttons);
  buttons->addStretch();
  btnSetBR = new QPushButton(QStringLiteral("この画面の内容で設定"), this);
  btnSetBR->setObjectName(QStringLiteral("btnSetBR"));
  btnClose = new QPushButton(QStringLiteral("閉じる"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  buttons->addWidget(btnSetBR);
  buttons->addWidget(btnClose);
  connect(btnSetBR, &QPushButton::clicked, this, [this] { btnSetBRClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  connect(btnFilter, &QPushButton::clicked, this, [this] { btnFilterClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });

  // The boxes from the settings, the breeders once, the grid.
  if (Config != nullptr)
    for (std::size_t i = 0; i < boxes_.size(); ++i) boxes_[i]->setText(Q(Config->*kBoxKeys[i]));
  if (dmdKV != nullptr) breeders_ = LoadBRMasterInfo(dmdKV->conMaster);
  platform::Grid& g = grdMain->store();
  g.SetColCount(kColCount);
  g.SetRowCount(1);
  static const std::array<const char*, 10> sideHeads = {"賞金", "\r\n１走賞金", "\r\n１着数", "\r\n２着数", "\r\n３着数",
                                                        "\r\n着外数", "\r\n着数計", "\r\n勝率", "\r\n連対率", "\r\n複勝率"};
  g.SetCells(kColCheck, 0, "対象");
  g.SetCells(kColCode, 0, "生産者\r\nコード");
  g.SetCells(kColName, 0, "生産者名");
  g.SetCells(kColKana, 0, "生産者名カナ");
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 10; ++i)
      g.SetCells((side ? kColRui : kColHon) + i, 0, std::string(side ? "累計" : "本年") + sideHeads[static_cast<std::size_t>(i)]);
  // The width 0 at index 3 keeps the kana column in the grid, where DispBRInfo fills it, without
  // giving it room on screen.
  static const std::array<int, kColCount> widths = {48, 72, 120, 0, 88, 72, 48, 48, 48, 48, 48, 48,
                                                    48, 48, 104, 72, 48, 48, 48, 48, 48, 48, 48, 48};
  for (int c = 0; c < kColCount; ++c) g.SetColWidths(c, widths[static_cast<std::size_t>(c)]);
  // Most headers are two lines ("生産者\r\nコード", "本年\r\n１走賞金"): the header row holds two
  // lines of the grid's font and two pixels above and below them; the data rows keep theirs.
  const int twoLines = 2 * grdMain->fontMetrics().lineSpacing() + 4;
  // The measured pixels are divided by FontRatio() before they go into the store, and rounded up
  // so that the second line loses nothing: a line spacing of 15 gives 34, and at a ratio of 1.25
  // that is 27.2, stored as 28.
  g.SetRowHeights(0, static_cast<int>(std::ceil(twoLines / grdMain->FontRatio())));
  g.OnGetAlignment = [](int col, int row, platform::GridAlign& align) {
    if (row == 0 || col == kColCheck) {
      align = platform::GridAlign::Center;
    } else if (col <= kColKana) {
      align = platform::GridAlign::Left;
    } else {
      align = platform::GridAlign::Right;
    }
  };
  grdMain->OnCanEditCell = [this](int col, int row) {
    return grdMain->store().RowCount() > 1 && row >= 1 && col == kColCheck;
  };
  grdMain->OnCheckBoxClick = [this](int col, int row, bool) { grdMainCheckBoxClick(col, row); };
  grdMain->OnClickCell = [this](int col, int row) { grdMainClickCell(col, row); };
  DispBRInfo();
  memo->appendPlainText(QStringLiteral("最大２０件までの生産者が選択ができます。"));
  memo->appendPlainText(QStringLiteral("同名の生産者がいるのでご注意ください。"));
  memo->appendPlainText(QStringLiteral("累計賞金１０億円未満は表示してません。"));
  if (ErrorLog != nullptr) ErrorLog->SetShowDialog(1);
  Log("起動");
  // The threshold rows sit closely, so that the list below them shows its rows on a screen of
  // 768 lines.
  CompactRows(this);
  resize(1100, kHeight);
}

// The global may point at another dialog by now, so it is cleared only while it still names this
// one.
TfrmSelectBRJRA::~TfrmSelectBRJRA() {
  if (frmSelectBRJRA == this) frmSelectBRJRA = nullptr;
}

void TfrmSelectBRJRA::Log(const std::string& text) const {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, text);
}

// An index without a button, such as -1, leaves no pattern selected, and btnSetBRClick then
// refuses until the user picks one. The grid is not redrawn here.
void TfrmSelectBRJRA::SetSelectInfo(int patternIndex, const std::string& choice, const std::string& mode) {
  if (QAbstractButton* b = rdoSelectPattern->button(patternIndex)) {
    b->setChecked(true);
  } else if (QAbstractButton* checked = rdoSelectPattern->checkedButton()) {
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // around that one call.
    rdoSelectPattern->setExclusive(false);
    checked->setChecked(false);
    rdoSelectPattern->setExclusive(true);
  }
  mode_ = mode;
  choice_ = choice;
  chosen_ = SplitSelectBRChoice(choice);
}

TSelectBRThresholds TfrmSelectBRJRA::Thresholds() const {
  TSelectBRThresholds t;
  for (std::size_t i = 0; i < boxes_.size(); ++i) t[i] = boxes_[i]->text().toStdString();
  return t;
}

void TfrmSelectBRJRA::DispBRInfo() {
  platform::Grid& g = grdMain->store();
  const TSelectBRThresholds limits = Thresholds();
  {
    platform::GridUpdate update(g);
    g.ClearToHeader();
    const auto setSide = [&](int at, double prize, std::int64_t perStart, const std::array<std::int32_t, 6>& chaku,
                             std::int32_t kei, const std::array<double, 3>& ritsu, int y) {
      g.SetCells(at, y, FormatManYen(prize));
      g.SetCells(at + 1, y, FormatManYen(static_cast<double>(perStart)));
      for (int i = 0; i < 3; ++i) g.SetCells(at + 2 + i, y, std::to_string(chaku[static_cast<std::size_t>(i)]));
      // Of the six counts, the first three and index 5, under the 着外数 heading, are shown; indexes
      // 3 and 4 have no column.
      g.SetCells(at + 5, y, std::to_string(chaku[5]));
      g.SetCells(at + 6, y, std::to_string(kei));
      for (int i = 0; i < 3; ++i) g.SetCells(at + 7 + i, y, FormatFloatCut(1, ritsu[static_cast<std::size_t>(i)]));
    };
    for (const _BRMasterInfo& br : breeders_) {
      const bool chosen = std::find(chosen_.begin(), chosen_.end(), br.BreederCode) != chosen_.end();
      // A chosen breeder is shown even below the thresholds. Were it filtered out, the Recount at
      // the end would find no row for it and drop it from chosen_.
      if (!chosen && !PassesBRThresholds(br, limits)) continue;
      const int y = g.AddRow();
      g.AddCheckBox(kColCheck, y, chosen);
      g.SetCells(kColCode, y, br.BreederCode);
      g.SetCells(kColName, y, br.Name);
      g.SetCells(kColKana, y, br.Kana);
      setSide(kColHon, br.HonSyokin, br.HonSyokin1So, br.HonChaku, br.HonChakukei, br.HonRitsu, y);
      setSide(kColRui, br.RuiSyokin, br.RuiSyokin1So, br.RuiChaku, br.RuiChakukei, br.RuiRitsu, y);
    }
  }
  Recount();
}

// Collects the codes in row order, starting below the header. A chosen code without a row, for
// instance one that breeders_ lacks, drops out of chosen_ here.
void TfrmSelectBRJRA::Recount() {
  const platform::Grid& g = grdMain->store();
  chosen_.clear();
  ticks_ = 0;
  for (int y = 1; y < g.RowCount(); ++y) {
    if (!g.GetCheckBoxState(kColCheck, y)) continue;
    ++ticks_;
    chosen_.push_back(g.Cells(kColCode, y));
  }
  txtTaishoJokenCount->setText(QString::number(ticks_));
}

// The limit is tested after the new tick has been counted: with a maximum of 20, the 21st tick
// makes ticks_ 21 and is taken back, and the second Recount returns to 20 and removes its code
// from chosen_.
void TfrmSelectBRJRA::grdMainCheckBoxClick(int col, int row) {
  if (grdMain->store().RowCount() <= 1) return;
  Recount();
  if (ticks_ > kSelectBRMax) {
    grdMain->store().SetCheckBoxState(col, row, false);
    Plain("チェックできるのは２０件までです。");
  }
  Recount();
}

void TfrmSelectBRJRA::grdMainClickCell(int, int row) {
  platform::Grid& g = grdMain->store();
  if (row < 1 || row >= g.RowCount()) return;
  // Repaints all data rows because the row marked by the previous click is not remembered.
  for (int y = 1; y < g.RowCount(); ++y) g.SetRowColor(y, platform::kGridWhite);
  g.SetRowColor(row, platform::GridRgb(192, 220, 192));
}

void TfrmSelectBRJRA::StoreBoxes() {
  if (Config == nullptr) return;
  for (std::size_t i = 0; i < boxes_.size(); ++i) Config->*kBoxKeys[i] = boxes_[i]->text().toStdString();
  Config->SaveSettings();
}

// The thresholds are saved before the checks, so they are kept even when the dialog refuses and
// stays open.
void TfrmSelectBRJRA::btnSetBRClick() {
  StoreBoxes();
  const int pattern = rdoSelectPattern->checkedId();
  if (pattern < 0) {
    Plain("「生産者の選択パターン」を選択してください。");
    return;
  }
  Recount();
  // Patterns 1 and 2 buy only the ticked breeders or leave them out, so both need at least one
  // tick; pattern 0 goes through with none.
  if (ticks_ == 0 && pattern == 1) {
    Plain("「チェックをした生産者だけを買う」を選択した場合は生産者を１つ以上選択してください。");
    return;
  }
  if (ticks_ == 0 && pattern == 2) {
    Plain("「チェックをした生産者は買わない」を選択した場合は生産者を１つ以上選択してください。");
    return;
  }
  std::string codes;
  // The codes are joined in grid order without a separator, so a reader of the label has to know
  // where each one ends.
  for (const std::string& c : chosen_) codes += c;
  // A mode other than "SIM" goes to the "AUTO" window. Without a registered window nothing is
  // written, and a label the window lacks is skipped; the dialog is accepted either way.
  if (QWidget* caller = SelectCaller(mode_ == "SIM" ? "SIM" : "AUTO")) {
    const auto put = [&](const char* name, const std::string& text) {
      if (auto* l = caller->findChild<QLabel*>(QString::fromUtf8(name))) l->setText(Q(text));
    };
    put("lblUma1SelectBRPatternIndex", std::to_string(pattern));
    put("lblUma1SelectBRPatternCaption", TSimulationFilter::SelectBRPatternCaption(pattern));
    put("lblUma1SelectBRRecord", codes);
  }
  accept();
}

void TfrmSelectBRJRA::btnFilterClick() { DispBRInfo(); }

// Index 2 is this year's first-place count, so the cleared filter still starts from "1" there. The
// list keeps its rows until DispBRInfo runs again.
void TfrmSelectBRJRA::btnClearClick() {
  for (QLineEdit* e : boxes_) e->clear();
  boxes_[2]->setText(QStringLiteral("1"));
}

// Leaves the caller's labels and the stored thresholds as they were.
void TfrmSelectBRJRA::btnCloseClick() {
  Log("「閉じる」ボタン");
  reject();
}
