// The automatic-betting window's prediction files: nothing outside the operator mode, the late
// post-time shift at 開始, the short-list report and the upload button's failure boxes.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "autobet/ClassAutoHandleJoken.h"
#include "autobet/ClassYosoUpload.h"
#include "autobet/FormAutoHandle.h"
#include "autobet/ClassAutoHandleRun.h"
#include "autobet/FormAutoHandleOption.h"
#include "autobet/UnitAutoHandleJokenList.h"
#include "core/ClassConfig.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "platform/CodePage.h"
#include "platform/DataProtection.h"
#include "platform/ProgramFolder.h"
#include "platform/UserKeyStore.h"
#include "platform/ScriptedDialogService.h"
#include "statistics/FormAdminMenu.h"
#include "tests/autobet/AutoHandleOddsSupport.h"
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
    if (HasFailure() && form_ != nullptr) std::printf("%s\n", Log().c_str());
    form_.reset();
    frame_.reset();
    delete frmJVLink;
    delete frmNVLink;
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
// gets them; outside the operator mode they keep their times. At 17:01:30 the run's wake-up
// finds every moved race past its post, while the unmoved ones still wait for their vote.
TEST_F(AutoHandleYosoForm, StartShiftsLatePostTimesOnlyInOperatorMode) {
  const std::vector<std::string> times{"1659", "1730", "1800"};
  for (int r = 1; r <= 3; ++r) {
    AddRace("05", r, 2, {{"発走時刻", times[static_cast<std::size_t>(r - 1)]}});
    for (int h = 1; h <= 2; ++h) AddRunner("05", r, h);
  }
  ASSERT_TRUE(WriteJokenLines(tmp_.path() / "AutoHandleJoken.dat", {TickedLine()}));
  for (const bool operatorMode : {true, false}) {
    SCOPED_TRACE(operatorMode);
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 10, 0));
    Open(operatorMode);
    dialogs_->QueueAnswer(platform::MsgResult::Yes);
    form_->btnStart->click();
    ASSERT_FALSE(form_->IsRunFinished());
    if (operatorMode) {
      EXPECT_NE(Log().find("10:00:00 \n10:00:00 発走時刻の変更処理\n10:00:00 東京02Ｒの発走時刻が17:30から17:00に変わりました。\n"
                           "10:00:00 東京03Ｒの発走時刻が18:00から17:01に変わりました。"),
                std::string::npos);
    } else {
      EXPECT_EQ(Log().find("発走時刻の変更処理"), std::string::npos);
    }
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 17, 1, 30));
    form_->timAutoTimer();
    const std::string log = Log();
    EXPECT_NE(log.find("※東京1Rは発走時刻を過ぎているため投票しません"), std::string::npos);
    EXPECT_EQ(log.find("※東京2Rは発走時刻を過ぎているため投票しません") != std::string::npos, operatorMode);
    EXPECT_EQ(log.find("※東京3Rは発走時刻を過ぎているため投票しません") != std::string::npos, operatorMode);
    EXPECT_EQ(log.find("の投票処理"), std::string::npos);
    EXPECT_EQ(form_->IsRunFinished(), operatorMode);  // nothing left of the day
    form_.reset();
  }
}

// Outside the operator mode nothing is collected or written; a list too short is told in the
// screen log and in the operator menu's log, and only its dated copy is written.
TEST_F(AutoHandleYosoForm, WritingNeedsTheOperatorModeAndReportsAShortList) {
  TfrmAdminMenu admin;  // the operator menu is open all along
  Open(false);
  form_->BeginYosoXml();
  form_->AddYosoLine("<x>");
  EXPECT_TRUE(form_->Yoso().YosoLines.empty());
  form_->WriteYosoXml(false, platform::Clock::Today(), "外部指数なし");
  EXPECT_FALSE(fs::exists(tmp_.path() / "Yoso"));
  EXPECT_TRUE(admin.memLog->toPlainText().isEmpty());
  form_.reset();

  Open(true);
  form_->BeginYosoXml();
  form_->AddYosoLine("<x>");
  form_->WriteYosoXml(false, platform::Clock::Today(), "外部指数なし");
  EXPECT_FALSE(fs::exists(tmp_.path() / "Yoso" / "FLW+20240601+001.xml"));
  EXPECT_TRUE(fs::exists(tmp_.path() / "Yoso" / "2024" / "06" / "01" / "FLW+20240601+001.xml"));
  EXPECT_NE(Log().find("10:00:00 予想ファイルが正しく作成されなかったようです。\n10:00:00 外部指数なし"), std::string::npos);
  EXPECT_EQ(admin.memLog->toPlainText().toStdString(),
            "10時00分 2024年06月01日の予想ファイルが正しく作成されませんでした。\n10時00分 外部指数なし");
}

// The upload button: a connection that cannot be made gives the connection box alone, with its
// error entry (no transfer is tried without a connection); the button is usable again afterwards.
TEST_F(AutoHandleYosoForm, UploadFailureBoxes) {
  Open(true);
  form_->BeginYosoXml();
  for (int i = 0; i < 25; ++i) form_->AddYosoLine("<x>");
  form_->WriteYosoXml(false, platform::Clock::Today(), "");
  ASSERT_TRUE(fs::exists(tmp_.path() / "Yoso" / "FLW+20240601+001.xml"));
  dialogs_->ClearBoxes();
  form_->btnUploadClick();
  ASSERT_EQ(dialogs_->boxes().size(), 1U);
  EXPECT_EQ(dialogs_->boxes()[0].text, TYosoUpload::kConnectFailure);
  EXPECT_TRUE(form_->btnUpload->isEnabled());
  EXPECT_TRUE(fs::exists(tmp_.path() / "Yoso" / "FLW+20240601+001.xml"));
  const std::string log = LogText();
  EXPECT_NE(log.find("エラー : -999"), std::string::npos);
  EXPECT_NE(log.find("処理 : ＦＴＰサーバ接続で例外発生"), std::string::npos);
  EXPECT_EQ(log.find("処理 : ＦＴＰアップロードで例外発生"), std::string::npos);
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
  EXPECT_NE(Log().find("10:00:00 ＦＴＰサーバ接続で例外発生"), std::string::npos);
  EXPECT_EQ(Log().find("ＦＴＰアップロードで例外発生"), std::string::npos);
  EXPECT_TRUE(fs::exists(tmp_.path() / "Yoso" / "FLW+20240601+001.xml"));
}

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
  Config->JVLinkInstalled = true;
  AddRace("05", 11, 2, {{"発走時刻", "1540"}});
  AddRace("05", 12, 2, {{"発走時刻", "1600"}});
  for (int h = 1; h <= 2; ++h) {
    AddRunner("05", 11, h);
    AddRunner("05", 12, h);
  }
  ASSERT_TRUE(WriteCentralOdds(platform::Clock::Today(), "05", 11, 2));  // race 12 has no odds: no bets
  ASSERT_TRUE(WriteJokenLines(tmp_.path() / "AutoHandleJoken.dat", {TickedLine()}));
  Open(true);
  form_->chkTestMode->setChecked(true);  // composed, never voted
  dialogs_->QueueAnswer(platform::MsgResult::Yes);
  form_->btnStart->click();
  ASSERT_FALSE(form_->IsRunFinished());
  // Each race's task at its vote time: post less two minutes less the processing minute.
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 15, 37, 10));
  form_->timAutoTimer();
  ASSERT_NE(Log().find("東京11Rの処理終了"), std::string::npos);
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 15, 57, 10));
  form_->timAutoTimer();
  ASSERT_NE(Log().find("東京12Rの処理終了"), std::string::npos);
  EXPECT_NE(Log().find("抽出された買い目がゼロ件のため、条件（1）をキャンセル"), std::string::npos);

  const std::string text = FileText(tmp_.path() / "Yoso" / "FLW+20240601+001.xml");
  EXPECT_TRUE(text.starts_with("<?xml version='1.0' encoding=\"EUC-JP\" ?>\r\n<miradelkaime>\r\n<raceid202406010511>\r\n"));
  // The two win bets share the fixed 10,000 yen of a race with one bet type.
  EXPECT_NE(text.find("<kaime>\r\n<set01>s1+h0+1</set01>\r\n<kingaku01>5000</kingaku01>\r\n"
                      "<set02>s1+h0+2</set02>\r\n<kingaku02>5000</kingaku02>\r\n</kaime>\r\n"),
            std::string::npos);
  // Written at the end of the race's task, within the minute of its vote time.
  EXPECT_TRUE(text.ends_with("</kaime>\r\n<jikoku>06011537</jikoku>\r\n</raceid202406010511>\r\n</miradelkaime>\r\n"));
  EXPECT_FALSE(fs::exists(tmp_.path() / "Yoso" / "FLW+20240601+002.xml"));
  EXPECT_TRUE(form_->YosoWritten);
}

// The pre-check gathers every race of its day in one file, written at its end, with the time
// bands of publication. A sire name holding a character no EUC-JP table has costs its race
// nothing: the character goes out as 〓 and is told in the error log.
TEST_F(AutoHandleYosoForm, PreCheckWritesOneFileForItsDay) {
  Config->JVLinkInstalled = true;
  for (int r = 1; r <= 4; ++r) {
    AddRace("05", r, 2);
    for (int h = 1; h <= 2; ++h) AddRunner("05", r, h, {{"血統登録番号", 2020100000 + 100 * r + h}});
    ASSERT_TRUE(WriteCentralOdds(platform::Clock::Today(), "05", r, 2));
  }
  platform::DbStatement um = dm_->conHorse.Prepare("INSERT INTO \"UM\" (\"血統登録番号\", \"馬名父\") VALUES (?, ?)");
  um.Bind(1, 2020100401).Bind(2, std::string("サイアー😀"));
  um.Run();
  ASSERT_TRUE(WriteJokenLines(tmp_.path() / "AutoHandleJoken.dat", {TickedLine()}));
  Open(true);
  form_->SkipConfirmation = true;
  form_->RunDay = platform::Clock::Today();
  form_->YosoWritten = false;
  form_->btnSimulationClick();

  const std::string text = FileText(tmp_.path() / "Yoso" / "FLW+20240601+001.xml");
  EXPECT_EQ(Count(text, "<miradelkaime>"), 1U);
  EXPECT_TRUE(text.ends_with("</raceid202406010504>\r\n</miradelkaime>\r\n"));
  for (const char* id : {"202406010501", "202406010502", "202406010503", "202406010504"}) {
    EXPECT_EQ(Count(text, std::string("<raceid") + id + ">"), 1U) << id;
    EXPECT_EQ(Count(text, std::string("</raceid") + id + ">"), 1U) << id;
  }
  EXPECT_NE(text.find("01 サイアー〓"), std::string::npos);
  // At 10:00 the time line shows 08 and a random minute.
  EXPECT_EQ(Count(text, "<jikoku>060108"), 4U);
  EXPECT_FALSE(fs::exists(tmp_.path() / "Yoso" / "FLW+20240601+002.xml"));
  EXPECT_TRUE(form_->YosoWritten);
  EXPECT_NE(Log().find("東京04Rの処理終了"), std::string::npos);
  EXPECT_EQ(Log().find("投票タスク内で例外エラーが発生"), std::string::npos);
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(log_->GetLogFileName(), bytes));
  EXPECT_NE(platform::SjisToUtf8(bytes).find("EUC-JPにない文字を〓にしました：U+1F600"), std::string::npos);
}

// Outside the operator mode the options have no upload tab.
TEST_F(AutoHandleYosoForm, NoUploadTabOutsideTheOperatorMode) {
  Open(false);
  TfrmAutoHandleOption options;
  EXPECT_FALSE(options.pcOption->isTabVisible(options.pcOption->indexOf(options.tabFtp)));
}

}  // namespace
