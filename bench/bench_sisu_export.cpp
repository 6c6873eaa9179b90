// The custom-index export over a generated central period (every race, blood index alone, the
// summary-index and TARGET day files written) against its raw side: what a careful engineer
// would write for the same files with no program around it. The raw side is one typed SQLite
// query of the same races and runners with only the columns the files need (the horse
// database attached for the sire and dam-sire numbers), the blood index from the aggregation
// rows, and the same file writes (each day file replaced through a temporary, one sync at the
// end). Both sides hold the aggregation rows in memory: the program keeps them between runs,
// the raw side reads them once before its timing. Before timing, the raw side's files are
// checked to be byte for byte the program's. Reported: races, seconds, the program's race-load
// share and peak memory (max RSS). Compare FENLOW_SISU_BENCH_DAYS=96 (one year) with 960.
//
//   FENLOW_SISU_BENCH_DAYS  race days of the set (default 96, one year of three meetings a day)
//   FENLOW_SISU_BENCH_DIR   folder for the set (kept between runs)

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchCentralSet.h"
#include "indices/ClassSisuExport.h"
#include "platform/AtomicFile.h"
#include "core/UnitGeneralCodes.h"
#include "statistics/ClassShukeiFile.h"

namespace {

namespace fs = std::filesystem;

const platform::Date kFirst{std::chrono::year{1986}, std::chrono::month{1}, std::chrono::day{1}};
const platform::Date kLast{std::chrono::year{2100}, std::chrono::month{12}, std::chrono::day{31}};

void Report(benchmark::State& state, int races, double seconds) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["races"] = races;
  state.counters["seconds"] = seconds;
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

_ExpJokenRec Conditions() {
  TExportJoken joken;
  joken.Rec.ExpJokenJRAFlagIndex = 0;
  joken.Rec.ExpJokenKeisuF = "40";
  joken.Rec.ExpJokenKeisuMF = "20";
  joken.Rec.ExpJokenRatioKettoSisu = "100";
  joken.Rec.ExpJokenDestTGT = true;
  return joken.Rec;
}

// ---- The raw side -------------------------------------------------------------------------

// The sum of the three place rates of one aggregation row (a sire's or dam-sire's block).
double Rates(const _ShukeiKetto& r) {
  if (r.RaceCount <= 0) return 0;
  const double runs = r.RaceCount;
  const double c1 = r.Chaku[0], c2 = r.Chaku[1], c3 = r.Chaku[2];
  return c1 / runs * 100.0 + (c1 + c2) / runs * 100.0 + (c1 + c2 + c3) / runs * 100.0;
}

// The rows of one aggregation file by course, track and distance key and by sire, in the file's
// sorted order (a later matching row of a sire replaces an earlier one).
using KettoRows = std::unordered_map<std::string, std::unordered_map<std::int64_t, std::vector<_ShukeiKetto>>>;
KettoRows ReadKetto(const std::string& kind) {
  std::string relative;
  Config->GetShukeiKettoPath("05", kind, 0, relative);
  std::vector<_ShukeiKetto> rows;
  LoadShukeiKetto(Config->ProgramDir + relative, rows);
  std::vector<std::pair<std::string, std::size_t>> order;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string line = ShukeiKettoLine(rows[i]);
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    order.emplace_back(std::move(line), i);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  KettoRows byKey;
  char key[32];
  for (const auto& o : order) {
    const _ShukeiKetto& r = rows[o.second];
    std::snprintf(key, sizeof key, "%s%.2d%.4d", r.CourseKey.c_str(), r.TrackKey, r.KyoriKey);
    byKey[key][r.HanshokuNo].push_back(r);
  }
  return byKey;
}

struct RawRunner {
  int umaban = 0;
  bool scratched = false;
  std::int64_t sire = 0, damSire = 0;
  double value = 0;
};

// The export's summary index of one central race written as the program writes it.
class RawExport {
 public:
  RawExport(fs::path out, std::string raceDb, std::string horseDb)
      : out_(std::move(out)), raceDb_(std::move(raceDb)), horseDb_(std::move(horseDb)),
        f_(ReadKetto("F")), mf_(ReadKetto("MF")) {}

  int Run() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(raceDb_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, ("ATTACH DATABASE '" + horseDb_ + "' AS h").c_str(), nullptr, nullptr, nullptr);
    // "+" keeps the course filter off the runners' key: without it SQLite seeks the runners by
    // date and a course range and walks a whole day's runners for every race.
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT r.開催年月日, r.競馬場コード, r.レース番号, r.開催回, r.開催日目, r.トラックコード, r.距離, "
        "r.芝馬場状態コード, r.ダート馬場状態コード, s.馬番, s.異常区分コード, u.繁殖登録番号父, u.繁殖登録番号母父 "
        "FROM レース詳細 r JOIN 馬毎レース情報 s ON s.開催年月日 = r.開催年月日 AND s.競馬場コード = r.競馬場コード "
        "AND s.レース番号 = r.レース番号 LEFT JOIN h.UM u ON u.血統登録番号 = s.血統登録番号 "
        "WHERE r.データ区分 IN ('2', '3', '4', '5', '6', '7', 'A') AND +r.競馬場コード <= '10' "
        "ORDER BY r.開催年月日, r.競馬場コード, r.レース番号, s.馬番",
        -1, &q, nullptr);
    int races = 0;
    std::string day, race;
    while (sqlite3_step(q) == SQLITE_ROW) {
      const char* date = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
      const char* course = reinterpret_cast<const char*>(sqlite3_column_text(q, 1));
      const int raceNo = sqlite3_column_int(q, 2);
      char key[32];
      std::snprintf(key, sizeof key, "%s%s%d", date, course, raceNo);
      if (key != race) {
        EndRace();
        if (day != date) {
          WriteDay();
          day = date;
        }
        race = key;
        ++races;
        std::snprintf(head_, sizeof head_, "%.4s%.2s%.2s%s%.2d", date, date + 5, date + 8, course, raceNo);
        std::snprintf(target_, sizeof target_, "%.4s%.2s%.2s%s%.2d%.2d%.2d", date, date + 5, date + 8, course,
                      sqlite3_column_int(q, 3), sqlite3_column_int(q, 4), raceNo);
        const int track = sqlite3_column_int(q, 5);
        std::snprintf(key, sizeof key, "%s%.2d%.4d", course, track, sqlite3_column_int(q, 6));
        raceKey_ = key;
        const int surface = TrackCodeToSurface(static_cast<std::uint8_t>(track));
        baba_ = surface == 0 ? 0 : std::atoi(reinterpret_cast<const char*>(sqlite3_column_text(q, surface == 1 ? 7 : 8)));
        dayOf_ = date;
      }
      runners_.push_back({sqlite3_column_int(q, 9), sqlite3_column_int(q, 10) >= 1 && sqlite3_column_int(q, 10) <= 3,
                          sqlite3_column_int64(q, 11), sqlite3_column_int64(q, 12), 0});
    }
    EndRace();
    WriteDay();
    sqlite3_finalize(q);
    sqlite3_close(db);
    platform::SyncFileSystemOf(out_);
    return races;
  }

 private:
  // The last row of the race's key whose going fits, for each sire.
  double Block(const KettoRows& rows, std::int64_t sire) const {
    const auto it = rows.find(raceKey_);
    if (it == rows.end()) return 0;
    const auto sireRows = it->second.find(sire);
    if (sireRows == it->second.end()) return 0;
    const _ShukeiKetto* found = nullptr;
    for (const _ShukeiKetto& r : sireRows->second) {
      const int k = r.BabaKey;
      const bool fits = k == 5 || (baba_ == 0 ? k == 6 || k == 7
                                               : k == 6 ? baba_ < 3 : k == 7 ? baba_ < 4 : k == 8 ? baba_ > 2
                                                 : k == 9 ? baba_ > 3 : true);
      if (fits) found = &r;
    }
    return found != nullptr ? Rates(*found) : 0;
  }

  void EndRace() {
    if (runners_.empty()) return;
    for (RawRunner& r : runners_) r.value = 100 * (40 * Block(f_, r.sire) / 100 + 20 * Block(mf_, r.damSire) / 100) / 100;
    std::vector<int> order(runners_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const double va = runners_[a].scratched ? -100 : runners_[a].value;
      const double vb = runners_[b].scratched ? -100 : runners_[b].value;
      return va > vb;
    });
    std::vector<int> rank(runners_.size());
    for (std::size_t p = 0; p < order.size(); ++p) rank[static_cast<std::size_t>(order[p])] = static_cast<int>(p) + 1;
    std::string record = head_, line = target_;
    char text[32];
    for (int h = 0; h < 18; ++h) {
      const double v = h < static_cast<int>(runners_.size()) ? runners_[h].value : 0;
      std::snprintf(text, sizeof text, "%5.1f", v);
      record += text;
      if (h < static_cast<int>(runners_.size())) {
        std::snprintf(text, sizeof text, ",%.1f,%d", v, runners_[h].scratched ? 0 : rank[h]);
        line += text;
      }
    }
    record.append(21, '0');
    fws_.push_back(std::move(record));
    tgt_.push_back(std::move(line));
    runners_.clear();
  }

  void WriteDay() {
    if (fws_.empty()) return;
    const std::string yyyy = dayOf_.substr(0, 4), mmdd = dayOf_.substr(5, 2) + dayOf_.substr(8, 2);
    const fs::path fws = out_ / "Data" / "FWSJRA" / yyyy / (mmdd + ".DAT");
    const fs::path tgt = out_ / "SISU" / "FWSISU" / ("FW" + yyyy + mmdd + ".CSV");
    fs::create_directories(fws.parent_path());
    fs::create_directories(tgt.parent_path());
    platform::WriteLinesAtomically(tgt, tgt_, "\r\n", false);
    platform::WriteLinesAtomically(fws, fws_, "\r\n", false);
    fws_.clear();
    tgt_.clear();
  }

  fs::path out_;
  std::string raceDb_, horseDb_;
  KettoRows f_, mf_;
  std::string raceKey_, dayOf_;
  int baba_ = 0;
  char head_[32] = {}, target_[32] = {};
  std::vector<RawRunner> runners_;
  std::vector<std::string> fws_, tgt_;
};

// ---- The benchmarks ---------------------------------------------------------------------------

bool SameBytes(const fs::path& a, const fs::path& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  return std::string(std::istreambuf_iterator<char>(fa), {}) == std::string(std::istreambuf_iterator<char>(fb), {});
}

// The raw side, its output checked once against the program's: every file the raw side writes
// is the program's file of the same name, byte for byte, and it writes the two files of every
// race day.
RawExport& TheRawExport(const bench::CentralSet& set) {
  static RawExport* raw = [&] {
    const fs::path out = set.dir / "raw-side";
    fs::remove_all(out);
    auto* r = new RawExport(out, Config->DatabaseDir + Config->RaceDbFile, Config->DatabaseDir + Config->HorseDbFile);
    const fs::path program(Config->ProgramDir);
    TSisuExport run(Config->ProgramDir);
    run.Joken = Conditions();
    if (run.Run(kFirst, kLast) != TSisuExport::kDone) std::abort();
    r->Run();
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(out)) {
      if (!e.is_regular_file()) continue;
      ++files;
      if (!SameBytes(e.path(), program / fs::relative(e.path(), out))) {
        std::fprintf(stderr, "raw side differs from the program: %s\n", e.path().c_str());
        std::abort();
      }
    }
    std::size_t days = 0;
    for (std::size_t i = 0; i < set.races.size(); ++i) days += i == 0 || set.races[i].date != set.races[i - 1].date;
    if (files != 2 * days) {
      std::fprintf(stderr, "raw side wrote %zu files for %zu race days\n", files, days);
      std::abort();
    }
    return r;
  }();
  return *raw;
}

// The program's export as the window's run calls it.
void BM_SisuExport(benchmark::State& state) {
  const bench::CentralSet& set = bench::TheCentralSet("FENLOW_SISU_BENCH", "sisu");
  TheRawExport(set);
  double seconds = 0;
  int races = 0;
  for (auto _ : state) {
    TSisuExport run(Config->ProgramDir);
    run.Joken = Conditions();
    run.OnStart = [&](int n) { races = n; };
    const auto t0 = std::chrono::steady_clock::now();
    if (run.Run(kFirst, kLast) != TSisuExport::kDone) state.SkipWithError("run failed");
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["loads_s"] = std::chrono::duration<double>(run.StageTimes()[2] + run.StageTimes()[3] +
                                                              run.StageTimes()[4]).count();
  }
  Report(state, races, seconds);
}

// The raw side: one typed query and the same file writes.
void BM_SisuExportRaw(benchmark::State& state) {
  const bench::CentralSet& set = bench::TheCentralSet("FENLOW_SISU_BENCH", "sisu");
  RawExport& raw = TheRawExport(set);
  double seconds = 0;
  int races = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    races = raw.Run();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  Report(state, races, seconds);
}

}  // namespace

BENCHMARK(BM_SisuExport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_SisuExportRaw)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_MAIN();
