// The updater against real folders: a package, an installation found through the installation
// record, the program's lock, and every box it shows.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/IniFile.h"
#include "platform/ScriptedDialogService.h"
#include "tests/platform/LockHolderProcess.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "updater/ClassConfigShukei.h"
#include "updater/FormMain.h"
#include "updater/UnitUpdate.h"

namespace fs = std::filesystem;
using platform::MsgIcon;

namespace {

void Write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Updater : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQApplication();
    configHome_.emplace("XDG_CONFIG_HOME", (dir_ / "config").string());
    fs::create_directories(package_);
    fs::create_directories(install_);
    Write(install_ / "fenlow", "old program");
    Write(install_ / "Data/JRAFList.csv", "old F");
    Write(install_ / "Data/JRAMFList.csv", "old MF");
    Write(install_ / "db/master.mdb", "old master");
    Record(TfrmMain::kProductName, install_.string() + "/");
  }
  void TearDown() override { configHome_.reset(); }
  void Record(const std::string& displayName, const std::string& location) {
    platform::IniFile record(updater::InstallRecordFile());
    record.WriteString(updater::ProductCode(), "DisplayName", displayName);
    record.WriteString(updater::ProductCode(), "InstallLocation", location);
    fs::create_directories(updater::InstallRecordFile().parent_path());
    ASSERT_TRUE(record.Save());
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (const auto& box : dialogs_.service().boxes()) texts.push_back(box.text);
    return texts;
  }

  TempDir dir_{"fenlow-updater"};
  fs::path package_ = dir_ / "package";
  fs::path install_ = dir_ / "install";
  platform::ScopedScriptedDialogs dialogs_;
  std::optional<ScopedEnv> configHome_;
};

TEST_F(Updater, APackageOfOnlyAggregationFilesRefusesToStart) {
  Write(package_ / "Data/ShukeiKettoJRAF0.csv", "new");
  TfrmMain frm(package_);
  ASSERT_EQ(Texts(), std::vector<std::string>{"フェンロウ アップデータ・エラー\r\n\r\nアップデート・ファイルが存在しません"});
  EXPECT_EQ(dialogs_.service().boxes()[0].icon, MsgIcon::Error);
  EXPECT_FALSE(frm.btnUpdate->isEnabled());
  for (QCheckBox* box : {frm.chkPg, frm.chkDll, frm.chkFMFList, frm.chkMasterDB}) EXPECT_FALSE(box->isEnabled());
}

TEST_F(Updater, MasterDatabaseIsAlwaysCopiedAndTheReplacedFilesKept) {
  Write(package_ / "Data/JRAFList.csv", "new F");
  Write(package_ / "db/master.mdb", "new master");
  TfrmMain frm(package_);
  ASSERT_TRUE(Texts().empty());
  EXPECT_TRUE(frm.edtInstallDir->isReadOnly());
  EXPECT_EQ(frm.edtInstallDir->text().toStdString(), install_.string());
  EXPECT_FALSE(frm.chkPg->isEnabled());
  EXPECT_FALSE(frm.chkDll->isEnabled());  // the program has no separate betting library
  EXPECT_TRUE(frm.chkFMFList->isChecked());
  EXPECT_TRUE(frm.chkMasterDB->isChecked());
  EXPECT_TRUE(frm.chkMasterDB->isHidden());
  EXPECT_FALSE(frm.chkShukeiFile->isChecked());

  // Unticking the master database is refused.
  frm.chkMasterDB->click();
  EXPECT_TRUE(frm.chkMasterDB->isChecked());
  EXPECT_EQ(Texts().back(), "master.mdbの更新は必須です。");

  frm.btnUpdate->click();
  EXPECT_EQ(Texts().back(), "更新処理が完了しました");
  EXPECT_EQ(Read(install_ / "db/master.mdb"), "new master");
  EXPECT_EQ(Read(install_ / "db/master.mdb.bak"), "old master");
  EXPECT_EQ(Read(install_ / "Data/JRAFList.csv"), "new F");
  EXPECT_EQ(Read(install_ / "Data/JRAFList.csv.bak"), "old F");
  // The list the package does not hold stays as it was.
  EXPECT_EQ(Read(install_ / "Data/JRAMFList.csv"), "old MF");
  EXPECT_FALSE(fs::exists(install_ / "Data/JRAMFList.csv.bak"));
  EXPECT_EQ(Read(install_ / "fenlow"), "old program");
}

TEST_F(Updater, WithTheProgramRunningBothWarningsComeAndNothingIsCopied) {
  Write(package_ / "fenlow", "new program");
  Write(package_ / "db/master.mdb", "new master");
  // The program runs on the installation, in a process of its own.
  LockHolderProcess running(install_);
  ASSERT_EQ(running.answer(), "Held");
  TfrmMain frm(package_);
  ASSERT_EQ(Texts(), std::vector<std::string>{"フェンロウ アップデータ・エラー\r\n\r\n「フェンロウ」が起動中です。\r\n"
                                              "アップデートは「フェンロウ」を終了させてからお願いいたします。"});
  frm.btnUpdate->setEnabled(true);
  frm.btnUpdate->click();
  EXPECT_EQ(Texts().back(), "「フェンロウ」が起動中です。\r\nアップデートは「FENLOW.exe」を終了させてから行って下さい。");
  EXPECT_EQ(dialogs_.service().boxes().back().icon, MsgIcon::Warning);
  EXPECT_EQ(Read(install_ / "fenlow"), "old program");
  EXPECT_EQ(Read(install_ / "db/master.mdb"), "old master");

  // Once the program has ended the same window updates.
  running.Release();
  frm.btnUpdate->click();
  EXPECT_EQ(Texts().back(), "更新処理が完了しました");
  EXPECT_EQ(Read(install_ / "fenlow"), "new program");
  // The finished update has let the folder go: the program starts on it again.
  LockHolderProcess next(install_);
  EXPECT_EQ(next.answer(), "Held");
}

TEST_F(Updater, PeriodsOfTheCentralAggregationSets) {
  Write(package_ / "db/master.mdb", "new master");
  platform::IniFile ini(package_ / "fenloWShukei.ini");
  const std::vector<std::pair<std::string, std::string>> keys{
      {"ShukeiYYYY1_JRA0", "2008"}, {"ShukeiMM1_JRA0", "1"},   {"ShukeiDD1_JRA0", "1"},
      {"ShukeiYYYY2_JRA0", "2010"}, {"ShukeiMM2_JRA0", "12"},  {"ShukeiDD2_JRA0", ""},
      {"ShukeiYYYY1_JRA1", "2009"}, {"ShukeiYYYY2_JRA1", "2011"}, {"ShukeiMM2_JRA1", "3"},
      {"ShukeiYYYY1_NAR0", "2001"}};
  for (const auto& [key, value] : keys) ini.WriteString("CustomSetting", key, value);
  ASSERT_TRUE(ini.Save());
  TfrmMain frm(package_);
  EXPECT_EQ(frm.lblShukeiKikanJRA0->text().toStdString(), "2008年1月1日から2010年12月まで");
  EXPECT_EQ(frm.lblShukeiKikanJRA1->text().toStdString(), "2009年から2011年3月まで");
  EXPECT_EQ(frm.lblShukeiKikanJRA2->text().toStdString(), "");
}

TEST(UpdaterConfigShukei, FormatKikanPart) {
  struct Row {
    const char *y, *m, *d, *expected;
  } rows[] = {{"", "1", "1", ""},
              {"2008", "", "5", "2008年から"},
              {"2008", "1", "", "2008年1月から"},
              {"2008", "1", "1", "2008年1月1日から"}};
  for (const Row& r : rows) EXPECT_EQ(TConfigShukei::FormatKikanPart(r.y, r.m, r.d, "から"), r.expected) << r.y << r.m << r.d;
}

TEST_F(Updater, AnInstallationRecordOfAnotherProductLeavesTheFolderToTheUser) {
  Write(package_ / "fenlow", "new program");
  Record("ほかのソフト", install_.string());
  TfrmMain frm(package_);
  EXPECT_TRUE(Texts().empty());
  EXPECT_TRUE(frm.edtInstallDir->text().isEmpty());
  EXPECT_FALSE(frm.edtInstallDir->isReadOnly());
  EXPECT_TRUE(frm.btnInstallDir->isEnabled());
  EXPECT_FALSE(frm.btnUpdate->isEnabled());

  // The user types a folder that is not there, then the installation.
  frm.edtInstallDir->setText(QString::fromStdString((dir_ / "nowhere").string()));
  frm.btnUpdate->setEnabled(true);
  frm.btnUpdate->click();
  EXPECT_EQ(Texts().back(), "指定されたフェンロウインストールフォルダは存在しません");
  EXPECT_FALSE(frm.btnUpdate->isEnabled());
  frm.edtInstallDir->setText(QString::fromStdString(install_.string()));
  frm.btnUpdate->setEnabled(true);
  frm.btnUpdate->click();
  EXPECT_EQ(Texts().back(), "更新処理が完了しました");
  EXPECT_EQ(Read(install_ / "fenlow"), "new program");
}

TEST_F(Updater, TheProgramIsReplacedOnlyInAnInstallationThatHasIt) {
  Write(package_ / "fenlow", "new program");
  fs::remove(install_ / "fenlow");
  TfrmMain frm(package_);
  frm.btnUpdate->click();
  EXPECT_EQ(Texts().back(), "インストールフォルダに以下のファイルが存在しません\r\n\r\nFENLOW.exe");
  EXPECT_FALSE(fs::exists(install_ / "fenlow"));
  EXPECT_FALSE(frm.btnUpdate->isEnabled());
}

TEST_F(Updater, NothingTickedAndStartedInsideTheInstallation) {
  Write(package_ / "fenlow", "new program");
  {
    TfrmMain frm(package_);
    frm.chkPg->setChecked(false);
    frm.btnUpdate->click();
    EXPECT_EQ(Texts().back(), "アップデート対象が指定されていません");
  }
  // The updater in the installation folder itself only reports completion.
  Write(install_ / "db/master.mdb", "installed master");
  TfrmMain frm(install_);
  frm.btnUpdate->click();
  EXPECT_EQ(Texts().back(), "ソフトウェアの更新が完了しました");
  EXPECT_EQ(Read(install_ / "db/master.mdb"), "installed master");
  EXPECT_FALSE(fs::exists(install_ / "db/master.mdb.bak"));
}

TEST_F(Updater, AFailedCopyIsReportedNotCompleted) {
  Write(package_ / "fenlow", "new program");
  Write(package_ / "Data/JRAMFList.csv", "new MF");
  for (const char* f : {"Data/ShukeiKettoJRAF0.csv", "Data/ShukeiKettoJRAF1.csv", "Data/ShukeiKettoJRAF2.csv",
                        "Data/ShukeiKettoJRAMF0.csv", "Data/ShukeiKettoJRAMF1.csv"}) {
    Write(package_ / f, "new aggregation");
  }
  {
    // An aggregation file missing from the package: nothing is copied.
    TfrmMain frm(package_);
    frm.chkShukeiFile->setChecked(true);
    frm.btnUpdate->click();
    EXPECT_EQ(Texts().back(), "更新用のフォルダに以下のファイルが存在しません\r\n\r\nData/ShukeiKettoJRAMF2.csv");
    EXPECT_EQ(Read(install_ / "fenlow"), "old program");
    EXPECT_TRUE(frm.btnUpdate->isEnabled());
  }
  // A file that cannot be replaced (here a folder stands in its place) stops the update with the
  // file named; what was replaced before it keeps its .bak.
  fs::remove(install_ / "Data/JRAMFList.csv");
  fs::create_directories(install_ / "Data/JRAMFList.csv/x");
  TfrmMain frm(package_);
  frm.show();
  frm.btnUpdate->click();
  const std::string text = Texts().back();
  EXPECT_EQ(text.rfind("以下のファイルを更新できませんでした\r\n\r\nData/JRAMFList.csv\r\n", 0), 0u) << text;
  EXPECT_NE(text.find(".bak"), std::string::npos);
  EXPECT_EQ(dialogs_.service().boxes().back().icon, MsgIcon::Error);
  EXPECT_EQ(Read(install_ / "fenlow"), "new program");
  EXPECT_EQ(Read(install_ / "fenlow.bak"), "old program");
  EXPECT_TRUE(frm.isVisible());  // the window stays open

  // Once the folder is out of the way a second try finishes; the program, already replaced,
  // keeps the backup of the old one.
  fs::remove_all(install_ / "Data/JRAMFList.csv");
  ASSERT_TRUE(frm.btnUpdate->isEnabled());
  frm.btnUpdate->click();
  EXPECT_EQ(Texts().back(), "更新処理が完了しました");
  EXPECT_EQ(Read(install_ / "Data/JRAMFList.csv"), "new MF");
  EXPECT_EQ(Read(install_ / "fenlow.bak"), "old program");
}

// A copy killed at any byte (the child exceeds its file-size limit and gets SIGXFSZ) leaves
// each file either as it was or as the package has it, and the replaced ones in their .bak.
TEST_F(Updater, AKillInTheMiddleOfACopyLeavesTheOldFileOrTheNewOne) {
  const std::string oldBytes(300000, 'o');
  const std::vector<std::string> files{"Data/ShukeiKettoJRAF0.csv", "Data/ShukeiKettoJRAF1.csv"};
  const std::map<std::string, std::string> newBytes{{files[0], std::string(200000, 'n')},
                                                    {files[1], std::string(500000, 'm')}};
  for (const std::string& f : files) Write(package_ / f, newBytes.at(f));
  // Limits inside the first copy, and past it inside the second.
  for (rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{65536}, rlim_t{199999}, rlim_t{300000}, rlim_t{499999}}) {
    for (const std::string& f : files) {
      Write(install_ / f, oldBytes);
      fs::remove(install_ / (f + ".bak"));
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit r{limit, limit};
      setrlimit(RLIMIT_FSIZE, &r);
      for (const std::string& f : files) {
        if (!updater::ReplaceWithBackup(package_ / f, install_ / f, nullptr)) _exit(3);
      }
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "limit " << limit << " status " << status;
    for (const std::string& f : files) {
      const std::string now = Read(install_ / f);
      EXPECT_TRUE(now == oldBytes || now == newBytes.at(f)) << f << " limit " << limit << " size " << now.size();
      if (now == newBytes.at(f)) {
        EXPECT_EQ(Read(install_ / (f + ".bak")), oldBytes);
      }
    }
  }
}

// The master database is an SQLite database in WAL mode: its last writes may be in its log
// ("-wal", with the log's index "-shm") beside it, which SQLite applies to whatever file bears the
// name at the next opening.

// One connection, closed with the object.
class Connection {
 public:
  explicit Connection(const fs::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "cannot open " << file << ": " << sqlite3_errmsg(db_);
    }
  }
  ~Connection() { Close(); }
  void Close() {
    sqlite3_close(db_);
    db_ = nullptr;
  }
  int Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
  // The table's rows, in order, as "number tag".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT n, tag FROM t ORDER BY n", -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_);
      return rows;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      rows.push_back(std::to_string(sqlite3_column_int(statement, 0)) + " " +
                     reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
    }
    sqlite3_finalize(statement);
    return rows;
  }
  sqlite3* handle() { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Makes `file` a database in WAL mode whose table t holds rows 1..inFile in the file itself and
// inFile+1..inFile+inLog in its log only (the connection then closes without a checkpoint).
void MakeDatabase(const fs::path& file, const std::string& tag, int inFile, int inLog) {
  fs::create_directories(file.parent_path());
  Connection db(file);
  ASSERT_EQ(db.Exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t(n INTEGER, tag TEXT)"),
            SQLITE_OK);
  const auto insert = [&](int from, int to) {
    for (int n = from; n <= to; ++n) {
      ASSERT_EQ(db.Exec("INSERT INTO t VALUES(" + std::to_string(n) + ", '" + tag + "')"), SQLITE_OK);
    }
  };
  insert(1, inFile);
  ASSERT_EQ(db.Exec("PRAGMA wal_checkpoint(TRUNCATE)"), SQLITE_OK);
  insert(inFile + 1, inFile + inLog);
  // Closed as the last connection it would checkpoint and delete the log.
  if (inLog > 0) {
    ASSERT_EQ(sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr), SQLITE_OK);
  }
}

std::vector<std::string> Numbered(const std::string& tag, int count) {
  std::vector<std::string> rows;
  for (int n = 1; n <= count; ++n) rows.push_back(std::to_string(n) + " " + tag);
  return rows;
}

// The files below a folder, as paths relative to it.
std::set<std::string> FilesUnder(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory()) names.insert(fs::relative(entry.path(), folder).string());
  }
  return names;
}

class UpdaterDatabase : public Updater {
 protected:
  void SetUp() override {
    Updater::SetUp();
    fs::remove(install_ / "db/master.mdb");
    // 40 rows in the file and 11 written since its last checkpoint, in its log only.
    MakeDatabase(install_ / "db/master.mdb", "old", 40, 11);
    ASSERT_GT(fs::file_size(install_ / "db/master.mdb-wal"), 0u);
    MakeDatabase(package_ / "db/master.mdb", "package", 1, 0);
    // The master database goes with another item only.
    Write(package_ / "Data/JRAFList.csv", "new F");
    ASSERT_EQ(FilesUnder(package_), (std::set<std::string>{"Data/JRAFList.csv", "db/master.mdb"}));
  }
  // The rows of a database file opened alone, away from anything beside it.
  std::vector<std::string> RowsOfFileAlone(const fs::path& file) {
    const fs::path alone = dir_ / "alone" / "copy.mdb";
    fs::remove_all(alone.parent_path());
    fs::create_directories(alone.parent_path());
    fs::copy_file(file, alone);
    return Connection(alone).Rows();
  }
  std::vector<std::string> RowsInPlace() { return Connection(install_ / "db/master.mdb").Rows(); }
  std::string InUseText() const {
    return "以下のファイルを更新できませんでした\r\n\r\ndb/master.mdb\r\n"
           "データベースが他のプログラムで使用中のため、更新できません。\r\n"
           "データベースを開いているプログラムを終了させてから、もう一度更新して下さい。"
           "\r\n\r\nどのファイルも更新していません。";
  }
};

TEST_F(UpdaterDatabase, TheNewDatabaseOpensWithThePackagesRowsAndTheBackupHoldsEveryOldWrite) {
  TfrmMain frm(package_);
  frm.btnUpdate->click();
  ASSERT_EQ(Texts().back(), "更新処理が完了しました");
  // Neither the old log nor its index stays beside the new file.
  EXPECT_EQ(FilesUnder(install_ / "db"), (std::set<std::string>{"master.mdb", "master.mdb.bak"}));
  EXPECT_EQ(Read(install_ / "db/master.mdb"), Read(package_ / "db/master.mdb"));
  // Opened where it lies, as the program opens it: the package's row and nothing else.
  EXPECT_EQ(RowsInPlace(), Numbered("package", 1));
  // The backup alone holds all 51 old rows, those that were only in the log among them.
  EXPECT_EQ(RowsOfFileAlone(install_ / "db/master.mdb.bak"), Numbered("old", 51));
  EXPECT_EQ(Connection(install_ / "db/master.mdb.bak").Rows(), Numbered("old", 51));
}

TEST_F(UpdaterDatabase, ADatabaseInUseIsRefusedAndNothingIsReplaced) {
  // The package has the program too, which comes first: it is not replaced either.
  Write(package_ / "fenlow", "new program");
  Connection other(install_ / "db/master.mdb");
  ASSERT_EQ(other.Rows().size(), 51u);
  const auto unchanged = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(Read(install_ / "fenlow"), "old program");
    EXPECT_FALSE(fs::exists(install_ / "fenlow.bak"));
    EXPECT_TRUE(fs::exists(install_ / "db/master.mdb-wal"));
    EXPECT_FALSE(fs::exists(install_ / "db/master.mdb.bak"));
    EXPECT_EQ(other.Rows(), Numbered("old", 51));
  };
  TfrmMain frm(package_);

  // Another connection holds a write transaction open.
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; INSERT INTO t VALUES(52, 'old')"), SQLITE_OK);
  frm.btnUpdate->click();
  EXPECT_EQ(Texts().back(), InUseText());
  EXPECT_EQ(dialogs_.service().boxes().back().icon, MsgIcon::Error);
  EXPECT_TRUE(frm.btnUpdate->isEnabled());
  ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);
  unchanged("a writer");

  // The connection stays open without a transaction: it may write again at any moment.
  frm.btnUpdate->click();
  EXPECT_EQ(Texts().back(), InUseText());
  unchanged("an idle connection");
  // The updater has let the folder go again.
  LockHolderProcess program(install_);
  EXPECT_EQ(program.answer(), "Held");
  program.Release();

  // Once it has closed the same window updates.
  other.Close();
  frm.btnUpdate->click();
  EXPECT_EQ(Texts().back(), "更新処理が完了しました");
  EXPECT_EQ(Read(install_ / "fenlow"), "new program");
  EXPECT_EQ(RowsInPlace(), Numbered("package", 1));
  EXPECT_EQ(RowsOfFileAlone(install_ / "db/master.mdb.bak"), Numbered("old", 51));
}

TEST_F(UpdaterDatabase, ADatabaseThatCannotBeReadIsLeftAsItWas) {
  // A file that is no database, with a log beside it whose pages cannot be brought anywhere.
  Write(install_ / "db/master.mdb", "old master");
  Write(install_ / "db/master.mdb-wal", "no log either");
  fs::remove(install_ / "db/master.mdb-shm");
  TfrmMain frm(package_);
  frm.btnUpdate->click();
  const std::string text = Texts().back();
  EXPECT_EQ(text.rfind("以下のファイルを更新できませんでした\r\n\r\ndb/master.mdb\r\n"
                       "データベースを読み込めないため、更新できません（ファイルが壊れている可能性があります）。\r\n",
                       0),
            0u)
      << text;
  EXPECT_EQ(Read(install_ / "db/master.mdb"), "old master");
  EXPECT_EQ(Read(install_ / "db/master.mdb-wal"), "no log either");
  EXPECT_EQ(FilesUnder(install_ / "db"), (std::set<std::string>{"master.mdb", "master.mdb-wal"}));
  EXPECT_FALSE(fs::exists(install_ / "db/master.mdb.bak"));
}

// A log or journal without its file belongs to nothing the update keeps, and that of an old
// backup to the backup alone: they go, so that SQLite never applies them to the new file or the
// new backup.
TEST_F(UpdaterDatabase, LogsOfNoFileAndOfTheOldBackupGo) {
  // The old backup with its log; no file, but a log and a journal of some other database.
  fs::rename(install_ / "db/master.mdb", install_ / "db/master.mdb.bak");
  fs::rename(install_ / "db/master.mdb-wal", install_ / "db/master.mdb.bak-wal");
  fs::rename(install_ / "db/master.mdb-shm", install_ / "db/master.mdb.bak-shm");
  MakeDatabase(dir_ / "other/master.mdb", "other", 1, 3);
  fs::rename(dir_ / "other/master.mdb-wal", install_ / "db/master.mdb-wal");
  Write(install_ / "db/master.mdb-journal", "a journal of nobody");
  std::string error;
  ASSERT_TRUE(updater::ReplaceWithBackup(package_ / "db/master.mdb", install_ / "db/master.mdb", &error)) << error;
  EXPECT_EQ(FilesUnder(install_ / "db"),
            (std::set<std::string>{"master.mdb", "master.mdb.bak", "master.mdb.bak-wal", "master.mdb.bak-shm"}));
  EXPECT_EQ(RowsInPlace(), Numbered("package", 1));

  // The file replaced now becomes the backup: the old backup's log goes with it.
  ASSERT_EQ(Connection(install_ / "db/master.mdb.bak").Rows().size(), 51u);
  MakeDatabase(dir_ / "newer/master.mdb", "newer", 2, 0);
  ASSERT_TRUE(updater::ReplaceWithBackup(dir_ / "newer/master.mdb", install_ / "db/master.mdb", &error)) << error;
  EXPECT_EQ(FilesUnder(install_ / "db"), (std::set<std::string>{"master.mdb", "master.mdb.bak"}));
  EXPECT_EQ(Connection(install_ / "db/master.mdb.bak").Rows(), Numbered("package", 1));
  EXPECT_EQ(RowsInPlace(), Numbered("newer", 2));
}

// A run stopped in the middle leaves the target's copy and backup link behind; the next run
// removes them and, the .bak being a second name of the file it replaces already, keeps it.
// No sequence of runs leaves a hidden file.
TEST_F(UpdaterDatabase, ARunAfterAStoppedOneLeavesNoStrayFile) {
  const std::string newProgram(200000, 'n');
  Write(package_ / "fenlow", newProgram);
  Write(package_ / "Data/JRAFList.csv", "new F");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Stopped by its file-size limit inside the copy of the program, after its backup link.
    const rlimit r{65536, 65536};
    setrlimit(RLIMIT_FSIZE, &r);
    updater::ReplaceWithBackup(package_ / "fenlow", install_ / "fenlow", nullptr);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  ASSERT_EQ(Read(install_ / "fenlow"), "old program");
  ASSERT_EQ(fs::hard_link_count(install_ / "fenlow"), 2u);  // the .bak is the same file
  // A stop between a backup link and its rename leaves one more name of the file.
  fs::create_hard_link(install_ / "Data/JRAFList.csv", install_ / "Data/.JRAFList.csv.bak.Q1w2E3");
  std::set<std::string> hidden;
  for (const std::string& f : FilesUnder(install_)) {
    if (fs::path(f).filename().string().front() == '.') hidden.insert(f);
  }
  ASSERT_EQ(hidden.size(), 2u);  // the program's unfinished copy and the list's backup link

  const std::set<std::string> expected{"fenlow",
                                       "fenlow.bak",
                                       "Data/JRAFList.csv",
                                       "Data/JRAFList.csv.bak",
                                       "Data/JRAMFList.csv",
                                       "db/master.mdb",
                                       "db/master.mdb.bak"};
  const auto withoutLock = [](std::set<std::string> names) {
    names.erase(platform::kProgramLockFile);
    return names;
  };
  {
    TfrmMain frm(package_);
    frm.btnUpdate->click();
    ASSERT_EQ(Texts().back(), "更新処理が完了しました");
  }
  EXPECT_EQ(withoutLock(FilesUnder(install_)), expected);
  EXPECT_EQ(Read(install_ / "fenlow"), newProgram);
  EXPECT_EQ(Read(install_ / "fenlow.bak"), "old program");
  EXPECT_EQ(Read(install_ / "Data/JRAFList.csv.bak"), "old F");
  EXPECT_EQ(RowsOfFileAlone(install_ / "db/master.mdb.bak"), Numbered("old", 51));

  // The same package again changes nothing; a newer one makes this update's files the backups.
  {
    TfrmMain frm(package_);
    frm.btnUpdate->click();
    ASSERT_EQ(Texts().back(), "更新処理が完了しました");
  }
  EXPECT_EQ(withoutLock(FilesUnder(install_)), expected);
  EXPECT_EQ(Read(install_ / "fenlow.bak"), "old program");
  Write(package_ / "fenlow", "newer program");
  Write(package_ / "Data/JRAFList.csv", "newer F");
  fs::remove(package_ / "db/master.mdb");
  MakeDatabase(package_ / "db/master.mdb", "newer", 3, 0);
  {
    TfrmMain frm(package_);
    frm.btnUpdate->click();
    ASSERT_EQ(Texts().back(), "更新処理が完了しました");
  }
  EXPECT_EQ(withoutLock(FilesUnder(install_)), expected);
  EXPECT_EQ(Read(install_ / "fenlow"), "newer program");
  EXPECT_EQ(Read(install_ / "fenlow.bak"), newProgram);
  EXPECT_EQ(Read(install_ / "Data/JRAFList.csv.bak"), "new F");
  EXPECT_EQ(RowsInPlace(), Numbered("newer", 3));
  EXPECT_EQ(RowsOfFileAlone(install_ / "db/master.mdb.bak"), Numbered("package", 1));
}

}  // namespace

namespace {

// The record the install step writes is the one the updater reads.
TEST(UpdaterInstallRecord, TheInstallStepsRecordNamesTheInstallation) {
  TempDir dir("fenlow-record");
  fs::create_directories(dir / "inst");
  const std::string command = "XDG_CONFIG_HOME='" + (dir / "config").string() + "' sh '" FENLOW_TEST_DATA
                              "/../../scripts/write-install-record.sh' '" + (dir / "inst").string() + "' '" +
                              updater::ProductCode() + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const fs::path record = dir / "config/fenlow/uninstall.ini";
  EXPECT_EQ(updater::GetInstallDir(record, updater::ProductCode(), TfrmMain::kProductName), (dir / "inst").string());
  EXPECT_EQ(updater::GetInstallDir(record, "{00000000-0000-0000-0000-000000000000}", TfrmMain::kProductName), "");
}

}  // namespace
