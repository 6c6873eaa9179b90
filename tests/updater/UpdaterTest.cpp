// The updater against real folders: a package, an installation found through the installation
// record, the program's lock, and every box it shows.

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
