/*
 * Shows the vote history: the user searches by date, alone or with race conditions, and gets a
 * list of races, the bet lines of one race and the totals. Search drives it all: it makes a fresh
 * work_ object, loads the bets of the period or of the days SearchRace found, lets work_ build the
 * detail lines and then sum them by race, and fills the grids from it. Clicking a race only
 * filters the lines work_ already holds. The drop-downs keep their codes in vectors that run
 * parallel to their items. Sizes and column widths come from Config on opening and go back to it
 * on closing.
 */
#include "voting/FormShushiKanri.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <stdexcept>

#include "voting/UnitIpatUtility.h"
#include "core/UnitGeneralForms.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/FormKeyFilter.h"
#include "core/UnitKeyFilter.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"
#include "platform/QtGrid.h"
#include "race/ClassRaceSearch.h"
#include "statistics/UnitShukeiDisplay.h"

// The window now open, or null. The constructor sets it and the destructor clears it, so
// ShowFrmShushiKanri can bring the existing window forward instead of making a second one.
TfrmShushiKanri* frmShushiKanri = nullptr;

namespace {

constexpr const char* kCaption = "投票履歴";
constexpr const char* kNoData = "該当する投票履歴データがありません";
// The height the window opens with when no size is stored; its width is the grids' (sizeHint).
constexpr int kDesignHeight = 680;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A numeric box; the distance and runner boxes take digits only, the date boxes also "*".
QLineEdit* Box(QWidget* parent, const char* name, int length, int width, bool digitsOnly = true) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setMaxLength(length);
  e->setFixedWidth(width);
  e->setAlignment(Qt::AlignRight);
  if (digitsOnly) InstallKeyFilter(e, PermitIntOnly);
  return e;
}

QComboBox* Combo(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setMinimumWidth(120);
  return c;
}

// Makes a grid that holds its title row alone. Row 0 carries the titles and data rows are added
// below it, so data row n belongs to element n - 1 of the list shown.
platform::QtGrid* MakeGrid(QWidget* parent, const char* name, const std::vector<const char*>& titles) {
  auto* g = new platform::QtGrid(parent);
  g->setObjectName(QString::fromLatin1(name));
  platform::Grid& s = g->store();
  s.SetColCount(static_cast<int>(titles.size()));
  s.SetRowCount(1);
  for (std::size_t c = 0; c < titles.size(); ++c) s.SetCells(static_cast<int>(c), 0, titles[c]);
  return g;
}

// The code lists of the drop-downs: table (named like its code column) and the column shown.
struct CodeCombo {
  const char* table;
  const char* display;
  // The most codes read from the table, not counting the blank item. With 8, the codes start at
  // one entry (the blank) and reading stops once there are nine.
  std::size_t kept;
  const char* empty;  // the message when the table is empty; nullptr: an empty list is fine
  // The text under which a failed read is entered in the error log.
  const char* label;
};

// A blank item and the names of a code table, the codes kept beside them; false (after the
// message) when the table is empty or cannot be read.
template <class Code>
bool FillCodeCombo(QComboBox* combo, std::vector<Code>& codes, const CodeCombo& def) {
  combo->clear();
  codes.clear();
  combo->addItem(QString());
  // The blank item gets a code of its own so that item i and codes[i] belong together; Joken looks
  // codes up by the index of the drop-down.
  codes.push_back(Code{});
  try {
    if (dmdKV == nullptr) throw std::runtime_error("データモジュールがありません");
    // The names are quoted because some, such as 略名(8文字), hold parentheses that SQL would
    // otherwise read as syntax. Ordering by rowid keeps the order in which the rows are numbered
    // in the table.
    platform::DbStatement q = dmdKV->conCode.Prepare(std::string("SELECT \"") + def.table + "\", \"" + def.display +
                                                     "\" FROM \"" + def.table + "\" ORDER BY rowid");
    while (q.Step()) {
      if (codes.size() > def.kept) break;
      combo->addItem(Q(q.GetText(1)));
      // The choice is made at compile time because the code vectors differ in type: text codes are
      // kept as text, the others as integers.
      if constexpr (std::is_same_v<Code, std::string>) {
        codes.push_back(q.GetText(0));
      } else {
        codes.push_back(q.GetInt32(0));
      }
    }
    // One entry is the blank item alone, so the table had no rows.
    if (codes.size() == 1 && def.empty != nullptr) {
      platform::ShowError(def.empty);
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    // A missing data module ends here too, through the throw above. The failure goes to the log
    // without a box, and the answer false makes InitCombo stop.
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, def.label, e.what(), "");
    return false;
  }
}

std::string Text(const QLineEdit* e) { return e->text().trimmed().toStdString(); }

}  // namespace

// Builds the widgets first, then sets up the grids, connects the handlers, applies the stored
// sizes and fills the drop-downs. The order matters: the handlers called directly near the end
// touch widgets made earlier, and the connections come late so that setting up defaults does not
// set them off.
TfrmShushiKanri::TfrmShushiKanri(QWidget* parent) : QWidget(parent) {
  frmShushiKanri = this;
  setObjectName(QStringLiteral("frmShushiKanri"));
  setWindowTitle(QString::fromUtf8(kCaption));
  // Closing deletes the window, and its destructor then clears frmShushiKanri. The next opening
  // therefore starts from a new object.
  setAttribute(Qt::WA_DeleteOnClose);
  const std::string folder = Config != nullptr ? Config->ProgramDir + "/TohyoLog" : std::string("TohyoLog");
  // This object has no race database; Search replaces it before anything is loaded.
  work_ = std::make_unique<TShushiKanriWork>(folder);

  auto* top = new QVBoxLayout(this);
  pnlKensaku = new QWidget(this);
  pnlKensaku->setObjectName(QStringLiteral("pnlKensaku"));
  auto* search = new QVBoxLayout(pnlKensaku);
  search->setContentsMargins(0, 0, 0, 0);
  top->addWidget(pnlKensaku);

  auto* dateRow = new QHBoxLayout;
  search->addLayout(dateRow);
  dateRow->addWidget(new QLabel(QStringLiteral("レース日付："), pnlKensaku));
  edtYY1 = Box(pnlKensaku, "edtYY1", 4, 48, false);
  edtMM1 = Box(pnlKensaku, "edtMM1", 2, 32, false);
  edtDD1 = Box(pnlKensaku, "edtDD1", 2, 32, false);
  lblKaisaiYMDKara = new QLabel(QStringLiteral("～"), pnlKensaku);
  edtYY2 = Box(pnlKensaku, "edtYY2", 4, 48, false);
  edtMM2 = Box(pnlKensaku, "edtMM2", 2, 32, false);
  edtDD2 = Box(pnlKensaku, "edtDD2", 2, 32, false);
  chkKaisaiYMDRange = new QCheckBox(QStringLiteral("範囲指定"), pnlKensaku);
  chkKaisaiYMDRange->setObjectName(QStringLiteral("chkKaisaiYMDRange"));
  for (QWidget* w : std::initializer_list<QWidget*>{edtYY1, new QLabel(QStringLiteral("年"), pnlKensaku), edtMM1,
                                                    new QLabel(QStringLiteral("月"), pnlKensaku), edtDD1,
                                                    new QLabel(QStringLiteral("日"), pnlKensaku), lblKaisaiYMDKara,
                                                    edtYY2, edtMM2, edtDD2, chkKaisaiYMDRange}) {
    dateRow->addWidget(w);
  }
  rgrKensakuHoho = new QGroupBox(pnlKensaku);
  rgrKensakuHoho->setObjectName(QStringLiteral("rgrKensakuHoho"));
  auto* hoho = new QHBoxLayout(rgrKensakuHoho);
  hoho->setContentsMargins(6, 0, 6, 0);
  radHohoDate = new QRadioButton(QStringLiteral("日付"), rgrKensakuHoho);
  radHohoShosai = new QRadioButton(QStringLiteral("詳細"), rgrKensakuHoho);
  radHohoDate->setChecked(true);
  hoho->addWidget(radHohoDate);
  hoho->addWidget(radHohoShosai);
  dateRow->addWidget(rgrKensakuHoho);
  btnKensaku = new QPushButton(QStringLiteral("検索"), pnlKensaku);
  btnKensaku->setObjectName(QStringLiteral("btnKensaku"));
  dateRow->addWidget(btnKensaku);
  dateRow->addStretch(1);

  // The race conditions of the "詳細" search.
  auto* shosaiRow = new QHBoxLayout;
  search->addLayout(shosaiRow);
  grpShosaiJoken = new QGroupBox(QStringLiteral("詳細検索条件"), pnlKensaku);
  grpShosaiJoken->setObjectName(QStringLiteral("grpShosaiJoken"));
  shosaiRow->addWidget(grpShosaiJoken);
  auto* g = new QGridLayout(grpShosaiJoken);
  const auto label = [&](const char* text, int row, int col) {
    g->addWidget(new QLabel(QString::fromUtf8(text), grpShosaiJoken), row, col, Qt::AlignRight);
  };
  cboTohyoArea = Combo(grpShosaiJoken, "cboTohyoArea");
  cboTohyoArea->addItems({QString(), QStringLiteral("中央"), QStringLiteral("地方")});
  cboJomei = Combo(grpShosaiJoken, "cboJomei");
  cboGrade = Combo(grpShosaiJoken, "cboGrade");
  cboJuryo = Combo(grpShosaiJoken, "cboJuryo");
  cboShubetsu = Combo(grpShosaiJoken, "cboShubetsu");
  cboJoken = Combo(grpShosaiJoken, "cboJoken");
  cboKigo = Combo(grpShosaiJoken, "cboKigo");
  cboWeather = Combo(grpShosaiJoken, "cboWeather");
  cboBaba = Combo(grpShosaiJoken, "cboBaba");
  cboTrack = Combo(grpShosaiJoken, "cboTrack");
  chkTrackDetail = new QCheckBox(QStringLiteral("詳細指定"), grpShosaiJoken);
  chkTrackDetail->setObjectName(QStringLiteral("chkTrackDetail"));
  label("投票場所：", 0, 0), g->addWidget(cboTohyoArea, 0, 1);
  label("場名：", 0, 2), g->addWidget(cboJomei, 0, 3);
  label("グレード：", 0, 4), g->addWidget(cboGrade, 0, 5);
  label("重量種別：", 1, 0), g->addWidget(cboJuryo, 1, 1);
  label("競走種別：", 1, 2), g->addWidget(cboShubetsu, 1, 3);
  label("競走条件：", 1, 4), g->addWidget(cboJoken, 1, 5);
  label("競走記号：", 2, 0), g->addWidget(cboKigo, 2, 1);
  label("トラック：", 2, 2), g->addWidget(cboTrack, 2, 3), g->addWidget(chkTrackDetail, 2, 4);
  label("天候：", 3, 0), g->addWidget(cboWeather, 3, 1);
  lblBaba = new QLabel(QStringLiteral("馬場状態："), grpShosaiJoken);
  g->addWidget(lblBaba, 3, 2, Qt::AlignRight), g->addWidget(cboBaba, 3, 3);
  // The pointers come in by reference because the widgets made here are the class's own members,
  // which the range handlers and Joken use later. Only the second box, the "～" and the second unit
  // are hidden when no range is wanted.
  const auto rangeRow = [&](int row, const char* caption, QLineEdit*& first, QLineEdit*& second, QCheckBox*& range,
                            QLabel*& kara, QLabel*& unit2, const char* unit, const char* n1, const char* n2,
                            const char* nr, int length) {
    label(caption, row, 0);
    auto* line = new QHBoxLayout;
    first = Box(grpShosaiJoken, n1, length, 48);
    second = Box(grpShosaiJoken, n2, length, 48);
    kara = new QLabel(QStringLiteral("～"), grpShosaiJoken);
    unit2 = new QLabel(QString::fromUtf8(unit), grpShosaiJoken);
    range = new QCheckBox(QStringLiteral("範囲指定"), grpShosaiJoken);
    range->setObjectName(QString::fromLatin1(nr));
    line->addWidget(first);
    line->addWidget(new QLabel(QString::fromUtf8(unit), grpShosaiJoken));
    line->addWidget(kara);
    line->addWidget(second);
    line->addWidget(unit2);
    line->addWidget(range);
    line->addStretch(1);
    g->addLayout(line, row, 1, 1, 5);
  };
  rangeRow(4, "距離：", edtKyori1, edtKyori2, chkKyoriRange, lblKyoriKara, lblKyoriUnit2, "ｍ", "edtKyori1",
           "edtKyori2", "chkKyoriRange", 4);
  rangeRow(5, "頭数：", edtTosu1, edtTosu2, chkTosuRange, lblTosuKara, lblTosuUnit2, "頭", "edtTosu1", "edtTosu2",
           "chkTosuRange", 2);

  rgrKakeshiki = new QGroupBox(QStringLiteral("賭式"), pnlKensaku);
  rgrKakeshiki->setObjectName(QStringLiteral("rgrKakeshiki"));
  auto* kake = new QGridLayout(rgrKakeshiki);
  static const char* const kKakeshiki[9] = {"すべて", "単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単"};
  for (int i = 0; i < 9; ++i) {
    radKakeshiki[static_cast<std::size_t>(i)] = new QRadioButton(QString::fromUtf8(kKakeshiki[i]), rgrKakeshiki);
    // "すべて" stands alone on the top row and the eight bet types follow in pairs: 1 goes to row 1
    // column 0, 2 to row 1 column 1, and 8 to row 4 column 1. The index doubles as the bet type
    // number, so the order of the names must not change.
    kake->addWidget(radKakeshiki[static_cast<std::size_t>(i)], i == 0 ? 0 : (i - 1) / 2 + 1, i == 0 ? 0 : (i - 1) % 2);
  }
  radKakeshiki[0]->setChecked(true);
  shosaiRow->addWidget(rgrKakeshiki);
  shosaiRow->addStretch(1);

  // The results: races above, the lines of the chosen race below, the totals at the bottom.
  splResult = new QSplitter(Qt::Vertical, this);
  splResult->setObjectName(QStringLiteral("splResult"));
  top->addWidget(splResult, 1);
  pnlRace = new QWidget(splResult);
  auto* raceBox = new QVBoxLayout(pnlRace);
  raceBox->setContentsMargins(0, 0, 0, 0);
  raceBox->addWidget(new QLabel(QStringLiteral("レース毎："), pnlRace));
  grdRace = MakeGrid(pnlRace, "grdRace",
                     {"", "日付", "場名", "R", "投票数", "合計点数", "合計購入金額", "的中", "合計払戻金額",
                      "合計返還金額", "合計投票収支"});
  raceBox->addWidget(grdRace);
  auto* detailPanel = new QWidget(splResult);
  auto* detailBox = new QVBoxLayout(detailPanel);
  detailBox->setContentsMargins(0, 0, 0, 0);
  detailBox->addWidget(new QLabel(QStringLiteral("詳細："), detailPanel));
  // The last five columns have no titles because they are never shown: 13 to 17 hold the sort keys
  // used by grdDetailClickSort. Moving a column means changing the alignment, the widths and the
  // sort along with it.
  grdDetail = MakeGrid(detailPanel, "grdDetail",
                       {"", "番号", "時刻", "場名", "R", "買い目", "点数", "単価", "購入金額", "的中", "払戻金額",
                        "返還金額", "投票収支", "", "", "", "", ""});
  detailBox->addWidget(grdDetail);
  splResult->addWidget(pnlRace);
  splResult->addWidget(detailPanel);
  // The race panel keeps its height as the window is sized; the lines of the race take the rest.
  splResult->setChildrenCollapsible(false);
  splResult->setStretchFactor(0, 0);
  splResult->setStretchFactor(1, 1);

  auto* bottom = new QHBoxLayout;
  top->addLayout(bottom);
  auto* gokeiBox = new QVBoxLayout;
  gokeiBox->addWidget(new QLabel(QStringLiteral("総合計："), this));
  grdGokei = MakeGrid(this, "grdGokei",
                      {"レース数", "購入金額", "返還金額", "正味購入金額", "払戻金額", "収支", "レース的中率", "回収率"});
  // One title row and one row of totals. Search empties the cells but keeps both rows.
  grdGokei->store().SetRowCount(2);
  grdGokei->store().SetDefaultColWidth(100);
  // Its two rows always whole: no scroll bar beside them, and the grid taller by the bar below
  // them only while the columns are wider than the window (FitGokeiHeight).
  grdGokei->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grdGokei->installEventFilter(this);
  gokeiBox->addWidget(grdGokei);
  bottom->addLayout(gokeiBox, 1);
  btnClose = new QPushButton(QStringLiteral("閉じる"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  bottom->addWidget(btnClose, 0, Qt::AlignBottom);

  // Alignment: races centred in date, course and hit, numbers right; lines centred in their
  // key columns, the ticket left, numbers right; totals right.
  platform::Grid& race = grdRace->store();
  // The lambda may hold a reference to the store because the store itself keeps the lambda, so
  // neither is used after the other is gone.
  race.OnGetAlignment = [&race](int col, int row, platform::GridAlign& a) {
    if (row < race.FixedRows() || col == 2 || col == 3 || col == 7) {
      a = platform::GridAlign::Center;
    } else if ((col >= 4 && col <= 6) || col >= 8) {
      a = platform::GridAlign::Right;
    }
  };
  platform::Grid& detail = grdDetail->store();
  detail.OnGetAlignment = [&detail](int col, int row, platform::GridAlign& a) {
    if (row < detail.FixedRows() || (col >= 1 && col <= 4) || col == 9) {
      a = platform::GridAlign::Center;
    } else if (col == 5) {
      a = platform::GridAlign::Left;
    } else {
      a = platform::GridAlign::Right;
    }
  };
  platform::Grid& gokei = grdGokei->store();
  gokei.OnGetAlignment = [&gokei](int, int row, platform::GridAlign& a) {
    a = row < gokei.FixedRows() ? platform::GridAlign::Center : platform::GridAlign::Right;
  };
  race.SetColWidths(0, 12);
  // Wide enough for a date, a course's short name and amounts of millions.
  const int raceWidths[11] = {12, 90, 60, 40, 70, 70, 100, 50, 100, 100, 100};
  for (int c = 1; c < 11; ++c) race.SetColWidths(c, raceWidths[c]);
  detail.SetColWidths(0, 12);
  // The number column is hidden, not left out, so the texts of DetailRowTexts still line up with
  // the columns after it.
  detail.HideColumn(1);
  if (Config != nullptr) {
    // Entry c - 2 belongs to column c, for columns 2 to 12. closeEvent writes the widths back
    // through a list in the same order, and the two must be changed together.
    const std::uint16_t widths[11] = {Config->ColShushiKanriDetailTime, Config->ColShushiKanriDetailJomei,
                                      Config->ColShushiKanriDetailRaceNo, Config->ColShushiKanriDetailKaime,
                                      Config->ColShushiKanriDetailTensu, Config->ColShushiKanriDetailTanka,
                                      Config->ColShushiKanriDetailKonyuKingaku, Config->ColShushiKanriDetailTekichu,
                                      Config->ColShushiKanriDetailHaraimodoshiKingaku,
                                      Config->ColShushiKanriDetailHenkanKingaku, Config->ColShushiKanriDetailBetShushi};
    for (int c = 2; c <= 12; ++c) detail.SetColWidths(c, widths[c - 2]);
  }
  for (int c = 13; c <= 17; ++c) detail.HideColumn(c);

  const platform::Date today = platform::DateOf(platform::Clock::Now());
  edtYY1->setText(QString::number(static_cast<int>(today.year())));
  edtMM1->setText(QString::number(static_cast<unsigned>(today.month())));
  edtDD1->setText(QString::number(static_cast<unsigned>(today.day())));

  connect(btnKensaku, &QPushButton::clicked, this, [this] { btnKensakuClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  // One connection is enough for both buttons: they exclude each other, so each switch also
  // toggles this one.
  connect(radHohoDate, &QRadioButton::toggled, this, [this] { rgrKensakuHohoClick(); });
  connect(chkKaisaiYMDRange, &QCheckBox::toggled, this, [this] { chkKaisaiYMDRangeClick(); });
  connect(chkKyoriRange, &QCheckBox::toggled, this, [this] { chkKyoriRangeClick(); });
  connect(chkTosuRange, &QCheckBox::toggled, this, [this] { chkTosuRangeClick(); });
  connect(chkTrackDetail, &QCheckBox::toggled, this, [this] { chkTrackDetailClick(); });
  connect(cboTrack, &QComboBox::currentIndexChanged, this, [this] { cboTrackChange(); });
  connect(cboTohyoArea, &QComboBox::currentIndexChanged, this, [this] { cboTohyoAreaChange(); });
  grdRace->OnClickCell = [this](int, int row) { grdRaceClickCell(row); };
  grdDetail->OnClickCell = [this](int col, int row) {
    if (row == 0) grdDetailClickSort(col);
  };

  // A toggled signal comes only with a change, so the handlers are called once by hand to hide the
  // second boxes and the conditions that start switched off.
  chkKaisaiYMDRangeClick();
  chkKyoriRangeClick();
  chkTosuRangeClick();
  rgrKensakuHohoClick();
  if (Config != nullptr) {
    // Zero in either value means no size is stored. storedSize_ then stays invalid and sizeHint
    // works the size out from the grids.
    if (Config->FormShushiKanriHeight != 0 && Config->FormShushiKanriWidth != 0) {
      storedSize_ = QSize(Config->FormShushiKanriWidth, Config->FormShushiKanriHeight);
      resize(storedSize_);
    }
    raceHeight_ = Config->ShushiKanriRaceHeight;
  }
  ApplyRaceHeight();
  // Only the user's drag changes the race height kept; a window too low for the panel squeezes
  // it for as long as it is that low, and the kept height comes back when it is higher again.
  connect(splResult, &QSplitter::splitterMoved, this, [this] {
    // Turns the shown height back into the settings' pixels, the reverse of ApplyRaceHeight: a
    // panel dragged to 300 pixels at a font ratio of 1.5 is kept as 200. The lower limit of 1 and
    // the upper one of 65535 keep it positive and within the 16-bit setting.
    const double ratio = grdRace->FontRatio();
    raceHeight_ = std::clamp(static_cast<int>(std::lround(pnlRace->height() / (ratio > 0 ? ratio : 1.0))), 1, 65535);
  });
  FitGokeiHeight();
  InitCombo();
  // InitCombo stops at the first list that fails, possibly before the track list, and then
  // cboTrackChange has not run. Disabling the track condition here covers that case as well.
  lblBaba->setEnabled(false);
  cboBaba->setEnabled(false);
  // Search makes the same call on the same folder before it loads anything.
  DistributeTohyoLog(folder);
}

TfrmShushiKanri::~TfrmShushiKanri() {
  // The comparison keeps a window that is going away from clearing the pointer of another one made
  // since.
  if (frmShushiKanri == this) frmShushiKanri = nullptr;
}

QSize TfrmShushiKanri::sizeHint() const {
  if (storedSize_.isValid() && !storedSize_.isEmpty()) return storedSize_;
  // Without a stored size: wide enough for every column of the race list, of the lines and of
  // the totals beside "閉じる", so that nothing of them hides behind a scroll bar.
  const QSize laidOut = QWidget::sizeHint();
  const QMargins m = layout()->contentsMargins();
  // A layout can report a negative spacing when none is set, which would make the totals row come
  // out too narrow.
  const int spacing = std::max(0, layout()->spacing());
  const int grids = std::max({WholeWidth(grdRace, true), WholeWidth(grdDetail, true),
                              WholeWidth(grdGokei, false) + spacing + btnClose->sizeHint().width()});
  return {std::max(laidOut.width(), grids + m.left() + m.right()), std::max(laidOut.height(), kDesignHeight)};
}

// The width at which no column has to be scrolled: the frame on both sides, each column scaled to
// the grid's font, and the vertical bar where the grid has one. The totals grid leaves the bar out
// because its vertical bar is switched off.
int TfrmShushiKanri::WholeWidth(const platform::QtGrid* grid, bool withVerticalBar) {
  const platform::Grid& g = grid->store();
  int width = 2 * grid->frameWidth();
  for (int c = 0; c < g.ColCount(); ++c) width += grid->ViewWidth(g.ColWidths(c));
  if (withVerticalBar) width += grid->verticalScrollBar()->sizeHint().width();
  return width;
}

void TfrmShushiKanri::ApplyRaceHeight() {
  // The stored height is in the settings' pixels, counted for the 9-point font like the grids'
  // sizes: it is shown scaled as the rows are, so that the panel holds the same number of races
  // in any font. Only the list beneath stretches in the splitter, so this height stays.
  splResult->setSizes({grdRace->ViewHeight(raceHeight_), std::max(1, splResult->height())});
}

void TfrmShushiKanri::FitGokeiHeight() {
  const platform::Grid& g = grdGokei->store();
  int height = 2 * grdGokei->frameWidth();
  for (int r = 0; r < g.RowCount(); ++r) height += grdGokei->ViewHeight(g.RowHeights(r));
  // The horizontal bar takes its height from inside the grid, so it is added only when the columns
  // do not fit. With eight columns of 100 unscaled pixels and a frame of 1, a grid narrower than
  // 802 gets the extra height.
  if (WholeWidth(grdGokei, false) > grdGokei->width()) height += grdGokei->horizontalScrollBar()->sizeHint().height();
  // Setting the height resizes the grid, which comes back here through eventFilter. Doing it only
  // when the height differs ends that circle.
  if (grdGokei->minimumHeight() != height || grdGokei->maximumHeight() != height) grdGokei->setFixedHeight(height);
}

// Follows the totals grid's own resizing, because its width decides whether it needs a horizontal
// bar. The event is passed on and never swallowed, so the grid still lays itself out.
bool TfrmShushiKanri::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grdGokei && event->type() == QEvent::Resize) FitGokeiHeight();
  return QWidget::eventFilter(watched, event);
}

TfrmShushiKanri* ShowFrmShushiKanri() {
  // The constructor fills frmShushiKanri, so the pointer is set by the time the lines below use
  // it.
  if (frmShushiKanri == nullptr) {
    // A size made on a larger screen is cut to the frame's area, so that the totals and "閉じる"
    // at the bottom are on the screen.
    ShowInFrame(new TfrmShushiKanri, Config != nullptr && Config->ChildFormMaximize);
  }
  frmShushiKanri->show();
  if (QMdiSubWindow* sub = SubWindowOf(frmShushiKanri)) {
    if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
  }
  return frmShushiKanri;
}

void TfrmShushiKanri::closeEvent(QCloseEvent* event) {
  if (Config != nullptr) {
    const QWidget* frame = FrameWindowOf(this);
    // A maximized window's size is not stored, so the last normal size stays in the settings and
    // comes back once the window is no longer maximized.
    if (!frame->isMaximized()) {
      const QSize shown = ShownSizeOf(this);
      Config->FormShushiKanriHeight = shown.height();
      Config->FormShushiKanriWidth = shown.width();
    }
    Config->ChildFormMaximize = frame->isMaximized();
    const platform::Grid& d = grdDetail->store();
    // Pointers to the settings, in the order of columns 2 to 12 that the constructor reads them
    // in.
    std::uint16_t* widths[11] = {&Config->ColShushiKanriDetailTime, &Config->ColShushiKanriDetailJomei,
                                 &Config->ColShushiKanriDetailRaceNo, &Config->ColShushiKanriDetailKaime,
                                 &Config->ColShushiKanriDetailTensu, &Config->ColShushiKanriDetailTanka,
                                 &Config->ColShushiKanriDetailKonyuKingaku, &Config->ColShushiKanriDetailTekichu,
                                 &Config->ColShushiKanriDetailHaraimodoshiKingaku,
                                 &Config->ColShushiKanriDetailHenkanKingaku, &Config->ColShushiKanriDetailBetShushi};
    for (int c = 2; c <= 12; ++c) {
      // The store holds the widths in the settings' pixels, a border dragged by the user included.
      *widths[c - 2] = static_cast<std::uint16_t>(std::clamp(d.ColWidths(c), 0, 65535));
    }
    // The height kept, not the one shown: a window too low for the panel squeezes it without
    // the user asking for a lower one.
    Config->ShushiKanriRaceHeight = static_cast<std::uint16_t>(std::clamp(raceHeight_, 0, 65535));
  }
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, "終了");
  event->accept();
}

// ---- Handlers ------------------------------------------------------------------------------------

void TfrmShushiKanri::btnCloseClick() {
  // The frame's sub-window closes with the window, never left empty behind.
  FrameWindowOf(this)->close();
}

void TfrmShushiKanri::rgrKensakuHohoClick() {
  const bool shosai = radHohoShosai->isChecked();
  grpShosaiJoken->setVisible(shosai);
  rgrKakeshiki->setVisible(shosai);
  // The panel's height is fixed for each kind of search, so hiding the conditions gives their
  // space to the results.
  pnlKensaku->setFixedHeight(shosai ? 233 : 45);
}

// The second date only counts while it is shown: without a range, CheckKaisaiYMD takes the first
// date for both ends.
void TfrmShushiKanri::chkKaisaiYMDRangeClick() {
  const bool on = chkKaisaiYMDRange->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(lblKaisaiYMDKara), static_cast<QWidget*>(edtYY2),
                     static_cast<QWidget*>(edtMM2), static_cast<QWidget*>(edtDD2)}) {
    w->setVisible(on);
  }
}

// Hiding the second box does not empty it. Joken passes its text on in any case, together with the
// state of the check box.
void TfrmShushiKanri::chkKyoriRangeClick() {
  const bool on = chkKyoriRange->isChecked();
  lblKyoriKara->setVisible(on), edtKyori2->setVisible(on), lblKyoriUnit2->setVisible(on);
}

void TfrmShushiKanri::chkTosuRangeClick() {
  const bool on = chkTosuRange->isChecked();
  lblTosuKara->setVisible(on), edtTosu2->setVisible(on), lblTosuUnit2->setVisible(on);
}

// Changing between surfaces and single track codes refills the list, so the earlier choice is lost
// and the blank item is current again.
void TfrmShushiKanri::chkTrackDetailClick() { SetTrackCombo(chkTrackDetail->isChecked()); }

// Decides whether a track condition can be searched for. In the short list any surface will do; in
// the detailed list the code must be 10 to 26, 29 or 51 to 59, so 26 enables the box and 27 does
// not. Refilling the list also comes through here, with index -1 or 0, which switches the box off.
void TfrmShushiKanri::cboTrackChange() {
  const int i = cboTrack->currentIndex();
  bool on = false;
  if (!chkTrackDetail->isChecked()) {
    on = i >= 1;
  } else if (i >= 1 && static_cast<std::size_t>(i) < trackCodes_.size()) {
    const int code = trackCodes_[static_cast<std::size_t>(i)];
    on = (code >= 10 && code <= 26) || code == 29 || (code >= 51 && code <= 59);
  }
  lblBaba->setEnabled(on);
  cboBaba->setEnabled(on);
  // Goes back to the blank item so that a condition picked earlier does not linger in the disabled
  // box.
  if (!on) cboBaba->setCurrentIndex(0);
}

void TfrmShushiKanri::cboTohyoAreaChange() {
  TComboList area;
  area.Items = {"中央", "地方"};
  // The drop-down has a blank item in front that the area list lacks, so the index moves down by
  // one: blank becomes -1, 中央 0 and 地方 1. With -1 the course list and its codes are emptied, and
  // no course can be chosen until an area is.
  area.ItemIndex = cboTohyoArea->currentIndex() - 1;
  TComboList jomei;
  if (area.ItemIndex >= 0) {
    SetKeibajoCombo(area, jomei, jomeiCodes_);
  } else {
    jomeiCodes_.clear();
  }
  cboJomei->clear();
  for (const std::string& item : jomei.Items) cboJomei->addItem(Q(item));
}

// Fills the lists one after the other and stops at the first failure, so a data module that is
// missing brings one log entry instead of one for each list. The lists after the failed one stay
// empty, and Joken reads an empty list as no choice.
void TfrmShushiKanri::InitCombo() {
  static const CodeCombo kGrade{"グレードコード", "名称", 8, "グレードマスタがありません", "投票履歴 - グレードコンボ構成"};
  static const CodeCombo kJuryo{"重量種別コード", "名称", 4, "重量種別マスタがありません", "投票履歴 - 重量種別コンボ構成"};
  static const CodeCombo kShubetsu{"競走種別コード", "略名(8文字)", 11, "競走種別マスタがありません",
                                   "投票履歴 - 競走種別コンボ構成"};
  static const CodeCombo kJoken{"競走条件コード", "名称", 30, "競走条件マスタがありません", "投票履歴 - 競走条件コンボ構成"};
  // The program ships no texts for the race symbols: their list may be empty, and the lists
  // after it are still filled.
  static const CodeCombo kKigo{"競走記号コード", "名称", 85, nullptr, "投票履歴 - 競走記号コンボ構成"};
  static const CodeCombo kBaba{"馬場状態コード", "名称", 4, "馬場状態マスタがありません", "投票履歴 - 馬場状態コンボ構成"};
  static const CodeCombo kWeather{"天候コード", "名称", 7, "天候マスタがありません", "投票履歴 - 天候コンボ構成"};
  if (!FillCodeCombo(cboGrade, gradeCodes_, kGrade)) return;
  if (!FillCodeCombo(cboJuryo, juryoCodes_, kJuryo)) return;
  if (!FillCodeCombo(cboShubetsu, shubetsuCodes_, kShubetsu)) return;
  if (!FillCodeCombo(cboJoken, jokenCodes_, kJoken)) return;
  if (!FillCodeCombo(cboKigo, kigoCodes_, kKigo)) return;
  if (!SetTrackCombo(false)) return;
  if (!FillCodeCombo(cboBaba, babaCodes_, kBaba)) return;
  FillCodeCombo(cboWeather, weatherCodes_, kWeather);
}

// Fills the track list in one of two ways. In detail each item has a code in trackCodes_;
// otherwise the codes are emptied and the index itself is the surface, 1 芝, 2 ダート and 3 障害. Joken
// and cboTrackChange tell the two apart by chkTrackDetail, so `detail` must match that box.
bool TfrmShushiKanri::SetTrackCombo(bool detail) {
  if (detail) {
    static const CodeCombo kTrack{"トラックコード", "名称", 30, "トラックマスタがありません", "投票履歴 - 競馬場コンボ構成"};
    const bool ok = FillCodeCombo(cboTrack, trackCodes_, kTrack);
    cboTrackChange();
    return ok;
  }
  cboTrack->clear();
  trackCodes_.clear();
  cboTrack->addItems({QString(), QStringLiteral("芝"), QStringLiteral("ダート"), QStringLiteral("障害")});
  cboTrackChange();
  return true;
}

// ---- Search --------------------------------------------------------------------------------------------

void TfrmShushiKanri::btnKensakuClick() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, "「検索」ボタン");
  // The message boxes in a search let other events run, so the button stays off until the search
  // is over and a second one cannot start inside it.
  btnKensaku->setEnabled(false);
  setCursor(Qt::WaitCursor);
  try {
    Search();
  } catch (const std::exception& e) {
    // The exception is caught here so that the cursor and the button are restored below after a
    // failed search too.
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "投票履歴 - 検索", e.what(), "");
  }
  unsetCursor();
  btnKensaku->setEnabled(true);
}

// Gives the first and last day of the search, or answers false after a warning. `from` and `to`
// are left alone in that case.
bool TfrmShushiKanri::CheckKaisaiYMD(platform::Date& from, platform::Date& to) {
  const bool range = chkKaisaiYMDRange->isChecked();
  // Without a range the first date stands in for the second, so the check gets six texts either
  // way. Its focus number then also leads to a visible box: 3 is edtYY2 with a range and edtYY1
  // without one.
  const std::array<QLineEdit*, 6> boxes{edtYY1, edtMM1, edtDD1, range ? edtYY2 : edtYY1, range ? edtMM2 : edtMM1,
                                        range ? edtDD2 : edtDD1};
  ShukeiDateTexts texts;
  for (std::size_t i = 0; i < 6; ++i) texts[i] = Text(boxes[i]);
  const ShukeiPeriodCheck check = CheckShukeiPeriod(texts);
  if (!check.ok) {
    platform::ShowWarning(check.message);
    boxes[static_cast<std::size_t>(check.focus)]->setFocus();
    return false;
  }
  from = check.from;
  to = check.to;
  return true;
}

// Collects the conditions as they stand on the screen, without judging them. SearchRace reports
// distance and runner texts it refuses, and Search puts the focus on the box.
TShushiKanriJoken TfrmShushiKanri::Joken() const {
  TShushiKanriJoken j;
  // Gives the code beside the chosen item, or nothing for the blank item, an empty list (index -1)
  // or an index past the codes. Text codes turn this into an empty string, while most of the
  // number codes stay optional.
  const auto pick = [](const QComboBox* c, const auto& codes) -> std::optional<std::decay_t<decltype(codes[0])>> {
    const int i = c->currentIndex();
    if (i < 1 || static_cast<std::size_t>(i) >= codes.size()) return std::nullopt;
    return codes[static_cast<std::size_t>(i)];
  };
  j.JyoCode = pick(cboJomei, jomeiCodes_).value_or("");
  j.Area = cboTohyoArea->currentIndex() > 0 ? cboTohyoArea->currentIndex() : 0;
  j.GradeCode = pick(cboGrade, gradeCodes_).value_or("");
  j.JuryoCode = pick(cboJuryo, juryoCodes_);
  j.ShubetsuCode = pick(cboShubetsu, shubetsuCodes_);
  j.JokenCode = pick(cboJoken, jokenCodes_);
  j.KigoCode = pick(cboKigo, kigoCodes_).value_or("");
  // Only one of the two is set: the exact code in the detailed list, the surface number in the
  // short one. An index of -1 becomes 0, the same as the blank item.
  if (chkTrackDetail->isChecked()) {
    j.TrackCode = pick(cboTrack, trackCodes_);
  } else {
    j.Surface = std::max(0, cboTrack->currentIndex());
  }
  j.Kyori1 = Text(edtKyori1), j.Kyori2 = Text(edtKyori2), j.KyoriRange = chkKyoriRange->isChecked();
  j.Tosu1 = Text(edtTosu1), j.Tosu2 = Text(edtTosu2), j.TosuRange = chkTosuRange->isChecked();
  j.WeatherCode = pick(cboWeather, weatherCodes_);
  if (cboBaba->isEnabled()) j.Baba = pick(cboBaba, babaCodes_).value_or(0);
  return j;
}

// The chosen bet type, 1 to 8 in the order of the buttons, or 0 for all of them.
int TfrmShushiKanri::Kakeshiki() const {
  for (int i = 0; i < 9; ++i) {
    if (radKakeshiki[static_cast<std::size_t>(i)]->isChecked()) return i;
  }
  return 0;
}

void TfrmShushiKanri::Search() {
  DistributeTohyoLog(Config != nullptr ? Config->ProgramDir + "/TohyoLog" : std::string("TohyoLog"));
  // The grids are emptied before the input is checked, so a refused search or one that finds
  // nothing never leaves older results beside the new conditions.
  grdRace->store().ClearToHeader();
  grdDetail->store().ClearToHeader();
  grdGokei->store().ClearNormalCells();
  const std::string folder = Config != nullptr ? Config->ProgramDir + "/TohyoLog" : std::string("TohyoLog");
  // Each search gets a new object, so bets of the search before cannot be counted again. It is
  // given the race database when the data module exists.
  if (dmdKV != nullptr) {
    work_ = std::make_unique<TShushiKanriWork>(folder, dmdKV->conRace);
  } else {
    work_ = std::make_unique<TShushiKanriWork>(folder);
  }

  platform::Date from{}, to{};
  if (!CheckKaisaiYMD(from, to)) return;
  const bool shosai = radHohoShosai->isChecked();
  TShushiKanriRaces races;
  if (!shosai) {
    work_->LoadPeriod(from, to);
  } else {
    // The detailed search starts from the race database and cannot run without it; the search by
    // date needs only the vote logs.
    if (dmdKV == nullptr) return;
    races = SearchRace(dmdKV->conRace, Joken(), from, to);
    // The conditions were refused: the user sees the message, and the cursor goes to the distance
    // box for focus 0 and to the runners box otherwise.
    if (races.Result == -900) {
      platform::ShowWarning(races.Message);
      (races.Focus == 0 ? edtKyori1 : edtTosu1)->setFocus();
      return;
    }
    if (races.Result == -902) {
      platform::ShowInformation("条件に一致するレースがありません");
      return;
    }
    if (races.Result != 0) return;
    // Whole days are loaded, including bets on races that do not match. MakeDetailByRace is given
    // the list of races later to pick from them.
    for (const std::string& day : races.Days) {
      work_->LoadTohyoLog(day, 0);
      work_->LoadTohyoLog(day, 1);
    }
    // Comes once, after the last day is loaded, not once for every day.
    work_->FinishRewrites();
  }
  ShowSearchResult(shosai, races.Races);
  // Damaged day files are told once for the whole search, over the lines that did read.
  const std::string unreadable = work_->UnreadableMessage();
  if (!unreadable.empty()) platform::ShowError(unreadable);
}

// Turns the loaded bets into what is shown. The order is fixed: the detail lines are built first,
// SumRace adds them up by race, and ShowRace reads both. The bet type takes part only in the
// detailed search, since its buttons are hidden in the other.
void TfrmShushiKanri::ShowSearchResult(bool shosai, const std::vector<TRaceKeyText>& races) {
  if (work_->WorkList().empty()) {
    platform::ShowInformation(kNoData);
    return;
  }
  const int made = shosai ? work_->MakeDetailByRace(races, static_cast<std::uint8_t>(Kakeshiki()))
                          : work_->MakeDetailByDate();
  if (made != 0) return;
  work_->SumRace();
  // Bets were loaded but none of them passed the race conditions or the bet type, which the user
  // is told in the same words as when nothing was loaded.
  if (work_->Races().empty()) {
    platform::ShowInformation(kNoData);
    return;
  }
  ShowRace();
}

// Fills the race list in the order of work_->Races(), which a click relies on: row 1 is element 0.
// The texts start in column 1 because column 0 is the narrow blank one.
void TfrmShushiKanri::ShowRace() {
  platform::Grid& g = grdRace->store();
  g.BeginUpdate();
  g.ClearToHeader();
  for (const _RaceBetInfo& r : work_->Races()) {
    const int row = g.AddRow();
    const std::vector<std::string> texts = RaceRowTexts(r);
    for (std::size_t c = 0; c < texts.size(); ++c) g.SetCells(static_cast<int>(c) + 1, row, texts[c]);
  }
  g.EndUpdate();
  // The first race's lines are shown at once, without waiting for a click.
  ShowDetail(0);
  platform::Grid& t = grdGokei->store();
  const std::vector<std::string> totals = GokeiRowTexts(work_->Totals());
  // The totals grid has no blank column in front, so its texts start in column 0, in the single
  // row under the titles.
  for (std::size_t c = 0; c < totals.size(); ++c) t.SetCells(static_cast<int>(c), 1, totals[c]);
}

// Shows the lines of one race, counted from 0. An index outside the list just leaves the grid
// empty.
void TfrmShushiKanri::ShowDetail(int race) {
  platform::Grid& g = grdDetail->store();
  g.BeginUpdate();
  g.ClearToHeader();
  if (race >= 0 && static_cast<std::size_t>(race) < work_->Races().size()) {
    const _RaceBetInfo& r = work_->Races()[static_cast<std::size_t>(race)];
    for (const _DetailBetInfo& d : work_->Details()) {
      // A race is known by date, course and number together, since the same course and number come
      // up on other days and the same number at other courses.
      if (d.KaisaiDate != r.KaisaiDate || d.JyoCode != r.JyoCode || d.RaceNo != r.RaceNo) continue;
      const int row = g.AddRow();
      const std::vector<std::string> texts = DetailRowTexts(d);
      for (std::size_t c = 0; c < texts.size(); ++c) g.SetCells(static_cast<int>(c) + 1, row, texts[c]);
    }
  }
  g.EndUpdate();
  // Added lines stand in the order work_ holds them, so each filling ends with the sort that a
  // click on the 買い目 title gives.
  grdDetailClickSort(5);
}

void TfrmShushiKanri::grdRaceClickCell(int row) {
  // Row 0 is the title row and stands for no race.
  if (row >= 1) ShowDetail(row - 1);
}

void TfrmShushiKanri::grdDetailClickSort(int col) {
  if (col != 5) return;
  using platform::GridSortDirection;
  using platform::GridSortKind;
  // Sorts by the hidden keys, not by the ticket text shown. Column 13 is compared as a number, so
  // 9 comes before 10, where text would put 10 first. Lines equal there go by column 14 upwards
  // and then by 15, 16 and 17 downwards, each deciding only what the keys before it left equal.
  grdDetail->store().Sort({{13, GridSortDirection::Ascending, GridSortKind::Integer},
                           {14, GridSortDirection::Ascending, GridSortKind::Text},
                           {15, GridSortDirection::Descending, GridSortKind::Text},
                           {16, GridSortDirection::Descending, GridSortKind::Text},
                           {17, GridSortDirection::Descending, GridSortKind::Text}});
}
