// The upset-race statistics over generated central sets of 1 and 10 years: the scan of every
// race through the race model and the payout table, against one SQLite scan of the same rows
// (the raw side: one typed query of the races with their payouts and counted runners, summed
// per course and going as the statistics group them). Prints t(10 y) / t(1 y) and 10 y against
// the raw scan.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/UnitGeneralCodes.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "statistics/ClassRoughRaceInfo.h"
#include "statistics/ClassShukeiProgress.h"
#include "tests/statistics/ShukeiWorldDb.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestInstallation.h"
#include "bench/BenchStatistics.h"
#include "tools/GeneratorWorld.h"

namespace {

// The race header and runner columns the race model reads, and the payouts.
void WriteRaces(platform::Database& raceDb, const gen::World& world) {
  const gen::AreaData& area = world.central;
  raceDb.BeginTrans();
  auto ra = raceDb.Prepare(
      "INSERT INTO レース詳細 (データ区分, 開催年月日, 競馬場コード, レース番号, 開催日目, 競走名略称10文字, グレードコード, "
      "競走種別コード, 重量種別コード, 競走条件コード最若年条件, トラックコード, 距離, 芝馬場状態コード, "
      "ダート馬場状態コード, 登録頭数, 出走頭数, 発走時刻) VALUES ('7',?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  auto se = raceDb.Prepare(
      "INSERT INTO 馬毎レース情報 (データ区分, 開催年月日, 競馬場コード, レース番号, 枠番, 馬番, 血統登録番号, 馬名, "
      "確定着順, 単勝人気順, 異常区分コード) VALUES ('7',?,?,?,?,?,?,?,?,?,?)");
  auto hr = raceDb.Prepare(
      "INSERT INTO 払戻 (開催年月日, 競馬場コード, レース番号, 単勝払戻馬番1, 単勝払戻払戻金1, 複勝払戻馬番1, "
      "複勝払戻払戻金1, 複勝払戻馬番2, 複勝払戻払戻金2, 複勝払戻馬番3, 複勝払戻払戻金3) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
  for (const gen::Race& race : area.races) {
    if (!shukei_world::Counted(race)) continue;
    const platform::DbValue date(race.date);
    ra.Bind(1, date).Bind(2, race.course).Bind(3, race.number).Bind(4, race.nichime);
    ra.Bind(5, platform::SjisToUtf8(race.name10)).Bind(6, std::string(1, race.grade == ' ' ? ' ' : race.grade));
    ra.Bind(7, race.shubetsu).Bind(8, race.juryo).Bind(9, race.joken).Bind(10, race.track).Bind(11, race.distance);
    ra.Bind(12, std::to_string(race.turfGoing)).Bind(13, std::to_string(race.dirtGoing));
    ra.Bind(14, static_cast<int>(race.runners.size())).Bind(15, race.Starters()).Bind(16, race.start).Run();
    char uma[4][8] = {};
    int fuku = 0;
    for (int k = 4; k <= 11; ++k) hr.Bind(k, platform::DbValue());
    for (const gen::Runner& r : race.runners) {
      const gen::Horse& h = area.horses[static_cast<std::size_t>(r.horse)];
      se.Bind(1, date).Bind(2, race.course).Bind(3, race.number).Bind(4, r.bracket).Bind(5, r.number);
      se.Bind(6, h.ketto).Bind(7, platform::SjisToUtf8(h.names.name)).Bind(8, r.finish).Bind(9, r.popularity);
      se.Bind(10, r.abnormal).Run();
      if (r.finish == 1) {
        std::snprintf(uma[0], sizeof uma[0], "%.2d", r.number);
        hr.Bind(4, std::string(uma[0])).Bind(5, shukei_world::TanOf(r));
      }
      if (r.finish >= 1 && r.finish <= 3 && fuku < 3) {
        std::snprintf(uma[1 + fuku], sizeof uma[1], "%.2d", r.number);
        hr.Bind(6 + 2 * fuku, std::string(uma[1 + fuku])).Bind(7 + 2 * fuku, shukei_world::FukuOf(r));
        ++fuku;
      }
    }
    hr.Bind(1, date).Bind(2, race.course).Bind(3, race.number).Run();
  }
  raceDb.CommitTrans();
}

std::map<int, std::unique_ptr<BenchInstallation>> installations;
std::map<std::string, std::vector<double>> runs;  // "rough/<years>", "raw/<years>"

double Min(const std::string& key) { return *std::min_element(runs[key].begin(), runs[key].end()); }
double Median(const std::string& key) {
  std::vector<double> v = runs[key];
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

BenchInstallation& Use(int years) {
  auto& slot = installations[years];
  if (!slot) {
    slot = std::make_unique<BenchInstallation>("fenlow-bench-rough");
    gen::GeneratorOptions o = shukei_world::CentralOptions(11, 104 * years);
    o.centralCourses = 3;
    WriteRaces(slot->dm->conRace, gen::BuildWorld(o));
  }
  Config = slot->config.get();
  ErrorLog = slot->log.get();
  dmdKV = slot->dm.get();
  return *slot;
}

TRoughJoken Joken() {
  TRoughJoken j;
  j.From = platform::Date{std::chrono::year{1990}, std::chrono::January, std::chrono::day{1}};
  j.To = platform::Date{std::chrono::year{2030}, std::chrono::January, std::chrono::day{1}};
  j.AreaText = "中央";
  j.AreaIndex = 0;
  j.Baba = {true, true, true, false};  // the going filter at work
  return j;
}

void BM_Rough(benchmark::State& state) {
  const int years = static_cast<int>(state.range(0));
  Use(years);
  QuietProgress progress;
  std::size_t races = 0, groupCount = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    TRoughRaceScan scan(Joken(), progress);
    scan.Run();
    TDeviation d;
    auto groups = MakeRoughShukei(scan.Records(), RoughKey1::Course0, RoughKey2::BabaCD);
    CalcRoughHensachi(groups, d);
    groupCount = groups.size();
    benchmark::DoNotOptimize(RoughDisplayRows(groups, std::nullopt));
    runs["rough/" + std::to_string(years)].push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    races = scan.Records().size();
  }
  state.counters["races"] = static_cast<double>(races);
  state.counters["groups"] = static_cast<double>(groupCount);
}

// The raw side: the least a careful engineer would write for the same answer. One query of the
// races of the same conditions joined with their payouts and only the runners that count (placed
// 1 .. 3), typed columns, no order (the groups do not depend on it); the going filter and the
// sums per course and going in the loop.
void BM_RawScan(benchmark::State& state) {
  const int years = static_cast<int>(state.range(0));
  BenchInstallation& inst = Use(years);
  // "+" keeps the area filter off the runners' key: with it SQLite seeks the runners by date and
  // a course range and walks a whole day's runners for every race.
  const char* sql =
      "SELECT r.rowid, r.競馬場コード, r.トラックコード, r.距離, r.芝馬場状態コード, r.ダート馬場状態コード, "
      "s.馬番, s.単勝人気順, h.単勝払戻馬番1, h.単勝払戻払戻金1, h.複勝払戻馬番1, h.複勝払戻払戻金1, "
      "h.複勝払戻馬番2, h.複勝払戻払戻金2, h.複勝払戻馬番3, h.複勝払戻払戻金3 "
      "FROM レース詳細 r JOIN 払戻 h ON h.開催年月日 = r.開催年月日 AND h.競馬場コード = r.競馬場コード AND "
      "h.レース番号 = r.レース番号 JOIN 馬毎レース情報 s ON s.開催年月日 = r.開催年月日 AND s.競馬場コード = "
      "r.競馬場コード AND s.レース番号 = r.レース番号 WHERE r.データ区分 IN ('5', '6', '7', 'A') AND r.開催年月日 "
      "BETWEEN ?1 AND ?2 AND +r.競馬場コード <= '10' AND s.確定着順 BETWEEN 1 AND 3";
  sqlite3* db = nullptr;
  sqlite3_open_v2((inst.config->DatabaseDir + inst.config->RaceDbFile).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_close(db);
    return;
  }
  sqlite3_bind_text(stmt, 1, "1990-01-01", -1, SQLITE_STATIC);
  sqlite3_bind_text(stmt, 2, "2030-01-01", -1, SQLITE_STATIC);
  struct Group {
    double ninkiSum = 0;
    int races = 0;
    std::int64_t tan = 0, fuku = 0, kingaku = 0;
  };
  std::size_t groups = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    // Course, track, distance and going in one key.
    std::unordered_map<std::int64_t, Group> byKey;
    std::int64_t race = -1, key = 0;
    bool passes = false;
    int counted = 0;
    double ninki = 0;
    std::int64_t tan = 0, fuku = 0;
    const auto endRace = [&] {
      if (race < 0 || !passes || counted == 0) return;
      Group& g = byKey[key];
      g.ninkiSum += ninki / counted;
      ++g.races;
      g.tan += tan;
      g.fuku += fuku;
      g.kingaku += 100 * counted;
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const std::int64_t id = sqlite3_column_int64(stmt, 0);
      if (id != race) {
        endRace();
        race = id;
        counted = 0;
        ninki = 0;
        tan = fuku = 0;
        const int track = sqlite3_column_int(stmt, 2);
        const int surface = TrackCodeToSurface(static_cast<std::uint8_t>(track));
        const int going = surface == 0 ? 0 : sqlite3_column_int(stmt, surface == 1 ? 4 : 5);
        passes = going >= 1 && going <= 3;
        key = ((sqlite3_column_int64(stmt, 1) * 100 + track) * 10000 + sqlite3_column_int(stmt, 3)) * 10 + going;
      }
      if (!passes) continue;
      const int uma = sqlite3_column_int(stmt, 6);
      ++counted;
      ninki += sqlite3_column_int(stmt, 7);
      if (sqlite3_column_int(stmt, 8) == uma) tan += sqlite3_column_int(stmt, 9);
      for (int f = 0; f < 3; ++f)
        if (sqlite3_column_int(stmt, 10 + 2 * f) == uma) fuku += sqlite3_column_int(stmt, 11 + 2 * f);
    }
    endRace();
    sqlite3_reset(stmt);
    groups = byKey.size();
    benchmark::DoNotOptimize(byKey);
    runs["raw/" + std::to_string(years)].push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  state.counters["groups"] = static_cast<double>(groups);
}

}  // namespace

BENCHMARK(BM_RawScan)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Rough)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  platform::ScopedScriptedDialogs scripted;  // a box the run would show is answered, not waited for
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [key, values] : runs) std::printf("%s: min %.3f s, median %.3f s\n", key.c_str(), Min(key), Median(key));
  if (runs.count("rough/1") && runs.count("rough/10") && runs.count("raw/10")) {
    std::printf("upset statistics (medians): t(10y)/t(1y) %.2f, 10y / raw scan %.2f\n",
                Median("rough/10") / Median("rough/1"), Median("rough/10") / Median("raw/10"));
  }
  installations.clear();
  dmdKV = nullptr;
  ErrorLog = nullptr;
  Config = nullptr;
  return 0;
}
