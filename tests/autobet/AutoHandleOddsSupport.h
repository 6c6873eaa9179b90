#pragma once
// Odds day files for the automatic-betting window's tests: the files the import writes from the
// data link, made from generated records, so that the real run can bet on a hand-made race of
// the race table.

#include <cstdio>
#include <string>

#include "core/ClassConfig.h"
#include "import/ClassDayText.h"
#include "platform/Clock.h"
#include "tests/race/RaceTestSupport.h"
#include "tools/GeneratorOdds.h"
#include "tools/GeneratorRecords.h"

// The six central odds records of race `number` at `course` on `day`, `runners` horses on sale,
// horse h the h-th favourite; false when a record could not be merged into its day file.
inline bool WriteCentralOdds(platform::Date day, const std::string& course, int number, int runners) {
  gen::Race race = GenRaceOf(day, course, number, runners);
  // The odds follow the strength: the lower numbers are the favourites.
  for (gen::Runner& r : race.runners) r.strength = static_cast<double>(runners + 1 - r.number);
  const gen::RaceOdds odds = gen::ComputeOdds(race);
  TDayText days(Config->DatabaseDir, TDayText::Side::Central);
  days.ClearDayText();
  char announced[16];
  std::snprintf(announced, sizeof announced, "%02u%02u0930", static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  bool merged = true;
  for (const char* kind : {"O1", "O2", "O3", "O4", "O5", "O6"}) {
    const std::string record = gen::OddsRecord(kind, race, odds, '1', day, announced, true).bytes();
    merged = merged && ReflectOddsText(days, record, day) == 0;
  }
  days.SaveDayText();
  return merged;
}
