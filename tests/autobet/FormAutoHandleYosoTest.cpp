// The automatic-betting window's prediction files: nothing outside the operator mode, the late
// post-time shift at 開始, the short-list report and the upload button's failure boxes.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "autobet/ClassAutoHandleJoken.h"
#include "autobet/ClassYosoUpload.h"
#include "autobet/FormAutoHandle.h"
#include "autobet/FormAutoHandleLinks.h"
#include "autobet/FormAutoHandleOption.h"
#include "autobet/UnitAutoHandleJokenList.h"
#include "core/ClassConfig.h"
#include "race/ClassRace.h"
#include "platform/CodePage.h"
#include "platform/DataProtection.h"
#include "platform/ProgramFolder.h"
#include "platform/UserKeyStore.h"
#include "platform/ScriptedDialogService.h"
#include "tests/autobet/JokenLineSupport.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/LocalServer.h"
#include "tests/support/QtApp.h"
#include "tests/support/TestMainFrame.h"

namespace fs = std::filesystem;

namespace {

// A ticked central condition for race 1 .. 12.
std::string TickedLine() { return TickedCentralJoken(1, 12); }

class AutoHandleYosoForm : public race_test::RaceDbFixture {
 protected:
  void SetUp() override {
    EnsureQApplication();
    frame_ = std::make_unique<TestMainFrame>();
    race_test::RaceDbFixture::SetUp();
    platform::SetProgramFolder(tmp_.path());
    Config->IpatAccounts[1] = _IpatAccount{"メイン", "A1234567", "12345678", "1234", "5678"};
    Config->SelectedIpatSetNo = 1;
  }
  void TearDown() override {
    form_.reset();
    frame_.reset();
    AutoHandleHooks() = AutoHandleLinks{};
    race_test::RaceDbFixture::TearDown();
    platform::SetProgramFolder({});
  }
  void Open(bool operatorMode) {
    frame_->operatorMode = operatorMode;
    form_ = std::make_unique<TfrmAutoHandle>();
    form_->chkOutputYoso->setChecked(true);
    form_->chkAutoFTP->setChecked(false);
  }
  std::string Log() const { return form_->memLog->toPlainText().toStdString(); }

  std::unique_ptr<TestMainFrame> frame_;
  platform::ScopedScriptedDialogs dialogs_;
  std::unique_ptr<TfrmAutoHandle> form_;
};

// 開始 in the operator mode with 予想出力 moves the evening races to 17:00, 17:01 before the run
// gets them; outside the operator mode they keep their times.
TEST_F(AutoHandleYosoForm, StartShiftsLatePostTimesOnlyInOperatorMode) {
  const std::vector<std::string> times{"1659", "1730", "1800"};
  for (int r = 1; r <= 3; ++r) {
    AddRace("05", r, 2, {{"発走時刻", times[static_cast<std::size_t>(r - 1)]}});
    for (int h = 1; h <= 2; ++h) AddRunner("05", r, h);
  }
  ASSERT_TRUE(WriteJokenLines(tmp_.path() / "AutoHandleJoken.dat", {TickedLine()}));
  for (const bool operatorMode : {true, false}) {
    SCOPED_TRACE(operatorMode);
    Open(operatorMode);
    AutoHandleRunStart started;
    AutoHandleHooks().StartRun = [&](AutoHandleRunStart s) {
      started = std::move(s);
      return true;
    };
    AutoHandleHooks().RunCycle = [](bool) { return true; };
    dialogs_->QueueAnswer(platform::MsgResult::Yes);
    form_->btnStart->click();
    std::vector<int> posts;
    for (const _RaceKanriWork& r : started.Races.Races) posts.push_back(r.HassoJi * 100 + r.HassoFun);
    if (operatorMode) {
      EXPECT_EQ(posts, (std::vector<int>{1659, 1700, 1701}));
      EXPECT_NE(Log().find("10:00:00 \n10:00:00 発走時刻の変更処理\n10:00:00 東京02Ｒの発走時刻が17:30から17:00に変わりました。\n"
                           "10:00:00 東京03Ｒの発走時刻が18:00から17:01に変わりました。"),
                std::string::npos);
    } else {
      EXPECT_EQ(posts, (std::vector<int>{1659, 1730, 1800}));
      EXPECT_EQ(Log().find("発走時刻の変更処理"), std::string::npos);
    }
    form_->timAutoTimer();
    form_.reset();
  }
}

// Outside the operator mode nothing is collected or written; a list too short is told in the
// screen log and in the operator menu's log, and only its dated copy is written.
TEST_F(AutoHandleYosoForm, WritingNeedsTheOperatorModeAndReportsAShortList) {
  Open(false);
  form_->BeginYosoXml();
  form_->AddYosoLine("<x>");
  EXPECT_TRUE(form_->Yoso().YosoLines.empty());
  form_->WriteYosoXml(false, platform::Clock::Today(), "外部指数なし");
  EXPECT_FALSE(fs::exists(tmp_.path() / "Yoso"));
  form_.reset();

  Open(true);
  std::vector<std::string> adminLog;
  AutoHandleHooks().AddAdminMenuLog = [&adminLog](const std::string& line) { adminLog.push_back(line); };
  form_->BeginYosoXml();
  form_->AddYosoLine("<x>");
  form_->WriteYosoXml(false, platform::Clock::Today(), "外部指数なし");
  EXPECT_FALSE(fs::exists(tmp_.path() / "Yoso" / "FLW+20240601+001.xml"));
  EXPECT_TRUE(fs::exists(tmp_.path() / "Yoso" / "2024" / "06" / "01" / "FLW+20240601+001.xml"));
  EXPECT_NE(Log().find("10:00:00 予想ファイルが正しく作成されなかったようです。\n10:00:00 外部指数なし"), std::string::npos);
  EXPECT_EQ(adminLog, (std::vector<std::string>{"2024年06月01日の予想ファイルが正しく作成されませんでした。", "外部指数なし"}));
}

// The upload button: a connection that cannot be made gives the connection box and then the
// transfer box, each with its error entry; the button is usable again afterwards.
TEST_F(AutoHandleYosoForm, UploadFailureBoxes) {
  Open(true);
  form_->BeginYosoXml();
  for (int i = 0; i < 25; ++i) form_->AddYosoLine("<x>");
  form_->WriteYosoXml(false, platform::Clock::Today(), "");
  ASSERT_TRUE(fs::exists(tmp_.path() / "Yoso" / "FLW+20240601+001.xml"));
  dialogs_->ClearBoxes();
  form_->btnUploadClick();
  ASSERT_EQ(dialogs_->boxes().size(), 2U);
  EXPECT_EQ(dialogs_->boxes()[0].text, TYosoUpload::kConnectFailure);
  EXPECT_EQ(dialogs_->boxes()[1].text, TYosoUpload::kTransferFailure);
  EXPECT_TRUE(form_->btnUpload->isEnabled());
  EXPECT_TRUE(fs::exists(tmp_.path() / "Yoso" / "FLW+20240601+001.xml"));
  const std::string log = LogText();
  EXPECT_NE(log.find("エラー : -999"), std::string::npos);
  EXPECT_NE(log.find("処理 : ＦＴＰサーバ接続で例外発生"), std::string::npos);
  EXPECT_NE(log.find("処理 : ＦＴＰアップロードで例外発生"), std::string::npos);
}

// The account entered in the options dialog (its tab in operator mode only) is what the upload
// button uses: the day's file reaches the server and becomes ".done".
TEST_F(AutoHandleYosoForm, UploadWithTheAccountOfTheOptions) {
  TempDir server;
  TestFtpServer ftp(server.path(), "yoso:secret");
  if (ftp.FirstLine() == "NOFTP") GTEST_SKIP() << "pyftpdlib is not installed";
  ASSERT_NE(ftp.Port(), 0);
  Open(true);
  {
    TfrmAutoHandleOption options;
    ASSERT_TRUE(options.pcOption->isTabVisible(options.pcOption->indexOf(options.tabFtp)));
    options.edtFtpHost->setText(QString::fromStdString("127.0.0.1:" + std::to_string(ftp.Port())));
    options.edtFtpUser->setText(QStringLiteral("yoso"));
    options.edtFtpPass->setText(QStringLiteral("secret"));
    options.btnOK->click();
    EXPECT_EQ(options.result(), QDialog::Accepted);
  }
  platform::UserKeyStore store(Config->UserFolder());
  ASSERT_TRUE(store.OpenKey(false));
  EXPECT_TRUE(platform::DataProtection::IsProtected(store.ReadString("FTPPASS")));
  {
    TfrmAutoHandleOption options;  // shown again as stored
    EXPECT_EQ(options.edtFtpUser->text(), QStringLiteral("yoso"));
    EXPECT_EQ(options.edtFtpPass->text(), QStringLiteral("secret"));
  }
  form_->BeginYosoXml();
  for (int i = 0; i < 25; ++i) form_->AddYosoLine("<kenkai>特選血統</kenkai>");
  form_->WriteYosoXml(false, platform::Clock::Today(), "");
  const fs::path file = tmp_.path() / "Yoso" / "FLW+20240601+001.xml";
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  dialogs_->ClearBoxes();
  form_->btnUpload->click();
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_TRUE(fs::exists(file.string() + ".done"));
  std::ifstream got(server.path() / "FLW+20240601+001.xml", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(got)), std::istreambuf_iterator<char>()), bytes);
}

// 自動FTP uploads a file as soon as it is written; in a scheduled run its failures are logged
// instead of boxed.
TEST_F(AutoHandleYosoForm, AutomaticUploadOfAScheduledRunShowsNoBox) {
  Open(true);
  form_->chkAutoFTP->setChecked(true);
  form_->SkipConfirmation = true;
  form_->BeginYosoXml();
  for (int i = 0; i < 25; ++i) form_->AddYosoLine("<x>");
  dialogs_->ClearBoxes();
  form_->WriteYosoXml(false, platform::Clock::Today(), "");
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_NE(Log().find("10:00:00 ＦＴＰサーバ接続で例外発生\n10:00:00 ＦＴＰアップロードで例外発生"), std::string::npos);
  EXPECT_TRUE(fs::exists(tmp_.path() / "Yoso" / "FLW+20240601+001.xml"));
}

// A race of four entries on the fixture's day whose sires ran 30 times each, and its three
// 馬連 prediction bets.
std::unique_ptr<TRace> YosoTestRace(int raceNo) {
  auto race = std::make_unique<TRace>(0, 0);
  race->KaisaiDate = platform::Clock::Today();
  race->KeibajoCode = "05";
  race->RaceNo = static_cast<std::uint8_t>(raceNo);
  race->TorokuTosu = 4;
  for (std::size_t h = 1; h <= 4; ++h) {
    race->Member[h].ChichiName = "サイアー";
    race->Member[h].ChichiSeiseki.Runs = 30;
    race->Member[h].ChichiSeiseki.FukushoRitsu = 10.0 * static_cast<double>(h);
  }
  return race;
}
const std::vector<YosoKaime> kYosoBets{{4, 1, 2, 0, 1, 0}, {4, 1, 3, 0, 1, 0}, {4, 2, 3, 0, 1, 0}};

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string euc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return platform::Convert(euc, platform::Encoding::EucJp, platform::Encoding::Utf8);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// In a real run each race with bets is a file of its own, closed and written at the end of its
// task with the time of writing; a race without bets writes nothing.
TEST_F(AutoHandleYosoForm, RealRunWritesAFilePerRaceWithBets) {
  Open(true);
  AutoHandleRunStart start;
  start.RunDay = platform::Clock::Today();
  form_->LinkYoso(start);
  ASSERT_TRUE(start.OperatorMode && start.OutputYoso && start.AddYosoRace && start.EndYosoRace);
  YosoUmaFlags legs{};
  legs.fill(true);
  const auto race = YosoTestRace(11);
  start.AddYosoRace(*race, kYosoBets, legs, true);
  start.EndYosoRace(*race, true, "");
  const auto quiet = YosoTestRace(12);
  start.EndYosoRace(*quiet, true, "");

  const std::string text = FileText(tmp_.path() / "Yoso" / "FLW+20240601+001.xml");
  EXPECT_TRUE(text.starts_with("<?xml version='1.0' encoding=\"EUC-JP\" ?>\r\n<miradelkaime>\r\n<raceid202406010511>\r\n"));
  EXPECT_NE(text.find("<kaime>\r\n<set01>s4+h0+1+2</set01>\r\n<kingaku01>3300</kingaku01>\r\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("</kaime>\r\n<jikoku>06011000</jikoku>\r\n</raceid202406010511>\r\n</miradelkaime>\r\n"));
  EXPECT_FALSE(fs::exists(tmp_.path() / "Yoso" / "FLW+20240601+002.xml"));
  EXPECT_TRUE(form_->YosoWritten);
}

// The pre-check gathers every race of its day in one file, written at its end, with the time
// bands of publication; the operator menu learns that a file was written.
TEST_F(AutoHandleYosoForm, PreCheckWritesOneFileForItsDay) {
  AddRace("05", 1, 2);
  for (int h = 1; h <= 2; ++h) AddRunner("05", 1, h);
  ASSERT_TRUE(WriteJokenLines(tmp_.path() / "AutoHandleJoken.dat", {TickedLine()}));
  Open(true);
  AutoHandleHooks().PreCheckRun = [](AutoHandleRunStart s, bool, const std::function<bool()>&) {
    EXPECT_TRUE(s.OperatorMode && s.OutputYoso);
    YosoUmaFlags legs{};
    legs.fill(true);
    for (int r = 1; r <= 3; ++r) {
      const auto race = YosoTestRace(r);
      s.AddYosoRace(*race, kYosoBets, legs, false);
      s.EndYosoRace(*race, false, "");
    }
    // A sire name EUC-JP cannot carry fails its race, which leaves nothing in the file.
    const auto broken = YosoTestRace(4);
    broken->Member[1].ChichiName = "サイアー😀";
    EXPECT_ANY_THROW(s.AddYosoRace(*broken, kYosoBets, legs, false));
    s.EndYosoRace(*broken, false, "");
    return std::int64_t{900};
  };
  form_->SkipConfirmation = true;
  form_->RunDay = platform::Clock::Today();
  form_->YosoWritten = false;
  form_->btnSimulationClick();

  const std::string text = FileText(tmp_.path() / "Yoso" / "FLW+20240601+001.xml");
  EXPECT_EQ(Count(text, "<miradelkaime>"), 1U);
  EXPECT_EQ(Count(text, "202406010504"), 0U);
  EXPECT_TRUE(text.ends_with("</raceid202406010503>\r\n</miradelkaime>\r\n"));
  for (const char* id : {"202406010501", "202406010502", "202406010503"}) {
    EXPECT_EQ(Count(text, std::string("<raceid") + id + ">"), 1U) << id;
    EXPECT_EQ(Count(text, std::string("</raceid") + id + ">"), 1U) << id;
  }
  // At 10:00 the time line shows 08 and a random minute.
  EXPECT_EQ(Count(text, "<jikoku>060108"), 3U);
  EXPECT_FALSE(fs::exists(tmp_.path() / "Yoso" / "FLW+20240601+002.xml"));
  EXPECT_TRUE(form_->YosoWritten);
}

// Outside the operator mode the options have no upload tab.
TEST_F(AutoHandleYosoForm, NoUploadTabOutsideTheOperatorMode) {
  Open(false);
  TfrmAutoHandleOption options;
  EXPECT_FALSE(options.pcOption->isTabVisible(options.pcOption->indexOf(options.tabFtp)));
}

}  // namespace
