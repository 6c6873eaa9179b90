// Live (速報) data of today: rt/<KIND>/<yyyymmdd>.txt for the day-level fetches and
// rt/<KIND>/<yyyymmdd><course><race>.txt for the per-race ones.
//   0B12 results of the races run so far (RA, SE with the live data kinds 3 to 6, HR 1); on a
//        racing day central racing only
//   0B15 local racing: the race information from the entry list on (RA, SE 2), followed by the
//        results of the races run so far as in 0B12
//   0B11 horse weights (WH)
//   0B14 changes: weather and going (WE), scratches (AV), jockey changes (JC), start-time (TC)
//        and course (CC) changes
//   0B30 odds of one race (O1 .. O6)
//   0B13, 0B17 central mining, time type (DM) and match type (TM), per day and per race

#include <algorithm>

#include "tools/GeneratorAreaWriter.h"
#include "tools/GeneratorRecords.h"

namespace gen {

namespace {

int Hour(const std::string& hhmm) { return (hhmm[0] - '0') * 10 + (hhmm[1] - '0'); }
int Minute(const std::string& hhmm) { return (hhmm[2] - '0') * 10 + (hhmm[3] - '0'); }

std::string HourMinute(int minutes) {
  minutes = std::clamp(minutes, 0, 23 * 60 + 59);
  std::string text;
  for (int v : {minutes / 60, minutes % 60}) {
    text += static_cast<char>('0' + v / 10);
    text += static_cast<char>('0' + v % 10);
  }
  return text;
}

}  // namespace

void AreaWriter::WriteLive(std::size_t first, std::size_t last) {
  const Date today = area_.today;
  const std::string day = DateText(today);
  // Announcements change the races: scratched horses and their odds.
  std::vector<Race> races(area_.races.begin() + static_cast<std::ptrdiff_t>(first),
                          area_.races.begin() + static_cast<std::ptrdiff_t>(last));
  struct Scratch {
    std::size_t race;
    std::size_t runner;
    char kind;
    std::string announced;
  };
  std::vector<Scratch> scratches;
  struct Change {
    std::size_t race;
    std::size_t runner;
    int jockey;
    int burden;
    std::string announced;
  };
  std::vector<Change> changes;
  int startChanged = -1, courseChanged = -1;
  std::vector<std::size_t> firstOfMeeting;
  for (std::size_t k = 0; k < races.size(); ++k) {
    if (k == 0 || races[k].course != races[k - 1].course) firstOfMeeting.push_back(k);
  }
  for (std::size_t m = 0; m < firstOfMeeting.size(); ++m) {
    const std::size_t begin = firstOfMeeting[m];
    const std::size_t end = m + 1 < firstOfMeeting.size() ? firstOfMeeting[m + 1] : races.size();
    std::vector<std::size_t> upcoming;
    for (std::size_t k = begin; k < end; ++k) {
      const bool ahead = races[k].state == RaceState::Upcoming || area_.racingDay;
      if (ahead && races[k].runners.size() >= 8) upcoming.push_back(k);
    }
    // A racing day's results are made already: a scratch would contradict them.
    const std::size_t scratchable = area_.racingDay ? 0 : upcoming.size();
    if (scratchable >= 1) scratches.push_back({upcoming[0], 1, '1', Announced(today, 9, 0)});
    if (scratchable >= 2) scratches.push_back({upcoming[1], 2, '2', Announced(today, 9, 5)});
    if (scratchable >= 3) {
      // Announced and withdrawn again.
      scratches.push_back({upcoming[2], 4, '1', Announced(today, 9, 10)});
      scratches.push_back({upcoming[2], 4, '0', Announced(today, 9, 40)});
    }
    auto otherJockey = [&](int jockey, int step) {
      const int n = static_cast<int>(area_.jockeys.size()) - 1;  // the last one never rides
      const int family = area_.jockeys[static_cast<std::size_t>(jockey)].code / 1000;
      for (int i = 1; i < n; ++i) {
        const int candidate = (jockey + i * step + n * 4) % n;
        if (area_.jockeys[static_cast<std::size_t>(candidate)].code / 1000 == family) return candidate;
      }
      return jockey;
    };
    if (upcoming.size() >= 1) {
      const Runner& r = races[upcoming[0]].runners[0];
      // Two changes of the same horse: the later announcement stands.
      changes.push_back({upcoming[0], 0, otherJockey(r.jockey, 1), r.burden, Announced(today, 9, 30)});
      changes.push_back({upcoming[0], 0, otherJockey(r.jockey, 2), r.burden, Announced(today, 10, 0)});
    }
    if (upcoming.size() >= 2) {
      const Runner& r = races[upcoming[1]].runners[3];
      changes.push_back({upcoming[1], 3, otherJockey(r.jockey, 3), races[upcoming[1]].banei ? r.burden : r.burden - 10,
                         Announced(today, 9, 45)});
    }
    if (m == 0 && !upcoming.empty()) startChanged = static_cast<int>(upcoming.back());
    // Nor may a racing day's course change after its results.
    if (area_.racingDay) continue;
    for (std::size_t k : upcoming) {
      if (courseChanged < 0 && !races[k].banei && races[k].track <= 22 && static_cast<int>(k) != startChanged)
        courseChanged = static_cast<int>(k);
    }
    for (std::size_t k : upcoming) {
      if (courseChanged < 0 && !races[k].banei && static_cast<int>(k) != startChanged)
        courseChanged = static_cast<int>(k);
    }
  }
  for (const Scratch& s : scratches) {
    if (s.kind != '0') races[s.race].runners[s.runner].abnormal = s.kind == '1' ? 1 : 2;
  }
  for (const Scratch& s : scratches) {
    if (s.kind == '0') races[s.race].runners[s.runner].abnormal = 0;
  }

  // A racing day's results carry the post time as changed in the morning.
  std::string newStart;
  if (startChanged >= 0) {
    const Race& race = races[static_cast<std::size_t>(startChanged)];
    newStart = HourMinute(Hour(race.start) * 60 + Minute(race.start) + 10);
  }
  std::string firstStart;
  if (startChanged >= 0 && area_.racingDay) {
    firstStart = races[static_cast<std::size_t>(startChanged)].start;
    races[static_cast<std::size_t>(startChanged)].start = newStart;
  }

  // Results of the races run so far; local racing also serves the entries.
  for (const Race& race : races) {
    if (!central()) {
      files_.Live("0B15", day, RaceRecord(race, '2', today, false));
      for (const Runner& r : race.runners)
        files_.Live("0B15", day, RunnerRecord(world_, area_, race, r, '2', today, false));
    }
  }
  // Odds of each race: the final odds of the races run, interim odds of the others.
  std::vector<RaceOdds> odds;
  for (const Race& race : races) odds.push_back(ComputeOdds(race));
  // Local results follow the local races' entries, where the local link's live fetch reads them;
  // outside a racing day the confirmed-results folder 0B12 serves them as well.
  std::vector<const char*> resultSpecs;
  if (!central()) resultSpecs.push_back("0B15");
  if (central() || !area_.racingDay) resultSpecs.push_back("0B12");
  for (const char* resultSpec : resultSpecs) {
    for (std::size_t k = 0; k < races.size(); ++k) {
      const Race& race = races[k];
      if (race.state != RaceState::Finished) continue;
      files_.Live(resultSpec, day, RaceRecord(race, race.liveKind, today, true));
      for (const Runner& r : race.runners)
        files_.Live(resultSpec, day, RunnerRecord(world_, area_, race, r, race.liveKind, today, true));
      files_.Live(resultSpec, day, PayoutRecord(race, ComputePayouts(race, odds[k]), '1', today));
    }
  }

  // Weights: the races run and the next two of each meeting, an hour before the start.
  for (std::size_t m = 0; m < firstOfMeeting.size(); ++m) {
    const std::size_t begin = firstOfMeeting[m];
    const std::size_t end = m + 1 < firstOfMeeting.size() ? firstOfMeeting[m + 1] : races.size();
    int announcedUpcoming = 0;
    for (std::size_t k = begin; k < end; ++k) {
      const Race& race = races[k];
      if (race.state == RaceState::Upcoming && announcedUpcoming++ >= 2) break;
      const int start = Hour(race.start) * 60 + Minute(race.start) - 60;
      files_.Live("0B11", day, WeightRecord(area_, race, '1', today, Announced(today, start / 60, start % 60)));
    }
  }

  // Changes: weather and going per meeting, scratches, jockeys, start time and course.
  for (std::size_t m = 0; m < firstOfMeeting.size(); ++m) {
    const Race& race = races[firstOfMeeting[m]];
    const int going1 = race.banei ? race.moisture : race.turfGoing;
    const int going2 = race.banei ? race.moisture : race.dirtGoing;
    files_.Live("0B14", day, WeatherRecord(race, '1', today, Announced(today, 8, 30), 1, race.weather, going1, going2));
    files_.Live(
        "0B14", day,
        WeatherRecord(race, '1', today, Announced(today, 11, 30), 2, race.weather == 1 ? 2 : 1, going1, going2));
    const int wetter1 = race.banei ? std::min(255, race.moisture + 5) : std::min(4, race.turfGoing + 1);
    const int wetter2 = race.banei ? wetter1 : std::min(4, race.dirtGoing + 1);
    files_.Live(
        "0B14", day,
        WeatherRecord(race, '1', today, Announced(today, 13, 0), 3, race.weather == 1 ? 2 : 1, wetter1, wetter2));
  }
  for (const Scratch& s : scratches) {
    const Race& race = races[s.race];
    files_.Live("0B14", day, ScratchRecord(area_, race, race.runners[s.runner], s.kind, today, s.announced));
  }
  for (const Change& c : changes) {
    const Race& race = races[c.race];
    files_.Live(
        "0B14", day,
        JockeyChangeRecord(area_, race, race.runners[c.runner], area_.jockeys[static_cast<std::size_t>(c.jockey)],
                           c.burden, '1', today, c.announced));
  }
  if (startChanged >= 0) {
    Race race = races[static_cast<std::size_t>(startChanged)];
    if (!firstStart.empty()) race.start = firstStart;
    files_.Live("0B14", day, StartTimeRecord(race, newStart, '1', today, Announced(today, 10, 15)));
  }
  int newTrack = 0, newDistance = 0;
  if (courseChanged >= 0) {
    const Race& race = races[static_cast<std::size_t>(courseChanged)];
    // Turf races move to the dirt; other races run a longer trip.
    const bool turf = race.track <= 22;
    newTrack = turf ? (race.track <= 16 ? 23 : 24) : race.track;
    newDistance = turf ? race.distance : race.distance + 200;
    files_.Live("0B14", day, CourseChangeRecord(race, newDistance, newTrack, '1', today, Announced(today, 10, 20)));
  }

  for (std::size_t k = 0; k < races.size(); ++k) {
    const Race& race = races[k];
    const bool run = race.state == RaceState::Finished;
    const int at = Hour(race.start) * 60 + Minute(race.start) - (run ? 0 : 60);
    const std::string announced = Announced(today, at / 60, at % 60);
    const std::string key = race.Key();
    // A racing day has the odds of the morning, then the final odds at the post.
    if (area_.racingDay) {
      const int before = Hour(race.start) * 60 + Minute(race.start) - 60;
      for (const char* kind : {"O1", "O2", "O3", "O4", "O5", "O6"}) {
        files_.Live("0B30", key,
                    OddsRecord(kind, race, odds[k], '1', today, Announced(today, before / 60, before % 60), true));
      }
    }
    for (const char* kind : {"O1", "O2", "O3", "O4", "O5", "O6"}) {
      files_.Live("0B30", key, OddsRecord(kind, race, odds[k], run ? '3' : '1', today, announced, true));
    }
  }

  // Central mining: just before the races.
  if (central()) {
    for (const Race& race : races) {
      const std::string hhmm = LastMiningTime(race);
      files_.Live("0B13", day, MiningTimeRecord(race, '3', today, hhmm));
      files_.Live("0B13", race.Key(), MiningTimeRecord(race, '3', today, hhmm));
      files_.Live("0B17", day, MiningMatchRecord(race, '3', today, hhmm));
      files_.Live("0B17", race.Key(), MiningMatchRecord(race, '3', today, hhmm));
    }
  }

  Cell("live.key", day);
  for (const Race& race : races) {
    if (race.state == RaceState::Finished) {
      Cell("live.finished.race", race.Key());
      Cell("live.finished.kind", std::string(1, race.liveKind));
      break;
    }
  }
  for (const Scratch& s : scratches) {
    const std::string name = s.kind == '1' ? "live.scratched" : (s.kind == '2' ? "live.excluded" : "live.withdrawn");
    if (!manifest_.Cell(areaName_, name + ".race").empty()) continue;
    Cell(name + ".race", races[s.race].Key());
    Cell(name + ".number", std::to_string(races[s.race].runners[s.runner].number));
  }
  if (!changes.empty()) {
    const Change& c = changes[1 < changes.size() ? 1 : 0];
    Cell("live.jockeyChange.race", races[c.race].Key());
    Cell("live.jockeyChange.number", std::to_string(races[c.race].runners[c.runner].number));
    Cell("live.jockeyChange.jockey", std::to_string(area_.jockeys[static_cast<std::size_t>(c.jockey)].code));
  }
  if (startChanged >= 0) {
    Cell("live.startChange.race", races[static_cast<std::size_t>(startChanged)].Key());
    Cell("live.startChange.start", newStart);
  }
  if (courseChanged >= 0) {
    Cell("live.courseChange.race", races[static_cast<std::size_t>(courseChanged)].Key());
    Cell("live.courseChange.track", std::to_string(newTrack));
    Cell("live.courseChange.distance", std::to_string(newDistance));
  }
}

}  // namespace gen
