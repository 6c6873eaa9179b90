/*
 * Runs the backup window against real database files in a temporary folder and inspects the copies
 * it leaves. The fixture creates the four databases and the settings file, and keeps the race
 * database open so that fresh rows sit in the write-ahead log. Dialog answers are queued before
 * the start button's handler is called, and the boxes shown are read afterwards in order. The
 * cases cover a first and a repeated backup, a damaged source, cancelling, a refused folder, and
 * the checks on the folder's name.
 */
#include "core/FormBackUp.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <memory>
#include <set>
#include <gtest/gtest.h>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DatabaseSchema.h"
#include "platform/AtomicFile.h"
#include "platform/Database.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::MsgResult;

constexpr const char* kStartQuestion =
    "バックアップ処理を開始します。\r\nこの処理には数十分要することがあります。\r\n\r\nよろしいですか？";

std::string Bytes(const fs::path& file) {
  std::string bytes;
  EXPECT_TRUE(platform::ReadWholeFile(file, bytes)) << file;
  return bytes;
}

// Opens the copy on its own and read-only, so the count comes from what the backup wrote and not
// from the connection the fixture holds.
std::int64_t CountRaces(const fs::path& file) {
  platform::Database db;
  db.Open(file, platform::DbOpenMode::ReadOnly);
  platform::DbStatement count = db.Prepare("SELECT count(*) FROM \"レース詳細\"");
  EXPECT_TRUE(count.Step());
  return count.GetInt64(0);
}

// SQLite answers a single row reading "ok" when it finds no damage; otherwise the first problem is
// returned.
std::string IntegrityOf(const fs::path& file) {
  platform::Database db;
  db.Open(file, platform::DbOpenMode::ReadOnly);
  platform::DbStatement check = db.Prepare("PRAGMA integrity_check");
  EXPECT_TRUE(check.Step());
  return check.GetText(0);
}

// A set, because the order in which a directory is listed is unspecified.
std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class FormBackUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQApplication();
    config_ = std::make_unique<TConfig>(program_, tmp_ / "user");
    // The folder is only named here, not created, so the first backup of a test has to ask whether
    // to make it.
    config_->BackUpDir = backup_.string();
    Config = config_.get();
    fs::create_directories(program_ / "db");
    ASSERT_TRUE(Config->SaveSettings());
    const std::pair<DatabaseKind, const char*> files[] = {{DatabaseKind::Horse, "horse.mdb"},
                                                          {DatabaseKind::Race, "race.mdb"},
                                                          {DatabaseKind::Master, "master.mdb"},
                                                          {DatabaseKind::Code, "code.mdb"}};
    for (const auto& [kind, name] : files) {
      platform::Database db;
      db.Open(program_ / "db" / name, platform::DbOpenMode::CreateIfMissing);
      for (const std::string& sql : CreateStatements(kind)) db.Execute(sql);
      // The code tables are the only ones filled here; the races follow through the open
      // connection.
      if (kind == DatabaseKind::Code) {
        for (const std::string& sql : CodeTableInsertStatements()) db.Execute(sql);
      }
    }
    // The program keeps the race database open while it backs up; committed rows wait in the
    // write-ahead log, not yet in the file itself.
    race_.Open(Db("race.mdb"));
    AddRaces(3);
  }
  // Runs before the fixture's members are destroyed, so the global never points at a config that
  // is gone.
  void TearDown() override {
    Config = nullptr;
    ErrorLog = nullptr;
  }

  fs::path Db(const char* name) const { return program_ / "db" / name; }

  void AddRaces(int count) {
    platform::DbStatement insert = race_.Prepare(
        "INSERT INTO \"レース詳細\" (\"開催年月日\", \"競馬場コード\", \"レース番号\") VALUES (?, '05', ?)");
    for (int i = 0; i < count; ++i) {
      // The race number is the only value that differs between rows, so the counter runs on across
      // calls: 3 rows and then 2 more get the numbers 1 to 5.
      insert.Bind(1, "2020-01-05").Bind(2, ++races_);
      insert.Run();
    }
  }

  // Presses the start button with the answers queued; the copies are made when it returns.
  void RunBackUp(std::initializer_list<MsgResult> answers) {
    for (MsgResult answer : answers) dialogs_->QueueAnswer(answer);
    TfrmBackUp frm;
    frm.btnStartClick();
    // An answer left over means that an expected question was never asked.
    EXPECT_EQ(dialogs_->pendingAnswers(), 0u);
    // These hold after success and failure alike: the window must be back at rest, with its
    // buttons usable, the timer stopped, the bar at zero and no wait cursor level left open.
    EXPECT_TRUE(frm.btnStart->isEnabled());
    EXPECT_TRUE(frm.btnClose->isEnabled());
    EXPECT_FALSE(frm.timProgressKanri->isActive());
    EXPECT_EQ(frm.prbProgress->value(), 0);
    EXPECT_EQ(dialogs_->waitDepth(), 0);
  }

  bool Shown(const std::string& text) {
    for (const auto& box : dialogs_->boxes()) {
      if (box.text.find(text) != std::string::npos) return true;
    }
    return false;
  }

  platform::ScopedScriptedDialogs dialogs_;
  TempDir tmp_{"fenlow-backup"};
  // Both paths are built from tmp_, so they must stay declared after it.
  fs::path program_ = tmp_ / "home";
  fs::path backup_ = tmp_ / "backup";
  std::unique_ptr<TConfig> config_;
  platform::Database race_;
  // The last race number handed out, not a count read from the database.
  int races_ = 0;
};

TEST_F(FormBackUpTest, WindowShowsTheFolderAndMeasuresTheSources) {
  TfrmBackUp frm;
  EXPECT_EQ(frm.windowTitle().toStdString(), "データベースのバックアップ");
  EXPECT_EQ(frm.edtBackUpDir->text().toStdString(), backup_.string());
  EXPECT_EQ(frm.timProgressKanri->interval(), 3000);
  EXPECT_FALSE(frm.timProgressKanri->isActive());
  std::int64_t total = 0;
  // The order has to match the index order of SourceSizes.
  const char* names[] = {"horse.mdb", "race.mdb", "master.mdb", "code.mdb"};
  for (int i = 0; i < TfrmBackUp::kDatabaseCount; ++i) {
    EXPECT_EQ(frm.SourceSizes()[i], static_cast<std::int64_t>(fs::file_size(Db(names[i])))) << names[i];
    total += frm.SourceSizes()[i];
  }
  EXPECT_EQ(frm.TotalSize(), total);
  // The bar counts in thousands of bytes, rounded down. QProgressBar works with int, so 4000000000
  // bytes would not fit, but 4000000 does.
  EXPECT_EQ(frm.prbProgress->maximum(), total / 1000);
}

// Bytes 18 and 19 of an SQLite header are the write and read format versions: 1 stands for a
// rollback journal, 2 for a write-ahead log. Two bytes of 1 therefore show that the copy was taken
// out of log mode.
TEST_F(FormBackUpTest, CopiesAreWholeDatabasesWithTheCommittedRows) {
  // Without waiting rows the test would prove little, since a plain copy of the main file would
  // then hold them as well.
  ASSERT_GT(fs::file_size(Db("race.mdb").string() + "-wal"), 0u);  // rows not yet in the file
  RunBackUp({MsgResult::Yes, MsgResult::Yes});  // start, then create the missing folder
  ASSERT_EQ(dialogs_->boxes().size(), 3u);
  EXPECT_EQ(dialogs_->boxes()[0].text, kStartQuestion);
  EXPECT_EQ(dialogs_->boxes()[1].text, "ディレクトリ " + backup_.string() + "\r\nは存在しません。\r\n新しく作成しますか？");
  EXPECT_EQ(dialogs_->boxes()[2].text, "バックアップが完了しました");

  EXPECT_EQ(NamesIn(backup_), (std::set<std::string>{"horse.mdb", "race.mdb", "master.mdb", "code.mdb", "fenloW.ini"}));
  for (const char* name : {"horse.mdb", "race.mdb", "master.mdb", "code.mdb"}) {
    EXPECT_EQ(IntegrityOf(backup_ / name), "ok") << name;
  }
  EXPECT_EQ(CountRaces(backup_ / "race.mdb"), 3);
  // A copy is one file: it does not depend on a write-ahead log beside it.
  EXPECT_EQ(Bytes(backup_ / "race.mdb").substr(18, 2), std::string("\x01\x01"));
  EXPECT_EQ(Bytes(backup_ / "fenloW.ini"), Bytes(program_ / "fenloW.ini"));
}

TEST_F(FormBackUpTest, SecondBackUpReplacesTheCopiesAndCountsThemAsRoom) {
  RunBackUp({MsgResult::Yes, MsgResult::Yes});
  AddRaces(2);
  {
    TfrmBackUp frm;
    std::int64_t copies = 0;
    for (const char* name : {"horse.mdb", "race.mdb", "master.mdb", "code.mdb"}) {
      copies += static_cast<std::int64_t>(fs::file_size(backup_ / name));
    }
    // Existing copies are going to be replaced, so their size counts as room. With sources of
    // 400000 bytes and copies of 380000, the need is the spare amount plus 20000.
    EXPECT_EQ(frm.NeededSpace(backup_), frm.TotalSize() + TfrmBackUp::kSpareBytes - copies);
    // A folder without copies has nothing to subtract.
    EXPECT_EQ(frm.NeededSpace(tmp_ / "elsewhere"), frm.TotalSize() + TfrmBackUp::kSpareBytes);
  }
  // The recorder keeps the boxes of the first backup, which would upset the count and the index
  // below.
  dialogs_->ClearBoxes();
  RunBackUp({MsgResult::Yes});  // the folder exists now: no second question
  ASSERT_EQ(dialogs_->boxes().size(), 2u);
  EXPECT_EQ(dialogs_->boxes()[1].text, "バックアップが完了しました");
  EXPECT_EQ(CountRaces(backup_ / "race.mdb"), 5);
  EXPECT_EQ(IntegrityOf(backup_ / "race.mdb"), "ok");
  EXPECT_EQ(NamesIn(backup_).size(), 5u);
}

TEST_F(FormBackUpTest, FailedCopyIsLoggedAndKeepsThePreviousCopy) {
  RunBackUp({MsgResult::Yes, MsgResult::Yes});
  const std::string oldMaster = Bytes(backup_ / "master.mdb");
  const std::string oldCode = Bytes(backup_ / "code.mdb");
  // Makes the new race copy distinguishable: 4 rows if it was replaced, 3 if it is still the old
  // one.
  AddRaces(1);
  // Overwrites the source with bytes that have no SQLite header, so reading it as a database
  // fails. Files are copied in the order horse, race, master, code, which puts the failure after
  // two good copies and before the last.
  std::ofstream(Db("master.mdb"), std::ios::binary | std::ios::trunc) << std::string(4096, 'x');

  fs::create_directories(program_ / "Log");
  TErrorLog log(program_);
  ErrorLog = &log;
  dialogs_->ClearBoxes();
  RunBackUp({MsgResult::Yes});
  // The log is a local object, so the global is cleared before the checks, where a failed ASSERT
  // would leave the test early.
  ErrorLog = nullptr;

  ASSERT_EQ(dialogs_->boxes().size(), 2u);
  const std::string& entry = dialogs_->boxes()[1].text;
  EXPECT_NE(entry.find("エラー : -999"), std::string::npos) << entry;
  EXPECT_NE(entry.find("データベースのバックアップに失敗しました"), std::string::npos) << entry;
  EXPECT_NE(entry.find("master.mdb"), std::string::npos) << entry;
  EXPECT_FALSE(Shown("バックアップが完了しました"));

  EXPECT_EQ(CountRaces(backup_ / "race.mdb"), 4);  // copied before the failure
  EXPECT_EQ(Bytes(backup_ / "master.mdb"), oldMaster);
  EXPECT_EQ(IntegrityOf(backup_ / "master.mdb"), "ok");
  EXPECT_EQ(Bytes(backup_ / "code.mdb"), oldCode);  // never reached
  EXPECT_EQ(NamesIn(backup_).size(), 5u);           // no half copy left behind
}

// Drives the form directly instead of through RunBackUp, because the callback needs the form to
// press cancel in mid-copy.
TEST_F(FormBackUpTest, CancelStopsBeforeTheNextFileAndKeepsTheCopiesMade) {
  TfrmBackUp frm;
  int calls = 0;
  // The backup lets messages through while it copies. Cancelling on the second call lets horse.mdb
  // finish, and neither the other databases nor the settings file follow.
  dialogs_->SetOnProcessMessages([&] {
    if (++calls == 2) frm.btnCancelClick();  // while horse.mdb is copied
  });
  dialogs_->QueueAnswer(MsgResult::Yes);
  dialogs_->QueueAnswer(MsgResult::Yes);
  frm.btnStartClick();
  // The callback refers to locals of this test, while the dialog recorder belongs to the fixture
  // and outlives them.
  dialogs_->SetOnProcessMessages({});
  EXPECT_EQ(dialogs_->boxes().back().text, "処理を中止します");
  EXPECT_EQ(NamesIn(backup_), (std::set<std::string>{"horse.mdb"}));
  EXPECT_TRUE(frm.btnStart->isEnabled());
}

TEST_F(FormBackUpTest, DeclinedFolderCopiesNothing) {
  RunBackUp({MsgResult::Yes, MsgResult::No});
  EXPECT_EQ(dialogs_->boxes().back().text,
            "ディレクトリ " + backup_.string() + "\r\nは存在しません。\r\n新しく作成しますか？");
  EXPECT_FALSE(fs::exists(backup_));
}

TEST_F(FormBackUpTest, CheckDestinationAnswersItsCodes) {
  TfrmBackUp frm;
  // Only a full path names a file system; the folder stands where a drive letter would.
  EXPECT_EQ(frm.CheckDestination("backup"), -900);
  EXPECT_EQ(dialogs_->boxes().back().text, "backupドライブの準備ができていません");
  // An empty name gives the same code, and the message simply starts without a folder.
  EXPECT_EQ(frm.CheckDestination(""), -900);
  EXPECT_EQ(dialogs_->boxes().back().text, "ドライブの準備ができていません");
  dialogs_->QueueAnswer(MsgResult::No);
  // -901 stands for a missing folder the user does not want created, as opposed to -900 for a path
  // that is not a full one.
  EXPECT_EQ(frm.CheckDestination((tmp_ / "declined").string()), -901);
  EXPECT_FALSE(fs::exists(tmp_ / "declined"));
  dialogs_->QueueAnswer(MsgResult::Yes);
  // Neither level exists yet, and a single Yes creates both.
  EXPECT_EQ(frm.CheckDestination((tmp_ / "a" / "b").string()), 0);
  EXPECT_TRUE(fs::is_directory(tmp_ / "a" / "b"));
  EXPECT_GT(frm.FreeSpace(), 0u);
}

TEST_F(FormBackUpTest, FolderBoxLosesOneTrailingSeparatorAndIsSaved) {
  for (const char* typed : {"/srv/fenlow/backup\\", "/srv/fenlow/backup/"}) {
    // Resets the setting in each round, so the second separator cannot pass on the value left by
    // the first.
    Config->BackUpDir = "elsewhere";
    TfrmBackUp frm;
    frm.edtBackUpDir->setText(typed);
    frm.edtBackUpDirExit();
    EXPECT_EQ(frm.edtBackUpDir->text().toStdString(), "/srv/fenlow/backup") << typed;
    // A second config object reads the file again, which shows that the folder was saved and not
    // just changed in memory.
    TConfig saved(program_, tmp_ / "user");
    ASSERT_TRUE(saved.LoadSettings());
    EXPECT_EQ(saved.BackUpDir, "/srv/fenlow/backup") << typed;
  }
}

// The folder is kept in a Shift-JIS file: a name it cannot hold is refused where it is typed,
// naming the characters, and the folder set before stays set and saved.
TEST_F(FormBackUpTest, FolderOutsideShiftJisIsRefused) {
  const std::string before = Config->BackUpDir;
  // The raw bytes are kept so that any rewrite of the settings with different content would be
  // noticed.
  const std::string fileBefore = Bytes(program_ / "fenloW.ini");
  TfrmBackUp frm;
  frm.edtBackUpDir->setText(QString::fromStdString((tmp_ / "sauvegardë").string()));
  frm.edtBackUpDirExit();
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].icon, platform::MsgIcon::Warning);
  EXPECT_NE(dialogs_->boxes()[0].text.find("「ë」"), std::string::npos) << dialogs_->boxes()[0].text;
  // The box goes back to the old folder, which is why leaving it a second time finds nothing to
  // complain about.
  EXPECT_EQ(frm.edtBackUpDir->text().toStdString(), before);
  EXPECT_EQ(Config->BackUpDir, before);
  EXPECT_EQ(Bytes(program_ / "fenloW.ini"), fileBefore);

  // Leaving the box again changes nothing and shows nothing more.
  frm.edtBackUpDirExit();
  EXPECT_EQ(dialogs_->boxes().size(), 1u);
}

}  // namespace
