#pragma once
// What the data generator makes: size, seed, the racing areas and the live race day.

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace gen {

struct GeneratorOptions {
  // The central data go to <root>/jv, the local (and Ban'ei) data to <root>/nv.
  std::filesystem::path root;
  std::uint64_t seed = 1;
  // Size per racing area: finished races (when above 0), else race days before today.
  int races = 0;
  int days = 2;
  // When above 0, the finished race days are every race day of the spanDays calendar days
  // before today (races and days are then not used), and each area's horses are as many as let
  // them run about as often as their rest between races allows: most runners of the later days
  // have run before within the span.
  int spanDays = 0;
  bool central = true;
  bool local = true;
  bool banei = true;  // Ban'ei meetings (course 83) among the local ones
  // The race day whose races are under way: its entries are stored, its results, weights,
  // changes, odds and mining come as live data. The finished race days lie before it.
  std::chrono::year_month_day today{std::chrono::year{2024}, std::chrono::month{12}, std::chrono::day{22}};
  bool live = true;
  // Today as a whole racing day to be run under a moving clock: every race of today has its
  // weights, odds before the post and at it, results and payouts in the live data, each record
  // announced at its time (the data link serves what the clock has reached); the morning brings
  // jockey changes and a post-time change, and no scratch.
  bool racingDay = false;
  // Finished race days, counted back from the latest, whose races get stored odds (O1..O6,
  // OA); -1 for all. The odds are the bulk of the data (about 105 KB per race).
  int oddsDays = -1;
  int centralCourses = 3;  // central meetings per race day
  int localCourses = 3;    // local meetings per race day, Ban'ei not counted
  // The records of the import's edge cases: the same record again with an equal, an older
  // and a newer creation date, deletions, cancellations, the other data kinds.
  bool variations = true;
  // When set, the index day files of every kind the program reads without a catalogue go to
  // <indexDataDir>/<folder>/<yyyy>/<mmdd>.DAT (an installation's Data folder), for the
  // finished races.
  std::filesystem::path indexDataDir;
  // With indexDataDir: the live day's races not yet run get their index day lines too, as the
  // index services publish them before the post.
  bool indexUpcoming = false;

  // The fixed set that `make run` starts on: five weeks of racing before the live day, so that
  // the race card has past runs to show, kept small enough to import in well under a minute:
  // two central and two local meetings a day, stored odds for the last week only.
  static GeneratorOptions Demo() {
    GeneratorOptions o;
    o.spanDays = 35;
    o.centralCourses = 2;
    o.localCourses = 2;
    o.oddsDays = 2;
    o.indexUpcoming = true;
    return o;
  }
};

}  // namespace gen
