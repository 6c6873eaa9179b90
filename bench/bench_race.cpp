// One race's odds and ３連単 list, as automatic betting needs them before it composes its bets:
// every odds table of the race read from the day files of a central day of 36 races of 18
// horses (O6 alone about 3 MB), then every ３連単 combination of the 18 horses built with its
// odds and checked for validity. Both steps for each of the 36 races in turn.
//
// The raw side does the same work on the same files with the least code: each day file read in
// blocks, the race's line found by its key and copied out, every item cut into plain arrays, then the 4,896 ordered
// triples of runners written with their odds into a plain list. Reported per race, both sides,
// and raw ÷ model.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "import/ClassDayText.h"
#include "race/ClassRace.h"
#include "tools/GeneratorOdds.h"
#include "tools/GeneratorRecords.h"

namespace {

namespace fs = std::filesystem;

// RawRace spells this date out in its file paths as 2024/0602.DAT, so the two must change
// together.
const gen::Date kDay{std::chrono::year{2024}, std::chrono::June, std::chrono::day{2}};
// Three courses with twelve races each give the 36 races; the raw side turns the codes into
// numbers with atoi.
const char* const kCourses[] = {"05", "06", "09"};

// The generated day, removed with its folder when the program ends.
struct Day {
  // Stays empty until the folder has really been made, which is what the destructor tests before
  // removing anything.
  fs::path dir;
  std::unique_ptr<TConfig> config;
  ~Day() {
    // The error_code form reports a failed removal without throwing; an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
};

// Builds the odds records of all 36 races for the six kinds and saves them as day files. A failure
// throws, so no timing starts on an incomplete day.
void MakeDay(Day& d) {
  {
    std::string pattern = (fs::temp_directory_path() / "fenlow-bench-race-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and the path is taken over only after success.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    d.dir = pattern;
    d.config = std::make_unique<TConfig>(d.dir, d.dir / "user");
    // Set before the next line reads the database folder through the global.
    Config = d.config.get();
    TDayText days(Config->DatabaseDir, TDayText::Side::Central);
    days.ClearDayText();
    for (const char* kind : {"O1", "O2", "O3", "O4", "O5", "O6"}) {
      for (const char* course : kCourses) {
        for (int number = 1; number <= 12; ++number) {
          // The race is rebuilt for each kind, but its runners depend only on horse and race
          // number, so the six files describe the same race.
          gen::Race race;
          race.date = kDay;
          race.course = course;
          race.number = number;
          for (int h = 1; h <= 18; ++h) {
            gen::Runner r;
            r.number = h;
            // Horses 1 to 12 fill brackets 1 to 6 in pairs; 13 to 15 go to bracket 7 and 16 to 18
            // to bracket 8. For horse 16, 6 + 6 / 3 = 8.
            r.bracket = h <= 12 ? (h + 1) / 2 : 6 + (h - 10) / 3;
            // Because 7 and 18 share no factor, the 18 strengths of a race are all different, from
            // 1 to 18. Horse 1 in race 1 gets 1 + 8 = 9.
            r.strength = 1.0 + (h * 7 + number) % 18;
            // Rises from 25 for horse 1 to 195 for horse 18, which agrees with the popularity
            // order set below.
            r.odds10 = 15 + 10 * h;
            r.popularity = h;
            race.runners.push_back(r);
          }
          const std::string record =
              gen::OddsRecord(kind, race, gen::ComputeOdds(race), '1', kDay, "06020930", true).bytes();
          const std::string k(kind);
          // Each kind has its own writer; O6 is reached as the remaining case, so a new kind in
          // the list needs its own branch.
          const int rc = k == "O1"   ? days.ReflectO1Text(record, kDay)
                         : k == "O2" ? days.ReflectO2Text(record, kDay)
                         : k == "O3" ? days.ReflectO3Text(record, kDay)
                         : k == "O4" ? days.ReflectO4Text(record, kDay)
                         : k == "O5" ? days.ReflectO5Text(record, kDay)
                                     : days.ReflectO6Text(record, kDay);
          if (rc != 0) throw std::runtime_error("day file not written");
        }
      }
    }
    // The raw side opens the files directly, so the records have to be on disk before the first
    // measurement.
    days.SaveDayText();
  }
}

Day& TheDay() {
  static Day day;
  // Makes the day on the first call only. This static comes after the day it fills, so the object
  // exists when MakeDay runs.
  static const bool made = (MakeDay(day), true);
  (void)made;
  return day;
}

// ---- The raw side ---------------------------------------------------------------------------

struct RawOdds {
  // Indexed by horse 1 to 24 or bracket 1 to 8, with index 0 unused. A zero entry means that no
  // odds were read for it.
  int win[25], place[25], wakuren[9][9], umaren[25][25], wide[25][25], umatan[25][25];
  int sanrenpuku[25][25][25], sanrentan[25][25][25];
};
struct RawKaime {
  unsigned char a, b, c;
  int odds;
};

// Reads n characters as a decimal number, "0345" giving 345. A non-digit clears ok, which is never
// set again, so one flag can cover several fields; the value counts only while ok holds.
int Digits(const char* p, int n, bool& ok) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') ok = false;
    v = v * 10 + (p[i] - '0');
  }
  return v;
}

// Reads the file in blocks, finds the race's line and calls `item` for each non-blank item.
template <typename F>
void RawRead(const std::string& path, int course, int raceNo, std::size_t first, std::size_t count,
             std::size_t width, F item) {
  // The buffer and the line are kept between calls to avoid allocating again, so this function
  // must not run on two threads at once.
  static std::vector<char> buf(1 << 18);
  static std::string line;
  const int fd = ::open(path.c_str(), O_RDONLY);
  // A file that cannot be opened yields no items, and the caller's table keeps its zeros.
  if (fd < 0) return;
  std::size_t len = 0;
  // skip passes over the rest of a line that did not match, copy collects the wanted one, and done
  // ends the reading. With none set, p stands at the start of a line.
  bool skip = false, copy = false, done = false;
  while (!done) {
    // Appends behind what the last block left over. That is at most 26 bytes of an unfinished key,
    // so there is room to read.
    const ssize_t n = ::read(fd, buf.data() + len, buf.size() - len);
    if (n > 0) len += static_cast<std::size_t>(n);
    std::size_t p = 0;
    while (p < len) {
      if (copy) {
        const char* nl = static_cast<const char*>(std::memchr(buf.data() + p, '\n', len - p));
        const char* stop = nl != nullptr ? nl : buf.data() + len;
        line.append(buf.data() + p, static_cast<std::size_t>(stop - (buf.data() + p)));
        // Only one line is wanted, so whatever follows it in the block is dropped. Without a
        // newline, copying goes on in the next block.
        p = len;
        if (nl != nullptr) done = true;
        break;
      }
      if (skip) {
        const char* nl = static_cast<const char*>(std::memchr(buf.data() + p, '\n', len - p));
        if (nl == nullptr) {
          p = len;
          break;
        }
        p = static_cast<std::size_t>(nl - buf.data()) + 1;
        skip = false;
      }
      if (len - p < 27 && n > 0) break;  // the key goes on in the next block
      bool ok = true;
      const char* k = buf.data() + p;
      // The course sits at offset 19 and the race number at 25, two digits each, hence the 27
      // bytes. Testing ok last rejects non-digits whose arithmetic happens to match.
      if (len - p >= 27 && Digits(k + 19, 2, ok) == course && Digits(k + 25, 2, ok) == raceNo && ok) {
        line.clear();
        // p is not moved, so the copy starts with the key and item positions can be counted from
        // the start of the line.
        copy = true;
      } else {
        skip = true;
      }
    }
    // Brings an unfinished key to the front of the buffer; memmove is used because the two ranges
    // may overlap.
    std::memmove(buf.data(), buf.data() + p, len - p);
    len -= p;
    // Checked after the leftover has been handled, so a last line without a newline is still used.
    if (n <= 0) break;
  }
  ::close(fd);
  // The fortieth character must be '7'; otherwise the race is treated as having no odds.
  if (!copy || line.size() < 40 || line[39] != '7') return;
  for (std::size_t i = 0; i < count; ++i) {
    // first counts from 1. For the win odds, starting at 44 with width 8, the items begin at
    // offsets 43, 51 and so on; one beyond a short line is passed over.
    const std::size_t at = first - 1 + i * width;
    if (at + width <= line.size() && line[at] != ' ') item(line.data() + at);
  }
}

int RawRace(RawOdds& o, std::array<RawKaime, 4896>& list, const std::string& base, int course, int raceNo) {
  // Clears the odds of the previous race, since items that are blank or invalid write nothing.
  std::memset(&o, 0, sizeof o);
  const auto file = [&](const char* kind) { return base + kind + "/2024/0602.DAT"; };
  // The three O1 tables follow one another: 44 + 28 × 8 = 268, and 268 + 28 × 12 = 604. Each is
  // fetched by a separate pass over the file.
  RawRead(file("O1"), course, raceNo, 44, 28, 8, [&](const char* s) {
    bool ok = true;
    const int h = Digits(s, 2, ok), v = Digits(s + 2, 4, ok);
    // Odds of zero become all nines, which keeps an entry present in the file apart from one that
    // was never read.
    if (ok && h >= 1 && h <= 24) o.win[h] = v == 0 ? 9999 : v;
  });
  // Only the first six of an item's twelve characters are used: the horse and one four-digit
  // value.
  RawRead(file("O1"), course, raceNo, 268, 28, 12, [&](const char* s) {
    bool ok = true;
    const int h = Digits(s, 2, ok), v = Digits(s + 2, 4, ok);
    if (ok && h >= 1 && h <= 24) o.place[h] = v == 0 ? 9999 : v;
  });
  // Brackets take one digit each, and 36 items cover the pairs of eight brackets including a
  // bracket with itself: 8 × 9 / 2.
  RawRead(file("O1"), course, raceNo, 604, 36, 9, [&](const char* s) {
    bool ok = true;
    const int a = Digits(s, 1, ok), b = Digits(s + 1, 1, ok), v = Digits(s + 2, 5, ok);
    if (ok && a >= 1 && a <= 8 && b >= 1 && b <= 8) o.wakuren[a][b] = v == 0 ? 99999 : v;
  });
  const auto pairs = [&](const char* kind, int (*table)[25], std::size_t width, int oddsWidth, int nines,
                         std::size_t count) {
    // Items start at column 41, right behind the status character that RawRead tests.
    RawRead(file(kind), course, raceNo, 41, count, width, [&](const char* s) {
      bool ok = true;
      const int a = Digits(s, 2, ok), b = Digits(s + 2, 2, ok), v = Digits(s + 4, oddsWidth, ok);
      if (ok && a >= 1 && a <= 24 && b >= 1 && b <= 24) table[a][b] = v == 0 ? nines : v;
    });
  };
  // 18 horses give 18 × 17 / 2 = 153 unordered pairs; O4 below has 306 because order matters
  // there.
  pairs("O2", o.umaren, 13, 6, 999999, 153);
  pairs("O3", o.wide, 17, 5, 99999, 153);
  pairs("O4", o.umatan, 13, 6, 999999, 306);
  const auto triples = [&](const char* kind, int (*table)[25][25], std::size_t width, int oddsWidth, int nines,
                           std::size_t count) {
    RawRead(file(kind), course, raceNo, 41, count, width, [&](const char* s) {
      bool ok = true;
      const int a = Digits(s, 2, ok), b = Digits(s + 2, 2, ok), c = Digits(s + 4, 2, ok),
                v = Digits(s + 6, oddsWidth, ok);
      if (ok && a >= 1 && a <= 24 && b >= 1 && b <= 24 && c >= 1 && c <= 24) table[a][b][c] = v == 0 ? nines : v;
    });
  };
  // 816 is 18 × 17 × 16 / 6, the unordered triples; O6 holds all 4,896 ordered ones.
  triples("O5", o.sanrenpuku, 15, 6, 999999, 816);
  triples("O6", o.sanrentan, 17, 7, 9999999, 4896);

  // Fills the list with the first horse outermost, from 1-2-3 to 18-17-16 at index 4895, which
  // exactly uses up the array.
  int n = 0;
  for (int a = 1; a <= 18; ++a)
    for (int b = 1; b <= 18; ++b)
      for (int c = 1; c <= 18; ++c)
        if (a != b && a != c && b != c)
          list[static_cast<std::size_t>(n++)] = {static_cast<unsigned char>(a), static_cast<unsigned char>(b),
                                                 static_cast<unsigned char>(c), o.sanrentan[a][b][c]};
  return n;
}

// ---- The model ------------------------------------------------------------------------------

int ModelRace(TRace& race, const char* course, int raceNo) {
  race.SetRace(course, static_cast<std::uint8_t>(raceNo), kDay);
  // Set directly to the 18 runners of the generated races, as this function loads odds and no race
  // header.
  race.TorokuTosu = 18;
  if (race.LoadOddsJRA() != 0) throw std::runtime_error("odds not loaded");
  // Sets the first three flags on every horse, from which the benchmark expects all 18 × 17 × 16
  // combinations.
  for (int h = 1; h <= 18; ++h) race.Member[static_cast<std::size_t>(h)].UmaSelect = {1, 1, 1, 0};
  const int count = race.MakeKaime(8, 1);
  int valid = 0;
  for (int i = 0; i < count; ++i) {
    const _KaimeInfo& k = race.KaimeList[static_cast<std::size_t>(i)];
    // Takes the same 8 as MakeKaime, so the two calls must change together. Returning the valid
    // count lets the caller notice both missing and rejected combinations.
    valid += race.IsValidKaime(8, k.Uma1, k.Uma2, k.Uma3) ? 1 : 0;
  }
  return valid;
}

void BM_RaceOddsAndSanrentan(benchmark::State& state) {
  Day& day = TheDay();
  Config = day.config.get();
  auto race = std::make_unique<TRace>(0, 0);
  auto raw = std::make_unique<RawOdds>();
  auto list = std::make_unique<std::array<RawKaime, 4896>>();
  // Joined as plain text, so the database folder must already end in a separator.
  const std::string base = Config->DatabaseDir + "JRA/";
  double modelSeconds = 0, rawSeconds = 0;
  std::int64_t races = 0;
  for (auto _ : state) {
    for (const char* course : kCourses) {
      for (int number = 1; number <= 12; ++number) {
        // Three readings time both sides of one race back to back; the comparison comes after the
        // last and is in neither figure.
        const auto t0 = std::chrono::steady_clock::now();
        const int valid = ModelRace(*race, course, number);
        const auto t1 = std::chrono::steady_clock::now();
        const int built = RawRace(*raw, *list, base, std::atoi(course), number);
        const auto t2 = std::chrono::steady_clock::now();
        // Besides the counts, the odds of the last entry are compared, so both lists must end with
        // the same combination.
        if (valid != 4896 || built != 4896 || race->KaimeList[4895].Odds != (*list)[4895].odds)
          state.SkipWithError("the two sides disagree");
        benchmark::DoNotOptimize(valid);
        benchmark::DoNotOptimize(list->data());
        modelSeconds += std::chrono::duration<double>(t1 - t0).count();
        rawSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++races;
      }
    }
  }
  state.counters["model_us_per_race"] = modelSeconds / static_cast<double>(races) * 1e6;
  state.counters["raw_us_per_race"] = rawSeconds / static_cast<double>(races) * 1e6;
  // Above 1 means that the model took less time than the raw side.
  state.counters["raw_to_model"] = rawSeconds / modelSeconds;
}
// Wall time is used because waiting for file reads does not show up as processor time.
BENCHMARK(BM_RaceOddsAndSanrentan)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
