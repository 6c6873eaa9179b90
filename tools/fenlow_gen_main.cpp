// fenlow-gen: writes a synthetic data set into data-link roots (see tools/Generator.h).

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "tools/Generator.h"
#include "tools/GeneratorRecord.h"

namespace {

// Printed by Usage for --help as well as for a refused command line. The defaults named here are
// text only: the real ones come from GeneratorOptions, so a change there needs a change here too.
constexpr const char* kUsage =
    "usage: fenlow-gen --root DIR [options]\n"
    "  --root DIR         write the central data to DIR/jv and the local data to DIR/nv\n"
    "  --seed N           seed of the data set (default 1)\n"
    "  --races N          finished races per area (default: by --days)\n"
    "  --days N           finished race days per area (default 2)\n"
    "  --span-days N      every race day of the N days before today, horses running repeatedly\n"
    "  --central          central racing (courses 01-10)\n"
    "  --local            local racing (courses 30-57)\n"
    "  --banei            Ban'ei racing (course 83, in the local root)\n"
    "                     without any of the three: all of them\n"
    "  --today YYYYMMDD   the race day with live data (default 20241222)\n"
    "  --no-live          no race day with live data\n"
    "  --racing-day       every race of the live day run, its records announced by the clock\n"
    "  --odds-days N      finished race days, latest first, with stored odds (default: all)\n"
    "  --no-variations    leave out the records of the import's edge cases\n"
    "  --demo             the fixed set of the demo installation (five weeks, see --span-days)\n"
    "  --manifest FILE    where the manifest goes (default DIR/manifest.txt)\n"
    "  --index-data DIR   write the index day files of every kind to DIR (an installation's Data)\n";

// Takes the text only when from_chars reads it to its very end: "12x" stops at the x and is
// refused, as are an empty text, a leading "+" or space, and a number too big for long long. A
// minus sign is accepted, so callers check the range themselves. After a refusal value may already
// hold the digits read so far.
bool ParseInt(std::string_view text, long long& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool ParseDate(std::string_view text, std::chrono::year_month_day& date) {
  long long value = 0;
  if (text.size() != 8 || !ParseInt(text, value)) return false;
  // 20241222 splits into 20241222 / 10000 = 2024, 202412 % 100 = 12 and 20241222 % 100 = 22.
  date = std::chrono::year_month_day{std::chrono::year{static_cast<int>(value / 10000)},
                                     std::chrono::month{static_cast<unsigned>(value / 100 % 100)},
                                     std::chrono::day{static_cast<unsigned>(value % 100)}};
  // Eight digits need not form a date: 20250229 is refused here. By then date is already
  // overwritten, which does no harm as main ends on a refusal.
  return date.ok();
}

// A null problem means help was asked for: usage goes to stdout with exit code 0. Otherwise the
// problem and the usage go to stderr with code 2, which keeps a refused command line apart from a
// failed run, code 1.
int Usage(const char* problem) {
  if (problem) std::fprintf(stderr, "fenlow-gen: %s\n", problem);
  std::fputs(kUsage, problem ? stderr : stdout);
  return problem ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  gen::GeneratorOptions options;
  bool demo = false, central = false, local = false, banei = false;
  std::string manifestPath;
  // The demo preset comes first; the other options change it.
  for (int i = 1; i < argc; ++i) demo = demo || std::strcmp(argv[i], "--demo") == 0;
  // The preset replaces the whole options object, so it must be applied before the main loop;
  // applied inside it, it would wipe out the options read before --demo.
  if (demo) options = gen::GeneratorOptions::Demo();
  bool haveRoot = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Steps i onto the value, so the loop goes on behind it. When the option is the last argument
    // it returns false and the option is reported as incomplete.
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string_view v;
    long long n = 0;
    if (arg == "--help" || arg == "-h") return Usage(nullptr);
    if (arg == "--demo") continue;
    if (arg == "--central")
      central = true;
    else if (arg == "--local")
      local = true;
    else if (arg == "--banei")
      banei = true;
    else if (arg == "--no-live")
      options.live = false;
    else if (arg == "--racing-day")
      options.racingDay = true;
    else if (arg == "--no-variations")
      options.variations = false;
    else if (arg == "--root") {
      if (!value(v) || v.empty()) return Usage("--root needs a folder");
      options.root = std::string(v);
      haveRoot = true;
    } else if (arg == "--index-data") {
      if (!value(v) || v.empty()) return Usage("--index-data needs a folder");
      options.indexDataDir = std::string(v);
    } else if (arg == "--manifest") {
      if (!value(v) || v.empty()) return Usage("--manifest needs a file");
      manifestPath = std::string(v);
    } else if (arg == "--seed") {
      if (!value(v) || !ParseInt(v, n) || n < 0) return Usage("--seed needs a number of 0 or more");
      options.seed = static_cast<std::uint64_t>(n);
    } else if (arg == "--races") {
      // The range is checked while n is still a long long, so the cast to int below cannot cut it.
      // Zero is refused because --days uses races = 0 to drop a count.
      if (!value(v) || !ParseInt(v, n) || n < 1 || n > 1000000)
        return Usage("--races needs a number from 1 to 1000000");
      options.races = static_cast<int>(n);
      // Drops a span given earlier, including one from the demo preset. Order therefore matters:
      // "--races 100 --days 5" ends with races 0 and days 5, while "--days 5 --races 100" keeps
      // both numbers.
      options.spanDays = 0;
    } else if (arg == "--days") {
      if (!value(v) || !ParseInt(v, n) || n < 0 || n > 20000) return Usage("--days needs a number from 0 to 20000");
      options.days = static_cast<int>(n);
      options.races = 0;
      options.spanDays = 0;
    } else if (arg == "--span-days") {
      if (!value(v) || !ParseInt(v, n) || n < 1 || n > 20000) return Usage("--span-days needs a number from 1 to 20000");
      options.spanDays = static_cast<int>(n);
    } else if (arg == "--odds-days") {
      if (!value(v) || !ParseInt(v, n) || n < 0 || n > 20000)
        return Usage("--odds-days needs a number from 0 to 20000");
      options.oddsDays = static_cast<int>(n);
    } else if (arg == "--today") {
      if (!value(v) || !ParseDate(v, options.today)) return Usage("--today needs a date YYYYMMDD");
    } else {
      return Usage(("unknown option " + std::string(arg)).c_str());
    }
  }
  if (!haveRoot) return Usage("--root is required");
  // The area flags are gathered first, so that giving none leaves the areas of the defaults or the
  // preset alone, while giving one switches off those not named. "--banei" alone gives central
  // off, local and banei on, and localCourses 0; "--local --banei" leaves localCourses as it was.
  if (central || local || banei) {
    options.central = central;
    options.local = local || banei;
    options.banei = banei;
    // Ban'ei alone: the local root holds only the Ban'ei meetings.
    if (banei && !local) options.localCourses = 0;
  }
  try {
    // The manifest is written from the finished run's result, so when Run throws, nothing is
    // written to the path below.
    const gen::Manifest manifest = gen::Generator(options).Run();
    const std::filesystem::path path =
        manifestPath.empty() ? options.root / "manifest.txt" : std::filesystem::path(manifestPath);
    std::string error;
    if (!gen::WriteManifest(manifest, path, &error)) {
      std::fprintf(stderr, "fenlow-gen: %s\n", error.c_str());
      return 1;
    }
    std::size_t records = 0;
    for (const auto& f : manifest.files) records += f.Records();
    for (const auto& [area, root] : manifest.roots) std::printf("%s: %s\n", area.c_str(), root.c_str());
    std::printf("%zu files, %zu records; manifest %s\n", manifest.files.size(), records, path.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fenlow-gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
