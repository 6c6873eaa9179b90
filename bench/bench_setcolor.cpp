// The sire-line preparation over 10^5 horses of UM (goal: under 10 s), against the least code
// that does the same work: HN and BT read into maps, every horse's sire and dam-sire line found
// by walking the maps, and the same UPDATE per horse in one transaction.
// Reports min and median of 3 runs; each run starts from the same table (lines cleared).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "platform/ScriptedDialogService.h"
#include "racecard/ClassSetColorList.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestInstallation.h"
#include "bench/BenchStatistics.h"

namespace {

constexpr int kHorses = 100000;
// The three tree constants fix the size of HN: the youngest generation holds 27 x 3^6 = 19,683
// stallions, and all generations together with the founders make 29,511 rows.
constexpr int kFounders = 27;
constexpr int kDepth = 6;          // generations from a founder down to the youngest stallions
constexpr int kPerGeneration = 3;  // sons of each stallion kept as stallions

// Owns the database and the configuration; the globals Config, ErrorLog and dmdKV only borrow from
// it.
std::unique_ptr<BenchInstallation> inst;
// Seconds of each timed run, one entry per iteration, kept because Report needs the single runs
// for its minimum and median.
std::vector<double> ours, raw;

// Must run before either benchmark, since both reach the tables through inst. All rows go in under
// one transaction, which spares SQLite a commit per row.
void Build() {
  inst = std::make_unique<BenchInstallation>("fenlow-bench-setcolor");
  Config = inst->config.get();
  ErrorLog = inst->log.get();
  dmdKV = inst->dm.get();
  platform::Database& db = inst->dm->conHorse;
  db.BeginTrans();
  auto bt = db.Prepare("INSERT INTO BT (繁殖登録番号, 系統ID, 系統名) VALUES (?, ?, ?)");
  auto hn = db.Prepare("INSERT INTO HN (繁殖登録番号, 父繁殖登録番号) VALUES (?, ?)");
  std::int64_t next = 1000000;
  std::vector<std::int64_t> generation;
  for (int f = 0; f < kFounders; ++f) {
    const std::int64_t n = next++;
    // Only founders get a BT row, so a line can be found for a younger stallion only by climbing
    // HN up to its founder.
    bt.Bind(1, n).Bind(2, "01" + std::to_string(100 + f)).Bind(3, "系統" + std::to_string(f)).Run();
    // Father 0 marks the top of a pedigree and ends the climb.
    hn.Bind(1, n).Bind(2, 0).Run();
    generation.push_back(n);
  }
  std::vector<std::pair<std::int64_t, std::int64_t>> stallions;  // (number, father)
  for (int g = 0; g < kDepth; ++g) {
    std::vector<std::int64_t> sons;
    for (std::int64_t father : generation) {
      for (int k = 0; k < kPerGeneration; ++k) {
        const std::int64_t n = next++;
        hn.Bind(1, n).Bind(2, father).Run();
        stallions.emplace_back(n, father);
        sons.push_back(n);
      }
    }
    generation = std::move(sons);
  }
  std::unordered_map<std::int64_t, std::int64_t> fatherOf(stallions.begin(), stallions.end());
  // Gives 0 for a founder, which is not in the map, and for 0 itself, so calls can be nested
  // without a check.
  const auto father = [&](std::int64_t n) {
    const auto it = fatherOf.find(n);
    return it == fatherOf.end() ? std::int64_t{0} : it->second;
  };
  // The fixed seed gives the same sires and dam-sires each time the program is run with the same
  // standard library.
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> pick(0, generation.size() - 1);
  auto um = db.Prepare(
      "INSERT INTO UM (血統登録番号, 馬名, 競走馬抹消区分, 競走馬登録年月日, 繁殖登録番号父, 繁殖登録番号父父, "
      "繁殖登録番号父父父, 繁殖登録番号母父, 繁殖登録番号母父父) VALUES (?, ?, '0', '2020-01-01', ?, ?, ?, ?, ?)");
  for (int i = 0; i < kHorses; ++i) {
    // Both come from the youngest generation, six steps below a founder. The father and
    // grandfather stored in the row are therefore generations five and four, and none of them has
    // a BT row of its own.
    const std::int64_t f = generation[pick(rng)], mf = generation[pick(rng)];
    um.Bind(1, 2000000000 + i).Bind(2, "ベンチホース" + std::to_string(i)).Bind(3, f).Bind(4, father(f));
    um.Bind(5, father(father(f))).Bind(6, mf).Bind(7, father(mf)).Run();
  }
  db.CommitTrans();
}

void ClearLines() {
  inst->dm->conHorse.Execute("UPDATE UM SET 系統ID = NULL, 系統名 = NULL, 母父系統ID = NULL, 母父系統名 = NULL");
}

void BM_Prepare(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ClearLines();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    // A new object per iteration, built inside the timed part, so nothing it holds in memory
    // carries over from the run before.
    TSetColorList work;
    work.UpdateKeito(false, false, 1);
    ours.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    state.counters["sire lines"] = work.SireCount();
    state.counters["dam-sire lines"] = work.DamSireCount();
  }
}

// The raw side on its own connection, plain SQLite.
void BM_RawPrepare(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open((inst->config->DatabaseDir + inst->config->HorseDbFile).c_str(), &db);
  for (auto _ : state) {
    state.PauseTiming();
    ClearLines();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    // Both maps live inside the loop, so each run pays for loading them again.
    std::unordered_map<std::int64_t, std::int64_t> hn;
    std::unordered_map<std::int64_t, std::pair<std::string, std::string>> bt;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT 繁殖登録番号, 父繁殖登録番号 FROM HN", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) hn[sqlite3_column_int64(st, 0)] = sqlite3_column_int64(st, 1);
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "SELECT 繁殖登録番号, 系統ID, 系統名 FROM BT", -1, &st, nullptr);
    // SQLite's text pointers last only until the next step; emplace copies them into strings
    // before that. Build fills both texts in each BT row, so neither pointer is null here.
    while (sqlite3_step(st) == SQLITE_ROW)
      bt.emplace(sqlite3_column_int64(st, 0),
                 std::make_pair(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                reinterpret_cast<const char*>(sqlite3_column_text(st, 2))));
    sqlite3_finalize(st);
    // Looks up the number itself first, then its father and so on; the nearest ancestor with a BT
    // row wins. A youngest stallion is answered at the seventh lookup, after six climbs. The limit
    // of 64 stops a pedigree that loops, and 0 or an unknown number gives nullptr.
    const auto line = [&](std::int64_t n) -> const std::pair<std::string, std::string>* {
      for (int depth = 0; n != 0 && depth < 64; ++depth) {
        if (const auto it = bt.find(n); it != bt.end()) return &it->second;
        const auto f = hn.find(n);
        n = f == hn.end() ? 0 : f->second;
      }
      return nullptr;
    };
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* up = nullptr;
    sqlite3_prepare_v2(db, "UPDATE UM SET 系統ID = ?, 系統名 = ?, 系統更新日 = '2024-06-01', 母父系統ID = ?, "
                           "母父系統名 = ?, 母父系統更新日 = '2024-06-01' WHERE 血統登録番号 = ?", -1, &up, nullptr);
    // This scan stays open while the same table is updated; the updates leave the three columns it
    // reads unchanged.
    sqlite3_prepare_v2(db, "SELECT 血統登録番号, 繁殖登録番号父, 繁殖登録番号母父 FROM UM", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      const auto* f = line(sqlite3_column_int64(st, 1));
      const auto* mf = line(sqlite3_column_int64(st, 2));
      // A null pointer binds NULL, which is how a horse without a line is stored. SQLITE_STATIC
      // makes no copy, which holds because the strings sit in bt and bt no longer changes.
      sqlite3_bind_text(up, 1, f ? f->first.c_str() : nullptr, -1, SQLITE_STATIC);
      sqlite3_bind_text(up, 2, f ? f->second.c_str() : nullptr, -1, SQLITE_STATIC);
      sqlite3_bind_text(up, 3, mf ? mf->first.c_str() : nullptr, -1, SQLITE_STATIC);
      sqlite3_bind_text(up, 4, mf ? mf->second.c_str() : nullptr, -1, SQLITE_STATIC);
      sqlite3_bind_int64(up, 5, sqlite3_column_int64(st, 0));
      sqlite3_step(up);
      // Without the reset the next row's binds would be refused, as the statement would still
      // count as running.
      sqlite3_reset(up);
    }
    sqlite3_finalize(st);
    sqlite3_finalize(up);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Read after the COMMIT, so the cost of writing the transaction out is counted, but before the
    // maps are destroyed.
    raw.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  sqlite3_close(db);
}

// Takes a copy, so sorting leaves the caller's list in run order. The list is empty when a filter
// on the command line skipped the benchmark. Of three runs the median is index 1; an even count
// gives the upper of the two middle values.
void Report(const char* name, std::vector<double> runs) {
  if (runs.empty()) return;
  std::sort(runs.begin(), runs.end());
  std::printf("%s over %d horses: min %.3f s, median %.3f s (%zu runs)\n", name, kHorses, runs.front(),
              runs[runs.size() / 2], runs.size());
}

}  // namespace

// A fixed iteration count keeps the library from making trial passes, which would add entries to
// ours and raw.
BENCHMARK(BM_RawPrepare)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  platform::ScopedScriptedDialogs scripted;
  Build();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Report("sire-line preparation", ours);
  Report("raw side", raw);
  // Released here rather than at program exit; the globals are then cleared so that none is left
  // pointing into it.
  inst.reset();
  dmdKV = nullptr;
  ErrorLog = nullptr;
  Config = nullptr;
  return 0;
}
