#pragma once
// What the tests of the two import windows share: one generated data set, a program folder whose
// platform.ini points at copies of its link folders, the databases and the log of that folder,
// the rows the manifest makes expect, looks into the window, and the runs of a window's modes
// and of the link's answers that both windows go through.

#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "import/FormLinkImport.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "tests/import/TablesTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestInstallation.h"
#include "tests/support/TestMainFrame.h"
#include "tools/Generator.h"

namespace linktest {

namespace fs = std::filesystem;
using tables_test::GeneratedSet;
using tables_test::KeyOf;
using tables_test::Number;
using tables_test::RecordsOf;

// ---- The generated set ---------------------------------------------------------------------

// The set without Ban'ei, live data or the records of the stores' edge cases (their tests are
// the stores'), made once for the test program.
inline const GeneratedSet& Set() {
  static const GeneratedSet set("fenlow-linkset", 11, [](gen::GeneratorOptions& o) {
    o.banei = false;
    o.live = false;
    o.variations = false;
  });
  return set;
}

inline std::string AreaOf(bool central) { return central ? "central" : "local"; }

// The stored files of one data kind of the area, in the link's order (by name, the time stamp
// first), as paths under the area's root.
inline std::vector<std::string> StoredFiles(bool central, const std::string& dataSpec) {
  std::vector<std::string> files;
  for (const auto& f : Set().manifest.files) {
    if (f.area == AreaOf(central) && f.path.rfind("stored/" + dataSpec + "/", 0) == 0) files.push_back(f.path);
  }
  std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) {
    return fs::path(a).filename() < fs::path(b).filename();
  });
  return files;
}

// The time stamp of the newest file of the data kind: the from-time a complete import leaves.
inline std::string LastStamp(bool central, const std::string& dataSpec) {
  const auto files = StoredFiles(central, dataSpec);
  return files.empty() ? std::string() : fs::path(files.back()).filename().string().substr(0, 14);
}

// ---- Rows the manifest makes expect --------------------------------------------------------

// Rows of `kind` after the area's files of `dataSpec` were imported: the distinct keys of the
// records whose data kind makes a row. The central race and runner rules pass over data kinds
// "1" and "B" and runners without a horse number; the local race rule over "1".
inline std::int64_t ExpectedRows(bool central, const std::string& dataSpec, const std::string& kind) {
  const std::string ignored = kind == "RA" || kind == "SE" ? (central ? "1B" : "1") : "";
  const fs::path root = Set().manifest.Root(AreaOf(central));
  std::set<std::string> keys;
  for (const std::string& file : StoredFiles(central, dataSpec)) {
    for (const std::string& r : RecordsOf(root / file)) {
      if (r.compare(0, 2, kind) != 0) continue;
      const char dataKind = r[2];
      if (dataKind == '0' || dataKind == '9' || ignored.find(dataKind) != std::string::npos) continue;
      if (central && kind == "SE" && Number(r, 31, 10) == "0") continue;
      keys.insert(KeyOf(kind, r));
    }
  }
  return static_cast<std::int64_t>(keys.size());
}

// ---- The program folder --------------------------------------------------------------------

enum class Db { Horse, Race, Master };

struct TableOfSpec {
  const char* dataSpec;
  const char* table;
  const char* kind;
  Db db;
};

// What each stored data kind of the sets fills.
inline const std::vector<TableOfSpec>& CentralTables() {
  static const std::vector<TableOfSpec> tables = {
      {"RACE", "レース詳細", "RA", Db::Race}, {"RACE", "馬毎レース情報", "SE", Db::Race},
      {"RACE", "払戻", "HR", Db::Race},       {"DIFN", "UM", "UM", Db::Horse},
      {"DIFN", "騎手マスタ", "KS", Db::Master}, {"DIFN", "BR", "BR", Db::Master},
      {"BLDN", "HN", "HN", Db::Horse},        {"BLDN", "BT", "BT", Db::Horse},
  };
  return tables;
}
inline const std::vector<TableOfSpec>& LocalTables() {
  static const std::vector<TableOfSpec> tables = {
      {"RACE", "レース詳細", "RA", Db::Race}, {"RACE", "馬毎レース情報", "SE", Db::Race},
      {"RACE", "払戻", "HR", Db::Race},       {"DIFN", "NU", "NU", Db::Horse},
      {"DIFN", "騎手マスタ", "KS", Db::Master},
  };
  return tables;
}

// A program folder with its settings, log and databases (the globals Config, ErrorLog, dmdKV)
// and copies of the link folders of `set` (empty ones without a set) named by its platform.ini.
// The links answer `statusStep` files "downloaded" per status call. The test clock stands at
// 2024-12-22 23:59, after every live announcement of the generated day.
class LinkProgramFolder {
 public:
  explicit LinkProgramFolder(const GeneratedSet* set, int statusStep = 1) : statusStep_(statusStep) {
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 12, 22, 23, 59));
    for (const bool central : {true, false}) {
      const fs::path root = Root(central);
      if (set != nullptr) {
        fs::copy(central ? gen::Generator::CentralRoot(set->dir.path()) : gen::Generator::LocalRoot(set->dir.path()),
                 root, fs::copy_options::recursive);
      } else {
        fs::create_directories(root / "stored");
      }
      WriteLinkIni(central, "");
    }
    const fs::path home = dir_ / "home";
    fs::create_directories(home);
    const std::string ini = "[JVLink]\r\nRoot=" + Root(true).generic_string() + "\r\n[NVLink]\r\nRoot=" +
                            Root(false).generic_string() + "\r\n";
    if (!platform::WriteFileAtomically(home / "platform.ini", ini)) throw std::runtime_error("platform.ini");
    MakeTestInstallation(home, config_, log_, dm_);
  }
  virtual ~LinkProgramFolder() {
    dmdKV = nullptr;
    dm_.reset();
    ErrorLog = nullptr;
    log_.reset();
    Config = nullptr;
    config_.reset();
    platform::Clock::ReleaseForTest();
  }
  LinkProgramFolder(const LinkProgramFolder&) = delete;
  LinkProgramFolder& operator=(const LinkProgramFolder&) = delete;

  fs::path Root(bool central) const { return dir_ / (central ? "jv" : "nv"); }
  // link.ini of a link folder: the version, the status step, and `extra` (a [Fault] section,
  // say).
  void WriteLinkIni(bool central, const std::string& extra, const std::string& version = {}) {
    const std::string v = version.empty() ? (central ? "0490" : "0330") : version;
    const std::string ini =
        "[Link]\r\nVersion=" + v + "\r\nStatusStep=" + std::to_string(statusStep_) + "\r\n" + extra;
    if (!platform::WriteFileAtomically(Root(central) / "link.ini", ini)) throw std::runtime_error("link.ini");
  }
  // Forgets what the link has downloaded.
  void ClearCache(bool central) { fs::remove_all(Root(central) / "save"); }

  TConfig& config() { return *config_; }
  TdmdKV& dm() { return *dm_; }
  platform::Database& Connection(Db db) {
    return db == Db::Horse ? dm_->conHorse : db == Db::Race ? dm_->conRace : dm_->conMaster;
  }

  std::int64_t Count(Db db, const std::string& table) { return tables_test::RowCount(Connection(db), table); }

  // Lines in the day files of a kind (one a race).
  std::size_t DayFileLines(const std::string& area, const std::string& kind) const {
    std::size_t lines = 0;
    const fs::path folder = fs::path(config_->DatabaseDir) / area / kind;
    if (!fs::exists(folder)) return 0;
    for (const auto& file : fs::recursive_directory_iterator(folder)) {
      if (!file.is_regular_file()) continue;
      std::string bytes;
      platform::ReadWholeFile(file.path(), bytes);
      lines += static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
      if (!bytes.empty() && bytes.back() != '\n') ++lines;
    }
    return lines;
  }

  // Every row of every table of the three record databases, in key order, one line a row.
  std::string Dump() { return tables_test::DumpRecordDatabases(*dm_); }

  // The day's log so far: the log writes its file when it is freed, and a new one goes on
  // with that file.
  std::string LogText() {
    const fs::path file = log_->GetLogFileName();
    ErrorLog = nullptr;
    log_.reset();
    log_ = std::make_unique<TErrorLog>(fs::path(config_->ProgramDir));
    log_->SetShowDialog(0);
    ErrorLog = log_.get();
    std::string bytes;
    if (!platform::ReadWholeFile(file, bytes)) return {};
    return platform::SjisToUtf8(bytes);
  }

 private:
  int statusStep_;
  TempDir dir_{"fenlow-linkwin"};
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TErrorLog> log_;
  std::unique_ptr<TdmdKV> dm_;
};

// The program folder of the import windows' tests: copies of the generated set (or empty link
// folders), one file "downloaded" per status call, a main window for the broadcasts, every
// from-time before the set's first file and a small commit interval.
class Installation : public LinkProgramFolder {
 public:
  explicit Installation(bool withGeneratedSet = true) : LinkProgramFolder(withGeneratedSet ? &Set() : nullptr) {
    // A small commit interval, so that commits fall inside the files.
    config().CommitKensuJV = 7;
    for (std::string* fromTime : {&config().RACE, &config().DIFN, &config().BLDN, &config().MING,
                                  &config().RACENV, &config().DIFNNV, &config().YSCHNV}) {
      *fromTime = kFromTime;
    }
    main_ = std::make_unique<TestMainFrame>();
  }
  ~Installation() override { main_.reset(); }

  // Every from-time before the set's first file.
  static constexpr const char* kFromTime = "20241201000000";

  int ConfigBroadcasts() const { return main_->configBroadcasts; }
  int ImportBroadcasts() const { return main_->importBroadcasts; }

 private:
  std::unique_ptr<TestMainFrame> main_;
};

// ---- The window ----------------------------------------------------------------------------

inline std::vector<std::string> MemoLines(const TfrmLinkImport& window) {
  std::vector<std::string> lines;
  const QStringList all = window.memLog->toPlainText().split(QLatin1Char('\n'));
  for (const QString& line : all) lines.push_back(line.toStdString());
  return lines;
}

inline int CountLine(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

inline bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return CountLine(lines, line) > 0;
}

// Lines of the memo from the first `first` on.
inline std::vector<std::string> LinesFrom(const std::vector<std::string>& lines, const std::string& first) {
  const auto at = std::find(lines.begin(), lines.end(), first);
  return {at, lines.end()};
}

// The warning boxes shown so far.
inline std::vector<std::string> Warnings(platform::ScriptedDialogService& dialogs) {
  std::vector<std::string> texts;
  for (const auto& box : dialogs.boxes()) {
    if (box.icon == platform::MsgIcon::Warning) texts.push_back(box.text);
  }
  return texts;
}

// The from-time the settings hold for a data kind of the area.
inline std::string FromTime(bool central, const std::string& dataSpec) {
  std::string fromTime;
  if (central) {
    Config->GetJVFromTime(dataSpec, fromTime);
  } else {
    Config->GetNVFromTime(dataSpec, fromTime);
  }
  return fromTime;
}

// The slots as "kind/from-time/option", "-" for a slot not used.
inline std::vector<std::string> Slots(const TfrmLinkImport& window) {
  std::vector<std::string> used;
  for (const _ImportPara& p : window.ImportPara) {
    used.push_back(p.Use ? p.DataSpec + "/" + p.FromTime + "/" + std::to_string(p.Option) : "-");
  }
  return used;
}

// ---- Runs both windows go through ----------------------------------------------------------

class LinkWindowTest : public ::testing::Test {
 protected:
  platform::ScopedScriptedDialogs dialogs_;
};

// A user's run in one mode over the whole generated set.
template <class Window>
struct ModeRunCase {
  const char* name;
  int mode;
  std::function<void(Window&)> prepare;
  std::set<std::string> dataKinds;  // the data kinds imported
  int completeSpecs;            // "全件DBに反映されました" lines
  bool fromTimesAdvance;
};

// Runs each case in a fresh program folder and window: the tables of the data kinds imported hold
// what the set makes expect and the others nothing, the from-times of `allSpecs` advance as the
// case says, the memo opens and closes the run, and the window is back at rest. `more` adds
// what an area checks of its own.
template <class Window>
void RunModes(platform::ScopedScriptedDialogs& dialogs, bool central, const std::vector<std::string>& allSpecs,
              const std::vector<ModeRunCase<Window>>& cases,
              const std::function<void(const ModeRunCase<Window>&, Installation&, Window&,
                                       const std::vector<std::string>& memo)>& more = {}) {
  const std::string area = central ? "中央競馬　蓄積系データ インポート" : "地方競馬 蓄積系データ インポート";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    Window window;
    window.SetShoriKubun(c.mode);
    c.prepare(window);
    window.btnExecDownload->click();

    for (const TableOfSpec& t : central ? CentralTables() : LocalTables()) {
      SCOPED_TRACE(t.table);
      const std::int64_t expected = ExpectedRows(central, t.dataSpec, t.kind);
      EXPECT_GT(expected, 0);
      EXPECT_EQ(inst.Count(t.db, t.table), c.dataKinds.count(t.dataSpec) ? expected : 0);
    }
    for (const std::string& dataKind : allSpecs) {
      EXPECT_EQ(FromTime(central, dataKind), c.fromTimesAdvance && c.dataKinds.count(dataKind) ? LastStamp(central, dataKind)
                                                                                      : Installation::kFromTime)
          << dataKind;
    }
    const auto memo = MemoLines(window);
    ASSERT_FALSE(memo.empty());
    EXPECT_EQ(memo.front(), area + "開始");
    EXPECT_TRUE(HasLine(memo, area + "終了"));
    EXPECT_EQ(CountLine(memo, "全件DBに反映されました"), c.completeSpecs);
    EXPECT_EQ(inst.ConfigBroadcasts(), 1);
    EXPECT_EQ(inst.ImportBroadcasts(), 1);
    EXPECT_TRUE(window.btnExecDownload->isEnabled());
    EXPECT_EQ(dialogs->waitDepth(), 0);
    if (more) more(c, inst, window, memo);
  }
}

// The link's answer to one call, set as a fault of the link, through the import of RACE.
struct LinkAnswerCase {
  const char* fault;
  int result;
  std::vector<std::string> memo;  // lines the memo must hold
  const char* log;                // text the log must hold
  bool advances;                  // the from-time moves on
};

// Runs each case in one window, the link's cache and the RACE from-time reset before each.
inline void RunLinkAnswers(Installation& inst, TfrmLinkImport& window, bool central,
                           const std::vector<LinkAnswerCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    inst.WriteLinkIni(central, std::string("[Fault]\r\n") + c.fault + "\r\n");
    inst.ClearCache(central);
    if (central) {
      inst.config().SetJVFromTime("RACE", Installation::kFromTime);
    } else {
      inst.config().SetNVFromTime("RACE", Installation::kFromTime);
    }
    window.memLog->clear();
    EXPECT_EQ(window.ImportDiffData("RACE"), c.result);
    const auto memo = MemoLines(window);
    for (const std::string& line : c.memo) EXPECT_TRUE(HasLine(memo, line)) << line;
    if (c.log != nullptr) {
      EXPECT_NE(inst.LogText().find(c.log), std::string::npos) << c.log;
    }
    EXPECT_EQ(FromTime(central, "RACE"), c.advances ? LastStamp(central, "RACE") : Installation::kFromTime);
  }
}

// The boxes of a mode set one way, checked through the run button.
template <class Window>
struct ModeCheckCase {
  const char* name;
  int mode;
  std::function<void(Window&)> prepare;
  const char* warning;                     // nullptr: accepted
  std::vector<std::string> expectedSlots;  // when accepted
};

// Runs each case in a fresh window of one program folder whose link answers every open with
// "nothing new", so that an accepted run ends at once: a refused run shows its one warning and
// writes nothing, an accepted one fills the slots and ends the run. `more` adds what an area
// checks of its own.
template <class Window>
void RunModeChecks(platform::ScopedScriptedDialogs& dialogs, bool central, const std::vector<ModeCheckCase<Window>>& cases,
                   const std::function<void(const ModeCheckCase<Window>&, Window&, const std::vector<std::string>& memo)>&
                       more = {}) {
  const std::string end = central ? "中央競馬　蓄積系データ インポート終了" : "地方競馬 蓄積系データ インポート終了";
  Installation inst;
  inst.WriteLinkIni(central, "[Fault]\r\nOpen=1,-1\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    dialogs->ClearBoxes();
    window.SetShoriKubun(c.mode);
    c.prepare(window);
    window.btnExecDownload->click();
    const auto memo = MemoLines(window);
    if (c.warning != nullptr) {
      EXPECT_EQ(Warnings(dialogs.service()), std::vector<std::string>{c.warning});
      EXPECT_TRUE(window.memLog->toPlainText().isEmpty());
    } else {
      EXPECT_TRUE(dialogs->boxes().empty());
      EXPECT_EQ(Slots(window), c.expectedSlots);
      EXPECT_TRUE(HasLine(memo, end));
    }
    if (more) more(c, window, memo);
  }
}

}  // namespace linktest
