// The betting history over a year: about 50,000 history lines in 300 central day files, the
// payouts of every race in a race database. Measures the search of the year that judges every
// line (and rewrites every day file) and the search of the judged year (reading only), against a
// raw side that reads the same files, splits every line and looks up the same payout rows.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "voting/UnitIpatUtility.h"
#include "voting/UnitShushiKanri.h"
#include "core/ClassConfig.h"
#include "core/DatabaseSchema.h"
#include "platform/AtomicFile.h"
#include "platform/Database.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDays = 300;
constexpr int kRaces = 12;
constexpr int kLinesPerRace = 14;  // 300 x 12 x 14 = 50,400 lines

platform::Date Day(int d) {
  return platform::Date{std::chrono::sys_days{std::chrono::year{2023} / std::chrono::January / 1} + std::chrono::days{d}};
}
std::string Ymd(platform::Date d) {
  char t[16];
  std::snprintf(t, sizeof t, "%04d%02u%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return t;
}
std::string Flag(int a, int b = 0, int c = 0) {
  std::string f(18, '0');
  for (int n : {a, b, c})
    if (n > 0) f[static_cast<std::size_t>(n - 1)] = '1';
  return f;
}

struct Year {
  TempDir dir{"fenlow-bench-shushikanri"};
  platform::Database db;
  fs::path raw;     // unjudged day files, copied fresh for each judging run
  fs::path folder;  // the TohyoLog folder searched
  std::size_t lines = 0;

  Year() {
    db.Open(dir.path() / "race.mdb", platform::DbOpenMode::CreateIfMissing);
    for (const std::string& sql : CreateStatements(DatabaseKind::Race)) db.Execute(sql);
    db.Execute("BEGIN");
    platform::DbStatement ins = db.Prepare(
        "INSERT INTO \"払戻\" (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"登録頭数\", \"単勝払戻馬番1\", "
        "\"単勝払戻払戻金1\", \"馬連払戻組番1\", \"馬連払戻払戻金1\", \"ワイド払戻組番1\", \"ワイド払戻払戻金1\", "
        "\"ワイド払戻組番2\", \"ワイド払戻払戻金2\", \"3連単払戻組番1\", \"3連単払戻払戻金1\") "
        "VALUES (?, ?, ?, 16, ?, 350, ?, 1200, ?, 400, ?, 700, ?, 45000)");
    raw = dir.path() / "raw";
    for (int d = 0; d < kDays; ++d) {
      const platform::Date date = Day(d);
      const std::string ymd = Ymd(date);
      std::vector<std::string> day;
      for (int r = 1; r <= kRaces; ++r) {
        const int w = r % 8 + 1;
        char k1[8], k2[8], k3[8], t[8];
        std::snprintf(k1, sizeof k1, "%02d%02d", w, w + 3);
        std::snprintf(k2, sizeof k2, "%02d%02d", w, w + 5);
        std::snprintf(k3, sizeof k3, "%02d%02d%02d", w, w + 3, w + 5);
        std::snprintf(t, sizeof t, "%02d", w);
        ins.Reset();
        ins.Bind(1, platform::DbValue(date)).Bind(2, "05").Bind(3, r).Bind(4, t).Bind(5, k1).Bind(6, k1).Bind(7, k2)
            .Bind(8, k3);
        ins.Run();
        char race[8];
        std::snprintf(race, sizeof race, "%02d", r);
        for (int l = 0; l < kLinesPerRace; ++l) {
          // A mix of single bets and formations.
          const int h = (l + r) % 12 + 1;
          std::string type = "1", method = "0", flags = Flag(h) + Flag(0) + Flag(0);
          if (l % 4 == 1) type = "4", flags = Flag(h) + Flag(h % 12 + 2) + Flag(0);
          if (l % 4 == 2) type = "5", method = "2", flags = Flag(h, h % 12 + 2, (h + 3) % 12 + 1) + Flag(0) + Flag(0);
          if (l % 4 == 3) type = "8", method = "3", flags = Flag(h) + Flag(0) + Flag(h % 12 + 2, (h + 3) % 12 + 1, (h + 5) % 12 + 1);
          day.push_back(JoinCommaText({"OVBETLOG001", ymd, "0000", "10:00", "00", ymd, "05", race, type, method, flags, "0",
                                       "00001", "AB1*****", "1"}));
        }
      }
      lines += day.size();
      const fs::path file = raw / ymd.substr(0, 4) / ymd.substr(4, 2) / ("skjra" + ymd + ".txt");
      fs::create_directories(file.parent_path());
      platform::WriteLinesAtomically(file, day, "\r\n", false);
    }
    db.Execute("COMMIT");
    folder = dir.path() / "TohyoLog";
  }
  void Fresh() {
    fs::remove_all(folder);
    fs::copy(raw, folder, fs::copy_options::recursive);
  }
  platform::Date From() const { return Day(0); }
  platform::Date To() const { return Day(kDays - 1); }
};

Year& TheYear() {
  static Year year;
  return year;
}

std::int64_t Search(Year& y) {
  TShushiKanriWork work(y.folder, y.db);
  work.LoadPeriod(y.From(), y.To());
  work.MakeDetailByDate();
  work.SumRace();
  return work.Totals().Haraimodoshi;
}

// The raw side: every day file of the year read and split into lines and fields, and one
// payout row read per race.
std::int64_t RawSearch(Year& y) {
  platform::DbStatement q = y.db.Prepare("SELECT * FROM \"払戻\" WHERE \"開催年月日\" = ? AND \"競馬場コード\" = ? AND \"レース番号\" = ?");
  std::int64_t sum = 0;
  std::string lastKey;
  for (int d = 0; d < kDays; ++d) {
    const std::string ymd = Ymd(Day(d));
    std::string bytes;
    if (!platform::ReadWholeFile(y.folder / ymd.substr(0, 4) / ymd.substr(4, 2) / ("skjra" + ymd + ".txt"), bytes)) continue;
    for (const std::string& line : SplitTohyoLogLines(bytes)) {
      const std::vector<std::string> f = SplitCommaText(line);
      const std::string key = f[5] + f[6] + f[7];
      if (key == lastKey) continue;
      lastKey = key;
      q.Reset();
      q.Bind(1, platform::DbValue(Day(d))).Bind(2, f[6]).Bind(3, std::stoi(f[7]));
      if (q.Step()) {
        for (int c = 0; c < q.ColumnCount(); ++c) sum += static_cast<std::int64_t>(q.GetText(c).size());
      }
    }
  }
  return sum;
}

void BM_JudgeYear(benchmark::State& state) {
  Year& y = TheYear();
  std::int64_t paid = 0;
  for (auto _ : state) {
    state.PauseTiming();
    y.Fresh();
    state.ResumeTiming();
    paid = Search(y);
  }
  state.counters["lines"] = static_cast<double>(y.lines);
  state.counters["payout_yen"] = static_cast<double>(paid);
}

void BM_SearchJudgedYear(benchmark::State& state) {
  Year& y = TheYear();
  y.Fresh();
  Search(y);
  for (auto _ : state) benchmark::DoNotOptimize(Search(y));
  state.counters["lines"] = static_cast<double>(y.lines);
}

void BM_RawReadAndLookUpYear(benchmark::State& state) {
  Year& y = TheYear();
  y.Fresh();
  for (auto _ : state) benchmark::DoNotOptimize(RawSearch(y));
  state.counters["lines"] = static_cast<double>(y.lines);
}

}  // namespace

BENCHMARK(BM_JudgeYear)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchJudgedYear)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawReadAndLookUpYear)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
