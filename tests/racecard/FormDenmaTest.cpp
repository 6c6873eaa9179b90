// The race card window on a small program folder: two meeting dates and their races (a dead
// heat, a scratch, a local race of three runners that sells no 複勝, a race without entries),
// listed, chosen and shown in the card views; the live-fetch interval on the test clock; a
// failure in the middle of a race switch.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>

#include <QPushButton>
#include <QStatusBar>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "core/FormProgress.h"
#include "core/FrameChushutsuJoken.h"
#include "core/RightEdit.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneralForms.h"
#include "import/FormJVLink.h"
#include "platform/AtomicFile.h"
#include "platform/BettingService.h"
#include "platform/CodePage.h"
#include "platform/PracticeBetting.h"
#include "voting/FormShushiKanri.h"
#include "platform/QtGrid.h"
#include "racecard/FormDenma.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/QtApp.h"
#include "tests/support/TestMainFrame.h"

namespace {

using race_test::Ymd;
using Row = race_test::Row;

class DenmaForm : public race_test::RaceDbFixture {
 protected:
  void SetUp() override {
    EnsureQApplication();
    race_test::RaceDbFixture::SetUp();
    // Monday: no meeting today.
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 3, 10, 0, 0));
    // The central link counts as installed, so that a live fetch (of today's races, or by the
    // buttons) runs and fails quietly, its folder holding nothing, instead of warning.
    Config->JVLinkInstalled = true;
  }
  void TearDown() override {
    form_.reset();
    race_test::RaceDbFixture::TearDown();
  }

  void AddRaceOn(platform::Date date, const std::string& course, int number, int entries, Row extra = {}) {
    extra["開催年月日"] = date;
    AddRace(course, number, entries, extra);
  }
  void AddRunnerOn(platform::Date date, const std::string& course, int number, int umaban, Row extra = {}) {
    extra["開催年月日"] = date;
    AddRunner(course, number, umaban, extra);
  }
  // Saturday 1 June: 東京 1R (four runners, a dead heat for first, brackets 1 1 2 2) and 2R (a
  // scratch); Sunday 2 June: 大井 1R of three runners. An older race in May gives horse 1 of
  // 1R its one past run.
  void AddStandardDays() {
    const platform::Date sat = Ymd(2024, 6, 1), sun = Ymd(2024, 6, 2);
    AddRaceOn(sat, "05", 1, 4, {{"発走時刻", "1000"}, {"競走名略称10文字", "未勝利"}});
    const int places[] = {1, 1, 3, 4};
    const int brackets[] = {1, 1, 2, 2};
    for (int h = 1; h <= 4; ++h)
      AddRunnerOn(sat, "05", 1, h,
                  {{"確定着順", places[h - 1]}, {"枠番", brackets[h - 1]}, {"負担重量", 55.0},
                   {"馬体重", h == 3 ? "999" : h == 4 ? "" : "480"}});
    AddRaceOn(sat, "05", 2, 3, {{"発走時刻", "1030"}, {"グレードコード", "A"}, {"競走名略称10文字", "重賞レース"}});
    for (int h = 1; h <= 3; ++h)
      AddRunnerOn(sat, "05", 2, h, {{"枠番", h}, {"確定着順", h == 2 ? 0 : h}, {"異常区分コード", h == 2 ? 1 : 0}});
    AddRaceOn(sun, "44", 1, 3, {{"発走時刻", "1500"}, {"トラックコード", 24}});
    for (int h = 1; h <= 3; ++h) AddRunnerOn(sun, "44", 1, h, {{"枠番", h}});
    AddRaceOn(Ymd(2024, 5, 1), "05", 5, 1, {{"競走名略称10文字", "前走"}});
    AddRunnerOn(Ymd(2024, 5, 1), "05", 5, 1, {{"確定着順", 2}, {"単勝人気順", 3}});
  }

  TfrmDenma& Open() {
    form_ = std::make_unique<TfrmDenma>(frame_.FrameWindow());
    form_->FormCreate();
    return *form_;
  }
  static const platform::Grid& G(platform::QtGrid* grid) { return grid->store(); }
  void ClickRace(int row) {
    form_->grdRaceList->SelectRow(row);
    form_->grdRaceListClick();
  }

  TestMainFrame frame_;
  std::unique_ptr<TfrmDenma> form_;
};

TEST_F(DenmaForm, DatesRacesAndFirstChoice) {
  AddStandardDays();
  TfrmDenma& f = Open();
  const platform::Grid& dates = G(f.grdKaisaibiInfo);
  ASSERT_EQ(dates.RowCount(), 3);
  EXPECT_EQ(dates.Cells(0, 1), "06月02日（日）");
  EXPECT_EQ(dates.Cells(2, 1), "44");
  EXPECT_EQ(dates.Cells(3, 1), "2024/06/02");
  EXPECT_EQ(dates.Cells(0, 2), "06月01日（土）");
  EXPECT_EQ(dates.Cells(1, 2), "重賞レース");
  EXPECT_EQ(dates.Cells(2, 2), "0505");
  EXPECT_EQ(dates.ColWidths(2), 0);
  // No meeting today: the second newest date, and on another day its first race.
  EXPECT_EQ(f.grdKaisaibiInfo->Row(), 2);
  const platform::Grid& races = G(f.grdRaceList);
  ASSERT_EQ(races.RowCount(), 3);
  EXPECT_EQ(races.Cells(2, 1), "東京");
  EXPECT_EQ(races.Cells(4, 2), "10:30");
  EXPECT_EQ(f.grdRaceList->Row(), 1);
  EXPECT_EQ(f.Race->RaceNo, 1);
  EXPECT_TRUE(f.Ready);
  EXPECT_TRUE(f.pnlRight->isVisibleTo(&f));
  EXPECT_TRUE(f.isEnabled());
  EXPECT_TRUE(frame_.FrameWindow()->isEnabled());
  EXPECT_TRUE(dialogs_->boxes().empty());
}

TEST_F(DenmaForm, CardOfADeadHeat) {
  AddStandardDays();
  TfrmDenma& f = Open();
  EXPECT_EQ(f.lblRaceUP1->text().toStdString(), "東京");
  EXPECT_EQ(f.txtRaceNo->text().toStdString(), "1");
  EXPECT_EQ(f.lblRaceDown1->text().toStdString(),
            "発走：10:00　/　芝1600m　/　天気：" + f.Race->TenkoName + "　/　馬場：" + f.Race->BabaName +
                "　/　頭数：4");
  const platform::Grid& card = G(f.grdDenmaMain);
  ASSERT_EQ(card.RowCount(), 5);
  for (int h = 1; h <= 4; ++h) {
    EXPECT_EQ(card.Cells(2, h), std::to_string(h));
    EXPECT_EQ(card.Cells(8, h), "テストホース" + std::to_string(h));
    EXPECT_EQ(card.Cells(11, h), "55.0");
    for (int c : {0, 3, 4, 5, 6, 7}) EXPECT_TRUE(card.HasCheckBox(c, h)) << c;
  }
  // Brackets 1 1 2 2: two merged blocks over columns 0, 1, 6, 7, with the bracket colours.
  EXPECT_EQ(card.Cells(1, 1), "1");
  EXPECT_EQ(card.Cells(1, 3), "2");
  for (int c : {0, 1, 6, 7}) {
    ASSERT_NE(card.MergeAt(c, 2), nullptr) << c;
    EXPECT_EQ(card.MergeAt(c, 2)->row, 1);
    EXPECT_EQ(card.MergeAt(c, 2)->rowSpan, 2);
    EXPECT_EQ(card.MergeAt(c, 4)->row, 3);
  }
  EXPECT_EQ(card.Merges().size(), 8u);
  EXPECT_EQ(card.CellStyle(1, 3).background, platform::GridRgb(0, 0, 0));
  EXPECT_EQ(card.CellStyle(1, 3).font, platform::GridRgb(255, 255, 255));
  EXPECT_EQ(card.CellStyle(8, 3).fontSize, 9);
  // Weights: 480, 999 "計量 / 不能", none.
  EXPECT_EQ(card.Cells(13, 1), "480");
  EXPECT_EQ(card.Cells(14, 1), "+4");
  EXPECT_EQ(card.Cells(13, 3), "計量");
  EXPECT_EQ(card.Cells(14, 3), "不能");
  EXPECT_EQ(card.Cells(13, 4), "");
  EXPECT_EQ(card.Cells(14, 4), "");
  // The dead heat: both winners show place 1 in yellow in the sire and dam-sire view.
  const platform::Grid& fmf = G(f.grdKettoFMF);
  ASSERT_EQ(fmf.RowCount(), 5);
  EXPECT_EQ(fmf.Cells(0, 1), "1");
  EXPECT_EQ(fmf.Cells(0, 2), "1");
  EXPECT_EQ(fmf.Cells(0, 3), "3");
  EXPECT_EQ(fmf.CellStyle(0, 2).background, platform::GridRgb(255, 255, 0));
  EXPECT_EQ(fmf.CellStyle(0, 3).background, platform::GridRgb(0, 255, 0));
  EXPECT_EQ(fmf.ColWidths(0), 32);
  EXPECT_EQ(G(f.grdShukeiKettoF).Cells(3, 2), "1");
  // Past runs: horse 1 has one, in column 0 only.
  const platform::Grid& zenso = G(f.grdZenso);
  ASSERT_EQ(zenso.RowCount(), 5);
  EXPECT_EQ(zenso.Cells(0, 1).substr(0, 5), "05/01");
  EXPECT_NE(zenso.Cells(0, 1).find(" 3人"), std::string::npos) << zenso.Cells(0, 1);
  EXPECT_EQ(zenso.Cells(1, 1), "");
  EXPECT_EQ(zenso.Cells(0, 2), "");
  // Column layout of the card.
  const int widths[] = {0, 16, 16, 24, 0, 0, 0, 0, 112, 32, 56, 32, 56, 32, 32, 32, 32, 32, 112, 112, 64, 0};
  for (int c = 0; c < 22; ++c) EXPECT_EQ(card.ColWidths(c), widths[c]) << c;  // 単勝 layout
  EXPECT_EQ(card.Cells(3, 0), "1着");
  EXPECT_EQ(card.Cells(19, 0), "生産者");
}

TEST_F(DenmaForm, ScratchAndSwitchClearsTheLastRace) {
  AddStandardDays();
  TfrmDenma& f = Open();
  f.grdDenmaMain->store().SetCheckBoxState(3, 2, true);
  ClickRace(2);
  ASSERT_EQ(f.Race->RaceNo, 2);
  const platform::Grid& card = G(f.grdDenmaMain);
  ASSERT_EQ(card.RowCount(), 4);
  EXPECT_EQ(card.Cells(16, 2), "取消");
  EXPECT_EQ(card.Cells(15, 2), "");
  EXPECT_EQ(card.Cells(17, 2), "");
  EXPECT_FALSE(card.GetCheckBoxState(3, 2));
  EXPECT_FALSE(f.grdDenmaMainCanEditCell(3, 2));
  EXPECT_TRUE(f.grdDenmaMainCanEditCell(3, 1));
  EXPECT_FALSE(f.grdDenmaMainCanEditCell(8, 1));
  EXPECT_FALSE(f.grdDenmaMainCanEditCell(3, 0));
  // Brackets of one runner: no merges; nothing of the four-runner race stays.
  EXPECT_TRUE(card.Merges().empty());
  EXPECT_EQ(G(f.grdZenso).RowCount(), 4);
  EXPECT_EQ(G(f.grdZenso).Cells(0, 2), "");
  EXPECT_EQ(G(f.grdZenso).Cells(1, 1), "");
  EXPECT_EQ(G(f.grdKettoFMF).Cells(0, 2), "");
}

TEST_F(DenmaForm, LocalRaceWithoutPlaceOdds) {
  AddStandardDays();
  TfrmDenma& f = Open();
  f.grdKaisaibiInfo->SelectRow(1);
  f.grdKaisaibiInfoClick();
  ASSERT_EQ(f.Race->KeibajoCode, "44");
  const platform::Grid& card = G(f.grdDenmaMain);
  ASSERT_EQ(card.RowCount(), 4);
  for (int h = 1; h <= 3; ++h) EXPECT_EQ(card.Cells(17, h), "") << h;
  EXPECT_FALSE(f.pagSubInfo->isTabVisible(f.pagSubInfo->indexOf(f.tabMining)));
  EXPECT_EQ(f.lblRaceUP1->text().toStdString(), "大井");
}

TEST_F(DenmaForm, FiltersActAsShow) {
  AddStandardDays();
  TfrmDenma& f = Open();
  f.grdKaisaibiInfo->SelectRow(2);
  f.grdKaisaibiInfoClick();
  f.chkDispRaceJusho->setChecked(true);
  f.FilterClick();
  ASSERT_EQ(G(f.grdRaceList).RowCount(), 2);
  EXPECT_EQ(G(f.grdRaceList).Cells(3, 1), "2");
  EXPECT_EQ(f.Race->RaceNo, 2);
  f.chkDispRaceJusho->setChecked(false);
  f.chkDispRaceJRA->setChecked(false);
  f.FilterClick();
  EXPECT_EQ(G(f.grdRaceList).RowCount(), 1);  // only central races that day
  EXPECT_FALSE(f.pnlRight->isVisibleTo(&f));
}

TEST_F(DenmaForm, NoRunnersKeepsHeaders) {
  AddRaceOn(Ymd(2024, 6, 1), "05", 1, 0);
  TfrmDenma& f = Open();
  ASSERT_EQ(f.Race->TorokuTosu, 0);
  for (platform::QtGrid* g : {f.grdDenmaMain, f.grdShukeiKettoF, f.grdShukeiKettoMF, f.grdZenso, f.grdKettoFMF,
                              f.grdMing, f.grdGaibuSisu, f.grdCustomSisu})
    EXPECT_EQ(G(g).RowCount(), 1) << g->objectName().toStdString();
  EXPECT_FALSE(f.grdKettoFMF->isHidden());
  EXPECT_TRUE(f.Ready);
}

TEST_F(DenmaForm, BracketLayoutAndIndexHeaders) {
  AddStandardDays();
  TfrmDenma& f = Open();
  f.SetSelectColumns(3);
  const platform::Grid& card = G(f.grdDenmaMain);
  const int widths[] = {16, 0, 0, 0, 0, 24, 0};  // columns 1 .. 7
  for (int c = 1; c <= 7; ++c) EXPECT_EQ(card.ColWidths(c), widths[c - 1]) << c;
  EXPECT_EQ(card.Cells(6, 0), "枠");
  EXPECT_FALSE(f.chkZorome->isHidden());
  EXPECT_EQ(f.PickColumnMode[0], 2);
  f.SetSelectColumns(9);
  for (int c = 1; c <= 7; ++c) EXPECT_EQ(card.ColWidths(c), 0) << c;
  EXPECT_TRUE(f.chkZorome->isHidden());
  // No outside index configured: every slot headed by its number.
  const platform::Grid& gaibu = G(f.grdGaibuSisu);
  const char* digits[] = {"１", "２", "３", "４", "５", "６"};
  for (int s = 1; s <= 6; ++s) {
    EXPECT_EQ(gaibu.Cells(3 * s - 1, 0), std::string("外部指数") + digits[s - 1]);
    EXPECT_EQ(gaibu.Cells(3 * s, 0), std::string(digits[s - 1]) + "順位");
    EXPECT_EQ(gaibu.ColWidths(3 * s - 2), 0);
    EXPECT_EQ(gaibu.ColWidths(3 * s - 1), 80);
    EXPECT_EQ(gaibu.ColWidths(3 * s), 48);
  }
}

TEST_F(DenmaForm, ScreenSettingsSurviveTheSwitch) {
  AddStandardDays();
  TfrmDenma& f = Open();
  f.cboKakeshiki->setCurrentIndex(6);
  f.chkZorome->setChecked(true);
  f.edtUma[16]->setText("25");
  f.fraChushutsuJoken->edtOdds1->setText("1.5");
  f.radHaibunHaraimodoshi->setChecked(true);
  f.edtHaibunTanka->setText("300");
  ClickRace(2);
  EXPECT_EQ(Config->DenmaKakeshikiIndex, 6);
  EXPECT_TRUE(Config->DenmaWakuZorome);
  EXPECT_EQ(Config->DenmaUma2Ritsu3F, "25");
  EXPECT_EQ(Config->DenmaOdds1, "1.5");
  EXPECT_EQ(Config->DenmaKingakuHaibunIndex, 1);
  EXPECT_EQ(Config->DenmaKintoHaibun, "300");
  // The restored 均等払戻 makes its own box usable and greys the other.
  EXPECT_TRUE(f.radHaibunHaraimodoshi->isChecked());
  EXPECT_TRUE(f.edtHaibunTotalKingaku->isEnabled());
  EXPECT_FALSE(f.edtHaibunTanka->isEnabled());
  // Restored during the switch, and the ３連複 layout from it.
  EXPECT_EQ(f.cboKakeshiki->currentIndex(), 6);
  EXPECT_EQ(f.edtUma[16]->text().toStdString(), "25");
  EXPECT_EQ(G(f.grdDenmaMain).Cells(5, 0), "馬3");
  Config->DenmaDispShukeiHohoIndex = -1;
  f.LoadScreenSettings();
  EXPECT_EQ(f.cboDispShukeiHoho->currentIndex(), 0);
}

TEST_F(DenmaForm, CardKeepsItsHorseColumnsInViewAndTheirTicksWork) {
  AddStandardDays();
  TfrmDenma& f = Open();
  f.resize(900, 700);
  f.show();
  QApplication::processEvents();
  platform::QtGrid& card = *f.grdDenmaMain;
  ASSERT_EQ(G(&card).FixedCols(), 8);
  const QModelIndex tick = card.model()->index(1, 3);
  const QRect before = card.visualRect(tick);
  card.horizontalScrollBar()->setValue(card.horizontalScrollBar()->maximum());
  QApplication::processEvents();
  ASSERT_GT(card.horizontalScrollBar()->value(), 0);
  EXPECT_EQ(card.visualRect(tick), before);
  // The odds column scrolled into view stands right of the horse number, not under it.
  card.scrollTo(card.model()->index(1, 16));
  EXPECT_GE(card.visualRect(card.model()->index(1, 16)).left(), card.FrozenWidth());
  const QPoint at = before.center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, card.viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(card.viewport(), &event);
  }
  EXPECT_TRUE(G(&card).GetCheckBoxState(3, 1));
  EXPECT_GE(G(f.grdNavi).RowCount(), 2);  // the bet list follows the tick
}

TEST_F(DenmaForm, CardWidthFollowsTheSplitterAndIsKept) {
  AddStandardDays();
  Config->DenmaWidth = 500;
  TfrmDenma& f = Open();
  f.setWindowFlags(Qt::Window);  // shown on its own, without the frame
  f.resize(1400, 800);
  f.show();
  QApplication::processEvents();
  QApplication::processEvents();
  const double ratio = f.grdDenmaMain->FontRatio();
  EXPECT_NEAR(f.pagDenma->width(), 500 * ratio, 2);
  // The user drags the splitter; closing keeps the card's width in the grids' pixels.
  f.splDenma->setSizes({700, 500});
  QApplication::processEvents();
  EXPECT_EQ(f.pagDenma->width(), 700);
  f.FormClose();
  EXPECT_NEAR(Config->DenmaWidth, 700 / ratio, 1);
}

// Opened in a frame narrower than the card's design (a 1366-wide screen), the card takes the
// room there is: the frame shows no scroll bar and every button and box is within its area.
TEST_F(DenmaForm, CardFitsANarrowFrame) {
  AddStandardDays();
  QMdiArea* area = frame_.FrameMdiArea();
  frame_.FrameWindow()->resize(1346, 660);
  area->setGeometry(0, 0, 1346, 660);
  frame_.FrameWindow()->show();
  QApplication::processEvents();
  TfrmDenma* f = ShowFrmDenma();
  ASSERT_NE(f, nullptr);
  QApplication::processEvents();
  QApplication::processEvents();
  QWidget* room = area->viewport();
  QWidget* sub = FrameWindowOf(f);
  EXPECT_LE(sub->width(), room->width());
  EXPECT_LE(sub->height(), room->height());
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
  for (QWidget* w : std::initializer_list<QWidget*>{f->btnClose, f->txtTotalKonyuKingaku, f->btnKaimeChushutsu,
                                                    f->btnHaibun, f->btnGetPatZandaka}) {
    const QRect at(w->mapTo(room, QPoint(0, 0)), w->size());
    EXPECT_TRUE(room->rect().contains(at)) << w->objectName().toStdString();
  }
  f->FormClose();
  delete sub;
  frame_.FrameWindow()->hide();
}

// A race switch repaints what shows the new race and nothing else: the tabs that stay as they
// were, the status bar, the empty bet list and the boxes whose settings the switch restores
// unchanged are not painted again.
TEST_F(DenmaForm, SwitchRepaintsOnlyWhatChanged) {
  AddStandardDays();
  // No live mining fetch: its progress window would take the activation from the card, which
  // repaints every control drawn differently in an inactive window.
  Config->JVLinkInstalled = false;
  TfrmDenma& f = Open();
  f.setWindowFlags(Qt::Window);
  // At its design width: squeezed narrower, the panels share the room by their contents, which
  // change with the race.
  f.resize(1500, 800);
  f.show();
  QApplication::processEvents();
  QApplication::processEvents();
  struct Painted : QObject {
    std::set<const QObject*> seen;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) seen.insert(watched);
      return false;
    }
    bool Within(const QWidget* widget) const {
      for (const QObject* o : seen) {
        for (const QObject* p = o; p != nullptr; p = p->parent()) {
          if (p == widget) return true;
        }
      }
      return false;
    }
  } painted;
  qApp->installEventFilter(&painted);
  ClickRace(2);
  QApplication::processEvents();
  QApplication::processEvents();
  qApp->removeEventFilter(&painted);
  ASSERT_EQ(f.Race->RaceNo, 2);
  EXPECT_TRUE(painted.Within(f.grdDenmaMain->viewport()));
  EXPECT_TRUE(painted.Within(f.txtRaceNo));
  const std::pair<const char*, const QWidget*> unchanged[] = {
      {"statistics tabs", f.pagSubInfo},     {"status bar", f.stbDenma},
      {"bet list", f.grdNavi},               {"aggregation method", f.cboDispShukeiHoho},
      {"stake", f.edtHaibunTanka},           {"total", f.edtHaibunTotalKingaku},
      {"extraction box", f.edtUma[0]},       {"date list", f.grdKaisaibiInfo->viewport()},
  };
  for (const auto& [name, widget] : unchanged) EXPECT_FALSE(painted.Within(widget)) << name;
}

TEST_F(DenmaForm, ExtractionBoxesTakeOnlyTheirNumbers) {
  AddStandardDays();
  TfrmDenma& f = Open();
  struct Case {
    int box;  // index into edtUma
    const char* name;
    const char* shown;  // after typing "1a.5x67"
  };
  const Case cases[] = {
      {0, "edtUma1Ritsu1F", "1.56"},         {3, "edtUma1RCountF", "1567"},
      {4, "edtUma1RCountKeisuF", "1567"},     {6, "edtUma1FukuKaiRitsuF", "1567"},
      {13, "edtUma1FukuKaiRitsuMF", "1.56"}, {34, "edtUma3FukuKaiRitsuF", "1567"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QLineEdit* box = f.edtUma[static_cast<std::size_t>(c.box)];
    EXPECT_EQ(box->objectName().toStdString(), c.name);
    box->clear();
    for (QChar ch : QStringLiteral("1a.5x67")) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(box, &press);
    }
    EXPECT_EQ(box->text().toStdString(), c.shown);  // at most four characters
  }
  // Each page holds the sire's and the dam-sire's group.
  std::vector<std::string> groups;
  for (QGroupBox* g : f.pagKaime->widget(0)->findChildren<QGroupBox*>()) groups.push_back(g->title().toStdString());
  EXPECT_EQ(groups, (std::vector<std::string>{"父の成績", "母父の成績"}));
}

TEST_F(DenmaForm, StakeModeGreysTheOtherBox) {
  AddStandardDays();
  TfrmDenma& f = Open();
  for (bool tanka : {false, true}) {
    if (tanka) f.radHaibunKintoClick();
    else f.radHaibunHaraimodoshiClick();
    EXPECT_EQ(f.edtHaibunTanka->isEnabled(), tanka);
    EXPECT_EQ(f.lblHaibunTanka->isEnabled(), tanka);
    EXPECT_EQ(f.lblHaibunTankaYen->isEnabled(), tanka);
    EXPECT_EQ(f.edtHaibunTotalKingaku->isEnabled(), !tanka);
    EXPECT_EQ(f.lblHaibunTotalKingaku->isEnabled(), !tanka);
    EXPECT_EQ(f.lblHaibunTotalKingakuYen->isEnabled(), !tanka);
    EXPECT_FALSE((tanka ? f.edtHaibunTotalKingaku : f.edtHaibunTanka)->styleSheet().isEmpty());
  }
}

TEST_F(DenmaForm, LiveFetchFollowsTheInterval) {
  const platform::Date sat = Ymd(2024, 6, 1);
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 9, 0, 0));
  for (int r = 1; r <= 3; ++r) {
    AddRaceOn(sat, "05", r, 2, {{"データ区分", r == 3 ? "6" : "2"}, {"発走時刻", "1000"}});
    for (int h = 1; h <= 2; ++h) AddRunnerOn(sat, "05", r, h, {{"データ区分", "2"}});
  }
  TfrmDenma& f = Open();
  // Today's date: the first race fetched (nine hours after the date's midnight).
  ASSERT_EQ(f.Race->RaceNo, 1);
  EXPECT_EQ(Config->LastSokuhoGetTime, platform::MakeDateTime(2024, 6, 1, 9, 0, 0));
  platform::Clock::AdvanceForTest(std::chrono::seconds(179));
  ClickRace(2);
  EXPECT_EQ(Config->LastSokuhoGetTime, platform::MakeDateTime(2024, 6, 1, 9, 0, 0));
  platform::Clock::AdvanceForTest(std::chrono::seconds(2));
  ClickRace(3);  // データ区分 6 never fetches
  EXPECT_EQ(Config->LastSokuhoGetTime, platform::MakeDateTime(2024, 6, 1, 9, 0, 0));
  f.pagSubInfo->setCurrentWidget(f.tabHaito);
  ClickRace(1);
  EXPECT_EQ(Config->LastSokuhoGetTime, platform::MakeDateTime(2024, 6, 1, 9, 3, 1));
  // データ区分 2: no result or payout views; the payouts shown give way to the first page.
  EXPECT_FALSE(f.pagSubInfo->isTabVisible(f.pagSubInfo->indexOf(f.tabSeiseki)));
  EXPECT_FALSE(f.pagSubInfo->isTabVisible(f.pagSubInfo->indexOf(f.tabHaito)));
  EXPECT_EQ(f.pagSubInfo->currentIndex(), 0);
  EXPECT_EQ(G(f.grdKettoFMF).ColWidths(0), 0);
}

TEST_F(DenmaForm, FailureInTheSwitchLeavesItUsable) {
  AddStandardDays();
  TfrmDenma& f = Open();
  // The second time messages are let through (right after the lock) something fails.
  int calls = 0;
  dialogs_->SetOnProcessMessages([&] {
    if (++calls == 2) throw std::runtime_error("failure in the middle");
  });
  f.grdRaceList->SelectRow(2);
  EXPECT_THROW(f.grdRaceListClick(), std::runtime_error);
  dialogs_->SetOnProcessMessages({});
  EXPECT_TRUE(f.isEnabled());
  EXPECT_TRUE(frame_.FrameWindow()->isEnabled());
  EXPECT_TRUE(f.grdRaceList->isEnabled());
  EXPECT_TRUE(f.grdKaisaibiInfo->isEnabled());
  EXPECT_TRUE(f.cboKakeshiki->isEnabled());
  EXPECT_TRUE(f.pnlRight->isVisibleTo(&f));
  EXPECT_EQ(dialogs_->waitDepth(), 0);
  // And the next switch works.
  ClickRace(2);
  EXPECT_EQ(f.Race->RaceNo, 2);
  EXPECT_EQ(G(f.grdDenmaMain).RowCount(), 4);
}

// While a race loads, a key or a click on the card or the main window goes nowhere; the controls
// keep their own enabled state, and the keys reach the race list again after the switch.
TEST_F(DenmaForm, SwitchKeepsInputAwayUntilItEnds) {
  AddStandardDays();
  TfrmDenma& f = Open();
  struct Reached : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress) ++count;
      return false;
    }
  };
  const auto deliver = [](QWidget* target) {
    Reached reached;
    target->installEventFilter(&reached);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(target, &key);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    target->removeEventFilter(&reached);
    return reached.count;
  };
  // The first time messages are let through is before the lock (the date and race lists take
  // no input already), the second right after it.
  int calls = 0, duringCard = -1, duringFrame = -1, duringLists = -1, beforeLock = -1;
  bool cardEnabled = false;
  dialogs_->SetOnProcessMessages([&] {
    ++calls;
    if (calls == 1) beforeLock = deliver(f.grdRaceList) + deliver(f.grdKaisaibiInfo);
    if (calls != 2) return;
    duringCard = deliver(f.grdDenmaMain);
    duringFrame = deliver(frame_.FrameWindow());
    duringLists = deliver(f.grdRaceList) + deliver(f.grdKaisaibiInfo);
    cardEnabled = f.isEnabled() && f.grdDenmaMain->isEnabled() && frame_.FrameWindow()->isEnabled() &&
                  f.grdRaceList->isEnabled() && f.grdKaisaibiInfo->isEnabled();
  });
  f.grdRaceList->SelectRow(2);
  f.grdRaceListClick();
  dialogs_->SetOnProcessMessages({});
  EXPECT_EQ(f.Race->RaceNo, 2);
  EXPECT_EQ(beforeLock, 0);
  EXPECT_EQ(duringCard, 0);
  EXPECT_EQ(duringFrame, 0);
  EXPECT_EQ(duringLists, 0);
  EXPECT_TRUE(cardEnabled);
  EXPECT_EQ(deliver(f.grdDenmaMain), 2);
  EXPECT_EQ(deliver(frame_.FrameWindow()), 2);
  EXPECT_EQ(deliver(f.grdRaceList), 2);
}

// A summary-index file that exists but cannot be read (the start of the process's own memory)
// costs that index only: the card of the race is shown whole, and the failure is a log line.
TEST_F(DenmaForm, UnreadableIndexFileShowsTheCard) {
  AddStandardDays();
  const std::filesystem::path dir = std::filesystem::path(Config->ProgramDir) / "Data" / "FWSJRA" / "2024";
  std::filesystem::create_directories(dir);
  std::filesystem::create_symlink("/proc/self/mem", dir / "0601.DAT");
  TfrmDenma& f = Open();
  EXPECT_EQ(f.Race->RaceNo, 1);
  EXPECT_EQ(G(f.grdDenmaMain).RowCount(), 5);
  EXPECT_TRUE(f.pagDenma->isVisibleTo(&f));
  EXPECT_THROW(f.Race->LoadSisuFWS(), std::runtime_error);  // the file does fail
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 10, 0, 0));  // the log's day
  EXPECT_NE(LogText().find("指数ファイルを読み込めません"), std::string::npos);
}

TEST_F(DenmaForm, EmptyDatabaseWarnsAndClosesProgress) {
  TfrmProgress progress;
  frmProgress = &progress;
  TfrmDenma& f = Open();
  frmProgress = nullptr;
  // The newest-date query (an aggregate over no rows) and the date list both found nothing.
  ASSERT_EQ(dialogs_->boxes().size(), 2u);
  for (const auto& box : dialogs_->boxes()) {
    EXPECT_EQ(box.text, "レース情報が見つかりませんでした");
    EXPECT_EQ(box.icon, platform::MsgIcon::Warning);
  }
  EXPECT_FALSE(progress.isVisible());
  EXPECT_EQ(G(f.grdKaisaibiInfo).RowCount(), 1);
  EXPECT_FALSE(f.Ready);
  EXPECT_NE(f.frmSetColorOne, nullptr);
}

// A race database that is not open: one error box naming it, the progress window closed, an
// empty card; nothing waits.
TEST_F(DenmaForm, DatabaseNotOpenGivesOneMessage) {
  AddStandardDays();
  dmdKV->conRace.Close();
  TfrmProgress progress;
  frmProgress = &progress;
  TfrmDenma& f = Open();
  frmProgress = nullptr;
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].icon, platform::MsgIcon::Error);
  const std::string file = (std::filesystem::path(Config->DatabaseDir) / Config->RaceDbFile).string();
  EXPECT_NE(dialogs_->boxes()[0].text.find("「" + file + "」"), std::string::npos) << dialogs_->boxes()[0].text;
  EXPECT_FALSE(progress.isVisible());
  EXPECT_EQ(G(f.grdKaisaibiInfo).RowCount(), 1);
  EXPECT_EQ(G(f.grdRaceList).RowCount(), 1);
}

TEST_F(DenmaForm, HorsePageAndColourTarget) {
  AddStandardDays();
  const std::filesystem::path before = platform::ProgramFolder();
  platform::SetProgramFolder(tmp_.path());
  TfrmDenma& f = Open();
  f.grdDenmaMainDblClickCell(8, 2);
  ASSERT_EQ(dialogs_->boxes().size(), 1u);  // no address configured
  EXPECT_EQ(f.LastOpenedUrl, "");
  ASSERT_TRUE(platform::WriteFileAtomically(tmp_.path() / "platform.ini",
                                            "[Net]\r\nHorseDbBaseUrl=https://db.example.jp/\r\n"));
  f.grdDenmaMainDblClickCell(8, 2);
  EXPECT_EQ(f.LastOpenedUrl, "https://db.example.jp/horse/2020100002/");
  f.grdDenmaMainDblClickCell(8, 0);  // the header opens nothing
  EXPECT_EQ(f.LastOpenedUrl, "https://db.example.jp/horse/2020100002/");
  // The results view opens the horse of its row; a name without number opens the top page.
  const std::string inRow1 = G(f.grdSeiseki).Cells(2, 1);
  ASSERT_FALSE(inRow1.empty());
  f.grdSeiseki->OnDblClickCell(0, 1);
  EXPECT_EQ(f.LastOpenedUrl, "https://db.example.jp/horse/" +
                                 std::to_string(f.SeisekiInfo[std::stoul(inRow1)].KettoTorokuBango) + "/");
  const std::string opened = f.LastOpenedUrl;
  f.OpenNamedHorse("", 5);  // no name: nothing opens
  EXPECT_EQ(f.LastOpenedUrl, opened);
  f.OpenNamedHorse("名前だけ", 0);
  EXPECT_EQ(f.LastOpenedUrl, "https://db.example.jp/");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "名前だけ");
  platform::SetProgramFolder(before);
  f.ColorMenuRightClick(f.grdKettoFMF, false, 6, 1);
  EXPECT_EQ(f.ColorTarget.Kind, "MF");
  EXPECT_EQ(f.ColorTarget.Bamei, f.Race->Member[1].HahaChichiName);
  EXPECT_EQ(f.pmnSetFMFColor->text().toStdString(), f.Race->Member[1].HahaChichiName + "の表示色を変更");
  EXPECT_EQ(f.popMarkHorseOwner, f.grdKettoFMF);
  f.ColorMenuRightClick(f.grdKettoFMF, true, 1, 0);  // the header: the menu goes
  EXPECT_EQ(f.popMarkHorseOwner, nullptr);
}

}  // namespace

namespace {

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// One aggregation line of 28 fields.
std::string ShukeiLine(const std::string& keys, int c1, int runs) {
  std::string s = keys + "," + std::to_string(c1) + ",0,0";
  for (int i = 4; i <= 18; ++i) s += ",0";
  return s + "," + std::to_string(runs) + ",0.00,0,0\r\n";
}

TEST_F(DenmaForm, TicksGiveBetsAndStakes) {
  AddStandardDays();
  TfrmDenma& f = Open();
  ASSERT_EQ(f.cboKakeshiki->currentIndex(), 0);
  // The user ticks horses 1 and 3 for 単勝: two bets at the stake of the box.
  EXPECT_TRUE(f.grdDenmaMain->ClickCheckBox(3, 1));
  EXPECT_TRUE(f.grdDenmaMain->ClickCheckBox(3, 3));
  const platform::Grid& navi = G(f.grdNavi);
  ASSERT_EQ(navi.RowCount(), 3);
  const char* const headers[] = {"選択", "賭式", "買い目", "オッズ", "購入額", "払戻額"};
  for (int c = 0; c < 6; ++c) EXPECT_EQ(navi.Cells(c, 0), headers[c]);
  EXPECT_EQ(navi.Cells(2, 1), "01");
  EXPECT_EQ(navi.Cells(2, 2), "03");
  EXPECT_EQ(navi.Cells(4, 1), "100");
  EXPECT_EQ(f.txtTotalKaimeCount->text().toStdString(), "2");
  EXPECT_EQ(f.txtTotalKonyuKingaku->text().toStdString(), "200");
  // 150 in the box gives 200 a bet; 99 is refused with a box and the focus on the box.
  f.edtHaibunTanka->setText("150");
  f.btnHaibunClick();
  EXPECT_EQ(navi.Cells(4, 2), "200");
  EXPECT_EQ(f.txtTotalKonyuKingaku->text().toStdString(), "400");
  f.edtHaibunTanka->setText("99");
  f.btnHaibunClick();
  ASSERT_FALSE(dialogs_->boxes().empty());
  EXPECT_EQ(dialogs_->boxes().back().text, "投票単価は100円以上を入力して下さい");
  EXPECT_EQ(navi.Cells(4, 2), "200");
  // A typed stake of 250 is refused, 300 taken with the totals at once.
  EXPECT_FALSE(f.grdNavi->ValidateEdit(4, 1, "250"));
  EXPECT_EQ(dialogs_->boxes().back().text, "購入金額は100円単位でなければなりません");
  EXPECT_TRUE(f.grdNavi->ValidateEdit(4, 1, "300"));
  EXPECT_EQ(f.txtTotalKonyuKingaku->text().toStdString(), "500");
  // Unticking a bet changes the totals; only the tick and stake columns can be edited.
  EXPECT_TRUE(f.grdNavi->ClickCheckBox(0, 1));
  EXPECT_EQ(f.txtTotalKaimeCount->text().toStdString(), "1");
  EXPECT_FALSE(f.grdNavi->CanEdit(2, 1));
  EXPECT_EQ(f.grdNavi->EditorType(4, 1), platform::GridEditor::PositiveNumber);
}

TEST_F(DenmaForm, WakurenTicksAndTheBracketRule) {
  AddStandardDays();
  TfrmDenma& f = Open();
  f.cboKakeshiki->setCurrentIndex(2);
  f.cboKakeshikiChange();
  EXPECT_TRUE(f.chkZorome->isVisibleTo(&f));
  // Brackets 1 1 2 2 of a four-runner field: by the central allocation each holds one horse.
  f.chkZorome->setChecked(true);
  f.chkZoromeClick();
  EXPECT_TRUE(f.grdDenmaMain->ClickCheckBox(6, 1));
  EXPECT_EQ(dialogs_->boxes().back().text, "ゾロ目はありません！\r\nもう一度、枠番を選択してください。");
  EXPECT_FALSE(G(f.grdDenmaMain).GetCheckBoxState(6, 1));
  f.chkZorome->setChecked(false);
  f.chkZoromeClick();
  EXPECT_TRUE(f.grdDenmaMain->ClickCheckBox(6, 1));
  EXPECT_TRUE(f.grdDenmaMain->ClickCheckBox(6, 3));
  // The first ticked bracket is pick 1, the second pick 2 (a four-runner race sells no 枠連).
  EXPECT_EQ(f.Race->Member[1].UmaSelect[0], 1);
  EXPECT_EQ(f.Race->Member[3].UmaSelect[1], 1);
  // A second bracket with ゾロ目 counts three.
  f.chkZorome->setChecked(true);
  f.chkZoromeClick();
  EXPECT_EQ(dialogs_->boxes().back().text, "3枠以上は選択できません");
  EXPECT_FALSE(f.chkZorome->isChecked());
  // Header clicks on the bracket column change nothing.
  f.grdDenmaMainClickCell(6, 0);
  EXPECT_TRUE(G(f.grdDenmaMain).GetCheckBoxState(6, 1));
}

TEST_F(DenmaForm, StatisticsFromTheAggregationFile) {
  AddStandardDays();
  TfrmDenma& f = Open();
  // No file for the method: both grids hidden.
  EXPECT_FALSE(f.grdShukeiKettoF->isVisibleTo(&f));
  EXPECT_FALSE(f.grdShukeiKettoMF->isVisibleTo(&f));
  for (int h = 1; h <= 4; ++h) f.Race->Member[static_cast<std::size_t>(h)].ChichiHanshoku = 1000 + h;
  const std::filesystem::path data = std::filesystem::path(Config->ProgramDir) / "Data";
  WriteText(data / "ShukeiKettoJRAF0.csv", ShukeiLine("05,11,1600,1001,A,5", 249, 2500) +
                                                ShukeiLine("05,11,1600,1002,B,5", 0, 0));
  f.cboDispShukeiHoho->setCurrentIndex(0);
  f.cboDispShukeiHohoChange();
  EXPECT_TRUE(f.grdShukeiKettoF->isVisibleTo(&f));
  const platform::Grid& g = G(f.grdShukeiKettoF);
  EXPECT_EQ(g.Cells(10, 1), "10.0");
  EXPECT_EQ(g.CellStyle(10, 1).font, platform::GridRgb(255, 0, 0));
  EXPECT_EQ(g.Cells(9, 2), "0");
  EXPECT_EQ(g.Cells(10, 2), "");
  EXPECT_DOUBLE_EQ(f.Race->KettoAvgRuns, 2500.0);
  // A short line is refused with a logged error; the grid hides and the box is usable again.
  WriteText(data / "ShukeiKettoJRAF0.csv", "05,11,1600,1001,A,5,1,2\r\n");
  f.cboDispShukeiHohoChange();
  EXPECT_FALSE(f.grdShukeiKettoF->isVisibleTo(&f));
  EXPECT_TRUE(f.cboDispShukeiHoho->isEnabled());
  ASSERT_FALSE(dialogs_->boxes().empty());
  EXPECT_NE(dialogs_->boxes().back().text.find("出馬表 - 父成績表示"), std::string::npos);
}

TEST_F(DenmaForm, ShortLineEndsTheSwitchUsable) {
  AddStandardDays();
  Config->DenmaDispShukeiHohoIndex = 1;
  WriteText(std::filesystem::path(Config->ProgramDir) / "Data" / "ShukeiKettoJRAMF1.csv", "05,11\r\n");
  TfrmDenma& f = Open();
  EXPECT_TRUE(f.isEnabled());
  EXPECT_TRUE(f.cboKakeshiki->isEnabled());
  EXPECT_TRUE(f.Ready);
  EXPECT_FALSE(f.grdShukeiKettoMF->isVisibleTo(&f));
  ClickRace(2);
  EXPECT_EQ(f.Race->RaceNo, 2);
  EXPECT_TRUE(f.pnlRight->isVisibleTo(&f));
}

}  // namespace

// ---- Results, payouts, live fetches, votes and the account ------------------------------------

namespace {

void AddPayout(TKVTable& table, platform::Date date, const std::string& course, int race, const race_test::Row& fields) {
  race_test::Row row{{"開催年月日", date}, {"競馬場コード", course}, {"レース番号", race}};
  for (const auto& [k, v] : fields) row[k] = v;
  table.Open();
  table.Append();
  for (const auto& [column, value] : row) table.SetValue(column, value);
  table.Post();
  table.Close();
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace

TEST_F(DenmaForm, ResultsPayoutsAndTheirReset) {
  AddStandardDays();
  // The dead heat pays 単勝 on both winners; 馬連 1-2.
  AddPayout(dm_->tblHR, Ymd(2024, 6, 1), "05", 1,
            {{"単勝払戻馬番1", "01"}, {"単勝払戻払戻金1", 130}, {"単勝払戻馬番2", "02"}, {"単勝払戻払戻金2", 150},
             {"馬連払戻組番1", "0102"}, {"馬連払戻払戻金1", 1234567}});
  TfrmDenma& f = Open();
  const platform::Grid& res = G(f.grdSeiseki);
  ASSERT_EQ(res.RowCount(), 5);
  const char* places[] = {"1", "1", "3", "4"};
  for (int r = 1; r <= 4; ++r) {
    EXPECT_EQ(res.Cells(0, r), places[r - 1]) << r;
    EXPECT_EQ(res.Cells(2, r), std::to_string(r)) << r;  // the dead heat in horse-number order
  }
  EXPECT_EQ(res.Cells(0, 0), "着順");
  const platform::Grid& haito = G(f.grdHaito1);
  EXPECT_EQ(haito.Cells(1, 0), "01");
  EXPECT_EQ(haito.Cells(2, 1), "150円");
  EXPECT_EQ(haito.Cells(1, 14), "01-02");
  EXPECT_EQ(haito.Cells(2, 14), "1,234,567円");
  EXPECT_EQ(haito.RowHeights(1), 21);
  EXPECT_EQ(haito.RowHeights(2), 0);
  EXPECT_EQ(haito.RowHeights(3), 0);  // no 複勝 combination stored
  EXPECT_EQ(f.HaitoKaime[1], (std::vector<std::string>{"01", "02", ""}));
  // The navigator marks a winning bet.
  EXPECT_TRUE(f.grdDenmaMain->ClickCheckBox(3, 2));
  EXPECT_TRUE(f.grdDenmaMain->ClickCheckBox(3, 3));
  const platform::Grid& navi = G(f.grdNavi);
  ASSERT_EQ(navi.Cells(2, 1), "02");
  EXPECT_EQ(navi.CellStyle(2, 1).background, kNaviHitColor);
  EXPECT_EQ(navi.CellStyle(2, 2).background, platform::kGridWhite);
  // The next race has no payout row and three runners: nothing of the last race stays.
  ClickRace(2);
  for (int r = 0; r < kHaitoRows; ++r) {
    EXPECT_EQ(haito.RowHeights(r), 0) << r;
    EXPECT_EQ(haito.Cells(2, r), "") << r;
  }
  EXPECT_EQ(haito.Cells(0, 14), "馬 連");
  for (const auto& list : f.HaitoKaime) EXPECT_TRUE(list.empty());
  EXPECT_TRUE(f.SeisekiInfo[4].Bamei.empty());
  ASSERT_EQ(res.RowCount(), 4);
  EXPECT_EQ(res.Cells(0, 3), "取消");  // the scratch after every finisher
  EXPECT_EQ(res.Cells(2, 3), "2");
}

TEST_F(DenmaForm, ResultsRowHighlightsTheHorse) {
  AddRaceOn(Ymd(2024, 6, 1), "05", 3, 8);
  const int places[] = {1, 2, 4, 5, 6, 7, 3, 8};
  for (int h = 1; h <= 8; ++h) AddRunnerOn(Ymd(2024, 6, 1), "05", 3, h, {{"確定着順", places[h - 1]}});
  TfrmDenma& f = Open();
  ASSERT_EQ(f.Race->RaceNo, 3);
  const platform::Grid& res = G(f.grdSeiseki);
  ASSERT_EQ(res.Cells(2, 3), "7");
  f.grdSeiseki->OnClickCell(0, 3);
  const auto lit = kSyncRowColor;
  EXPECT_EQ(G(f.grdDenmaMain).Colors(8, 7), lit);
  EXPECT_EQ(G(f.grdDenmaMain).Colors(8, 3), platform::kGridWhite);
  EXPECT_EQ(G(f.grdGaibuSisu).Colors(18, 7), lit);
  EXPECT_NE(G(f.grdGaibuSisu).Colors(0, 7), lit);  // the place column keeps its own colours
  EXPECT_EQ(G(f.grdCustomSisu).Colors(2, 7), lit);
  EXPECT_EQ(G(f.grdZenso).Colors(0, 7), lit);
  EXPECT_EQ(res.Colors(3, 3), lit);
  EXPECT_EQ(res.Colors(3, 7), platform::kGridWhite);
  // A click on row 2 of a horse-ordered grid moves the highlight to horse 2 everywhere.
  f.grdGaibuSisu->OnClickCell(1, 2);
  EXPECT_EQ(G(f.grdGaibuSisu).Colors(18, 7), platform::kGridWhite);
  EXPECT_EQ(G(f.grdMing).Colors(2, 2), lit);
  EXPECT_EQ(res.Colors(3, 2), lit);  // horse 2 finished second
  EXPECT_EQ(res.Colors(3, 3), platform::kGridWhite);
}

// A race of a past day shows its mining as the stored data left it, even a morning prediction
// (data kind 2) that the live service would have followed with a later one on the day, and goes
// without the odds it lacks: the switch asks no data link, and the messages it lets through
// never show a half-filled card.
TEST_F(DenmaForm, PastRaceAsksNoLinkAndPaintsItsCardWhole) {
  AddStandardDays();
  {
    const std::filesystem::path dir = std::filesystem::path(Config->DatabaseDir) / "JRA" / "DM" / "2024";
    std::filesystem::create_directories(dir);
    std::string line(301, ' ');
    line.replace(0, 3, "DM2");
    line.replace(19, 2, "05");
    line.replace(25, 2, "02");
    line.replace(33, 5, "13456");
    std::ofstream(dir / "0601.DAT", std::ios::binary) << line << "\r\n";
  }
  TfrmDenma& f = Open();
  ASSERT_EQ(f.Race->RaceNo, 1);
  const int waits = dialogs_->waitCursorShown();
  // Whenever messages go through, the card is the last race's or the new one's, whole.
  std::vector<std::string> shown;
  dialogs_->SetOnProcessMessages([&] {
    const platform::Grid& card = G(f.grdDenmaMain);
    const bool last = f.txtRaceNo->text() == "1" && card.RowCount() == 5 && card.Cells(8, 4) == "テストホース4";
    const bool next = f.txtRaceNo->text() == "2" && card.RowCount() == 4 && card.Cells(8, 3) == "テストホース3" &&
                      card.Cells(16, 2) == "取消";
    shown.push_back(last ? "last" : next ? "next" : "half");
  });
  ClickRace(2);
  dialogs_->SetOnProcessMessages({});
  ASSERT_EQ(f.Race->RaceNo, 2);
  EXPECT_EQ(shown, (std::vector<std::string>{"last", "last", "next"}));
  EXPECT_EQ(dialogs_->waitCursorShown(), waits + 1);  // the switch's own
  EXPECT_EQ(frmJVLink, nullptr);
  const platform::Grid& ming = G(f.grdMing);
  ASSERT_EQ(ming.RowCount(), 4);
  EXPECT_EQ(ming.Cells(0, 1), "2");
  EXPECT_EQ(ming.Cells(2, 1), "1分34秒56");
  EXPECT_EQ(ming.Cells(3, 2), "-");
  form_.reset();
  const std::string log = LogText();
  EXPECT_EQ(Count(log, "速報マイニング"), 0);
  EXPECT_EQ(Count(log, "「オッズ取得」ボタン"), 0);
}

// On a racing day the live service still brings the mining a race lacks: the switch to one of
// today's races asks the central link for it, once per switch.
TEST_F(DenmaForm, TodaysRaceStillFetchesItsLiveMining) {
  AddStandardDays();
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 9, 0, 0));
  Config->AutoSokuhoDataGet = false;
  Config->AutoSokuhoOddsGet = false;
  TfrmDenma& f = Open();
  ASSERT_EQ(f.Race->KaisaiDate, Ymd(2024, 6, 1));
  EXPECT_NE(frmJVLink, nullptr);
  ClickRace(2);
  ASSERT_EQ(f.Race->RaceNo, 2);
  EXPECT_TRUE(f.isEnabled());
  EXPECT_TRUE(frame_.FrameWindow()->isEnabled());
  form_.reset();
  EXPECT_EQ(Count(LogText(), "中央競馬の速報マイニングデータ取得"), 2);
}

TEST_F(DenmaForm, OddsButtonByDateAndFinalOdds) {
  AddStandardDays();
  Config->AutoSokuhoOddsGet = false;
  // Thursday: Saturday's races are two days ahead.
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 30, 10, 0, 0));
  TfrmDenma& f = Open();
  f.RaceChange("05", 1, Ymd(2024, 6, 1));
  int waits = dialogs_->waitCursorShown();
  f.btnOddsGetClick();
  EXPECT_EQ(dialogs_->waitCursorShown(), waits);
  // Friday, final odds: the press is logged and fetches nothing.
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 31, 10, 0, 0));
  f.Race->OddsDataKubun = "4";
  f.btnOddsGetClick();
  EXPECT_EQ(dialogs_->waitCursorShown(), waits);
  // Odds not final: the fetch runs and the window is usable afterwards.
  f.Race->OddsDataKubun = "1";
  f.btnOddsGetClick();
  EXPECT_EQ(dialogs_->waitCursorShown(), waits + 1);
  EXPECT_FALSE(f.OddsFetching);
  EXPECT_TRUE(f.btnOddsGet->isEnabled());
  EXPECT_TRUE(f.isEnabled());
  form_.reset();
  // The log keeps the file of the day it was opened on (the fixture's Saturday).
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 10, 0, 0));
  EXPECT_EQ(Count(LogText(), "「オッズ取得」ボタン"), 2);
}

TEST_F(DenmaForm, SecondLiveFetchWhileOneWaits) {
  AddStandardDays();
  TfrmDenma& f = Open();
  bool pressed = false;
  dialogs_->SetOnProcessMessages([&] {
    if (pressed || !f.SokuhoFetching) return;
    pressed = true;
    f.btnSokuhoGetClick();
  });
  f.btnSokuhoGetClick();
  dialogs_->SetOnProcessMessages(nullptr);
  ASSERT_TRUE(pressed);
  bool busy = false;
  for (const auto& box : dialogs_->boxes()) busy = busy || box.text == "他のデータを取得中です";
  EXPECT_TRUE(busy);
  EXPECT_FALSE(f.SokuhoFetching);
  EXPECT_TRUE(f.btnSokuhoGet->isEnabled());
  EXPECT_TRUE(f.isEnabled());
  EXPECT_TRUE(frame_.FrameWindow()->isEnabled());
  // The result texts of the central table need no import window.
  EXPECT_EQ(GetResultText(-1).rfind("-1 （", 0), 0u) << GetResultText(-1);
}

TEST_F(DenmaForm, NoLinkWarnsAndGoesOn) {
  AddStandardDays();
  Config->JVLinkInstalled = false;
  Config->UmaConnInstalled = false;
  TfrmDenma& f = Open();
  dialogs_->ClearBoxes();
  f.btnSokuhoGetClick();
  std::vector<std::string> texts;
  for (const auto& box : dialogs_->boxes()) texts.push_back(box.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"JV-Linkがインストールされていません", "JV-Linkがインストールされていません"}));
  EXPECT_TRUE(f.isEnabled());
}

TEST_F(DenmaForm, PhaseReportInOperatorMode) {
  AddStandardDays();
  frame_.operatorMode = true;
  Open();
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(std::filesystem::path(Config->ProgramDir) / "Log" / "ReportDenma.txt", bytes));
  const std::string text = platform::SjisToUtf8(bytes);
  EXPECT_EQ(text.rfind("トータル処理時間 = ", 0), 0u);
  EXPECT_EQ(Count(text, "\r\n"), 14);
  EXPECT_NE(text.find("\r\n\r\n開催日リスト作成・・・"), std::string::npos);
  EXPECT_NE(text.find("金額配分・・・・・・・"), std::string::npos);
}

// 予想出力 writes the race shown with the ticked bets and their stakes, dated the day of writing,
// with the time of the morning band; outside the operator mode the button is hidden and writes
// nothing.
TEST_F(DenmaForm, PredictionFileOfTheRaceShown) {
  AddStandardDays();
  const std::filesystem::path file = std::filesystem::path(Config->ProgramDir) / "Yoso" / "FLW+20240603+001.xml";
  for (const bool operatorMode : {false, true}) {
    SCOPED_TRACE(operatorMode);
    frame_.operatorMode = operatorMode;
    TfrmDenma& f = Open();
    EXPECT_EQ(f.btnOutputYoso->isVisibleTo(&f), operatorMode);
    EXPECT_EQ(f.btnUpload->isVisibleTo(&f), operatorMode);
    f.btnOutputYosoClick();  // no bet ticked: nothing
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_TRUE(f.grdDenmaMain->ClickCheckBox(3, 1));
    ASSERT_TRUE(f.grdDenmaMain->ClickCheckBox(3, 3));
    f.btnOutputYosoClick();
    EXPECT_EQ(std::filesystem::exists(file), operatorMode);
  }
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(file, bytes));
  const std::string text = platform::Convert(bytes, platform::Encoding::EucJp, platform::Encoding::Utf8);
  const std::string raceId = "20240601" + std::string("05") + "01";
  EXPECT_EQ(text.rfind("<?xml version='1.0' encoding=\"EUC-JP\" ?>\r\n<miradelkaime>\r\n<raceid" + raceId + ">\r\n", 0), 0u);
  EXPECT_NE(text.find("<kaime>\r\n<set01>s1+h0+1</set01>\r\n<kingaku01>100</kingaku01>\r\n"
                      "<set02>s1+h0+3</set02>\r\n<kingaku02>100</kingaku02>\r\n</kaime>\r\n<jikoku>060308"),
            std::string::npos);
  EXPECT_NE(text.find("</raceid" + raceId + ">\r\n</miradelkaime>\r\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(Config->ProgramDir) / "Yoso" / "2024" / "06" / "03" /
                                      "FLW+20240603+001.xml"));
}

namespace {

namespace fs = std::filesystem;

// The race card voting into the practice betting service of the program folder.
class DenmaVoteForm : public DenmaForm {
 protected:
  void SetUp() override {
    DenmaForm::SetUp();
    // Saturday morning: the day's races are on sale.
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 9, 0, 0));
    const fs::path betting = tmp_.path() / "Betting";
    fs::create_directories(betting);
    std::ofstream(betting / "accounts.ini", std::ios::binary)
        << "[IPAT1]\r\nInetId=AB12CD34\r\nKanyushaNo=12345678\r\nPin=9876\r\nPars=5555\r\nLimit=100000\r\n";
    Config->SelectedInetID = "AB12CD34";
    Config->SelectedKanyushaNo = "12345678";
    Config->SelectedAnshoNo = "9876";
    Config->SelectedParsNo = "5555";
    Config->SelectedIpatSetNo = 1;
    practice_ = std::make_unique<platform::PracticeBetting>(
        betting, std::vector<fs::path>{fs::path(Config->DatabaseDir + Config->RaceDbFile)}, tmp_.path() / "key");
    platform::SetBettingService(practice_.get());
  }
  void TearDown() override {
    form_.reset();
    platform::SetBettingService(nullptr);
    practice_.reset();
    DenmaForm::TearDown();
  }
  std::vector<std::string> Lines(const fs::path& file) const {
    std::string bytes;
    platform::ReadWholeFile(file, bytes);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
      const std::size_t end = bytes.find("\r\n", start);
      lines.push_back(bytes.substr(start, end - start));
      start = end == std::string::npos ? bytes.size() : end + 2;
    }
    return lines;
  }
  std::vector<std::string> Ledger() const { return Lines(tmp_.path() / "Betting" / "ledger.csv"); }
  std::vector<std::string> VoteLog() const {
    std::vector<std::string> all;
    const fs::path folder = tmp_.path() / "TohyoLog";
    if (!fs::exists(folder)) return all;
    for (const auto& e : fs::directory_iterator(folder)) {
      if (!e.is_regular_file()) continue;
      for (const std::string& l : Lines(e.path())) all.push_back(l);
    }
    return all;
  }

  std::unique_ptr<platform::PracticeBetting> practice_;
};

}  // namespace

TEST_F(DenmaVoteForm, HandVoteAndSettledBalance) {
  AddStandardDays();
  TfrmDenma& f = Open();
  ASSERT_EQ(f.Race->RaceNo, 1);
  EXPECT_TRUE(f.grdDenmaMain->ClickCheckBox(3, 3));  // 単勝 3 at 100 yen
  f.btnTohyo->click();
  const std::vector<std::string> ledger = Ledger();
  ASSERT_EQ(ledger.size(), 1u);
  EXPECT_NE(ledger[0].find("100"), std::string::npos);
  const std::vector<std::string> log = VoteLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("OVBETLOG001,", 0), 0u);
  // The navigator keeps its bet; the window is usable.
  EXPECT_EQ(G(f.grdNavi).Cells(2, 1), "03");
  EXPECT_TRUE(f.btnTohyo->isEnabled());
  EXPECT_TRUE(f.grdNavi->isEnabled());
  // After the race the payout is stored; the balance settles the hit and shows it.
  AddPayout(dm_->tblHR, Ymd(2024, 6, 1), "05", 1, {{"単勝払戻馬番1", "03"}, {"単勝払戻払戻金1", 250}});
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 12, 0, 0));
  f.btnGetPatZandaka->click();
  EXPECT_EQ(Config->IpatLatestKonyuKingaku, 100);
  EXPECT_EQ(Config->IpatLatestHaraimodoshiKingaku, 250);
  EXPECT_EQ(f.stbPanels[2]->text().toStdString(), "当日購入額：100円　当日払戻額：250円　購入限度額：" +
                                                      FormatThousands(Config->IpatLatestGendogaku) + "円");
  EXPECT_TRUE(f.btnGetPatZandaka->isEnabled());
}

TEST_F(DenmaVoteForm, DoubleClickBuysOnceAndTheOutcomeIsShown) {
  AddStandardDays();
  TfrmDenma& f = Open();
  EXPECT_TRUE(f.grdDenmaMain->ClickCheckBox(3, 3));  // 単勝 3 at 100 yen
  // The second click of a double click comes while the vote lets messages through.
  bool second = false;
  dialogs_->SetOnProcessMessages([&] {
    if (second) return;
    second = true;
    f.btnTohyo->click();
    f.btnTohyoClick();
  });
  f.btnTohyo->click();
  dialogs_->SetOnProcessMessages({});
  ASSERT_TRUE(second);
  EXPECT_EQ(Ledger().size(), 1u);
  EXPECT_EQ(VoteLog().size(), 1u);
  // What was bought is shown, and the account line is the service's after the vote.
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "購入した買い目：1点　100円");
  EXPECT_EQ(dialogs_->boxes()[0].icon, platform::MsgIcon::Information);
  EXPECT_EQ(f.stbPanels[2]->text().toStdString().rfind("当日購入額：100円　", 0), 0u);
  // Pressed again at once: asked first, and the default (no) sends nothing.
  f.btnTohyo->click();
  ASSERT_EQ(dialogs_->boxes().size(), 2u);
  EXPECT_EQ(dialogs_->boxes()[1].text, "同じ買い目を0秒前に投票しました。\r\nもう一度投票しますか？");
  EXPECT_EQ(Ledger().size(), 1u);
  EXPECT_TRUE(f.btnTohyo->isEnabled());
}

TEST_F(DenmaVoteForm, RefusalsAndWrongPin) {
  AddStandardDays();
  TfrmDenma& f = Open();
  // No bet: refused before anything is sent.
  f.btnTohyoClick();
  ASSERT_FALSE(dialogs_->boxes().empty());
  EXPECT_EQ(dialogs_->boxes().back().text, "購入金額の合計が0円です");
  // A race of yesterday.
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 2, 9, 0, 0));
  EXPECT_TRUE(f.grdDenmaMain->ClickCheckBox(3, 1));
  f.btnTohyoClick();
  EXPECT_EQ(dialogs_->boxes().back().text, "過去日付（2024/06/01）のレースは投票できません");
  EXPECT_TRUE(Ledger().empty() || Ledger()[0].empty());
  // A wrong PIN: the vote is refused on screen with its reason, nothing is bought.
  Config->SelectedAnshoNo = "0000";
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 9, 0, 0));
  f.btnTohyoClick();
  EXPECT_NE(dialogs_->boxes().back().text.find("理由：暗証番号が違います"), std::string::npos)
      << dialogs_->boxes().back().text;
  EXPECT_TRUE(Ledger().empty() || Ledger()[0].empty());
  // A wrong PIN on the balance.
  f.btnGetPatZandakaClick();
  EXPECT_EQ(dialogs_->boxes().back().text, "暗証番号をご確認ください");
}

TEST_F(DenmaVoteForm, RetryAfterAStopSendsTheRestOnce) {
  AddRaceOn(Ymd(2024, 6, 1), "05", 1, 6, {{"発走時刻", "1000"}});
  for (int h = 1; h <= 6; ++h) AddRunnerOn(Ymd(2024, 6, 1), "05", 1, h, {{"確定着順", 0}});
  TfrmDenma& f = Open();
  f.cboKakeshiki->setCurrentIndex(7);  // ３連単: 120 bets, three blocks
  f.cboKakeshikiChange();
  for (int c = 3; c <= 5; ++c) f.grdDenmaMainClickCell(c, 0);
  ASSERT_EQ(f.txtTotalKaimeCount->text().toStdString(), "120");
  std::ofstream(tmp_.path() / "Betting" / "faults.ini", std::ios::binary)
      << "[Faults]\r\nRefuseBlock=2\r\nRefuseCode=-15799\r\n";
  f.btnTohyoClick();
  EXPECT_EQ(Ledger().size(), 50u);
  // The outcome says what was bought and what was not sent.
  ASSERT_FALSE(dialogs_->boxes().empty());
  EXPECT_NE(dialogs_->boxes().back().text.find("購入した買い目：50点"), std::string::npos);
  EXPECT_NE(dialogs_->boxes().back().text.find("締切"), std::string::npos);
  EXPECT_NE(dialogs_->boxes().back().text.find("送信しなかった買い目：20点"), std::string::npos);
  // Pressed again at once: the repeat is asked about (yes), the 50 bought are left out (the
  // question's default, no).
  dialogs_->QueueAnswer(platform::MsgResult::Yes);
  f.btnTohyoClick();
  const std::vector<std::string> ledger = Ledger();
  EXPECT_EQ(ledger.size(), 120u);
  EXPECT_EQ(VoteLog().size(), 120u);
  // Every bet bought once: the ledger's bitmaps are all different.
  std::set<std::string> bets;
  for (const std::string& l : ledger) {
    std::size_t at = 0;
    for (int i = 0; i < 6; ++i) at = l.find(',', at) + 1;
    bets.insert(l.substr(at, l.find(',', at) - at));
  }
  EXPECT_EQ(bets.size(), 120u);
}

// Hand votes of the race card, the results imported, then the betting history: it shows what
// was bought and hit, and its money agrees with the practice account's ledger and balance.
TEST_F(DenmaVoteForm, HandVotesInTheBettingHistory) {
  AddStandardDays();
  TfrmDenma& f = Open();
  ASSERT_EQ(f.Race->RaceNo, 1);
  EXPECT_TRUE(f.grdDenmaMain->ClickCheckBox(3, 1));  // 単勝 1 at 100 yen
  EXPECT_TRUE(f.grdDenmaMain->ClickCheckBox(3, 3));  // 単勝 3 at 100 yen
  f.btnTohyo->click();
  const std::vector<std::string> ledger = Ledger();
  ASSERT_EQ(ledger.size(), 2u);
  std::int64_t ledgerYen = 0;
  for (const std::string& line : ledger) {
    // time, channel, account, race key, bet type, method, bitmaps, マルチ, units, amount, ...
    std::size_t at = 0;
    for (int i = 0; i < 9; ++i) at = line.find(',', at) + 1;
    ledgerYen += std::stoll(line.substr(at, line.find(',', at) - at));
  }
  ASSERT_EQ(ledgerYen, 200);

  // The dead heat pays 単勝 1 and 2; the balance settles the hit.
  AddPayout(dm_->tblHR, Ymd(2024, 6, 1), "05", 1,
            {{"単勝払戻馬番1", "01"}, {"単勝払戻払戻金1", 250}, {"単勝払戻馬番2", "02"}, {"単勝払戻払戻金2", 300}});
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 12, 0, 0));
  f.btnGetPatZandaka->click();
  ASSERT_EQ(Config->IpatLatestKonyuKingaku, 200);
  ASSERT_EQ(Config->IpatLatestHaraimodoshiKingaku, 250);

  auto history = std::make_unique<TfrmShushiKanri>();
  history->setAttribute(Qt::WA_DeleteOnClose, false);
  history->btnKensaku->click();
  const platform::Grid& races = history->grdRace->store();
  ASSERT_EQ(races.RowCount(), 2);
  EXPECT_EQ(races.Cells(1, 1), "2024/06/01");
  EXPECT_EQ(races.Cells(3, 1), "1");
  EXPECT_EQ(races.Cells(4, 1), "2");
  EXPECT_EQ(races.Cells(7, 1), "有");
  const platform::Grid& lines = history->grdDetail->store();
  ASSERT_EQ(lines.RowCount(), 3);
  EXPECT_EQ(lines.Cells(5, 1), "単勝  1");
  EXPECT_EQ(lines.Cells(9, 1), "○");
  EXPECT_EQ(lines.Cells(10, 1), "250");
  EXPECT_EQ(lines.Cells(5, 2), "単勝  3");
  EXPECT_EQ(lines.Cells(9, 2), "×");
  // The history's money is the ledger's and the balance's.
  const TShushiKanriTotals& t = history->Work().Totals();
  EXPECT_EQ(t.Konyu, ledgerYen);
  EXPECT_EQ(t.Konyu, Config->IpatLatestKonyuKingaku);
  EXPECT_EQ(t.Haraimodoshi + t.Henkan, Config->IpatLatestHaraimodoshiKingaku);
  EXPECT_EQ(history->grdGokei->store().Cells(5, 1), "50");
}
