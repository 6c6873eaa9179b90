// The betting history over a year: about 50,000 history lines in 300 central day files, the
// payouts of every race in a race database. Measures the search of the year that judges every
// line (and rewrites every day file) and the search of the judged year (reading only), each the
// way the history window runs it: the raw vote logs distributed, the period read, the line
// records made and summed, and the texts of the race grid, the totals and the first race's
// lines (the rows the window shows when the search ends) made.
//
// The raw side is the judged year's search as a careful engineer would write it for the same
// rows: every day file of the period read and cut into lines and fields in place, the judged
// fields (points, purchase, payout, refund) summed per race as numbers, the races of a day put in
// order, and the same row texts made. A judged line carries its judgement, so neither side asks
// the race database for it. Before it is timed, the raw side's rows are checked against the
// program's, so that both give the same answer.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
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

// What the window shows when a search ends: the race grid, the first race's lines (ordered the
// way the window's detail grid orders them) and the totals.
struct Shown {
  std::vector<std::vector<std::string>> races, details;
  std::vector<std::string> totals;
  bool operator==(const Shown&) const = default;
};

// The detail grid's order: bet type, method, then the three place bitmaps descending.
void OrderDetails(std::vector<std::vector<std::string>>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    const int ta = std::stoi(a[12]), tb = std::stoi(b[12]);
    if (ta != tb) return ta < tb;
    if (a[13] != b[13]) return a[13] < b[13];
    for (std::size_t c = 14; c <= 16; ++c)
      if (a[c] != b[c]) return a[c] > b[c];
    return false;
  });
}

// The window's search by date, through the program's own code.
Shown Search(Year& y) {
  Shown shown;
  DistributeTohyoLog(y.folder.string());
  TShushiKanriWork work(y.folder, y.db);
  work.LoadPeriod(y.From(), y.To());
  if (work.WorkList().empty() || work.MakeDetailByDate() != 0) return shown;
  work.SumRace();
  for (const _RaceBetInfo& r : work.Races()) shown.races.push_back(RaceRowTexts(r));
  if (!work.Races().empty()) {
    const _RaceBetInfo& first = work.Races().front();
    for (const _DetailBetInfo& d : work.Details()) {
      if (d.KaisaiDate == first.KaisaiDate && d.JyoCode == first.JyoCode && d.RaceNo == first.RaceNo) {
        shown.details.push_back(DetailRowTexts(d));
      }
    }
    OrderDetails(shown.details);
  }
  shown.totals = GokeiRowTexts(work.Totals());
  return shown;
}

// ---- The raw side ---------------------------------------------------------------------------------

std::int64_t Int(std::string_view s) {
  std::int64_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// The fields of a plain history line, cut in place; how many there are.
std::size_t Cut(std::string_view line, std::string_view (&f)[24]) {
  std::size_t n = 0;
  for (std::size_t start = 0; n < 24;) {
    const std::size_t comma = line.find(',', start);
    f[n++] = line.substr(start, comma == std::string_view::npos ? comma : comma - start);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return n;
}

struct RawRace {
  std::string_view course;
  int race = 0;
  _RaceBetInfo sums;
};

// The judged year's rows read straight from the day files.
Shown RawSearch(Year& y) {
  Shown shown;
  TShushiKanriTotals totals;
  std::string bytes[2];
  std::vector<RawRace> day;
  std::string_view f[24];
  for (platform::Date d = y.From(); d <= y.To(); d = platform::Date{std::chrono::sys_days{d} + std::chrono::days{1}}) {
    const std::string ymd = Ymd(d);
    const fs::path month = y.folder / ymd.substr(0, 4) / ymd.substr(4, 2);
    day.clear();
    for (int kind = 0; kind < 2; ++kind) {
      if (!platform::ReadWholeFile(month / ((kind == 0 ? "skjra" : "sknar") + ymd + ".txt"), bytes[kind])) {
        bytes[kind].clear();
        continue;
      }
      const std::string_view text = bytes[kind];
      for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        const std::size_t n = Cut(line, f);
        if (n <= 10 || f[10].empty()) continue;
        const int race = static_cast<int>(Int(f[7]));
        auto it = std::find_if(day.rbegin(), day.rend(), [&](const RawRace& r) { return r.race == race && r.course == f[6]; });
        if (it == day.rend()) {
          day.push_back({f[6], race, {ymd, std::string(f[6]), static_cast<std::uint8_t>(race)}});
          it = day.rbegin();
        }
        _RaceBetInfo& s = it->sums;
        ++s.Lines;
        s.Tensu += Int(f[15]);
        s.Konyu += Int(f[16]);
        s.Haraimodoshi += Int(f[19]);
        s.Henkan += Int(f[21]);
        if (Int(f[19]) > 0) s.Tekichu = 1;
        if (f[17] == "1") s.Hantei = 1;
      }
    }
    if (day.empty()) continue;
    const auto byRace = [](const RawRace& a, const RawRace& b) { return a.course != b.course ? a.course < b.course : a.race < b.race; };
    if (!std::is_sorted(day.begin(), day.end(), byRace)) std::sort(day.begin(), day.end(), byRace);
    if (shown.races.empty()) {
      // The lines of the first race, shown below the race grid.
      for (const std::string& b : bytes) {
        for (const std::string_view line : SplitTohyoLogLines(b)) {
          if (Cut(line, f) <= 10 || f[10].empty() || f[6] != day[0].course || Int(f[7]) != day[0].race) continue;
          _DetailBetInfo dt;
          dt.UketsukeNo = f[2], dt.Time = f[3], dt.JyoCode = f[6], dt.RaceNo = static_cast<std::uint8_t>(day[0].race);
          dt.BakenShubetsu = static_cast<std::uint8_t>(Int(f[8])), dt.Hoshiki = f[9];
          dt.SetFlags(f[10]);
          dt.Multi = f[11] == "1", dt.Tanka = Int(f[12]) * 100, dt.Tensu = Int(f[15]), dt.Konyu = Int(f[16]);
          dt.Hantei = f[17] == "1", dt.Haraimodoshi = Int(f[19]), dt.Henkan = Int(f[21]);
          shown.details.push_back(DetailRowTexts(dt));
        }
      }
      OrderDetails(shown.details);
    }
    for (const RawRace& r : day) {
      const _RaceBetInfo& s = r.sums;
      shown.races.push_back(RaceRowTexts(s));
      ++totals.RaceCount;
      totals.KonyuRaceCount += s.Konyu != s.Henkan;
      totals.TekichuRaceCount += s.Tekichu;
      if (s.Hantei == 1) totals.Konyu += s.Konyu, totals.Henkan += s.Henkan, totals.Haraimodoshi += s.Haraimodoshi;
    }
  }
  shown.totals = GokeiRowTexts(totals);
  return shown;
}

void BM_JudgeYear(benchmark::State& state) {
  Year& y = TheYear();
  std::size_t races = 0;
  for (auto _ : state) {
    state.PauseTiming();
    y.Fresh();
    state.ResumeTiming();
    races = Search(y).races.size();
  }
  state.counters["lines"] = static_cast<double>(y.lines);
  state.counters["races"] = static_cast<double>(races);
}

void BM_SearchJudgedYear(benchmark::State& state) {
  Year& y = TheYear();
  y.Fresh();
  Search(y);
  for (auto _ : state) benchmark::DoNotOptimize(Search(y));
  state.counters["lines"] = static_cast<double>(y.lines);
}

void BM_RawSearchJudgedYear(benchmark::State& state) {
  Year& y = TheYear();
  y.Fresh();
  const Shown program = Search(y);
  if (program.races.empty() || RawSearch(y) != program) {
    state.SkipWithError("the raw side's rows differ from the program's");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(RawSearch(y));
  state.counters["lines"] = static_cast<double>(y.lines);
}

}  // namespace

BENCHMARK(BM_JudgeYear)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SearchJudgedYear)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawSearchJudgedYear)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
