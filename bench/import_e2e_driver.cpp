// The driver of the end-to-end import benchmark (bench/import-e2e.sh runs it; see there). One
// process a measurement, so that its peak memory is that measurement's alone:
//
//   fenlow-import-e2e startup|setup|raw --links DIR --work DIR [--from-year YYYY] [--rows DIR]
//
// startup  the real program's start-up (the main window's creation) on a fresh program folder
//          whose central link is DIR/jv: the start-up import of RACE, DIFN and MING through the
//          real import window;
// setup    the same program started without a link, then the central import window in set-up
//          mode from January of --from-year, all data kinds ticked, run by its button;
// raw      the least work on the same input (bench/RawImport.h, as bench_import's raw side):
//          every stored file of the set-up's data kinds read and cut into records, the odds and
//          mining records written plainly to their day files, the rows the set-up import left
//          in --rows DIR inserted with prepared statements into fresh databases of the
//          program's schema (WAL, synchronous=NORMAL, a commit every 500 rows, databases made
//          before the timer, the rows read outside it), and one sync at the end.
//
// Prints one line: "<mode> seconds=S cpu=C records=N bytes=B maxrss_kb=K ok=0|1".

#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/RawImport.h"
#include "bench/UnattendedDialogs.h"
#include "core/ClassConfig.h"
#include "core/UnitDBUtility.h"
#include "core/DataModuleKV.h"
#include "core/DatabaseSchema.h"
#include "frame/FormMainEntry.h"
#include "frame/FormMainEvents.h"
#include "import/FormJVLink.h"
#include "platform/ProgramFolder.h"
#include "platform/QtDialogService.h"

namespace fs = std::filesystem;

namespace {

struct Options {
  std::string mode;
  fs::path links;
  fs::path work;
  int fromYear = 1986;
  fs::path rows;  // raw: the database folder of a set-up import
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
  std::setlocale(LC_NUMERIC, "C");  // as the program does
  bench::UnattendedDialogs dialogs;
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
      const double c0 = rawimport::RawTimer::Cpu();
      TStartedProgram program = StartProgram(std::string());
      if (startup) {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu = rawimport::RawTimer::Cpu() - c0;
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
        const double c1 = rawimport::RawTimer::Cpu();
        window->btnExecDownload->click();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
        cpu = rawimport::RawTimer::Cpu() - c1;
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

// The raw work (bench/RawImport.h) on the stored files of the set-up, with the rows of the
// set-up's databases in --rows (the script keeps those of its last set-up run).
int RunRaw(const Options& o) {
  if (o.rows.empty()) {
    std::fprintf(stderr, "raw needs --rows: the database folder of a set-up import\n");
    return 2;
  }
  const fs::path dir = o.work / "raw";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Databases of the program's schema, and the file list, before the timer.
  std::vector<std::unique_ptr<rawimport::RawRowCopier>> copiers;
  for (const auto& [kind, name] : {std::pair{DatabaseKind::Horse, "horse.mdb"}, std::pair{DatabaseKind::Race, "race.mdb"},
                                   std::pair{DatabaseKind::Master, "master.mdb"}}) {
    CreateDatabaseFile(dir / name, kind);
    copiers.push_back(std::make_unique<rawimport::RawRowCopier>(o.rows / name, dir / name));
  }
  const std::vector<fs::path> files = rawimport::StoredFilesOf(o.links / "jv" / "stored", KindsOf("setup"));

  rawimport::RawTimer timer;
  rawimport::RawInput input;
  try {
    timer.Time([&] { input = rawimport::RawStoredFiles(files, dir / "JRA"); });
    for (auto& copier : copiers) {
      copier->Copy(500, timer);
      copier->Finish(timer);
    }
    timer.Time([&] { rawimport::RawSync(dir); });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 2;
  }
  copiers.clear();
  std::printf("raw seconds=%.3f cpu=%.3f records=%lld bytes=%lld maxrss_kb=%ld ok=1 boxes=0\n", timer.seconds,
              timer.cpu, static_cast<long long>(input.records), static_cast<long long>(input.bytes), MaxRssKb());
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
    else if (arg == "--rows") o.rows = argv[i + 1];
  }
  if ((o.mode != "startup" && o.mode != "setup" && o.mode != "raw") || o.links.empty() || o.work.empty()) {
    std::fprintf(stderr, "usage: fenlow-import-e2e startup|setup|raw --links DIR --work DIR [--from-year YYYY] [--rows DIR]\n");
    return 2;
  }
  fs::remove_all(o.work);
  fs::create_directories(o.work);
  int qtArgc = 1;
  return o.mode == "raw" ? RunRaw(o) : RunProgram(o, qtArgc, argv);
}
