/*
 * Runs the database compaction command on real files in a temporary folder and checks the files,
 * the connections and the messages afterwards. The fixture opens the databases through the same
 * globals the command uses and gives the four main files free pages, so that a compacted file can
 * be told from an untouched one by its count. The tests cover refusal, success, tables left open
 * and a failure half way. They share one demand: the five connections are open again at the end,
 * whatever happened.
 */
#include "core/FormMainDatabase.h"

#include <QLabel>
#include <QMainWindow>
#include <memory>
#include <string>
#include <gtest/gtest.h>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/FormProgress.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "tests/support/DatabaseProbes.h"

namespace {

namespace fs = std::filesystem;

// The full text is compared here, line breaks included, so any change of wording in the command
// must be made here too.
const char* const kQuestion =
    "データベース最適化を行います。\r\nよろしいですか？\r\n\r\n"
    "※ 実行中の処理を全て終了させて下さい。\r\n※ 数分～数十分を要する場合があります。";

class CompactDBCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQApplication();
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 10, 0));
    fs::create_directories(tmp_.path() / "Log");
    config_ = std::make_unique<TConfig>(tmp_.path(), tmp_.path() / "user");
    Config = config_.get();
    log_ = std::make_unique<TErrorLog>(tmp_.path());
    // Boxes are counted exactly in the tests, so log entries are kept from showing dialogs of
    // their own.
    log_->SetShowDialog(0);
    ErrorLog = log_.get();
    dmdKV = &dm_;
    frmProgress = &progress_;
    // Comes after the config, the log, the data module and the progress window have been
    // published, since connecting works through those globals.
    ConnectDatabases();
    ASSERT_TRUE(dialogs_->boxes().empty());
    // Without free pages a count of 0 after the compaction would prove nothing.
    for (const char* name : {"horse.mdb", "race.mdb", "master.mdb", "code.mdb"}) AddFreePages(Db(name));
  }
  void TearDown() override {
    frmProgress = nullptr;
    dmdKV = nullptr;
    ErrorLog = nullptr;
    Config = nullptr;
    platform::Clock::ReleaseForTest();
  }

  // Folder and name are joined as plain strings, so DatabaseDir has to end with a separator.
  fs::path Db(const std::string& name) const { return fs::path(Config->DatabaseDir + name); }
  std::string LogText() {
    // The name is taken first, then the log object is destroyed so that its file is closed before
    // reading. This uses up the log: call it once, as the last step of a test. The bytes are
    // Shift_JIS and are converted for comparison with the UTF-8 literals.
    const fs::path path = log_->GetLogFileName();
    ErrorLog = nullptr;
    log_.reset();
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(path, bytes));
    return platform::SjisToUtf8(bytes);
  }
  // Five connections are checked although four files are compacted, because conSokuhoRace must be
  // open again as well.
  void ExpectAllFiveOpen() {
    for (platform::Database* connection :
         {&dm_.conHorse, &dm_.conRace, &dm_.conMaster, &dm_.conCode, &dm_.conSokuhoRace}) {
      EXPECT_TRUE(connection->IsOpen()) << connection->File();
    }
  }

  platform::ScopedScriptedDialogs dialogs_;
  TempDir tmp_;
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TErrorLog> log_;
  TdmdKV dm_;
  QMainWindow owner_;
  // Declared after its parent so that it is destroyed first and leaves the parent's child list; in
  // the other order the parent would delete a member it does not own.
  TfrmProgress progress_{&owner_};
};

TEST_F(CompactDBCommand, NoLeavesEverythingAsItWas) {
  dialogs_->QueueAnswer(platform::MsgResult::No);
  CompactDBExecute();
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, kQuestion);
  EXPECT_EQ(dialogs_->boxes()[0].buttons, platform::MsgButtons::YesNo);
  // The wait cursor may appear only after a Yes, so a refusal must leave its count at 0.
  EXPECT_EQ(dialogs_->waitCursorShown(), 0);
  EXPECT_GT(FreePages(Db("horse.mdb")), 0);
  ExpectAllFiveOpen();
  // The start of the command is logged even when the user then declines.
  EXPECT_NE(LogText().find("[メインフォーム] 「DB最適化」起動"), std::string::npos);
}

TEST_F(CompactDBCommand, CompactsTheFourFilesAndOpensTheConnectionsAgain) {
  bool progressShown = false;
  // The progress window is hidden again before the command returns, so its visibility has to be
  // sampled while messages are processed. No answer is queued, and the scripted reply lets the
  // question through.
  dialogs_->SetOnProcessMessages([&] { progressShown = progressShown || progress_.isVisible(); });
  CompactDBExecute();

  for (const char* name : {"horse.mdb", "race.mdb", "master.mdb", "code.mdb"}) {
    EXPECT_EQ(FreePages(Db(name)), 0) << name;
    // Checks that the file is still a sound database, not only a smaller one.
    EXPECT_EQ(PragmaText(Db(name), "integrity_check"), "ok") << name;
  }
  ASSERT_EQ(dialogs_->boxes().size(), 2u);
  EXPECT_EQ(dialogs_->boxes()[1].text, "データベースの最適化を完了しました");
  EXPECT_EQ(dialogs_->boxes()[1].icon, platform::MsgIcon::Information);
  EXPECT_TRUE(progressShown);
  EXPECT_EQ(progress_.lblMessage1->text().toStdString(), "データベース最適化実行中");
  EXPECT_FALSE(progress_.isVisible());
  EXPECT_EQ(dialogs_->waitDepth(), 0);
  ExpectAllFiveOpen();
  // Opening a table shows that the connection works on the compacted file and is not merely marked
  // open.
  dm_.tblRefRace.Open();
  EXPECT_TRUE(dm_.tblRefRace.IsOpen());
}

// The import leaves its tables open for the rest of the run; their statements must not keep the
// files open under the compaction, and they open again on the new files afterwards.
TEST_F(CompactDBCommand, TablesLeftOpenByTheImportDoNotHoldTheFiles) {
  for (TKVTable* table : {&dm_.tblRA, &dm_.tblSokuhoRA, &dm_.tblSokuhoSE, &dm_.tblUM, &dm_.tblBR, &dm_.tblRefRace}) {
    table->Open();
    // Moving to the first record puts the table in the middle of a read, as a table in use would
    // be.
    table->MoveFirst();
  }
  CompactDBExecute();
  ASSERT_EQ(dialogs_->boxes().size(), 2u);
  EXPECT_EQ(dialogs_->boxes()[1].text, "データベースの最適化を完了しました");
  EXPECT_EQ(FreePages(Db("race.mdb")), 0);
  ExpectAllFiveOpen();
  dm_.tblSokuhoRA.Open();
  EXPECT_TRUE(dm_.tblSokuhoRA.IsOpen());
}

TEST_F(CompactDBCommand, FailureOnTheRaceFileStopsThereAndStillReopens) {
  // Another connection that still has race.mdb open makes its compaction fail.
  platform::Database other;
  other.Open(Db("race.mdb"));
  // Files are handled in the order horse, race, master, code: the first is already compacted when
  // the second fails, and the last two keep their free pages.
  CompactDBExecute();

  ASSERT_EQ(dialogs_->boxes().size(), 2u);
  EXPECT_EQ(dialogs_->boxes()[1].text,
            "データベースの最適化に失敗しました\r\n\r\nデータベース : " + Config->DatabaseDir + "race.mdb");
  EXPECT_EQ(dialogs_->boxes()[1].icon, platform::MsgIcon::Error);
  EXPECT_EQ(FreePages(Db("horse.mdb")), 0);
  EXPECT_GT(FreePages(Db("race.mdb")), 0);
  EXPECT_GT(FreePages(Db("master.mdb")), 0);
  EXPECT_GT(FreePages(Db("code.mdb")), 0);
  // The working copy beside the database must not be left behind after a failure.
  EXPECT_FALSE(fs::exists(Db("race.mdb0")));
  EXPECT_FALSE(progress_.isVisible());
  EXPECT_EQ(dialogs_->waitDepth(), 0);
  ExpectAllFiveOpen();
  // Read last, because fetching the text closes the log.
  const std::string text = LogText();
  EXPECT_NE(text.find("エラー : -900"), std::string::npos) << text;
  EXPECT_NE(text.find(Config->DatabaseDir + "race.mdb"), std::string::npos) << text;
}

}  // namespace
