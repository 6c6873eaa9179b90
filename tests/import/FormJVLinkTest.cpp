// The central import window over a generated link folder: creation, the three modes end to end
// into the databases, the link's answers mapped to a data kind's outcome, a stop or a fault inside a
// file and the rerun after it, the day files against the from-time (flushed first, and a kill at
// any moment), the DIFN rule, the reconnect after 100 files and the checks of the modes' boxes.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTextDocument>
#include <QEvent>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/UnitGeneralForms.h"
#include "import/FormJVLink.h"
#include "platform/RunPace.h"
#include "tests/import/LinkImportTestSupport.h"

namespace {

using namespace linktest;

constexpr bool kCentral = true;
const std::vector<std::string> kAllDataKinds = {"RACE", "DIFN", "BLDN", "MING"};

std::string FromTime(const std::string& dataKind) { return linktest::FromTime(kCentral, dataKind); }

class JVLinkWindow : public LinkWindowTest {};

TEST_F(JVLinkWindow, CreationFillsTheHiddenWindowFromTheSettings) {
  Installation inst;
  inst.config().RACE = "20241130123456";
  TfrmJVLink window;
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.objectName().toStdString(), "frmJVLink");
  EXPECT_EQ(window.windowTitle().toStdString(), "JRA-VAN Data Lab.データ インポート処理");
  EXPECT_EQ(window.RunState, 0);
  EXPECT_EQ(window.Sid, "SA103962/SD570418/FENLOW/Ver.1.2.3");
  EXPECT_EQ(window.staBarPanels[0]->text().toStdString(), "JV-Link : 4.9.0");
  EXPECT_TRUE(window.memLog->toPlainText().isEmpty());
  EXPECT_EQ(window.ImportPara.size(), 5u);
  EXPECT_NE(window.LinkModule().ParentWindow(), 0);

  EXPECT_EQ(window.ShoriKubun(), 0);
  EXPECT_EQ(window.txtShoriKubun->text().toStdString(), "通常 （差分データ）");
  EXPECT_FALSE(window.grpSabun->isHidden());
  EXPECT_TRUE(window.grpKobetsuSettei->isHidden());
  EXPECT_TRUE(window.grpSetup->isHidden());
  window.rgrShoriKubunItems->button(2)->click();
  EXPECT_EQ(window.txtShoriKubun->text().toStdString(), "セットアップ （年次指定）");
  EXPECT_TRUE(window.grpSabun->isHidden());
  EXPECT_FALSE(window.grpSetup->isHidden());

  // The individual boxes show the stored from-times; the set-up year is two years back.
  EXPECT_EQ(TfrmLinkImport::MaskedText(window.edtKobetsuDate[0]), "20241130");
  EXPECT_EQ(TfrmLinkImport::MaskedText(window.edtKobetsuTime[0]), "123456");
  EXPECT_EQ(TfrmLinkImport::MaskedText(window.edtKobetsuDate[3]), "20241201");
  EXPECT_EQ(TfrmLinkImport::MaskedText(window.edtKobetsuTime[3]), "000000");
  EXPECT_EQ(window.edtSetupFromYY->text().toStdString(), "2022");
  EXPECT_EQ(window.edtSetupFromMM->text().toStdString(), "1");
  for (QCheckBox* box : window.chkKobetsu) EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(window.chkSetup[4], nullptr);

  EXPECT_NE(inst.LogText().find("[JRA-VAN Data Lab.データ インポート処理] 生成"), std::string::npos);

  // An older link gets no parent window.
  inst.WriteLinkIni(kCentral, "", "0199");
  TfrmJVLink older;
  EXPECT_EQ(older.LinkModule().ParentWindow(), 0);
  EXPECT_EQ(older.staBarPanels[0]->text().toStdString(), "JV-Link : 1.9.9");

  // The program's window is made once, hidden, and forgotten when it goes.
  TfrmJVLink* made = EnsureFrmJVLink();
  EXPECT_EQ(EnsureFrmJVLink(), made);
  EXPECT_EQ(frmJVLink, made);
  EXPECT_TRUE(IsFormOpen("frmJVLink"));
  EXPECT_FALSE(made->isVisible());
  delete made;
  EXPECT_EQ(frmJVLink, nullptr);
}

TEST_F(JVLinkWindow, EachModeImportsTheLinkFolderIntoTheDatabases) {
  const std::vector<ModeRunCase<TfrmJVLink>> cases = {
      {"normal", 0, [](TfrmJVLink&) {}, {"RACE", "DIFN", "BLDN", "MING"}, 4, true},
      {"individual",
       1,
       [](TfrmJVLink& w) {
         w.chkKobetsu[1]->setChecked(false);
         w.chkKobetsu[3]->setChecked(false);
       },
       {"RACE", "BLDN"},
       2,
       true},
      // One open of all four data kinds; the from-times stay, as the combined data kind has none.
      {"set-up",
       2,
       [](TfrmJVLink& w) {
         w.edtSetupFromYY->setText(QStringLiteral("2024"));
         w.edtSetupFromMM->setText(QStringLiteral("12"));
       },
       {"RACE", "DIFN", "BLDN", "MING"},
       1,
       false},
  };
  RunModes<TfrmJVLink>(dialogs_, kCentral, kAllDataKinds, cases,
                       [this](const ModeRunCase<TfrmJVLink>& c, Installation& inst, TfrmJVLink& window,
                              const std::vector<std::string>& memo) {
                         // A race's last prediction (data kind 3) replaces its morning line.
                         for (const char* kind : {"DM", "TM"}) {
                           EXPECT_EQ(inst.DayFileLines("JRA", kind),
                                     c.dataKinds.count("MING") ? Set().manifest.Count("central", kind) -
                                                                     Set().manifest.Count("central", kind, '3')
                                                               : 0u);
                         }
                         EXPECT_EQ(memo.back(), "中央競馬　蓄積系データ インポート終了");
                         EXPECT_TRUE(fs::exists(Config->IniFilePath()));
                         // The window is back at rest.
                         EXPECT_TRUE(window.btnClose->isEnabled());
                         EXPECT_TRUE(window.txtTotalReadCount->text().isEmpty());
                         EXPECT_TRUE(window.staBarPanels[1]->text().isEmpty());
                         EXPECT_TRUE(dialogs_->boxes().empty());
                       });
}

TEST_F(JVLinkWindow, ASecondRunFindsNothingNew) {
  Installation inst;
  TfrmJVLink window;
  window.btnExecDownload->click();
  const std::string once = inst.Dump();
  window.memLog->clear();
  window.btnExecDownload->click();
  const auto memo = MemoLines(window);
  EXPECT_EQ(CountLine(memo, "新規データはありません"), 4);
  EXPECT_EQ(CountLine(memo, "全件DBに反映されました"), 0);
  EXPECT_TRUE(inst.Dump() == once);
  for (const std::string& dataKind : kAllDataKinds) EXPECT_EQ(FromTime(dataKind), LastStamp(kCentral, dataKind));
}

// The link's answers at open, status, read and close, each through the import of RACE.
TEST_F(JVLinkWindow, TheLinksAnswersEndTheSpecAsTheyShould) {
  const std::vector<LinkAnswerCase> cases = {
      {"", 0, {"全件DBに反映されました"}, nullptr, true},
      {"Open=1,-1", 0, {"新規データはありません"}, nullptr, false},
      {"Open=1,-504", -900, {"ダウンロードできませんでした", "ダウンロード・エラーコード = -954"}, nullptr, false},
      {"Open=1,-301", -905, {"> ダウンロード・エラー：-301 （認証エラー）", "処理を中止します"}, nullptr, false},
      {"Open=1,-304", -900, {"ダウンロード・エラーコード = -900"}, nullptr, false},
      {"Open=1,throw", -999, {"処理を中止します"}, "[JRA-VAN Data Lab.データ インポート処理] 蓄積系ダウンロード 例外発生", false},
      {"Status=1,-502", -905, {"> ダウンロード・エラー：-502 （ダウンロード失敗）", "処理を中止します"}, nullptr, false},
      {"Status=2,throw", -900, {"DBに反映されなかったデータがあります"}, "処理 : FormJVLink - ImportJVData", false},
      {"Read=3,-403",
       -900,
       {"DBに反映されなかったデータがあります", "読込処理エラーコード = -403"},
       "JVRead()でエラー発生  -403 （ダウンロードしたファイルが異常（データ内容））",
       false},
      {"Close=1,-201", 0, {"全件DBに反映されました"}, "処理 : JV-Link JVClose()", true},
  };
  Installation inst;
  TfrmJVLink window;
  RunLinkAnswers(inst, window, kCentral, cases);
}

// The window with the steps of one data kind's import in reach.
class StepsJV : public TfrmJVLink {
 public:
  using TfrmLinkImport::ExecClose;
  using TfrmLinkImport::ExecOpen;
  using TfrmLinkImport::ExecReadChikuseki;
};

// A stop or a read fault in the tenth record of the race file: the records up to the last
// commit (every 7) stay, the rest of the file is rolled back at once, and the run again ends
// where an uninterrupted run does.
TEST_F(JVLinkWindow, AStopOrAFaultInsideAFileKeepsTheCommitsAndARerunCompletes) {
  std::string whole;
  {
    Installation inst;
    TfrmJVLink window;
    ASSERT_EQ(window.ImportDiffData("RACE"), 0);
    whole = inst.Dump();
  }
  const auto files = StoredFiles(kCentral, "RACE");
  ASSERT_EQ(files.size(), 3u);
  ASSERT_EQ(fs::path(files[1]).filename().string().substr(15), "RA.txt");
  const std::size_t payouts = RecordsOf(fs::path(Set().manifest.Root("central")) / files[0]).size();
  const std::string raceFile = fs::path(files[1]).filename().string();

  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stop" : "fault");
    Installation inst;
    // Reads: the payouts, the end of their file, nine races, then the fault.
    if (!stop) inst.WriteLinkIni(kCentral, "[Fault]\r\nRead=" + std::to_string(payouts + 11) + ",-403\r\n");
    StepsJV window;
    bool stopped = false;
    if (stop) {
      // Each record takes the window's whole repaint interval, so the stop button is read
      // after every one.
      platform::Clock::SetStepForTest(platform::RunPace::kInterval);
      dialogs_->SetOnProcessMessages([&] {
        if (!stopped && window.txtReadingCount->text() == QStringLiteral("10") &&
            window.staBarPanels[2]->text().toStdString() == raceFile) {
          stopped = true;
          window.btnStop->click();
        }
      });
    }
    ASSERT_EQ(window.ExecOpen("RACE", Installation::kFromTime, 1), 0);
    EXPECT_EQ(window.ExecReadChikuseki(), stop ? kImportStopped : -403);
    dialogs_->SetOnProcessMessages(nullptr);
    platform::Clock::SetStepForTest(std::chrono::milliseconds(0));
    // Nothing is left in a transaction: what the connection sees is what is committed.
    EXPECT_FALSE(inst.dm().conRace.InTransaction());
    EXPECT_FALSE(inst.dm().conHorse.InTransaction());
    EXPECT_EQ(inst.Count(Db::Race, "払戻"), ExpectedRows(kCentral, "RACE", "HR"));
    EXPECT_EQ(inst.Count(Db::Race, "レース詳細"), 7);
    EXPECT_EQ(inst.Count(Db::Race, "馬毎レース情報"), 0);
    const auto memo = MemoLines(window);
    EXPECT_TRUE(HasLine(memo, stop ? "> 読込処理 キャンセル" : "> " + raceFile + " エラー-403"));
    EXPECT_EQ(window.ExecClose(), 0);

    inst.WriteLinkIni(kCentral, "");
    EXPECT_EQ(window.ImportDiffData("RACE"), 0);
    EXPECT_TRUE(inst.Dump() == whole) << "the rerun ended elsewhere";
    EXPECT_EQ(FromTime("RACE"), LastStamp(kCentral, "RACE"));
  }
}

// Notes, each time a from-time is stored, how many day files still wait for their flush.
class SyncWatchJV : public TfrmJVLink {
 public:
  std::vector<std::size_t> pendingAtFromTime;

 protected:
  void SetFromTime(const std::string& dataKind, const std::string& fromTime) override {
    pendingAtFromTime.push_back(Tables().DayText().PendingSync());
    TfrmJVLink::SetFromTime(dataKind, fromTime);
  }
};

// The mining day files are written without a flush while their data kind is read, and are all
// on disk before the from-time that covers them is stored.
TEST_F(JVLinkWindow, DayFilesAreFlushedBeforeTheFromTime) {
  Installation inst;
  SyncWatchJV window;
  std::size_t mostPending = 0;
  dialogs_->SetOnProcessMessages(
      [&] { mostPending = std::max(mostPending, window.Tables().DayText().PendingSync()); });
  ASSERT_EQ(window.ImportDiffData("MING"), 0);
  dialogs_->SetOnProcessMessages(nullptr);
  EXPECT_GT(mostPending, 0u);
  EXPECT_EQ(window.pendingAtFromTime, std::vector<std::size_t>{0});
  EXPECT_EQ(FromTime("MING"), LastStamp(kCentral, "MING"));
  EXPECT_EQ(inst.DayFileLines("JRA", "DM"),
            Set().manifest.Count("central", "DM") - Set().manifest.Count("central", "DM", '3'));
}

namespace {

// The day files below the database folder, by path, with their bytes.
std::map<fs::path, std::string> DayFiles() {
  std::map<fs::path, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(Config->DatabaseDir) / "JRA")) {
    if (!entry.is_regular_file() || platform::IsTemporaryFileName(entry.path().filename().string())) continue;
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(entry.path(), bytes)) << entry.path();
    files.emplace(entry.path(), std::move(bytes));
  }
  return files;
}

// The from-time of a data kind as the settings file on disk holds it.
std::string FromTimeOnDisk(const std::string& dataKind) {
  TConfig onDisk(fs::path(Config->ProgramDir), Config->UserFolder());
  EXPECT_TRUE(onDisk.LoadSettings());
  std::string fromTime;
  onDisk.GetJVFromTime(dataKind, fromTime);
  return fromTime;
}

}  // namespace

// The program killed at a random moment of the mining import over day files that a finished run
// had stored (every line of them to be replaced): each day file is whole, old or new, and a
// from-time that counts the import is on disk only once every day file is new.
TEST_F(JVLinkWindow, AKillDuringTheImportLeavesEachDayFileOldOrNewAndTheFromTimeNeverAhead) {
  Installation inst;
  {
    TfrmJVLink window;
    ASSERT_EQ(window.ImportDiffData("MING"), 0);
  }
  const std::string done = LastStamp(kCentral, "MING");
  ASSERT_EQ(FromTimeOnDisk("MING"), done);
  const std::map<fs::path, std::string> fresh = DayFiles();
  // The earlier run's lines: the same races with the smallest data kind, which every record of
  // the import replaces.
  std::map<fs::path, std::string> older = fresh;
  for (auto& [path, bytes] : older) {
    for (std::size_t line = 0; line + 2 < bytes.size();) {
      bytes[line + 2] = '0';
      const std::size_t end = bytes.find('\n', line);
      if (end == std::string::npos) break;
      line = end + 1;
    }
  }
  ASSERT_GE(fresh.size(), 2u);  // the mining and the time-mining file of the day, at least
  ASSERT_NE(older.begin()->second, fresh.begin()->second);

  std::array<platform::Database*, 5> connections{&inst.dm().conHorse, &inst.dm().conRace, &inst.dm().conSokuhoRace,
                                                 &inst.dm().conMaster, &inst.dm().conCode};
  // One round: the earlier run's state, then a child process that imports until it ends or is
  // killed after `delay`. Answers whether it ended by itself.
  const auto round = [&](std::chrono::microseconds delay) {
    for (const auto& [path, bytes] : older) EXPECT_TRUE(platform::WriteFileAtomically(path, bytes));
    platform::RemoveInterruptedTemporaries(Config->DatabaseDir, true, std::chrono::seconds(0));
    inst.config().SetJVFromTime("MING", Installation::kFromTime);
    EXPECT_TRUE(inst.config().SaveSettings());
    inst.ClearCache(kCentral);
    // No database connection crosses the fork: the child opens its own, as a program does.
    inst.dm().CloseTables();
    for (platform::Database* connection : connections) connection->Close();
    const pid_t child = fork();
    if (child == 0) {
      for (platform::Database* connection : connections) TdmdKV::Reconnect(*connection);
      TfrmJVLink window;
      _exit(window.ImportDiffData("MING") == 0 ? 0 : 1);
    }
    EXPECT_GT(child, 0);
    bool ended = false;
    int status = 0;
    for (const auto until = std::chrono::steady_clock::now() + delay; std::chrono::steady_clock::now() < until;) {
      if (waitpid(child, &status, WNOHANG) == child) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!ended) {
      kill(child, SIGKILL);
      EXPECT_EQ(waitpid(child, &status, 0), child);
    }
    for (platform::Database* connection : connections) TdmdKV::Reconnect(*connection);
    if (ended) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    return ended;
  };

  // A whole run first: how long one takes.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(round(std::chrono::minutes(2)));
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  EXPECT_EQ(FromTimeOnDisk("MING"), done);
  EXPECT_TRUE(DayFiles() == fresh);

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<long> delay(0, whole.count() * 5 / 4);
  int killed = 0, mixed = 0;
  for (int r = 0; r < 12; ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    killed += round(std::chrono::microseconds(delay(random))) ? 0 : 1;
    const std::string fromTime = FromTimeOnDisk("MING");
    ASSERT_TRUE(fromTime == Installation::kFromTime || fromTime == done) << fromTime;
    const std::map<fs::path, std::string> now = DayFiles();
    ASSERT_EQ(now.size(), fresh.size());
    int renewed = 0;
    for (const auto& [path, bytes] : now) {
      ASSERT_TRUE(bytes == older.at(path) || bytes == fresh.at(path)) << path << " is neither old nor new";
      renewed += bytes == fresh.at(path) ? 1 : 0;
    }
    if (fromTime == done) {
      EXPECT_EQ(renewed, static_cast<int>(fresh.size())) << "the from-time is ahead of the day files";
    }
    if (renewed != 0 && renewed != static_cast<int>(fresh.size())) ++mixed;
  }
  std::cout << "[          ] " << killed << " of 12 runs killed, " << mixed << " of them among the renames\n";
}

// A stop after the first mining file: the day-file lines of the file the read counted as done
// are written and flushed when the import ends, though its from-time stays where it was.
TEST_F(JVLinkWindow, AStopWritesTheDayFilesOfTheFilesDone) {
  Installation inst;
  TfrmJVLink window;
  const auto files = StoredFiles(kCentral, "MING");
  ASSERT_GE(files.size(), 2u);
  const fs::path first(files.front());
  platform::Clock::SetStepForTest(platform::RunPace::kInterval);
  bool stopped = false;
  dialogs_->SetOnProcessMessages([&] {
    if (stopped) return;
    const auto memo = MemoLines(window);
    if (HasLine(memo, "> " + first.filename().string() + " " +
                          std::to_string(RecordsOf(fs::path(Set().manifest.Root("central")) / first).size()) + "件")) {
      stopped = true;
      window.btnStop->click();
    }
  });
  EXPECT_EQ(window.ImportDiffData("MING"), kImportFailure);
  dialogs_->SetOnProcessMessages(nullptr);
  platform::Clock::SetStepForTest(std::chrono::milliseconds(0));
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(HasLine(MemoLines(window), "> 読込処理 キャンセル"));
  EXPECT_EQ(window.Tables().DayText().PendingSync(), 0u);
  EXPECT_EQ(FromTime("MING"), Installation::kFromTime);
  const std::string kind = first.filename().string().substr(15, 2);
  EXPECT_EQ(inst.DayFileLines("JRA", kind), RecordsOf(fs::path(Set().manifest.Root("central")) / first).size());
}

// The stop button during the download: the poll answers -901, which ends that data kind as a
// failed download; the next data kind's open starts afresh.
TEST_F(JVLinkWindow, AStopDuringTheDownloadEndsOnlyThatSpec) {
  Installation inst;
  TfrmJVLink window;
  bool stopped = false;
  dialogs_->SetOnProcessMessages([&] {
    if (!stopped && window.barDL->value() >= 1) {
      stopped = true;
      window.btnStop->click();
    }
  });
  const platform::DateTime started = platform::Clock::Now();
  window.btnExecDownload->click();
  dialogs_->SetOnProcessMessages(nullptr);
  ASSERT_TRUE(stopped);

  const auto memo = MemoLines(window);
  std::vector<std::string> race = LinesFrom(memo, "データ種別：RACE");
  race.erase(std::find(race.begin(), race.end(), "データ種別：DIFN"), race.end());
  EXPECT_TRUE(HasLine(race, "> ダウンロード キャンセル"));
  EXPECT_TRUE(HasLine(race, "ダウンロードできませんでした"));
  EXPECT_TRUE(HasLine(race, "ダウンロード・エラーコード = -900"));
  EXPECT_EQ(CountLine(memo, "全件DBに反映されました"), 3);
  EXPECT_EQ(memo.back(), "中央競馬　蓄積系データ インポート終了");
  EXPECT_EQ(inst.Count(Db::Race, "レース詳細"), 0);
  EXPECT_EQ(inst.Count(Db::Horse, "UM"), ExpectedRows(kCentral, "DIFN", "UM"));
  EXPECT_EQ(FromTime("RACE"), Installation::kFromTime);
  EXPECT_EQ(FromTime("DIFN"), LastStamp(kCentral, "DIFN"));
  // The 500 ms waits between the polls went by on the test clock.
  EXPECT_GE(platform::Clock::Now() - started, std::chrono::milliseconds(500));
}

// What a stored read leaves on the window: its memo, both count boxes, the bar and the file
// panel.
std::vector<std::string> ReadScreen(const TfrmLinkImport& window) {
  std::vector<std::string> screen = MemoLines(window);
  screen.push_back("reading " + window.txtReadingCount->text().toStdString());
  screen.push_back("total " + window.txtTotalReadCount->text().toStdString());
  screen.push_back("bar " + std::to_string(window.barRead->value()) + "/" + std::to_string(window.barRead->maximum()));
  screen.push_back("file " + window.staBarPanels[2]->text().toStdString());
  return screen;
}

// The read of RACE with every record taking `step` on the test clock: messages are let through
// at most once per repaint interval of work, plus the first and the end of the read, and the
// window ends with the same texts, counts and rows as when it let them through for every record.
TEST_F(JVLinkWindow, RepaintsOnTheClockAndEndsTheSame) {
  using std::chrono::milliseconds;
  const std::size_t files = StoredFiles(kCentral, "RACE").size();
  std::vector<std::string> everyRecordScreen;
  std::string everyRecordRows;
  for (const milliseconds step : {platform::RunPace::kInterval, milliseconds(10), milliseconds(0)}) {
    SCOPED_TRACE(step.count());
    Installation inst;
    StepsJV window;
    ASSERT_EQ(window.ExecOpen("RACE", Installation::kFromTime, 1), 0);
    platform::Clock::SetStepForTest(step);
    const int before = dialogs_->processCount();
    ASSERT_EQ(window.ExecReadChikuseki(), 0);
    const int passes = dialogs_->processCount() - before;
    platform::Clock::SetStepForTest(milliseconds(0));
    EXPECT_EQ(window.ExecClose(), 0);

    // One turn of the loop a record, a file's end and the end of the data.
    const int loops = window.txtTotalReadCount->text().toInt() + static_cast<int>(files) + 1;
    ASSERT_GT(loops, 100);
    if (step == platform::RunPace::kInterval) {
      EXPECT_EQ(passes, loops + 1) << "a record that takes the whole interval is shown";
      everyRecordScreen = ReadScreen(window);
      everyRecordRows = inst.Dump();
      continue;
    }
    EXPECT_LE(passes, loops * step / platform::RunPace::kInterval + 2);
    if (step.count() == 0) {
      EXPECT_EQ(passes, 2) << "the first turn and the end of the read";
    }
    EXPECT_EQ(ReadScreen(window), everyRecordScreen);
    EXPECT_TRUE(inst.Dump() == everyRecordRows) << "the rows differ";
  }
}

// Counts the paint events of one widget.
class PaintCount : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The read bar takes its new value at the end of every file and is painted only when the run
// lets messages through, like the counts beside it; the memo takes its lines of many files at
// once, and holds every one of them, in order, when the read ends.
TEST_F(JVLinkWindow, TheReadBarAndTheMemoFollowTheClock) {
  Installation inst;
  StepsJV window;
  window.show();
  QApplication::processEvents();
  ASSERT_EQ(window.ExecOpen("RACEDIFNBLDNMING", Installation::kFromTime, 3), 0);
  std::size_t files = 0;
  for (const std::string& dataKind : kAllDataKinds) files += StoredFiles(kCentral, dataKind).size();
  ASSERT_GT(files, 4u);
  PaintCount count;
  window.barRead->installEventFilter(&count);
  int memoChanges = 0;
  const QMetaObject::Connection memo = QObject::connect(window.memLog->document(), &QTextDocument::contentsChanged,
                                                        [&] { ++memoChanges; });
  const int memoBefore = window.memLog->blockCount();
  // The journals may grow while the read runs, and only then.
  const auto journalPages = [] {
    std::vector<std::int64_t> pages;
    for (platform::Database* c : {&dmdKV->conHorse, &dmdKV->conRace, &dmdKV->conMaster}) {
      platform::DbStatement s = c->Prepare("PRAGMA wal_autocheckpoint");
      pages.push_back(s.Step() ? s.GetInt64(0) : -1);
    }
    return pages;
  };
  const std::vector<std::int64_t> usual(3, platform::Database::kUsualJournalPages);
  const std::vector<std::int64_t> bulk(3, platform::Database::kBulkJournalPages);
  ASSERT_EQ(journalPages(), usual);
  std::vector<std::int64_t> duringRead;
  dialogs_->SetOnProcessMessages([&] { duringRead = journalPages(); });
  const int before = dialogs_->processCount();
  ASSERT_EQ(window.ExecReadChikuseki(), 0);
  const int passes = dialogs_->processCount() - before;
  dialogs_->SetOnProcessMessages(nullptr);
  EXPECT_EQ(duringRead, bulk);
  EXPECT_EQ(journalPages(), usual);
  window.barRead->removeEventFilter(&count);
  QObject::disconnect(memo);
  EXPECT_EQ(window.ExecClose(), 0);
  EXPECT_EQ(passes, 2) << "the first turn and the end of the read";
  EXPECT_LE(count.paints, passes);
  EXPECT_EQ(window.barRead->value(), window.barRead->maximum());

  // "> 読込処理開始", a line a file, "> 読込処理終了".
  const QStringList lines = window.memLog->toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(window.memLog->blockCount() - memoBefore, static_cast<int>(files) + 2);
  EXPECT_EQ(lines.back(), QString::fromUtf8("> 読込処理終了"));
  EXPECT_EQ(lines[lines.size() - 2 - static_cast<int>(files)], QString::fromUtf8("> 読込処理開始"));
  EXPECT_TRUE(lines[lines.size() - 2].endsWith(QString::fromUtf8("件"))) << lines[lines.size() - 2].toStdString();
  EXPECT_LE(memoChanges, passes + 2) << "the first line, each pass and the end";
}

// A stop pressed in the middle of the longest file is read at the next pass of the clock: the
// read ends there with the count the user saw, and no pass was ever more than one interval of
// work away.
TEST_F(JVLinkWindow, AStopMidFileIsReadOnTheClock) {
  using std::chrono::milliseconds;
  const fs::path root = Set().manifest.Root("central");
  std::string longest;
  std::size_t longestRecords = 0;
  for (const std::string& file : StoredFiles(kCentral, "RACE")) {
    const std::size_t records = RecordsOf(root / file).size();
    if (records > longestRecords) {
      longestRecords = records;
      longest = fs::path(file).filename().string();
    }
  }
  ASSERT_GT(longestRecords, 100u);

  Installation inst;
  StepsJV window;
  ASSERT_EQ(window.ExecOpen("RACE", Installation::kFromTime, 1), 0);
  const milliseconds step(10);
  const int recordsPerPass = static_cast<int>(platform::RunPace::kInterval / step);
  std::vector<int> seen;
  int stoppedAt = -1;
  dialogs_->SetOnProcessMessages([&] {
    if (stoppedAt >= 0 || window.staBarPanels[2]->text().toStdString() != longest) return;
    seen.push_back(window.txtReadingCount->text().toInt());
    if (seen.back() >= static_cast<int>(longestRecords / 2)) {
      stoppedAt = seen.back();
      window.btnStop->click();
    }
  });
  platform::Clock::SetStepForTest(step);
  EXPECT_EQ(window.ExecReadChikuseki(), kImportStopped);
  platform::Clock::SetStepForTest(milliseconds(0));
  dialogs_->SetOnProcessMessages(nullptr);

  ASSERT_GT(stoppedAt, 0);
  EXPECT_EQ(window.txtReadingCount->text().toInt(), stoppedAt) << "no record was read after the stop";
  ASSERT_GE(seen.size(), 3u);
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_GE(seen[i] - seen[i - 1], recordsPerPass - 1) << "passes come at the clock's rate, not per record";
    EXPECT_LE(seen[i] - seen[i - 1], recordsPerPass) << "no pass is more than an interval of work away";
  }
  EXPECT_TRUE(HasLine(MemoLines(window), "> 読込処理 キャンセル"));
  EXPECT_FALSE(inst.dm().conRace.InTransaction());
  EXPECT_EQ(window.ExecClose(), 0);
}

// Three horses, a race record, a fourth horse: a file the DIFN rule leaves in its middle.
std::string MixedHorseFile() {
  const fs::path set = Set().manifest.Root("central");
  const auto horses = RecordsOf(set / StoredFiles(kCentral, "DIFN")[3]);
  const auto races = RecordsOf(set / StoredFiles(kCentral, "RACE")[1]);
  if (horses.size() < 4 || horses.front().compare(0, 2, "UM") != 0 || races.front().compare(0, 2, "RA") != 0) {
    throw std::runtime_error("the set has changed");
  }
  return horses[0] + horses[1] + horses[2] + races[0] + horses[3];
}

TEST_F(JVLinkWindow, DIFNModeSkipsRaceAndRunnerFiles) {
  Installation inst;
  const fs::path root = inst.Root(kCentral);
  const auto race = StoredFiles(kCentral, "RACE");
  const auto difn = StoredFiles(kCentral, "DIFN");
  fs::copy_file(root / race[1], root / "stored/DIFN/20241219110000_RA.txt");
  fs::copy_file(root / race[2], root / "stored/DIFN/20241219110000_SE.txt");
  fs::copy_file(root / difn[2], root / "stored/DIFN/20241219130000_KS.txt");

  TfrmJVLink window;
  EXPECT_EQ(window.ImportDiffData("DIFN"), 0);
  EXPECT_TRUE(window.DIFNMode);
  EXPECT_EQ(inst.Count(Db::Race, "レース詳細"), 0);
  EXPECT_EQ(inst.Count(Db::Race, "馬毎レース情報"), 0);
  EXPECT_EQ(inst.Count(Db::Horse, "UM"), ExpectedRows(kCentral, "DIFN", "UM"));
  EXPECT_EQ(inst.Count(Db::Master, "騎手マスタ"), ExpectedRows(kCentral, "DIFN", "KS"));
  const auto memo = MemoLines(window);
  // A kind the store does not handle is named as skipped; the race files go unmentioned.
  EXPECT_TRUE(HasLine(memo, "> 20241218100000_CH.txt (CH) スキップ"));
  for (const std::string& line : memo) EXPECT_EQ(line.find("20241219110000"), std::string::npos) << line;
  EXPECT_TRUE(HasLine(memo, "> 20241219130000_KS.txt " + std::to_string(RecordsOf(root / difn[2]).size()) + "件"));
  EXPECT_EQ(FromTime("DIFN"), "20241219130000");
}

// The horses before the race record of a mixed file stay, and the next file finds no
// transaction left open.
TEST_F(JVLinkWindow, AFileLeftInItsMiddleKeepsWhatItGave) {
  Installation inst;
  const fs::path root = inst.Root(kCentral);
  const auto difn = StoredFiles(kCentral, "DIFN");
  ASSERT_TRUE(platform::WriteFileAtomically(root / "stored/DIFN/20241219120000_UM.txt", MixedHorseFile()));
  fs::copy_file(root / difn[2], root / "stored/DIFN/20241219130000_KS.txt");
  inst.config().DIFN = "20241219110000";
  TfrmJVLink window;
  EXPECT_EQ(window.ImportDiffData("DIFN"), 0);
  EXPECT_EQ(inst.Count(Db::Horse, "UM"), 3);
  EXPECT_EQ(inst.Count(Db::Master, "騎手マスタ"), ExpectedRows(kCentral, "DIFN", "KS"));
  EXPECT_EQ(FromTime("DIFN"), "20241219130000");
}

// 100 files in a run use one connection; the 101st reconnects the databases before its tables
// open, which restarts the file count.
TEST_F(JVLinkWindow, TheHundredAndFirstFileReconnectsTheDatabases) {
  const std::string jockey =
      RecordsOf(fs::path(Set().manifest.Root("central")) / StoredFiles(kCentral, "DIFN")[2]).front();
  ASSERT_EQ(jockey.substr(0, 2), "KS");
  for (const int files : {100, 101}) {
    SCOPED_TRACE(files);
    Installation inst(false);
    fs::create_directories(inst.Root(kCentral) / "stored/DIFN");
    for (int i = 0; i < files; ++i) {
      char stamp[32];
      std::snprintf(stamp, sizeof stamp, "2024121810%02d%02d", i / 60, i % 60);
      std::string record = jockey;
      record.replace(11, 5, std::to_string(90000 + i));
      const fs::path file = inst.Root(kCentral) / "stored/DIFN" / (std::string(stamp) + "_KS.txt");
      ASSERT_TRUE(platform::WriteFileAtomically(file, record));
    }
    TfrmJVLink window;
    EXPECT_EQ(window.ImportDiffData("DIFN"), 0);
    EXPECT_EQ(inst.Count(Db::Master, "騎手マスタ"), files);
    EXPECT_EQ(window.FileCount, files == 101 ? 1 : 100);
  }
}

// The checks of the individual and set-up boxes, through the run button; every open answers
// "nothing new", so an accepted run ends at once.
TEST_F(JVLinkWindow, TheModesCheckTheirBoxes) {
  const std::vector<ModeCheckCase<TfrmJVLink>> cases = {
      {"year 1985", 2, [](TfrmJVLink& w) { w.edtSetupFromYY->setText("1985"); }, "開始年は1986年以降である必要があります", {}},
      {"year 1986", 2, [](TfrmJVLink& w) { w.edtSetupFromYY->setText("1986"); }, nullptr,
       {"RACEDIFNBLDNMING/19860101000000/3", "-", "-", "-", "-"}},
      {"year no number", 2, [](TfrmJVLink& w) { w.edtSetupFromYY->setText("19a6"); }, "開始年の指定が不正です", {}},
      {"month empty", 2, [](TfrmJVLink& w) { w.edtSetupFromMM->clear(); }, "開始月の指定が不正です", {}},
      {"no set-up box",
       2,
       [](TfrmJVLink& w) {
         for (int i = 0; i < 4; ++i) w.chkSetup[i]->setChecked(false);
       },
       "取得対象データ種別が指定されていません",
       {}},
      {"two set-up boxes",
       2,
       [](TfrmJVLink& w) {
         w.chkSetup[1]->setChecked(false);
         w.chkSetup[2]->setChecked(false);
         w.edtSetupFromMM->setText("3");
       },
       nullptr,
       {"RACEMING/20220301000000/3", "-", "-", "-", "-"}},
      {"no individual box",
       1,
       [](TfrmJVLink& w) {
         for (QCheckBox* box : w.chkKobetsu) box->setChecked(false);
       },
       "取得対象データ種別が指定されていません",
       {}},
      {"unticked incomplete time",
       1,
       [](TfrmJVLink& w) {
         w.chkKobetsu[2]->setChecked(false);
         w.edtKobetsuTime[2]->setText("123");
       },
       "日付・時刻の指定が不正です",
       {}},
      {"incomplete date", 1, [](TfrmJVLink& w) { w.edtKobetsuDate[3]->setText("2024120"); }, "日付・時刻の指定が不正です", {}},
      {"individual",
       1,
       [](TfrmJVLink& w) {
         w.edtKobetsuDate[0]->setText("20241202");
         w.edtKobetsuTime[0]->setText("010203");
         w.chkKobetsu[3]->setChecked(false);
       },
       nullptr,
       {"-", "RACE/20241202010203/1", "DIFN/20241201000000/1", "BLDN/20241201000000/1", "-"}},
      {"normal", 0, [](TfrmJVLink&) {}, nullptr,
       {"-", "RACE/20241201000000/1", "DIFN/20241201000000/1", "BLDN/20241201000000/1", "MING/20241201000000/1"}},
  };
  RunModeChecks<TfrmJVLink>(dialogs_, kCentral, cases,
                            [](const ModeCheckCase<TfrmJVLink>& c, TfrmJVLink&, const std::vector<std::string>& memo) {
                              if (c.warning == nullptr) {
                                EXPECT_EQ(memo.back(), "中央競馬　蓄積系データ インポート終了");
                              }
                            });
}

// A link error ends the user's run: the other slots are not run, nothing is saved or announced.
TEST_F(JVLinkWindow, ALinkErrorEndsTheUsersRun) {
  Installation inst;
  inst.WriteLinkIni(kCentral, "[Fault]\r\nOpen=1,-301\r\n");
  TfrmJVLink window;
  window.btnExecDownload->click();
  const auto memo = MemoLines(window);
  EXPECT_TRUE(HasLine(memo, "データ種別：RACE"));
  EXPECT_FALSE(HasLine(memo, "データ種別：DIFN"));
  EXPECT_FALSE(HasLine(memo, "中央競馬　蓄積系データ インポート終了"));
  EXPECT_EQ(memo.back(), "処理を中止します");
  EXPECT_EQ(inst.ConfigBroadcasts(), 0);
  EXPECT_EQ(inst.ImportBroadcasts(), 0);
  EXPECT_FALSE(fs::exists(Config->IniFilePath()));
  EXPECT_TRUE(window.btnExecDownload->isEnabled());
  EXPECT_TRUE(window.btnClose->isEnabled());
  EXPECT_EQ(dialogs_->waitDepth(), 0);
}

TEST_F(JVLinkWindow, ResultTexts) {
  Installation inst;
  TfrmJVLink window;
  const struct {
    int code;
    const char* text;
    bool linkError;
  } cases[] = {
      {0, "0 （正常）", false},
      {-1, "-1 （該当データなし）", false},
      {-3, "-3 （その他エラー）", false},
      {-201, "-201 （JVInitが行われていない）", true},
      {-304, "-304 （JRAレーシングビュアー連携機能認証エラー）", false},
      {-401, "-401 （JV-Link内部エラー）", true},
      {-504, "-504 （サーバメンテナンス中）", true},
      {-999, "-999 （Kolvane固有のエラー）", false},
      {-7777, "-7777 （その他エラー）", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(window.GetResultText(c.code), c.text);
    EXPECT_EQ(TfrmLinkImport::IsLinkError(c.code), c.linkError) << c.code;
  }
  EXPECT_EQ(window.GetSavePath(), (inst.Root(kCentral) / "save").string());
}

}  // namespace
