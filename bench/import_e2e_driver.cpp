// The driver of the end-to-end import benchmark (bench/import-e2e.sh runs it; see there). One
// process a measurement, so that its peak memory is that measurement's alone:
//
//   fenlow-import-e2e startup|setup|raw --links DIR --work DIR [--from-year YYYY]
//
// startup  the real program's start-up (the main window's creation) on a fresh program folder
//          whose central link is DIR/jv: the start-up import of RACE, DIFN and MING through the
//          real import window;
// setup    the same program started without a link, then the central import window in set-up
//          mode from January of --from-year, all data kinds ticked, run by its button;
// raw      the least work on the same input: every stored file of the set-up's data kinds read
//          and cut into records, the rows of the stores' record kinds inserted with a prepared
//          statement into tables of the same columns (WAL, synchronous=NORMAL, a commit every
//          500 rows, databases made before the timer), the odds and mining records appended to
//          their day files, and one sync at the end.
//
// Prints one line: "<mode> seconds=S cpu=C records=N bytes=B maxrss_kb=K ok=0|1".

#include <sqlite3.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ClassConfig.h"
#include "core/DataModuleKV.h"
#include "core/DatabaseSchema.h"
#include "core/FormMainEntry.h"
#include "core/FormMainEvents.h"
#include "import/FormJVLink.h"
#include "platform/ProgramFolder.h"
#include "platform/QtDialogService.h"

namespace fs = std::filesystem;

namespace {

// The program's own dialogs, except that a box is printed and answered with its default button
// instead of waiting for a hand that never comes.
class UnattendedDialogs : public platform::QtDialogService {
 public:
  platform::MsgResult MessageBox(const std::string& text, const std::string& caption, platform::MsgIcon,
                                 platform::MsgButtons, platform::MsgResult defaultButton) override {
    std::fprintf(stderr, "box: %s %s\n", caption.c_str(), text.c_str());
    ++boxes;
    return defaultButton;
  }
  int boxes = 0;
};

struct Options {
  std::string mode;
  fs::path links;
  fs::path work;
  int fromYear = 1986;
};

void WriteText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", file.c_str());
    std::exit(2);
  }
}

// The data kinds of the stored folders the modes read: the start-up's, or all the set-up's.
std::vector<std::string> KindsOf(const std::string& mode) {
  if (mode == "startup") return {"RACE", "DIFN", "MING"};
  return {"RACE", "DIFN", "BLDN", "MING"};
}

// Records and bytes of the stored files of `kinds` (counted after the timer).
void CountInput(const fs::path& stored, const std::vector<std::string>& kinds, std::int64_t& records,
                std::int64_t& bytes) {
  records = 0;
  bytes = 0;
  std::vector<char> buffer(1 << 20);
  for (const std::string& kind : kinds) {
    if (!fs::is_directory(stored / kind)) continue;
    for (const auto& entry : fs::directory_iterator(stored / kind)) {
      std::FILE* f = std::fopen(entry.path().c_str(), "rb");
      if (f == nullptr) continue;
      std::size_t n = 0;
      while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
        bytes += static_cast<std::int64_t>(n);
        for (std::size_t i = 0; i < n; ++i) records += buffer[i] == '\n';
      }
      std::fclose(f);
    }
  }
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long MaxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A program folder whose platform.ini names the central link (or none), online, with the
// start-up's from-times before every file and no first-run question.
void WritePlatformIni(const Options& o, bool withLink) {
  std::string ini = "[Net]\r\nOnline=online\r\n";
  if (withLink) ini += "[JVLink]\r\nRoot=" + fs::absolute(o.work / "jv").generic_string() + "\r\n";
  WriteText(o.work / "home" / "platform.ini", ini);
}

void MakeHome(const Options& o, bool withLink) {
  const fs::path home = o.work / "home";
  const fs::path root = o.work / "jv";
  fs::create_directories(home);
  fs::create_directories(root);
  fs::create_directory_symlink(fs::absolute(o.links / "jv" / "stored"), root / "stored");
  WriteText(root / "link.ini", "[Link]\r\nVersion=0490\r\nStatusStep=0\r\n");
  WritePlatformIni(o, withLink);
  TConfig config(home, o.work / "user");
  config.LoadSettings();
  config.FirstTimeFlag = false;
  config.RACE = config.DIFN = config.BLDN = config.MING = "19860101000000";
  config.SaveSettings();
}

int RunProgram(const Options& o, int argc, char** argv) {
  const bool startup = o.mode == "startup";
  MakeHome(o, startup);
  setenv("XDG_CONFIG_HOME", (o.work / "user").c_str(), 1);
  TFenlowApplication app(argc, argv);
  UnattendedDialogs dialogs;
  platform::InstallDialogService(&dialogs);
  platform::SetProgramFolder(o.work / "home");

  bool ok = false;
  double seconds = 0;
  double cpu = 0;
  {
    TdmdKV dataModule;
    dmdKV = &dataModule;
    {
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = CpuSeconds();
      TStartedProgram program = StartProgram(std::string());
      if (startup) {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu = CpuSeconds() - c0;
        // Every data kind of the start-up advanced to its last file.
        ok = program.started && Config->RACE != "19860101000000" && Config->DIFN != "19860101000000" &&
             Config->MING != "19860101000000";
      } else if (program.started) {
        program.window->show();
        QApplication::processEvents();
        // The link is set up now; the window reads its folder when it is made.
        WritePlatformIni(o, true);
        TfrmJVLink* window = EnsureFrmJVLink();
        window->show();
        window->SetShoriKubun(2);
        window->edtSetupFromYY->setText(QString::number(o.fromYear));
        window->edtSetupFromMM->setText(QStringLiteral("1"));
        QApplication::processEvents();
        const auto t1 = std::chrono::steady_clock::now();
        const double c1 = CpuSeconds();
        window->btnExecDownload->click();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
        cpu = CpuSeconds() - c1;
        ok = window->memLog->toPlainText().count(QString::fromUtf8("全件DBに反映されました")) == 1 &&
             !window->memLog->toPlainText().contains(QString::fromUtf8("DBに反映されなかった"));
        window->close();
      }
    }
    dmdKV = nullptr;
  }
  platform::InstallDialogService(nullptr);
  std::int64_t records = 0;
  std::int64_t bytes = 0;
  CountInput(o.links / "jv" / "stored", KindsOf(o.mode), records, bytes);
  std::printf("%s seconds=%.3f cpu=%.3f records=%lld bytes=%lld maxrss_kb=%ld ok=%d boxes=%d\n", o.mode.c_str(),
              seconds, cpu, static_cast<long long>(records), static_cast<long long>(bytes), MaxRssKb(), ok ? 1 : 0,
              dialogs.boxes);
  return ok ? 0 : 1;
}

// ---- The raw side ----------------------------------------------------------------------------

struct RawDb {
  sqlite3* db = nullptr;
  int pending = 0;  // rows since the last commit
};

struct RawTable {
  RawDb* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  int columns = 0;
};

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::fprintf(stderr, "%s: %s\n", what, db != nullptr ? sqlite3_errmsg(db) : "?");
    std::exit(2);
  }
}

void Exec(sqlite3* db, const std::string& sql) { Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.c_str()); }

int RunRaw(const Options& o) {
  // The record kinds that make rows, with the table their store writes.
  const std::map<std::string, std::pair<std::string, DatabaseKind>> kinds = {
      {"UM", {"UM", DatabaseKind::Horse}},          {"HN", {"HN", DatabaseKind::Horse}},
      {"BT", {"BT", DatabaseKind::Horse}},          {"RA", {"レース詳細", DatabaseKind::Race}},
      {"SE", {"馬毎レース情報", DatabaseKind::Race}}, {"HR", {"払戻", DatabaseKind::Race}},
      {"KS", {"騎手マスタ", DatabaseKind::Master}},   {"BR", {"BR", DatabaseKind::Master}},
  };
  const std::vector<std::string> dayKinds = {"O1", "O2", "O3", "O4", "O5", "O6", "DM", "TM", "WF"};
  const fs::path dir = o.work / "raw";
  fs::remove_all(dir);
  fs::create_directories(dir / "day");

  // Databases and tables before the timer.
  std::map<DatabaseKind, RawDb> dbs;
  for (const DatabaseKind k : {DatabaseKind::Horse, DatabaseKind::Race, DatabaseKind::Master}) {
    sqlite3* db = nullptr;
    const fs::path file = dir / ("db" + std::to_string(static_cast<int>(k)) + ".sqlite");
    Check(sqlite3_open(file.c_str(), &db), db, "open");
    Exec(db, "PRAGMA journal_mode=WAL");
    Exec(db, "PRAGMA synchronous=NORMAL");
    dbs[k].db = db;
  }
  std::map<std::string, RawTable> tables;
  for (const auto& [kind, where] : kinds) {
    const TableDef* def = FindTable(where.first);
    if (def == nullptr) {
      std::fprintf(stderr, "no table %s\n", where.first.c_str());
      return 2;
    }
    RawTable t;
    t.db = &dbs[where.second];
    t.columns = static_cast<int>(def->columns.size());
    std::string create = "CREATE TABLE " + QuoteIdentifier(def->name) + "(";
    std::string insert = "INSERT INTO " + QuoteIdentifier(def->name) + " VALUES(";
    for (int i = 0; i < t.columns; ++i) {
      if (i > 0) create += ',';
      create += QuoteIdentifier(def->columns[static_cast<std::size_t>(i)].name);
      insert += i ? ",?" : "?";
    }
    Exec(t.db->db, create + ")");
    Check(sqlite3_prepare_v2(t.db->db, (insert + ")").c_str(), -1, &t.insert, nullptr), t.db->db, "prepare");
    tables[kind] = t;
  }

  const auto t0 = std::chrono::steady_clock::now();
  const double c0 = CpuSeconds();
  std::int64_t records = 0;
  std::int64_t bytes = 0;
  const fs::path stored = o.links / "jv" / "stored";
  std::vector<fs::path> files;
  for (const std::string& kind : KindsOf("setup")) {
    if (!fs::is_directory(stored / kind)) continue;
    for (const auto& entry : fs::directory_iterator(stored / kind)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  std::string text;
  std::FILE* day = nullptr;
  std::string dayKey;
  for (const fs::path& file : files) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return 2;
    text.resize(static_cast<std::size_t>(fs::file_size(file)));
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    bytes += static_cast<std::int64_t>(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
      const char* end = static_cast<const char*>(std::memchr(text.data() + at, '\n', text.size() - at));
      const std::size_t next = end != nullptr ? static_cast<std::size_t>(end - text.data()) + 1 : text.size();
      const std::string_view record(text.data() + at, next - at);
      at = next;
      ++records;
      if (record.size() < 20) continue;
      const std::string kind(record.substr(0, 2));
      if (const auto t = tables.find(kind); t != tables.end()) {
        RawTable& table = t->second;
        RawDb& db = *table.db;
        if (db.pending == 0) Exec(db.db, "BEGIN");
        // Each column gets a field of the record: the same number of values a row of the store has.
        for (int i = 0; i < table.columns; ++i) {
          const std::size_t from = (static_cast<std::size_t>(i) * 8) % (record.size() - 8);
          sqlite3_bind_text(table.insert, i + 1, record.data() + from, 8, SQLITE_STATIC);
        }
        Check(sqlite3_step(table.insert), db.db, "insert");
        sqlite3_reset(table.insert);
        if (++db.pending >= 500) {
          Exec(db.db, "COMMIT");
          db.pending = 0;
        }
      } else if (std::find(dayKinds.begin(), dayKinds.end(), kind) != dayKinds.end()) {
        const std::string key = kind + "/" + std::string(record.substr(11, 8));
        if (key != dayKey) {
          if (day != nullptr) std::fclose(day);
          fs::create_directories(dir / "day" / kind);
          day = std::fopen((dir / "day" / (key + ".txt")).c_str(), "ab");
          if (day == nullptr) return 2;
          dayKey = key;
        }
        std::fwrite(record.data(), 1, record.size(), day);
      }
    }
  }
  if (day != nullptr) std::fclose(day);
  for (auto& [kind, table] : tables) sqlite3_finalize(table.insert);
  for (auto& [k, db] : dbs) {
    if (db.pending > 0) Exec(db.db, "COMMIT");
    sqlite3_close(db.db);
  }
  // One sync for everything written.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::syncfs(fd);
    ::close(fd);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu = CpuSeconds() - c0;
  std::printf("raw seconds=%.3f cpu=%.3f records=%lld bytes=%lld maxrss_kb=%ld ok=1 boxes=0\n", seconds, cpu,
              static_cast<long long>(records), static_cast<long long>(bytes), MaxRssKb());
  fs::remove_all(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (argc > 1) o.mode = argv[1];
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string_view arg = argv[i];
    if (arg == "--links") o.links = argv[i + 1];
    else if (arg == "--work") o.work = argv[i + 1];
    else if (arg == "--from-year") o.fromYear = std::atoi(argv[i + 1]);
  }
  if ((o.mode != "startup" && o.mode != "setup" && o.mode != "raw") || o.links.empty() || o.work.empty()) {
    std::fprintf(stderr, "usage: fenlow-import-e2e startup|setup|raw --links DIR --work DIR [--from-year YYYY]\n");
    return 2;
  }
  fs::remove_all(o.work);
  fs::create_directories(o.work);
  int qtArgc = 1;
  return o.mode == "raw" ? RunRaw(o) : RunProgram(o, qtArgc, argv);
}
