// The outside-index window driven as a user would, headless, with scripted boxes.

#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/RightEdit.h"
#include "indices/FormGaibuKanri.h"
#include "platform/Clock.h"
#include "platform/ScriptedDialogService.h"
#include "race/UnitRaceFiles.h"
#include "tests/indices/IndicesFixture.h"
#include "tests/indices/PartnerServer.h"

namespace {

// Tests fill the configuration first and call Open() afterwards, because the window reads its
// slots and period from it when it is built.
class GaibuKanriWindow : public IndicesFixture {
 protected:
  void SetUp() override {
    // The base has to run first: it provides the configuration that the next lines write to.
    IndicesFixture::SetUp();
    config->MiradelID = "member";
    config->MiradelPass = "secret";
  }
  void TearDown() override {
    // The window goes before the base fixture is taken down, since it works on the configuration
    // held there.
    window.reset();
    IndicesFixture::TearDown();
  }
  void Open() {
    window = std::make_unique<TfrmGaibuKanri>();
    // The unique_ptr owns the window. If closing deleted it as well, the pointer would dangle and
    // the window would be deleted twice.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
  }
  // Empty lines are kept, so a comparison also covers the spacing of the log.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> out;
    for (const QString& l : window->memLog->toPlainText().split(QLatin1Char('\n'))) out.push_back(l.toStdString());
    return out;
  }
  // An empty string stands for a box left blank, which the period check treats differently from a
  // wrong value.
  void SetPeriod(const char* y1, const char* m1, const char* d1, const char* y2, const char* m2, const char* d2) {
    window->edtYYYY1->setText(y1), window->edtMM1->setText(m1), window->edtDD1->setText(d1);
    window->edtYYYY2->setText(y2), window->edtMM2->setText(m2), window->edtDD2->setText(d2);
  }

  platform::ScopedScriptedDialogs dialogs;
  std::unique_ptr<TfrmGaibuKanri> window;
};

TEST_F(GaibuKanriWindow, EmptySlotsLogTheirSkipLinesOnly) {
  Open();
  window->btnImport->click();
  const std::vector<std::string> expected{
      "自動投票処理前に外部指数データの取得をしてください。", "",
      "外部指数１の設定がされていないため処理をスキップします。", "", "",
      "外部指数２の設定がされていないため処理をスキップします。", "", "",
      "外部指数３の設定がされていないため処理をスキップします。", "", "",
      "外部指数４の設定がされていないため処理をスキップします。", "", "",
      "外部指数５の設定がされていないため処理をスキップします。", "", "",
      "外部指数６の設定がされていないため処理をスキップします。", "", "", "", ""};
  // The whole log is compared, so a slot without a setting may not add anything beyond its skip
  // line and blank lines.
  EXPECT_EQ(LogLines(), expected);
  EXPECT_TRUE(window->btnImport->isEnabled());
  // The wait state begun for the fetch has been ended again; a depth above 0 would mean an
  // unbalanced start.
  EXPECT_EQ(dialogs->waitDepth(), 0);
}

TEST_F(GaibuKanriWindow, PeriodCheckRefusesAndFocusesTheBox) {
  Open();
  window->show();
  struct Case {
    const char* boxes[6];
    const char* message;
    // A pointer to member lets the table name a box without a window at hand; it is applied to the
    // open window in the loop.
    TRightEdit* TfrmGaibuKanri::*focus;
  };
  // The end before the start puts the focus on the end year, an impossible date on the year of its
  // own side. A month without a year keeps the focus on the month box, while a day without a year
  // moves it to the year box.
  const Case table[] = {
      {{"2024", "5", "2", "2024", "5", "1"}, "日付の値が不正です", &TfrmGaibuKanri::edtYYYY2},
      {{"2024", "2", "30", "", "", ""}, "日付の値が不正です", &TfrmGaibuKanri::edtYYYY1},
      {{"", "5", "", "", "", ""}, "月を指定する場合は年の指定も必要です", &TfrmGaibuKanri::edtMM1},
      {{"", "", "", "", "", "3"}, "日を指定する場合は年の指定も必要です", &TfrmGaibuKanri::edtYYYY2},
  };
  for (const Case& c : table) {
    // Boxes are collected until cleared, so the count of one below holds for the current case
    // alone.
    dialogs->ClearBoxes();
    SetPeriod(c.boxes[0], c.boxes[1], c.boxes[2], c.boxes[3], c.boxes[4], c.boxes[5]);
    EXPECT_EQ(window->CheckKikan(), -900) << c.message;
    ASSERT_EQ(dialogs->boxes().size(), 1u);
    EXPECT_EQ(dialogs->boxes()[0].text, c.message);
    EXPECT_EQ(window->focusWidget(), window.get()->*c.focus) << c.message;
  }
  // A start without a day begins on the first of the month, here 2024-05-01. An asterisk as the
  // end year means December 31 of the current year.
  SetPeriod("2024", "5", "", "*", "", "");
  EXPECT_EQ(window->CheckKikan(), 0);
  using namespace std::chrono;
  EXPECT_EQ(window->Kanri().StartDate, year_month_day(year{2024}, May, day{1}));
  EXPECT_EQ(window->Kanri().EndDate, year_month_day(platform::Clock::Today().year(), December, day{31}));
}

TEST_F(GaibuKanriWindow, FetchOfThePartnerIndicesAsTheSlotsSayAndTempEmptyAfterwards) {
  const std::filesystem::path replies = dir.path() / "replies";
  std::filesystem::create_directories(replies);
  // The server has to be running before platform.ini is written, because the file needs its port.
  PartnerServer server(replies);
  ASSERT_NE(server.Port(), 0);
  Write(dir.path() / "platform.ini", PartnerPlatformIni("http", server.Port()));
  // A reply file is named after the kind of request, real or past, and its sh and bc parameters.
  // Only three of the eight requests made below have one, and the fetch carries on past the
  // others.
  Write(replies / "real-morv-101.txt", "S,2024050105010211,60.5\r\n");
  Write(replies / "past-morv-200.txt", "S,2024050230010201,1\r\n");
  Write(replies / "past-qxi-101.txt", "2024050105010211,1,0,2,0,3\r\n");
  config->GaibuSisu2SisuKubun = "MVN";
  config->GaibuSisu4SisuKubun = "QXI";
  Open();
  SetPeriod("2024", "5", "1", "2024", "5", "2");
  window->btnImport->click();

  std::vector<std::string> requests;
  ReadRawLines(replies / "requests.txt", requests);
  // Two occupied slots, each with bc 101 and 200, each asked for real-time and for past data: 2 *
  // 2 * 2 = 8.
  ASSERT_EQ(requests.size(), 8u);
  const char* expected[] = {"praven/download.cgi?I=member&p=secret&sh=morv&bc=101",
                            "praven_pastdata/download.cgi?I=member&p=secret&sh=morv&bc=101&tp=day&t=20240501-20240502",
                            "praven/download.cgi?I=member&p=secret&sh=morv&bc=200",
                            "praven_pastdata/download.cgi?I=member&p=secret&sh=morv&bc=200&tp=day&t=20240501-20240502",
                            "praven/download.cgi?I=member&p=secret&sh=qxi&bc=101",
                            "praven_pastdata/download.cgi?I=member&p=secret&sh=qxi&bc=101&tp=day&t=20240501-20240502",
                            "praven/download.cgi?I=member&p=secret&sh=qxi&bc=200",
                            "praven_pastdata/download.cgi?I=member&p=secret&sh=qxi&bc=200&tp=day&t=20240501-20240502"};
  // The order is part of the check: slot 2 before slot 4, and within a bc the real-time request
  // before the past one. The two dates of the period appear only in the past requests.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(requests[i], std::string("/members/kolvane/") + expected[i]);
  EXPECT_TRUE(std::filesystem::exists(Day("MVNJRA", "2024", "0501")));
  // Rows for bc 200 exist only in the past reply, so this file shows that past data goes into the
  // same kind of day file as real-time data.
  EXPECT_TRUE(std::filesystem::exists(Day("MVNNAR", "2024", "0502")));
  EXPECT_TRUE(std::filesystem::exists(Day("QXIJRA", "2024", "0501")));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "Temp"));
  const std::vector<std::string> log = LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "外部指数２の取得処理を始めます。"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "外部指数４の取得処理が終わりました。"), log.end());
  // The password is part of each request address and must not reach the log the user sees.
  for (const std::string& l : log) EXPECT_EQ(l.find("secret"), std::string::npos);

  // The automatic run's entry: one job, real time only, whatever the period says; the result of
  // its request.
  std::filesystem::remove(replies / "requests.txt");
  // A reply that starts with RETURN= is not index data; RETURN=1 comes back as the result -9001.
  Write(replies / "real-morv-200.txt", "RETURN=1");
  window->SetSingleJob("MVNNAR", true);
  window->DownloadMVN();
  EXPECT_EQ(window->GetDownloadResult(), -9001);
  window->SetSingleJob("", false);
  requests.clear();
  ReadRawLines(replies / "requests.txt", requests);
  // The period is still set and slot 4 is still occupied, yet neither a past request nor one for
  // the other index is made.
  EXPECT_EQ(requests, std::vector<std::string>{"/members/kolvane/praven/download.cgi?I=member&p=secret&sh=morv&bc=200"});
}

TEST_F(GaibuKanriWindow, WithoutAnAccountOrAPeriodNothingIsRequested) {
  config->GaibuSisu1SisuKubun = "ZRN";
  // Clearing the password alone is enough for the account to count as not confirmed.
  config->MiradelPass.clear();
  Open();
  SetPeriod("2024", "", "", "", "", "");
  window->btnImport->click();
  const std::vector<std::string> log = LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "*** ミラデルＷＥＢのIDが確認できませんでした。 ***"), log.end());
  EXPECT_EQ(window->GetDownloadResult(), 0);

  SetPeriod("x", "", "", "", "", "");
  window->btnImport->click();
  // The boxes were not cleared in between, so a count of one also proves that the missing account
  // was only logged and raised no box.
  ASSERT_EQ(dialogs->boxes().size(), 1u);
  EXPECT_EQ(dialogs->boxes()[0].text, "年を正しく指定して下さい");
}

TEST_F(GaibuKanriWindow, SlotsAreSetFromTheListAndAFolderCodeStillFetches) {
  const auto folder = dir.path() / "algo";
  Write(folder / "a.csv", "2024050105010201,1,0,2,0,3\r\n");
  config->ImportDirALG = folder.string();
  config->GaibuSisu3SisuKubun = "ALG";
  config->GaibuSisu5SisuKubun = "PLX";
  Open();
  // The arrays count from 0, so element 2 is slot 3. Its code ALG has no entry in the list and
  // shows as not set, but the configuration keeps it and the fetch below still runs it.
  EXPECT_EQ(window->lstGaibuSisu[2]->currentItem()->text(), QStringLiteral("（設定なし）"));
  EXPECT_EQ(window->lstGaibuSisu[4]->currentItem()->text(), QStringLiteral("ＰＬＸ指数"));

  window->lstGaibuSisu[0]->setCurrentRow(2);
  window->btnSetGaibuSisu[0]->click();
  // The button writes the choice to the configuration at once, without waiting for the window to
  // close.
  EXPECT_EQ(config->GaibuSisu1SisuKubun, "BAOYTS");
  EXPECT_EQ(LogLines().back(), "外部指数１に馬王Ｚ（予想タイム指数）が設定されました。");

  // Only slot 3 is left, which reads a local folder, so this fetch needs no server.
  config->GaibuSisu1SisuKubun.clear();
  config->GaibuSisu5SisuKubun.clear();
  // A close while the fetch runs is refused: the fetch still uses the window.
  window->show();
  // Starts as true so that the check below also fails if the hook is never called during the
  // fetch.
  bool closed = true;
  // The hook runs when the fetch lets messages through, which puts the close in the middle of the
  // work.
  dialogs->SetOnProcessMessages([&] { closed = window->close(); });
  window->btnImport->click();
  // Removed before the real close below, and because it refers to a local variable.
  dialogs->SetOnProcessMessages({});
  EXPECT_FALSE(closed);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(std::filesystem::exists(Day("ALG", "2024", "0501")));
  window->btnClose->click();
  EXPECT_FALSE(window->isVisible());
}

TEST_F(GaibuKanriWindow, WhileTheAutomaticBettingWindowIsOpenTheSlotsStayAsTheyAre) {
  QWidget autoHandle;
  // The window recognises the betting window by this object name alone, so a bare widget is
  // enough. It must exist before Open().
  autoHandle.setObjectName(QStringLiteral("frmAutoHandle"));
  config->GaibuSisu1SisuKubun = "ZRN";
  Open();
  EXPECT_FALSE(window->grpGaibuSisu[0]->isEnabled());
  EXPECT_FALSE(window->btnSetGaibuSisu[0]->isEnabled());
  const std::vector<std::string> log = LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "自動投票画面を開いているときは外部指数の設定は変更できません。"), log.end());
  window->lstGaibuSisu[0]->setCurrentRow(3);
  // A disabled button ignores click(), so the handler is called directly to show that it refuses
  // by itself. Its argument counts slots from 1, unlike the arrays.
  window->btnSetGaibuSisuClick(1);
  EXPECT_EQ(config->GaibuSisu1SisuKubun, "ZRN");
  // A fetch gives the slots back disabled.
  config->GaibuSisu1SisuKubun.clear();
  window->btnImport->click();
  EXPECT_FALSE(window->grpGaibuSisu[0]->isEnabled());
}

TEST_F(GaibuKanriWindow, FromTodayFillsTheStartBoxesAtEveryOpening) {
  using namespace std::chrono;
  // The fixed date has a month and a day of one digit, which shows that the boxes are filled with
  // two, "03" and "07".
  platform::Clock::SetNowForTest(platform::MakeDateTime(2026, 3, 7, 10));
  config->GaibuSisuFromToday = true;
  // A kept end year would still have to be shown if it were used; the empty box below proves that
  // it is dropped.
  config->GaibuSisuYYYY2 = "2020";
  Open();
  EXPECT_EQ(window->edtYYYY1->text(), QStringLiteral("2026"));
  EXPECT_EQ(window->edtMM1->text(), QStringLiteral("03"));
  EXPECT_EQ(window->edtDD1->text(), QStringLiteral("07"));
  EXPECT_TRUE(window->edtYYYY2->text().isEmpty());
  // The clock is shared by the whole test program. The checks above are all EXPECT, so this line
  // is reached even after a failed one.
  platform::Clock::ReleaseForTest();
}

}  // namespace
