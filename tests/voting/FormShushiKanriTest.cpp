// The betting history window on a real installation: raw vote logs distributed when it opens,
// the searches by date and by race conditions, the grids and the stored widths.

#include "voting/FormShushiKanri.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "core/UnitGeneralForms.h"
#include "platform/AtomicFile.h"
#include "platform/QtGrid.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/QtApp.h"
#include "tests/support/TestMainFrame.h"

namespace fs = std::filesystem;

namespace {

std::string Flags(int first, int second = 0) {
  std::string f(54, '0');
  f[static_cast<std::size_t>(first - 1)] = '1';
  if (second > 0) f[static_cast<std::size_t>(18 + second - 1)] = '1';
  return f;
}

// A raw record for 2024-06-01: marker, course, race, bet type, first and second horse, units.
std::string Raw(const char* marker, const char* course, const char* race, int bet, int h1, int h2, const char* units,
                const char* time = "09:30") {
  return JoinCommaText({marker, "20240601", "0000", time, "00", "20240601", course, race, std::to_string(bet), "0",
                        Flags(h1, h2), "0", units, "AB1*****", "1"});
}

class ShushiKanriForm : public race_test::RaceDbFixture {
 protected:
  void SetUp() override {
    EnsureQApplication();
    race_test::RaceDbFixture::SetUp();  // 2024-06-01 10:00
    AddRace("05", 1, 12, {{"距離", 1200}});
    AddRace("05", 2, 12, {{"距離", 2000}});
    AddRace("44", 3, 12, {{"距離", 1600}, {"トラックコード", 24}});
    // 東京 1R: 単勝 3 pays 450, 馬連 3-7 pays 1,800. 東京 2R and 大井 3R: no payouts yet.
    Payout("05", 1, {{"単勝払戻馬番1", "03"}, {"単勝払戻払戻金1", "450"}, {"馬連払戻組番1", "0307"},
                     {"馬連払戻払戻金1", "1800"}});
    const fs::path folder = tmp_.path() / "TohyoLog";
    fs::create_directories(folder);
    std::string bytes;
    for (const std::string& r : {Raw("OVBETLOG001", "05", "01", 1, 3, 0, "00002"),
                                 Raw("OVBETLOG001", "05", "01", 4, 3, 7, "00001", "09:31"),
                                 Raw("OVBETLOG001", "05", "01", 1, 5, 0, "00001", "09:32"),
                                 Raw("OVBETLOG001", "05", "02", 4, 1, 2, "00003")}) {
      bytes += r + "\r\n";
    }
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "ipat240601093000.log", bytes));
    ASSERT_TRUE(platform::WriteFileAtomically(folder / "nar240601093500.log",
                                              Raw("XRAKULOG001", "44", "03", 1, 1, 0, "00001") + "\r\n"));
  }
  void TearDown() override {
    form_.reset();
    frame_.reset();
    race_test::RaceDbFixture::TearDown();
  }
  void Payout(const char* course, int race, const std::vector<std::pair<std::string, std::string>>& columns) {
    std::string names = "\"開催年月日\", \"競馬場コード\", \"レース番号\", \"登録頭数\"", marks = "?, ?, ?, ?";
    for (const auto& c : columns) names += ", \"" + c.first + "\"", marks += ", ?";
    platform::DbStatement s = dm_->conRace.Prepare("INSERT INTO \"払戻\" (" + names + ") VALUES (" + marks + ")");
    s.Bind(1, "2024-06-01").Bind(2, course).Bind(3, race).Bind(4, 12);
    int i = 5;
    for (const auto& c : columns) s.Bind(i++, c.second);
    s.Run();
  }
  TfrmShushiKanri& Open() {
    form_ = std::make_unique<TfrmShushiKanri>();
    form_->setAttribute(Qt::WA_DeleteOnClose, false);
    return *form_;
  }
  static std::vector<std::string> Row(platform::QtGrid* grid, int row, int from, int to) {
    std::vector<std::string> cells;
    for (int c = from; c <= to; ++c) cells.push_back(grid->store().Cells(c, row));
    return cells;
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const auto& b : dialogs_.service().boxes()) texts.push_back(b.text);
    return texts;
  }

  // A frame whose window area has the given size (a maximised frame: 1366 x 717 on a
  // 1366 x 768 screen, 1600 x 949 on a 1600 x 1000 one).
  QMdiArea& Frame(int width, int height) {
    frame_ = std::make_unique<TestMainFrame>();
    frame_->FrameWindow()->resize(width, height);
    frame_->FrameMdiArea()->resize(width, height);
    frame_->FrameWindow()->show();
    return *frame_->FrameMdiArea();
  }
  // The window opened by the frame's "投票履歴".
  TfrmShushiKanri& OpenInFrame() {
    TfrmShushiKanri* window = ShowFrmShushiKanri();
    Settle();
    return *window;
  }
  // Closed by the child window's close box; the window is gone afterwards.
  static void CloseInArea(TfrmShushiKanri& window) {
    QPointer<QMdiSubWindow> sub = SubWindowOf(&window);
    ASSERT_TRUE(sub);
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sub.isNull());
    EXPECT_EQ(frmShushiKanri, nullptr);
  }
  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  // The user drags the border under the race list by dy pixels.
  static void DragRaceBorder(TfrmShushiKanri& f, int dy) {
    QWidget* handle = f.splResult->handle(1);
    const QPoint from(handle->width() / 2, handle->height() / 2), to = from + QPoint(0, dy);
    QMouseEvent press(QEvent::MouseButtonPress, from, handle->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &press);
    QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, handle->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &release);
    Settle();
  }
  // The totals grid shows its header and value rows whole and, when `noScrolling`, every column
  // without a scroll bar.
  static void ExpectTotalsWhole(TfrmShushiKanri& f, bool noScrolling) {
    platform::QtGrid* g = f.grdGokei;
    EXPECT_FALSE(g->verticalScrollBar()->isVisible());
    EXPECT_GE(g->viewport()->height(), g->rowHeight(0) + g->rowHeight(1));
    if (noScrolling) {
      EXPECT_FALSE(g->horizontalScrollBar()->isVisible());
      // 収支, レース的中率 and 回収率, the last columns, inside the view.
      EXPECT_LE(g->columnViewportPosition(7) + g->columnWidth(7), g->viewport()->width());
      EXPECT_EQ(g->columnViewportPosition(5), g->columnWidth(0) * 5);
    }
  }

  std::unique_ptr<TfrmShushiKanri> form_;
  std::unique_ptr<TestMainFrame> frame_;
};

}  // namespace

TEST_F(ShushiKanriForm, SearchByDateShowsRacesLinesAndTotals) {
  TfrmShushiKanri& f = Open();
  // Opening moved the raw logs into the day files.
  EXPECT_TRUE(fs::exists(tmp_.path() / "TohyoLog/2024/06/skjra20240601.txt"));
  EXPECT_TRUE(fs::exists(tmp_.path() / "TohyoLog/2024/06/sknar20240601.txt"));
  EXPECT_FALSE(fs::exists(tmp_.path() / "TohyoLog/ipat240601093000.log"));
  EXPECT_EQ(f.edtYY1->text(), "2024");
  EXPECT_FALSE(f.grpShosaiJoken->isVisibleTo(&f));

  f.btnKensaku->click();
  ASSERT_EQ(f.grdRace->store().RowCount(), 4);
  EXPECT_EQ(Row(f.grdRace, 1, 1, 10), (std::vector<std::string>{"2024/06/01", "東京", "1", "3", "3", "400", "有",
                                                                  "2,700", "0", "2,300"}));
  EXPECT_EQ(Row(f.grdRace, 2, 1, 10),
            (std::vector<std::string>{"2024/06/01", "東京", "2", "1", "1", "300", "", "0", "0", "-300"}));
  EXPECT_EQ(Row(f.grdRace, 3, 2, 3), (std::vector<std::string>{"大井", "3"}));
  // The first race's lines, sorted by bet type and then by the bitmaps descending: horse 3
  // before horse 5, then the 馬連.
  ASSERT_EQ(f.grdDetail->store().RowCount(), 4);
  EXPECT_EQ(Row(f.grdDetail, 1, 2, 12), (std::vector<std::string>{"09:30", "東京", "1", "単勝  3", "1", "200", "200",
                                                                   "○", "900", "0", "700"}));
  EXPECT_EQ(Row(f.grdDetail, 2, 5, 12),
            (std::vector<std::string>{"単勝  5", "1", "100", "100", "×", "0", "0", "-100"}));
  EXPECT_EQ(Row(f.grdDetail, 3, 5, 10), (std::vector<std::string>{"馬連  3-7", "1", "100", "100", "○", "1,800"}));
  EXPECT_TRUE(f.grdDetail->isColumnHidden(1) || f.grdDetail->columnWidth(1) == 0);
  // Totals: three races, two of them unjudged; money of the judged one only.
  EXPECT_EQ(Row(f.grdGokei, 1, 0, 7),
            (std::vector<std::string>{"3", "400", "0", "400", "2,700", "2,300", "33.3%", "675.0%"}));

  // Another race's lines.
  f.grdRaceClickCell(2);
  ASSERT_EQ(f.grdDetail->store().RowCount(), 2);
  EXPECT_EQ(f.grdDetail->store().Cells(5, 1), "馬連  1-2");
  EXPECT_EQ(f.grdDetail->store().Cells(9, 1), "");  // not judged yet
  EXPECT_TRUE(Boxes().empty());

  // A year alone, and "*" for any month: the whole year.
  f.edtMM1->setText("*");
  f.edtDD1->setText("");
  f.btnKensaku->click();
  EXPECT_EQ(f.grdRace->store().RowCount(), 4);
  f.edtMM1->setText("");
  f.btnKensaku->click();
  EXPECT_EQ(f.grdRace->store().RowCount(), 4);

  // A month without files.
  f.edtMM1->setText("5");
  f.edtDD1->setText("");
  f.btnKensaku->click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"該当する投票履歴データがありません"});
  EXPECT_EQ(f.grdRace->store().RowCount(), 1);
}

TEST_F(ShushiKanriForm, SearchByRaceConditionsAndBetType) {
  TfrmShushiKanri& f = Open();
  f.radHohoShosai->setChecked(true);
  EXPECT_TRUE(f.grpShosaiJoken->isVisibleTo(&f));
  EXPECT_EQ(f.pnlKensaku->height(), 233);

  // 馬連 only: 東京 1R and 2R.
  f.radKakeshiki[4]->setChecked(true);
  f.btnKensaku->click();
  ASSERT_EQ(f.grdRace->store().RowCount(), 3);
  EXPECT_EQ(Row(f.grdRace, 1, 3, 4), (std::vector<std::string>{"1", "1"}));
  EXPECT_EQ(Row(f.grdRace, 2, 3, 4), (std::vector<std::string>{"2", "1"}));

  // Local races only, every bet type.
  f.radKakeshiki[0]->setChecked(true);
  f.cboTohyoArea->setCurrentIndex(2);
  f.btnKensaku->click();
  ASSERT_EQ(f.grdRace->store().RowCount(), 2);
  EXPECT_EQ(f.grdRace->store().Cells(2, 1), "大井");

  // A distance range: only 2000 m.
  f.cboTohyoArea->setCurrentIndex(0);
  f.chkKyoriRange->setChecked(true);
  f.edtKyori1->setText("1800");
  f.edtKyori2->setText("");
  f.btnKensaku->click();
  ASSERT_EQ(f.grdRace->store().RowCount(), 2);
  EXPECT_EQ(f.grdRace->store().Cells(3, 1), "2");

  // A box that holds no number, and conditions no race meets.
  f.edtKyori1->setText("1x");
  f.btnKensaku->click();
  f.edtKyori1->setText("3000");
  f.btnKensaku->click();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"距離を正しく指定して下さい", "条件に一致するレースがありません"}));

  // Turf races of a going: 良 keeps both 東京 races, 稍重 none.
  f.chkKyoriRange->setChecked(false);
  f.edtKyori1->setText("");
  EXPECT_FALSE(f.cboBaba->isEnabled());
  f.cboTrack->setCurrentIndex(1);
  ASSERT_TRUE(f.cboBaba->isEnabled());
  f.cboBaba->setCurrentIndex(1);
  f.btnKensaku->click();
  EXPECT_EQ(f.grdRace->store().RowCount(), 3);
  f.cboBaba->setCurrentIndex(2);
  f.btnKensaku->click();
  EXPECT_EQ(Boxes().back(), "該当する投票履歴データがありません");
}

// A day file with damaged lines among good ones: one box per search that names the file and
// its first unreadable line, the good lines shown and judged as ever, the damaged ones left in
// the file as they were and their reasons in the log.
TEST_F(ShushiKanriForm, DamagedDayFileIsOneBoxPerSearchOverTheLinesThatRead) {
  const fs::path dayFile = tmp_.path() / "TohyoLog/2024/06/skjra20240601.txt";
  std::vector<std::string> badDate = SplitCommaText(Raw("OVBETLOG001", "05", "01", 1, 3, 0, "00001"));
  badDate[5] = "4";
  const std::string damaged = JoinCommaText(badDate) + "\r\n" + "OVBETLOG001,20240601,00\r\n" +
                              Raw("OVBETLOG001", "05", "02", 1, 2, 0, "0000x") + "\r\n";
  fs::create_directories(dayFile.parent_path());
  // The raw logs are distributed after these lines when the window opens.
  ASSERT_TRUE(platform::WriteFileAtomically(dayFile, damaged));

  TfrmShushiKanri& f = Open();
  f.btnKensaku->click();
  ASSERT_EQ(Boxes().size(), 1u);
  const std::string box = Boxes()[0];
  EXPECT_NE(box.find(dayFile.string() + " の1行目（ほか2行）"), std::string::npos) << box;
  EXPECT_NE(box.find("ファイルを確認してください"), std::string::npos) << box;
  EXPECT_EQ(dialogs_->boxes()[0].icon, platform::MsgIcon::Error);
  for (const char* english : {"valid", "fields", "integer"}) EXPECT_EQ(box.find(english), std::string::npos) << box;

  // The lines that read, as without the damage.
  ASSERT_EQ(f.grdRace->store().RowCount(), 4);
  EXPECT_EQ(Row(f.grdRace, 1, 1, 10), (std::vector<std::string>{"2024/06/01", "東京", "1", "3", "3", "400", "有",
                                                                  "2,700", "0", "2,300"}));
  EXPECT_EQ(Row(f.grdGokei, 1, 0, 7),
            (std::vector<std::string>{"3", "400", "0", "400", "2,700", "2,300", "33.3%", "675.0%"}));
  // The judged lines were written back behind the damaged ones, which stay as they were.
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(dayFile, bytes));
  EXPECT_EQ(bytes.compare(0, damaged.size(), damaged), 0);
  EXPECT_EQ(f.Work().Unreadable().size(), 1u);

  // The next search tells it again, once.
  f.btnKensaku->click();
  ASSERT_EQ(Boxes().size(), 2u);
  EXPECT_EQ(Boxes()[1], box);

  const std::string log = LogText();
  EXPECT_NE(log.find("1行目: '4' is not a valid date"), std::string::npos) << log;
  EXPECT_NE(log.find("2行目: only 3 fields"), std::string::npos) << log;
  EXPECT_NE(log.find("3行目: '0000x' is not a valid integer value (units)"), std::string::npos) << log;
}

TEST_F(ShushiKanriForm, ClosingStoresSizesAndWidths) {
  Config->ColShushiKanriDetailKaime = 150;
  Config->ShushiKanriRaceHeight = 120;
  TfrmShushiKanri& f = Open();
  f.show();
  EXPECT_EQ(f.grdDetail->columnWidth(5), f.grdDetail->ViewWidth(150));
  f.grdDetail->setColumnWidth(5, f.grdDetail->ViewWidth(210));
  f.resize(900, 640);
  f.close();
  EXPECT_EQ(Config->ColShushiKanriDetailKaime, 210);
  EXPECT_EQ(Config->FormShushiKanriWidth, 900);
  EXPECT_EQ(Config->FormShushiKanriHeight, 640);
  EXPECT_FALSE(Config->ChildFormMaximize);
}

// Without a stored size the window opens wide enough for every column of its grids, the race
// list at the stored height and the totals row whole; a search fills them without changing it.
TEST_F(ShushiKanriForm, OpeningSizeShowsTheGridsAndTheTotalsWhole) {
  QMdiArea& area = Frame(1366, 717);
  TfrmShushiKanri& f = OpenInFrame();
  EXPECT_EQ(f.height(), 680);
  EXPECT_LE(FrameWindowOf(&f)->height(), area.viewport()->height());
  EXPECT_EQ(f.pnlRace->height(), f.grdRace->ViewHeight(168));
  for (platform::QtGrid* g : {f.grdRace, f.grdDetail}) {
    EXPECT_FALSE(g->horizontalScrollBar()->isVisible()) << g->objectName().toStdString();
  }
  ExpectTotalsWhole(f, true);

  f.btnKensaku->click();
  Settle();
  ASSERT_EQ(f.grdRace->store().RowCount(), 4);
  // The three races and the header, whole, with room to spare.
  const QRect last = f.grdRace->visualRect(f.grdRace->model()->index(3, 1));
  EXPECT_LE(last.bottom(), f.grdRace->viewport()->height());
  EXPECT_GE(f.grdRace->viewport()->height(), 5 * f.grdRace->rowHeight(1));
  EXPECT_EQ(f.grdGokei->store().Cells(7, 1), "675.0%");
  ExpectTotalsWhole(f, true);
  EXPECT_EQ(f.pnlRace->height(), f.grdRace->ViewHeight(168));

  // Narrower than the totals: the bar comes under the two rows, which stay whole.
  FrameWindowOf(&f)->resize(600, FrameWindowOf(&f)->height());
  Settle();
  EXPECT_TRUE(f.grdGokei->horizontalScrollBar()->isVisible());
  ExpectTotalsWhole(f, false);
  CloseInArea(f);
}

// The race panel keeps its height whatever the window's size: maximised it does not shrink,
// and a window too low to hold it squeezes it only while it is that low.
TEST_F(ShushiKanriForm, RacePanelKeepsItsHeightAtEverySize) {
  TfrmShushiKanri& f = Open();
  f.show();
  Settle();
  const int shown = f.grdRace->ViewHeight(168);
  EXPECT_EQ(f.pnlRace->height(), shown);
  f.resize(1600, 1000);
  Settle();
  EXPECT_EQ(f.pnlRace->height(), shown);
  EXPECT_GT(f.grdDetail->height(), 1000 / 2);
  f.radHohoShosai->setChecked(true);
  Settle();
  EXPECT_EQ(f.pnlRace->height(), shown);
  f.resize(1600, 480);
  Settle();
  EXPECT_LT(f.pnlRace->height(), shown);
  ExpectTotalsWhole(f, true);
  f.resize(1600, 1000);
  Settle();
  EXPECT_EQ(f.pnlRace->height(), shown);
  f.resize(1600, 480);
  Settle();
  f.close();
  EXPECT_EQ(Config->ShushiKanriRaceHeight, 168);
}

// "閉じる" closes the frame's child window with the history, leaving no empty one behind.
TEST_F(ShushiKanriForm, CloseButtonClosesTheChildWindow) {
  QMdiArea& area = Frame(1600, 949);
  TfrmShushiKanri& f = OpenInFrame();
  ASSERT_EQ(area.subWindowList().size(), 1);
  f.btnClose->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(area.subWindowList().isEmpty());
  EXPECT_EQ(frmShushiKanri, nullptr);
}

// Open, close, open again: the stored sizes are the ones shown and the ones shown next time,
// round after round; a height the user drags to is kept the same way.
TEST_F(ShushiKanriForm, SizesStayTheSameOverCloseAndReopen) {
  Frame(1600, 949);
  QSize shown;
  for (int round = 0; round < 4; ++round) {
    TfrmShushiKanri& f = OpenInFrame();
    EXPECT_EQ(f.pnlRace->height(), f.grdRace->ViewHeight(168)) << round;
    if (round > 0) {
      EXPECT_EQ(f.size(), shown) << round;
    }
    shown = f.size();
    f.btnKensaku->click();
    Settle();
    CloseInArea(f);
    EXPECT_EQ(Config->ShushiKanriRaceHeight, 168) << round;
    EXPECT_EQ(Config->FormShushiKanriHeight, shown.height()) << round;
    EXPECT_EQ(Config->FormShushiKanriWidth, shown.width()) << round;
  }

  // The user lowers the race list by 40 pixels: that height is stored and shown from then on.
  TfrmShushiKanri& f = OpenInFrame();
  const int dragged = f.pnlRace->height() + 40;
  DragRaceBorder(f, 40);
  ASSERT_EQ(f.pnlRace->height(), dragged);
  const int stored = f.RaceHeight();
  EXPECT_GT(stored, 168);
  CloseInArea(f);
  EXPECT_EQ(Config->ShushiKanriRaceHeight, stored);
  int again = 0;
  for (int round = 0; round < 3; ++round) {
    TfrmShushiKanri& g = OpenInFrame();
    if (round == 0) again = g.pnlRace->height();
    EXPECT_LE(std::abs(g.pnlRace->height() - dragged), 1) << round;  // the settings' pixels are coarser
    EXPECT_EQ(g.pnlRace->height(), again) << round;
    CloseInArea(g);
    EXPECT_EQ(Config->ShushiKanriRaceHeight, stored) << round;
    EXPECT_EQ(Config->FormShushiKanriHeight, shown.height()) << round;
  }
}

// A size stored on a larger screen is cut to the frame's area, so the bottom is on the screen.
TEST_F(ShushiKanriForm, StoredSizeLargerThanTheFrameIsCutToIt) {
  Config->FormShushiKanriWidth = 1580;
  Config->FormShushiKanriHeight = 940;
  QMdiArea& area = Frame(1366, 717);
  TfrmShushiKanri& f = OpenInFrame();
  EXPECT_EQ(FrameWindowOf(&f)->size(), area.viewport()->size());
  EXPECT_EQ(f.pnlRace->height(), f.grdRace->ViewHeight(168));
  ExpectTotalsWhole(f, false);
  EXPECT_TRUE(f.btnClose->isVisible());
  EXPECT_LE(f.btnClose->mapTo(area.viewport(), QPoint(0, f.btnClose->height())).y(), area.viewport()->height());
  // What is stored next is the size that was shown.
  const QSize shown = f.size();
  CloseInArea(f);
  EXPECT_EQ(Config->FormShushiKanriWidth, shown.width());
  EXPECT_EQ(Config->FormShushiKanriHeight, shown.height());
}
