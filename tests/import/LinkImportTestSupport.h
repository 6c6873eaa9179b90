#pragma once
// What the tests of the two import windows share: one generated data set, a program folder whose
// platform.ini points at copies of its link folders, the databases and the log of that folder,
// the rows the manifest makes expect, and looks into the window.

#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QPlainTextEdit>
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
#include "core/FormMain.h"
#include "import/FormLinkImport.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestInstallation.h"
#include "tools/Generator.h"

namespace linktest {

namespace fs = std::filesystem;

// ---- The generated set ---------------------------------------------------------------------

// One race day of one central and one local course, without the records of the stores' edge
// cases (their tests are the stores'), made once for the test program.
struct GeneratedSet {
  TempDir dir{"fenlow-linkset"};
  gen::Manifest manifest;
  GeneratedSet() {
    gen::GeneratorOptions o;
    o.root = dir.path();
    o.seed = 11;
    o.days = 1;
    o.centralCourses = 1;
    o.localCourses = 1;
    o.banei = false;
    o.oddsDays = 0;
    o.live = false;
    o.variations = false;
    manifest = gen::Generator(o).Run();
  }
};

inline const GeneratedSet& Set() {
  static const GeneratedSet set;
  return set;
}

inline std::string AreaOf(bool central) { return central ? "central" : "local"; }

// The CR LF lines of a file, each with its CR LF.
inline std::vector<std::string> RecordsOf(const fs::path& path) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) throw std::runtime_error("cannot read " + path.string());
  std::vector<std::string> records;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find("\r\n", start);
    end = end == std::string::npos ? bytes.size() : end + 2;
    records.push_back(bytes.substr(start, end - start));
    start = end;
  }
  return records;
}

// The stored files of one data spec of the area, in the link's order (by name, the time stamp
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

// The time stamp of the newest file of the spec: the from-time a complete import leaves.
inline std::string LastStamp(bool central, const std::string& dataSpec) {
  const auto files = StoredFiles(central, dataSpec);
  return files.empty() ? std::string() : fs::path(files.back()).filename().string().substr(0, 14);
}

// ---- Rows the manifest makes expect --------------------------------------------------------

inline std::string Digits(std::string_view record, std::size_t first, std::size_t width) {
  return std::string(record.substr(first - 1, width));
}
inline std::string Number(std::string_view record, std::size_t first, std::size_t width) {
  return std::to_string(std::stoll(Digits(record, first, width)));
}
// The stored key of a record: race (date, course, race number), runner (race and 馬番), or the
// master code.
inline std::string KeyOf(std::string_view kind, std::string_view r) {
  const std::string race = Digits(r, 12, 8) + Digits(r, 20, 2) + Digits(r, 26, 2);
  if (kind == "RA" || kind == "HR") return race;
  if (kind == "SE") return race + "-" + Number(r, 29, 2);
  if (kind == "KS") return Number(r, 12, 5);
  if (kind == "BR") return Number(r, 12, 8);
  return Number(r, 12, 10);  // UM, NU, HN, BT
}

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

// What each stored data spec of the sets fills.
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

// A program folder with its settings, log and databases (the globals Config, ErrorLog, dmdKV),
// a main window for the broadcasts, and copies of the generated link folders (or empty ones)
// named by its platform.ini. The test clock stands at 2024-12-22 12:00.
class Installation {
 public:
  explicit Installation(bool withGeneratedSet = true) {
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 12, 22, 12));
    for (const bool central : {true, false}) {
      const fs::path root = Root(central);
      if (withGeneratedSet) {
        fs::copy(central ? gen::Generator::CentralRoot(Set().dir.path()) : gen::Generator::LocalRoot(Set().dir.path()),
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
    // A small commit interval, so that commits fall inside the files.
    config_->CommitKensuJV = 7;
    for (std::string* fromTime : {&config_->RACE, &config_->DIFN, &config_->BLDN, &config_->MING,
                                  &config_->RACENV, &config_->DIFNNV, &config_->YSCHNV}) {
      *fromTime = kFromTime;
    }
    main_ = std::make_unique<TfrmMain>();
    QObject::connect(main_->actBroadcastConfigChange, &QAction::triggered, [this] { ++configBroadcasts; });
    QObject::connect(main_->actBroadcastDataImport, &QAction::triggered, [this] { ++importBroadcasts; });
  }
  ~Installation() {
    main_.reset();
    dmdKV = nullptr;
    dm_.reset();
    ErrorLog = nullptr;
    log_.reset();
    Config = nullptr;
    config_.reset();
    platform::Clock::ReleaseForTest();
  }
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  // Every from-time before the set's first file.
  static constexpr const char* kFromTime = "20241201000000";

  fs::path Root(bool central) const { return dir_ / (central ? "jv" : "nv"); }
  // link.ini of a link folder: the version, one file "downloaded" per status call, and `extra`
  // (a [Fault] section, say).
  void WriteLinkIni(bool central, const std::string& extra, const std::string& version = {}) {
    const std::string v = version.empty() ? (central ? "0490" : "0330") : version;
    const std::string ini = "[Link]\r\nVersion=" + v + "\r\nStatusStep=1\r\n" + extra;
    if (!platform::WriteFileAtomically(Root(central) / "link.ini", ini)) throw std::runtime_error("link.ini");
  }
  // Forgets what the link has downloaded.
  void ClearCache(bool central) { fs::remove_all(Root(central) / "save"); }

  TConfig& config() { return *config_; }
  TdmdKV& dm() { return *dm_; }
  platform::Database& Connection(Db db) {
    return db == Db::Horse ? dm_->conHorse : db == Db::Race ? dm_->conRace : dm_->conMaster;
  }

  std::int64_t Count(Db db, const std::string& table) {
    platform::DbStatement s = Connection(db).Prepare("SELECT count(*) FROM \"" + table + "\"");
    s.Step();
    const std::int64_t n = s.GetInt64(0);
    s.Reset();
    return n;
  }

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
  std::string Dump() {
    std::string out;
    for (const Db db : {Db::Horse, Db::Race, Db::Master}) {
      platform::Database& con = Connection(db);
      std::vector<std::string> tables;
      platform::DbStatement list = con.Prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
      while (list.Step()) tables.push_back(list.GetText(0));
      for (const std::string& table : tables) {
        const auto& columns = con.Columns(table);
        std::string order;
        for (std::size_t i = 1; i <= columns.size(); ++i) order += (i > 1 ? ", " : "") + std::to_string(i);
        out += "## " + table + "\n";
        platform::DbStatement rows = con.Prepare("SELECT * FROM \"" + table + "\" ORDER BY " + order);
        while (rows.Step()) {
          for (int i = 0; i < rows.ColumnCount(); ++i) {
            out += rows.IsNull(i) ? std::string("<null>") : rows.GetValue(i).AsText();
            out += '\t';
          }
          out += '\n';
        }
      }
    }
    return out;
  }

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

  int configBroadcasts = 0;
  int importBroadcasts = 0;

 private:
  TempDir dir_{"fenlow-linkwin"};
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TErrorLog> log_;
  std::unique_ptr<TdmdKV> dm_;
  std::unique_ptr<TfrmMain> main_;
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

}  // namespace linktest
