#pragma once
// The race conditions of the index-accuracy check: the checks of the range boxes, and the race
// search over the stored final results.

#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Database.h"

// The outcome of one range check: the bounds, or the warning text and which box is at fault
// (0 the first, 1 the second).
struct TJokenRange {
  bool Ok = true;
  std::string Message;
  int FocusBox = 0;
  int Low = 0;
  int High = 0;
};

// Distance (defaults 0 and 9999) and starters (0 and 99): each non-empty box must hold a number
// above 0; with the range ticked the two boxes are the bounds, without it the first box is both.
TJokenRange CheckKyoriRange(std::string_view box1, std::string_view box2, bool range);
TJokenRange CheckTosuRange(std::string_view box1, std::string_view box2, bool range);
// Race numbers: the first box above 0, the second below 13; bounds default to 0 and 12.
TJokenRange CheckRaceNoRange(std::string_view box1, std::string_view box2);
// Fill rate: at most 100 and 101; a range must go upwards. Restricts nothing.
TJokenRange CheckJusokuRitsuRange(std::string_view box1, std::string_view box2, bool range);

// What the search restricts; -1 (or empty) where nothing is chosen.
struct TSeidoSearch {
  platform::Date From{};
  platform::Date To{};
  int AreaIndex = -1;       // 0 中央, 1 地方, 2 南関東, 3 南関東以外の地方
  std::string CourseCode;   // empty: any
  int TrackIndex = 0;       // 0 any, 1 芝, 2 ダート, 3 障害
  int ShubetsuCode = -1;
  int JokenCode = -1;
  int JuryoCode = -1;
  int KyoriLow = 0, KyoriHigh = 9999;
  int TosuLow = 0, TosuHigh = 99;
  int RaceNoLow = 0, RaceNoHigh = 12;
};

// One found race: its key and what the going filter needs.
struct TSeidoFoundRace {
  platform::Date KaisaiDate{};
  std::string Course;
  int RaceNo = 0;
  int Kyori = 0;
  int TrackCode = 0;
  std::string ShibaBaba;
  std::string DirtBaba;
};

// The races of the conditions, ordered by day, course and race number.
std::vector<TSeidoFoundRace> SearchSeidoRaces(platform::Database& db, const TSeidoSearch& search);
// The SQL text of the search (for the error log).
std::string SeidoSearchSql(const TSeidoSearch& search);
