// The automatic run's per-race task from "due" to "voted" on a generated central set: for races
// spread over the set, `ExecRaceTask` of a real run with ten ticked conditions of mixed bet
// types (IPAT account 1), the clock standing two minutes before the race's post, voting into
// the practice betting service. Inside the time: the race's loads (race, entries, past runs,
// horses, mining forecasts, indices), per condition the odds files and the sire aggregation
// files, the runner selection, the bets with their log and report files, the vote lines and
// the vote with its ledger. Outside it: the day's race list and condition matching (made once
// when a run starts). Each race day votes into a fresh practice folder, as one day of a user's
// ledger. Reported: the median and 99th percentile of one task's milliseconds.
//
// The raw side does the same selection and bets with the least code: the race's runners with
// their win popularity from one SQLite statement, the legs by popularity, every bet of the ten
// conditions as a 100-yen vote line appended to one file, synced once per race. It reads no odds files, no past runs
// or aggregation files, writes no log, report or ledger, and checks nothing.
//
//   FENLOW_AUTOHANDLE_BENCH_DIR    folder of the set (default: the race-load benchmark's set)
//   FENLOW_AUTOHANDLE_BENCH_DAYS   race days of the set (default 96, one year; 960 for ten)
//   FENLOW_AUTOHANDLE_BENCH_RACES  races timed, spread over the set (default 300)

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include "autobet/ClassAutoHandleJoken.h"
#include "autobet/ClassAutoHandleRaces.h"
#include "autobet/ClassAutoHandleRun.h"
#include "bench/BenchCentralSet.h"
#include "bench/RawKaime.h"
#include "platform/PracticeBetting.h"
#include "platform/ProgramFolder.h"

namespace {

namespace fs = std::filesystem;

bench::CentralSet& Set() { return bench::TheCentralSet("FENLOW_AUTOHANDLE_BENCH", "race-load"); }

// The syncs made so far, when the benchmark runs over the slow disk's shim (LD_PRELOAD of
// fenlow_slow_fsync); -1 without it.
long FsyncCalls() {
  using Count = long (*)();
  static const auto count = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "fenlow_slow_fsync_calls"));
  return count != nullptr ? count() : -1;
}

std::vector<bench::RaceKey> TimedRaces() {
  const char* limit = std::getenv("FENLOW_AUTOHANDLE_BENCH_RACES");
  return bench::SpreadRaces(Set(), limit != nullptr ? std::strtoul(limit, nullptr, 10) : 300);
}

// Bet type and leg bounds by win popularity: leg 1 the first p1 favourites, legs 2 and 3 the
// first p2.
struct Setting {
  int kakeshiki;
  int p1, p2;
};
constexpr Setting kSettings[10] = {{1, 2, 0}, {2, 3, 0}, {3, 0, 0}, {4, 3, 3}, {5, 2, 5},
                                   {6, 2, 5}, {7, 2, 5}, {8, 1, 4}, {4, 1, 6}, {8, 2, 5}};

std::vector<AutoHandleTickedJoken> TickedConditions() {
  std::vector<AutoHandleTickedJoken> ticked;
  int row = 0;
  for (const Setting& s : kSettings) {
    TAutoHandleJoken j;
    j.HaibunKingaku = "100";
    j.BabaJotai1 = j.BabaJotai2 = j.BabaJotai3 = j.BabaJotai4 = true;
    j.PatNo = 1;
    j.TohyoArea = 0;
    j.Uma1Sex1 = j.Uma1Sex2 = j.Uma1Sex3 = j.Uma2Sex1 = j.Uma2Sex2 = j.Uma2Sex3 = true;
    j.Uma3Sex1 = j.Uma3Sex2 = j.Uma3Sex3 = true;
    j.Kakeshiki = s.kakeshiki;
    if (s.p1 > 0) j.Uma1TanshoNinki1 = "1", j.Uma1TanshoNinki2 = std::to_string(s.p1);
    if (s.p2 > 0) {
      j.Uma2TanshoNinki1 = j.Uma3TanshoNinki1 = "1";
      j.Uma2TanshoNinki2 = j.Uma3TanshoNinki2 = std::to_string(s.p2);
    }
    ticked.push_back({++row, j.SaveToLine()});
  }
  return ticked;
}

// One race day of the run: its practice service, its race list and the run.
struct Day {
  std::unique_ptr<platform::PracticeBetting> practice;
  TAutoHandleLog log;
  std::unique_ptr<TAutoHandleRun> run;
};

void BM_AutoHandleRaceTask(benchmark::State& state) {
  bench::CentralSet& set = Set();
  const std::vector<bench::RaceKey> races = TimedRaces();
  const fs::path home = Config->ProgramDir;
  platform::SetProgramFolder(home);
  Config->JVLinkInstalled = true;
  Config->SelectedInetID = "AB12CD34";
  Config->SelectedKanyushaNo = "12345678";
  Config->SelectedAnshoNo = "9876";
  Config->SelectedParsNo = "5555";
  Config->SelectedIpatSetNo = 1;
  // The conditions' account 1 buys with its own set's codes.
  Config->IpatAccounts[1] = _IpatAccount{"", "AB12CD34", "12345678", "9876", "5555"};
  const std::vector<AutoHandleTickedJoken> ticked = TickedConditions();
  const fs::path raceDb = fs::path(Config->DatabaseDir + Config->RaceDbFile);

  std::unique_ptr<Day> day;
  platform::Date dayOf{};
  int voted = 0, failed = 0;
  std::int64_t amount = 0;
  // Opens the run of the race's day at 09:00 of that day; the index of the race in its list.
  const auto runOf = [&](const bench::RaceKey& k) -> std::optional<std::size_t> {
    if (!day || dayOf != k.date) {
      platform::SetBettingService(nullptr);
      day = std::make_unique<Day>();
      dayOf = k.date;
      // The day starts without votes: its practice ledger, vote journal and history, bet reports.
      const fs::path betting = set.dir / "betting";
      fs::remove_all(betting);
      fs::remove(home / "TohyoJournal.txt");
      fs::remove_all(home / "TohyoLog");
      fs::remove_all(home / "Auto");
      fs::create_directories(betting);
      platform::WriteFileAtomically(betting / "accounts.ini",
                                    "[IPAT1]\r\nInetId=AB12CD34\r\nKanyushaNo=12345678\r\nPin=9876\r\nPars=5555\r\n"
                                    "Limit=100000000\r\n");
      day->practice = std::make_unique<platform::PracticeBetting>(betting, std::vector<fs::path>{raceDb}, home / "key");
      // A user's accounts file has its codes protected since its first use: the file is
      // written plain above, so the first look at the account (which protects them) stands
      // outside the timed task, as on any later day of the user.
      platform::BetBalance balance;
      day->practice->IPATDLLGetZandaka(platform::IpatCodes{"AB12CD34", "12345678", "9876", "5555"}, balance);
      platform::SetBettingService(day->practice.get());
      platform::Clock::SetNowForTest(platform::StartOf(k.date) + std::chrono::hours(9));
      day->run = std::make_unique<TAutoHandleRun>(day->log);
      TAutoHandleRun& run = *day->run;
      run.RunDay = k.date;
      run.Ticked = ticked;
      TAutoHandleJoken current;
      if (run.Races.LoadDayRaces(set.dm->conRace, k.date, TAutoHandleRaces::kRunReal, {}, false) != 0 ||
          run.Races.MatchJokenRaces(set.dm->conRace, k.date, run.Ticked, current, false) != 0) {
        return std::nullopt;
      }
      run.Start();
    }
    const auto& list = day->run->Races.Races;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].KeibajoCode == k.course && list[i].RaceNo == k.number) return i;
    }
    return std::nullopt;
  };

  // Only the task is timed: the day's opening stands outside, as it does before a run starts.
  std::vector<double> ms;
  long fsyncs = 0;
  for (auto _ : state) {
    ms.clear();
    fsyncs = 0;
    for (const bench::RaceKey& k : races) {
      const auto index = runOf(k);
      if (!index) {
        ++failed;
        continue;
      }
      _RaceKanriWork& r = day->run->Races.Races[*index];
      // Due: two minutes before the post.
      platform::Clock::SetNowForTest(platform::StartOf(k.date) + std::chrono::hours(r.HassoJi) +
                                     std::chrono::minutes(r.HassoFun) - std::chrono::minutes(2));
      const long fsyncsBefore = FsyncCalls();
      const auto t0 = std::chrono::steady_clock::now();
      const int code = day->run->ExecRaceTask(*index, TAutoHandleRaces::kRunReal);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      fsyncs += FsyncCalls() - fsyncsBefore;
      if (code != 0) ++failed;
      if (r.KonyuKingaku > 0) ++voted, amount += r.KonyuKingaku;
      day->log.Clear();
    }
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["races"] = static_cast<double>(ms.size());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    if (FsyncCalls() >= 0) state.counters["fsyncs_per_race"] = static_cast<double>(fsyncs) / static_cast<double>(ms.size());
  }
  platform::SetBettingService(nullptr);
  state.counters["voted_races"] = voted;
  state.counters["failed_races"] = failed;
  state.counters["yen_voted"] = static_cast<double>(amount);
}

void BM_AutoHandleRaceTaskRaw(benchmark::State& state) {
  bench::CentralSet& set = Set();
  const std::vector<bench::RaceKey> races = TimedRaces();
  platform::DbStatement runners = set.dm->conRace.Prepare(
      "SELECT 馬番, 単勝人気順 FROM 馬毎レース情報 WHERE 開催年月日=? AND 競馬場コード=? AND レース番号=?");
  const fs::path out = set.dir / "raw-votes.txt";
  std::FILE* file = std::fopen(out.c_str(), "wb");
  std::int64_t lines = 0;
  bench::TimeEachRace(state, races, [&](const bench::RaceKey& k) {
    int ninki[19] = {}, n = 0;
    runners.Reset();
    runners.Bind(1, platform::DbValue(k.date));
    runners.Bind(2, k.course);
    runners.Bind(3, k.number);
    while (runners.Step()) {
      const int h = static_cast<int>(runners.GetValue(0).AsInt64());
      if (h < 1 || h > 18) continue;
      ninki[h] = static_cast<int>(runners.GetValue(1).AsInt64());
      n = std::max(n, h);
    }
    char line[64];
    const auto vote = [&](int type, int a, int b, int c) {
      const int len = std::snprintf(line, sizeof line, "%s%02d%d%02d%02d%02d000001\n", k.course.c_str(), k.number, type, a, b, c);
      std::fwrite(line, 1, static_cast<std::size_t>(len), file);
      ++lines;
    };
    for (const Setting& s : kSettings) {
      bool l1[19] = {}, l2[19] = {};
      for (int h = 1; h <= n; ++h) {
        l1[h] = ninki[h] >= 1 && ninki[h] <= s.p1;
        l2[h] = ninki[h] >= 1 && ninki[h] <= s.p2;
      }
      bench::RawBets(s.kakeshiki, l1, l2, n, vote);
    }
    // Votes are money: the race's lines are on the disk before the task ends.
    std::fflush(file);
    ::fsync(::fileno(file));
  });
  std::fclose(file);
  state.counters["vote_lines"] = static_cast<double>(lines);
}

BENCHMARK(BM_AutoHandleRaceTask)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AutoHandleRaceTaskRaw)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
