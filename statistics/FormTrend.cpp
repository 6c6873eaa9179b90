/*
 * Builds a window of race conditions and shows the results of the matching runs in eight tables
 * and one runner list. The constructor lays out the controls, finds today's courses, restores the
 * saved conditions, fetches live data and runs a first computation. From then on a click on a
 * condition ends in btnSimulateClickSub, which reads the controls through ReadJoken, hands the
 * result to a TTrendScan and writes its runners and tables into the grids. setupMark_ holds that
 * path shut until the grids have their columns, and running_ makes closeEvent refuse while it is
 * at work.
 */
#include "statistics/FormTrend.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <chrono>
#include <exception>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/FormProgress.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralForms.h"
#include "core/UnitMainFrame.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "platform/DialogService.h"
#include "platform/QtGrid.h"
#include "statistics/FormShukeiParts.h"
#include "statistics/FormShukeiProgress.h"

// Set by the constructor and cleared by the destructor, so that ShowFrmTrend can tell an open
// window from none.
TfrmTrend* frmTrend = nullptr;

// Position i here, in kJRANames and in radJoJRA means the same course, so the three have to be
// reordered together; the NAR arrays are tied in the same way.
const std::array<const char*, 10> kTrendJRACodes = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"};
const std::array<const char*, 14> kTrendNARCodes = {"30", "35", "36", "42", "43", "44", "45",
                                                    "46", "47", "48", "50", "51", "54", "55"};

namespace {

constexpr const char* kCaption = "本日の傾向";
const char* const kJRANames[10] = {"札幌", "函館", "福島", "新潟", "東京", "中山", "中京", "京都", "阪神", "小倉"};
const char* const kNARNames[14] = {"門別", "盛岡", "水沢", "浦和", "船橋", "大井", "川崎",
                                   "金沢", "笠松", "名古屋", "園田", "姫路", "高知", "佐賀"};
// Indexed by TrendTableKind. InitGrids also uses these texts as the heading of column 0.
const char* const kTabNames[kTrendTableCount] = {"馬番", "枠番", "父", "母父", "脚質", "人気", "騎手", "調教師"};
const char* const kRunnerHeads[17] = {"開催日", "競馬場", "Ｒ", "ﾄﾗｯｸ", "距離", "距離区分", "馬場", "着順", "枠番",
                                      "馬番", "馬名", "父", "母父", "脚質", "人気", "騎手", "調教師"};
const int kRunnerWidths[17] = {72, 48, 40, 40, 40, 64, 40, 40, 40, 40, 128, 128, 128, 40, 40, 64, 64};
// Runner-list columns shown left-aligned: 競馬場, ﾄﾗｯｸ, 距離区分, 馬場, 馬名, 父, 母父, 脚質, 騎手, 調教師.
constexpr bool kRunnerLeft[17] = {false, true, false, true, false, true, true, false, false,
                                  false, true, true,  true,  true,  false, true, true};

// Button ids count up from 0 in the order of items, so checkedId() is the index that SaveSettings
// stores and ReadJoken passes on: in the トラック group, 芝 is 1. Inserting an item in the middle would
// shift the meaning of indexes already saved.
QButtonGroup* RadioRow(QWidget* owner, QBoxLayout* into, const char* title, std::initializer_list<const char*> items,
                       const char* name) {
  auto* box = new QGroupBox(QString::fromUtf8(title), owner);
  auto* row = new QHBoxLayout(box);
  auto* group = new QButtonGroup(owner);
  group->setObjectName(QString::fromUtf8(name));
  int id = 0;
  for (const char* item : items) {
    auto* b = new QRadioButton(QString::fromUtf8(item), box);
    row->addWidget(b);
    group->addButton(b, id++);
  }
  into->addWidget(box);
  return group;
}

// A row of condition groups that keeps their natural width wherever the window is wide enough
// and, in a narrow frame, gives way and scrolls sideways instead of pushing the window (and its
// close button) past the frame's edge. It grows by the scroll bar's height only while the bar
// is shown, so that nothing is covered.
class ConditionStrip : public QScrollArea {
 public:
  explicit ConditionStrip(QWidget* parent) : QScrollArea(parent), content_(new QWidget(this)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A fixed vertical policy makes the layout take the height from sizeHint(), which is how the
    // strip can grow when its scroll bar appears.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row_ = new QHBoxLayout(content_);
    row_->setContentsMargins(0, 0, 0, 0);
    setWidget(content_);
  }
  QHBoxLayout* row() const { return row_; }

  QSize sizeHint() const override { return QSize(content_->sizeHint().width(), StripHeight()); }
  // A minimum width of 0 is what lets the layout squeeze the strip below its content's width and
  // bring the scroll bar into play.
  QSize minimumSizeHint() const override { return QSize(0, StripHeight()); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    // The event carries the viewport's size. The vertical bar is off, so showing the horizontal
    // one does not change this width and the test cannot flip back and forth.
    const bool narrow = event->size().width() < content_->sizeHint().width();
    if (narrow != narrow_) {
      narrow_ = narrow;
      // The layout is asked again only when the state changes, because StripHeight() then returns
      // another value; plain width changes leave the height alone.
      updateGeometry();
    }
  }

 private:
  int StripHeight() const {
    return content_->sizeHint().height() + (narrow_ ? horizontalScrollBar()->sizeHint().height() : 0);
  }

  QWidget* content_;
  QHBoxLayout* row_ = nullptr;
  bool narrow_ = false;
};

}  // namespace

TfrmTrend::TfrmTrend(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmTrend"));
  setWindowTitle(QString::fromUtf8(kCaption));
  // Closing also deletes the window, so the destructor runs and the next ShowFrmTrend builds a
  // fresh one with today's courses.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(1000, 680);
  frmTrend = this;

  auto* top = new QVBoxLayout(this);
  auto* row1 = new QHBoxLayout;
  auto* strip1 = new ConditionStrip(this);
  auto* conditions = strip1->row();
  QWidget* owner = strip1->widget();
  radFromDate = RadioRow(owner, conditions, "集計開始日", {"当日", "１日前", "２日前", "３日前", "１０日前"}, "radFromDate");
  radTrackKubn = RadioRow(owner, conditions, "トラック", {"全て", "芝", "ダート", "障害"}, "radTrackKubn");
  radKyoriKubun =
      RadioRow(owner, conditions, "距離区分", {"全て", "短距離", "マイル", "中距離", "中長距離", "長距離"}, "radKyoriKubun");
  auto* babaBox = new QGroupBox(QStringLiteral("馬場状態"), owner);
  auto* babaRow = new QHBoxLayout(babaBox);
  const char* const babaNames[4] = {"良", "稍重", "重", "不良"};
  for (int i = 0; i < 4; ++i) {
    chkBabaJotai[static_cast<std::size_t>(i)] = new QCheckBox(QString::fromUtf8(babaNames[i]), babaBox);
    chkBabaJotai[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("chkBabaJotai%1").arg(i + 1));
    // Ticked from the start, so that without a Config, where LoadSettings returns at once, the
    // going check in btnSimulateClickSub still lets the computation run.
    chkBabaJotai[static_cast<std::size_t>(i)]->setChecked(true);
    babaRow->addWidget(chkBabaJotai[static_cast<std::size_t>(i)]);
  }
  conditions->addWidget(babaBox);
  row1->addWidget(strip1);
  row1->addStretch();
  btnSimulate = new QPushButton(QStringLiteral("最新情報を取得後に更新"), this);
  btnSimulate->setObjectName(QStringLiteral("btnSimulate"));
  btnSimulate->setDefault(true);
  btnClose = new QPushButton(QStringLiteral("閉じる"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  row1->addWidget(btnSimulate, 0, Qt::AlignBottom);
  row1->addWidget(btnClose, 0, Qt::AlignBottom);
  top->addLayout(row1);

  auto* row2 = new QHBoxLayout;
  auto* strip2 = new ConditionStrip(this);
  auto* jraBox = new QGroupBox(QStringLiteral("中央競馬"), strip2->widget());
  auto* jraRow = new QHBoxLayout(jraBox);
  for (std::size_t i = 0; i < radJoJRA.size(); ++i) {
    radJoJRA[i] = new QRadioButton(QString::fromUtf8(kJRANames[i]), jraBox);
    radJoJRA[i]->setObjectName(QStringLiteral("radJo%1").arg(kTrendJRACodes[i]));
    // Qt's automatic exclusion works per parent widget and would allow one checked button in each
    // of the two boxes. It would also refuse to uncheck the current button by setChecked(false).
    // CourseClicked keeps the single choice across both boxes instead.
    radJoJRA[i]->setAutoExclusive(false);
    jraRow->addWidget(radJoJRA[i]);
  }
  strip2->row()->addWidget(jraBox);
  auto* narBox = new QGroupBox(QStringLiteral("地方競馬"), strip2->widget());
  auto* narRow = new QHBoxLayout(narBox);
  for (std::size_t i = 0; i < radJoNAR.size(); ++i) {
    radJoNAR[i] = new QRadioButton(QString::fromUtf8(kNARNames[i]), narBox);
    radJoNAR[i]->setObjectName(QStringLiteral("radJo%1").arg(kTrendNARCodes[i]));
    radJoNAR[i]->setAutoExclusive(false);
    narRow->addWidget(radJoNAR[i]);
  }
  strip2->row()->addWidget(narBox);
  row2->addWidget(strip2);
  row2->addStretch();
  top->addLayout(row2);

  auto* split = new QSplitter(Qt::Vertical, this);
  auto* tables = new QWidget(split);
  auto* tablesRow = new QHBoxLayout(tables);
  tablesRow->setContentsMargins(0, 0, 0, 0);
  pagLeft = new QTabWidget(tables);
  pagLeft->setObjectName(QStringLiteral("pagLeft"));
  pagRight = new QTabWidget(tables);
  pagRight->setObjectName(QStringLiteral("pagRight"));
  const char* const gridNames[kTrendTableCount] = {"grdShukeiUmaban", "grdShukeiWakuban", "grdShukeiKettoF",
                                                   "grdShukeiKettoMF", "grdShukeiKyakushitsu", "grdShukeiNinki",
                                                   "grdShukeiKisyu", "grdShukeiChokyosi"};
  // The grids are stored by table kind, while the tabs below are added in an order of their own,
  // so a tab index must not be used as an index into grdShukei.
  for (int k = 0; k < kTrendTableCount; ++k) {
    auto* g = new platform::QtGrid(tables);
    g->setObjectName(QString::fromUtf8(gridNames[k]));
    g->SetRowSelect(true);
    grdShukei[static_cast<std::size_t>(k)] = g;
  }
  // Left: 枠番, 馬番, 父, 母父; right: 脚質, 人気, 騎手, 調教師.
  for (int k : {kTrendWakuban, kTrendUmaban, kTrendKettoF, kTrendKettoMF})
    pagLeft->addTab(grdShukei[static_cast<std::size_t>(k)], QString::fromUtf8(kTabNames[k]));
  for (int k : {kTrendKyakushitsu, kTrendNinki, kTrendKisyu, kTrendChokyosi})
    pagRight->addTab(grdShukei[static_cast<std::size_t>(k)], QString::fromUtf8(kTabNames[k]));
  tablesRow->addWidget(pagLeft);
  tablesRow->addWidget(pagRight);
  grdSimulation = new platform::QtGrid(split);
  grdSimulation->setObjectName(QStringLiteral("grdSimulation"));
  grdSimulation->SetRowSelect(true);
  split->addWidget(tables);
  split->addWidget(grdSimulation);
  top->addWidget(split, 1);

  connect(btnSimulate, &QPushButton::clicked, this, [this] { btnSimulateClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  // idClicked and clicked report user clicks, not setChecked(). LoadSettings, SetKeibajoRadio and
  // CourseClicked can therefore change buttons without starting a computation for each one.
  for (QButtonGroup* g : {radFromDate, radTrackKubn, radKyoriKubun})
    connect(g, &QButtonGroup::idClicked, this, [this](int) { btnSimulateClickSub(); });
  for (QCheckBox* c : chkBabaJotai) connect(c, &QCheckBox::clicked, this, [this] { btnSimulateClickSub(); });
  for (QRadioButton* b : radJoJRA) connect(b, &QRadioButton::clicked, this, [this, b] { CourseClicked(true, b); });
  for (QRadioButton* b : radJoNAR) connect(b, &QRadioButton::clicked, this, [this, b] { CourseClicked(false, b); });

  // FormCreate.
  if (ErrorLog != nullptr) {
    ErrorLog->SetShowDialog(1);
    ErrorLog->AddTaggedLine(kCaption, "起動");
  }
  // The order matters: this call fills today_ and defaultCourse_, from which the next two calls
  // check and enable the course buttons.
  GetTodayKeibajo();
  SetKeibajoRadio();
  EnableKeibajoRadios();
  LoadSettings();
  // Both sides are two-character codes, so comparing them as text orders them like numbers: "05"
  // and "10" go to the JRA branch, "30" and "44" to the NAR one. A day without a course takes the
  // JRA branch.
  if (!defaultCourse_.empty() && defaultCourse_ >= "11") {
    area_ = "NAR";
    GetSokuhoNAR();
  } else {
    area_ = "JRA";
    const platform::Date today = platform::Clock::Today();
    // Fetches today and the two days before it. Going through sys_days carries the subtraction
    // over month and year ends: from the 1st of March, back = 1 gives the last day of February.
    // GetSokuhoJRA catches its own errors, so a failed day does not stop the next.
    for (int back = 0; back < 3; ++back)
      GetSokuhoJRA(platform::Date{std::chrono::sys_days(today) - std::chrono::days(back)});
  }
  InitGrids();
  // From here on btnSimulateClickSub does its work instead of returning at once. It must stay
  // after InitGrids, because results are written into columns that InitGrids creates, and before
  // the call below, which would otherwise do nothing.
  setupMark_ = false;
  WaitWithMessages(2000);
  btnSimulateClickSub();
  pagLeft->setCurrentIndex(0);
  pagRight->setCurrentIndex(0);
  // A stored width or height of 0 counts as no stored size, and the 1000 x 680 set at the top
  // stays.
  if (Config != nullptr && Config->FormBakenSimulationHeight != 0 && Config->FormBakenSimulationWidth != 0)
    resize(Config->FormBakenSimulationWidth, Config->FormBakenSimulationHeight);
}

TfrmTrend::~TfrmTrend() {
  // The comparison keeps the destructor from clearing a pointer that has meanwhile been set to
  // another window.
  if (frmTrend == this) frmTrend = nullptr;
}

// A failed query is logged and leaves today_ empty, so it continues like a day without races: a
// warning appears and defaultCourse_ is emptied. The course buttons then end up unchecked and
// disabled, but the window still opens.
void TfrmTrend::GetTodayKeibajo() {
  today_.clear();
  try {
    today_ = TrendTodayKeibajo(platform::Clock::Today());
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "本日の傾向 - 開催競馬場取得", e.what(), "");
  }
  if (today_.empty()) {
    platform::ShowWarning("レース情報が見つかりませんでした");
    defaultCourse_.clear();
  } else {
    defaultCourse_ = today_.front();
  }
}

// Compares by content, so at most one button gets checked; an empty defaultCourse_ equals no code
// and unchecks them all.
void TfrmTrend::SetKeibajoRadio() {
  for (std::size_t i = 0; i < radJoJRA.size(); ++i) radJoJRA[i]->setChecked(defaultCourse_ == kTrendJRACodes[i]);
  for (std::size_t i = 0; i < radJoNAR.size(); ++i) radJoNAR[i]->setChecked(defaultCourse_ == kTrendNARCodes[i]);
}

void TfrmTrend::EnableKeibajoRadios() {
  // std::find compares std::string elements with a C string, which is a comparison of the text and
  // not of pointers.
  const auto racing = [&](const char* code) { return std::find(today_.begin(), today_.end(), code) != today_.end(); };
  for (std::size_t i = 0; i < radJoJRA.size(); ++i) radJoJRA[i]->setEnabled(racing(kTrendJRACodes[i]));
  for (std::size_t i = 0; i < radJoNAR.size(); ++i) radJoNAR[i]->setEnabled(racing(kTrendNARCodes[i]));
}

void TfrmTrend::LoadSettings() {
  if (Config == nullptr) return;
  // An index with no button, for example 7 in a group of five, falls back to the first button, so
  // each group has a choice after loading.
  const auto check = [](QButtonGroup* g, int id) {
    if (QAbstractButton* b = g->button(id)) b->setChecked(true);
    else if (QAbstractButton* first = g->button(0)) first->setChecked(true);
  };
  check(radFromDate, Config->TrendFromDateIndex);
  check(radTrackKubn, Config->TrendTrackKubunIndex);
  check(radKyoriKubun, Config->TrendKyoriKubunIndex);
  const bool baba[4] = {Config->TrendBabaJotai1, Config->TrendBabaJotai2, Config->TrendBabaJotai3,
                        Config->TrendBabaJotai4};
  for (std::size_t i = 0; i < 4; ++i) chkBabaJotai[i]->setChecked(baba[i]);
}

void TfrmTrend::SaveSettings() {
  if (Config == nullptr) return;
  // checkedId() is -1 when nothing is checked. Without the max, the cast to eight bits would turn
  // that into 255; so it is stored as 0, the first option. The chosen course is not stored, since
  // each opening takes it from the day's races.
  Config->TrendFromDateIndex = static_cast<std::uint8_t>(std::max(0, radFromDate->checkedId()));
  Config->TrendTrackKubunIndex = static_cast<std::uint8_t>(std::max(0, radTrackKubn->checkedId()));
  Config->TrendKyoriKubunIndex = static_cast<std::uint8_t>(std::max(0, radKyoriKubun->checkedId()));
  Config->TrendBabaJotai1 = chkBabaJotai[0]->isChecked();
  Config->TrendBabaJotai2 = chkBabaJotai[1]->isChecked();
  Config->TrendBabaJotai3 = chkBabaJotai[2]->isChecked();
  Config->TrendBabaJotai4 = chkBabaJotai[3]->isChecked();
}

// Does not report failure to the caller: a missing installation or an exception is noted in the
// log and the method returns. The computation that follows then works with the data already in the
// database.
void TfrmTrend::GetSokuhoJRA(platform::Date day) {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, "中央競馬の速報データ取得");
  if (Config == nullptr || !Config->JVLinkInstalled) {
    platform::ShowWarning("JV-Linkがインストールされていません");
    if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, "JV-Linkがインストールされていません");
    return;
  }
  try {
    // Override cursors form a stack, so each set needs exactly one restore; that is why both the
    // normal path and the handler call it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    EnsureFrmJVLink()->GetSokuhoRace(day);
    QApplication::restoreOverrideCursor();
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "出馬表 - 速報データ取得", e.what(), "");
  }
}

// The counterpart for local courses. It takes no date and asks for today, also when the window
// opens, where the JRA side asks for three days.
void TfrmTrend::GetSokuhoNAR() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, "地方競馬の速報データ取得");
  if (Config == nullptr || !Config->UmaConnInstalled) {
    platform::ShowWarning("地方競馬ＤＡＴＡに登録する必要があります");
    if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, "地方競馬ＤＡＴＡに登録する必要があります");
    return;
  }
  try {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    EnsureFrmNVLink()->GetSokuhoRace(platform::Clock::Today());
    QApplication::restoreOverrideCursor();
  } catch (const std::exception& e) {
    QApplication::restoreOverrideCursor();
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "出馬表 - 速報データ取得", e.what(), "");
  }
}

// Gives each grid its columns, headings, widths and alignment once. Later runs only clear the rows
// below the heading, so column settings survive each computation.
void TfrmTrend::InitGrids() {
  for (int k = 0; k < kTrendTableCount; ++k) {
    platform::Grid& g = grdShukei[static_cast<std::size_t>(k)]->store();
    g.SetColCount(13);
    g.SetFixedRows(1);
    g.ClearToHeader();
    const char* const heads[13] = {kTabNames[k], "１着", "２着", "３着", "着外", "出走数", "勝率",
                                   "連率", "複率", "単回率", "複回率", "ソートキー１", "ソートキー２"};
    for (int c = 0; c < 13; ++c) g.SetCells(c, 0, heads[c]);
    // Column 0 is sized by what it names: 128 for sires and dam sires, 64 for jockeys and
    // trainers, 40 for numbers and short words.
    const bool wide = k == kTrendKettoF || k == kTrendKettoMF;
    const bool names = k == kTrendKisyu || k == kTrendChokyosi;
    g.SetColWidths(0, wide ? 128 : names ? 64 : 40);
    for (int c = 1; c <= 4; ++c) g.SetColWidths(c, 32);
    for (int c = 6; c <= 8; ++c) g.SetColWidths(c, 40);
    // Width 0 keeps the run count, both return rates and the sort keys out of sight.
    // btnSimulateClickSub still writes all 13 cells, so the column numbers match the rows from
    // TrendGridRows.
    for (int c : {5, 9, 10, 11, 12}) g.SetColWidths(c, 0);
    const bool allRight = k == kTrendUmaban || k == kTrendWakuban;
    // allRight is captured by value because the grid keeps this function after the loop variable
    // is gone. Number tables are right-aligned throughout; the others have their name column on
    // the left.
    g.OnGetAlignment = [allRight](int col, int row, platform::GridAlign& a) {
      if (row == 0) a = platform::GridAlign::Center;
      else a = col == 0 && !allRight ? platform::GridAlign::Left : platform::GridAlign::Right;
    };
    g.SortOnHeaderClick = true;
  }
  platform::Grid& r = grdSimulation->store();
  r.SetColCount(17);
  r.SetFixedRows(1);
  r.ClearToHeader();
  for (int c = 0; c < 17; ++c) {
    r.SetCells(c, 0, kRunnerHeads[c]);
    r.SetColWidths(c, kRunnerWidths[c]);
  }
  r.OnGetAlignment = [](int col, int row, platform::GridAlign& a) {
    if (row == 0) a = platform::GridAlign::Center;
    else a = kRunnerLeft[col] ? platform::GridAlign::Left : platform::GridAlign::Right;
  };
  r.SortOnHeaderClick = true;
}

void TfrmTrend::ClearGrids() {
  for (platform::QtGrid* g : grdShukei) g->store().ClearToHeader();
  grdSimulation->store().ClearToHeader();
}

// Ties running_ to the buttons, so that the close button and the window's own close box are
// blocked and released together.
void TfrmTrend::SetButtonsEnabled(bool on) {
  btnSimulate->setEnabled(on);
  btnClose->setEnabled(on);
  // The frame's close box stays, but closing is refused while a computation runs.
  running_ = !on;
}

void TfrmTrend::CourseClicked(bool central, QRadioButton* button) {
  area_ = central ? "JRA" : "NAR";
  // Goes over both rows because the buttons do not exclude each other. A click on the button
  // already checked has just unchecked it, and this loop checks it again.
  for (QRadioButton* b : radJoJRA) b->setChecked(central && b == button);
  for (QRadioButton* b : radJoNAR) b->setChecked(!central && b == button);
  btnSimulateClickSub();
}

TTrendJoken TfrmTrend::ReadJoken() const {
  TTrendJoken j;
  // A group without a choice gives -1, which is read as the first option, the same rule as in
  // SaveSettings.
  j.FromDateIndex = std::max(0, radFromDate->checkedId());
  j.TrackIndex = std::max(0, radTrackKubn->checkedId());
  j.KyoriIndex = std::max(0, radKyoriKubun->checkedId());
  for (std::size_t i = 0; i < radJoJRA.size(); ++i)
    if (radJoJRA[i]->isChecked()) j.KeibajoCode = kTrendJRACodes[i];
  for (std::size_t i = 0; i < radJoNAR.size(); ++i)
    if (radJoNAR[i]->isChecked()) j.KeibajoCode = kTrendNARCodes[i];
  for (std::size_t i = 0; i < 4; ++i) j.Baba[i] = chkBabaJotai[i]->isChecked();
  return j;
}

void TfrmTrend::btnSimulateClick() {
  // area_ follows the last clicked course, or the default course until one is clicked, and decides
  // which source is asked. Only today is fetched here; the earlier days were requested when the
  // window opened.
  if (area_ == "JRA") GetSokuhoJRA(platform::Clock::Today());
  else GetSokuhoNAR();
  btnSimulateClickSub();
}

// Computes from stored data without fetching, which is why condition clicks come here directly.
// The counter rises for each call after setup, including one that is turned away for lack of a
// going.
void TfrmTrend::btnSimulateClickSub() {
  if (setupMark_) return;
  ++computeCount_;
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kCaption, "「シミュレーション」ボタン");
  // Cleared before the conditions are checked, so that a refused run leaves empty grids and not
  // results that belong to other conditions.
  ClearGrids();
  const TTrendJoken joken = ReadJoken();
  if (!joken.Baba[0] && !joken.Baba[1] && !joken.Baba[2] && !joken.Baba[3]) {
    platform::ShowWarning("対象となる馬場状態が一つも指定されていません");
    chkBabaJotai[0]->setFocus();
    return;
  }
  SetButtonsEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Undoes the wait cursor and the disabled buttons on each way out, including the early return
  // below and an exception from the scan. As it is declared before progress and scan, it is
  // destroyed after them, and the window becomes usable last.
  struct Restore {
    TfrmTrend* w;
    ~Restore() {
      QApplication::restoreOverrideCursor();
      w->SetButtonsEnabled(true);
    }
  } restore{this};
  TShukeiWindowProgress progress(nullptr);
  progress.Start("しばらくお待ち下さい", true, true);
  TTrendScan scan(joken, progress);
  const int status = scan.Run(platform::Clock::Today());
  progress.Close();
  {
    platform::Grid& r = grdSimulation->store();
    platform::GridUpdate update(r);
    // The runners are listed whatever the status. A scan that did not reach kDone thus still shows
    // the rows it collected, while the eight tables stay empty, as their totals would cover only
    // part of the races.
    for (const auto& runner : scan.Runners()) {
      const int row = r.AddRow();
      for (int c = 0; c < 17; ++c) r.SetCells(c, row, runner[static_cast<std::size_t>(c)]);
    }
  }
  if (status != TTrendScan::kDone) return;
  for (int k = 0; k < kTrendTableCount; ++k) {
    platform::QtGrid* view = grdShukei[static_cast<std::size_t>(k)];
    platform::Grid& g = view->store();
    // Repainting is held back while rows are added. The inner block ends the GridUpdate before
    // painting is switched on again, so the view is redrawn with the finished rows.
    view->setUpdatesEnabled(false);
    {
      platform::GridUpdate update(g);
      for (const auto& cells : TrendGridRows(scan.Tables()[static_cast<std::size_t>(k)], static_cast<TrendTableKind>(k))) {
        const int row = g.AddRow();
        for (int c = 0; c < 13; ++c) g.SetCells(c, row, cells[static_cast<std::size_t>(c)]);
      }
    }
    view->setUpdatesEnabled(true);
  }
}

void TfrmTrend::btnCloseClick() { CloseShukeiWindow(this, kCaption); }

void TfrmTrend::closeEvent(QCloseEvent* event) {
  // WA_DeleteOnClose would mark the window for deletion while btnSimulateClickSub is still writing
  // to its grids, so a close that arrives during a computation is dropped and has to be repeated.
  if (running_) {
    event->ignore();
    return;
  }
  // SaveSettings is handed over as a callback and reads the controls, which still exist here
  // because deletion follows an accepted close.
  NoteSimulationSizedWindowClosing(this, kCaption, [this] { SaveSettings(); });
  event->accept();
}

TfrmTrend* ShowFrmTrend() {
  // The constructor finishes first, including its fetch and first computation, before the window
  // is placed in the frame. It sets frmTrend itself, which is why the next line can raise it
  // without an assignment here.
  if (frmTrend == nullptr) ShowInFrame(new TfrmTrend, Config != nullptr && Config->ChildFormMaximize);
  RaiseInFrame(frmTrend);
  return frmTrend;
}
