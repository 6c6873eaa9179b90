#pragma once
// The race days of the data set: which days race, and which meetings (course, meeting and day
// numbers, number of races) each day holds. Central racing races on Saturdays and Sundays at
// meetings of eight days per course; local racing races every day, Ban'ei (course 83) on
// Saturdays, Sundays and Mondays.

#include <string>
#include <vector>

#include "tools/GeneratorOptions.h"
#include "tools/GeneratorRandom.h"
#include "tools/GeneratorRecord.h"

namespace gen {

inline constexpr const char* kLocalCourses[] = {"30", "35", "36", "42", "43", "44", "45",
                                                "46", "47", "48", "50", "51", "54", "55"};
inline constexpr int kLocalCourseCount = 14;
inline constexpr const char* kLocalCourseNames[] = {"門別", "盛岡", "水沢",   "浦和", "船橋", "大井", "川崎",
                                                    "金沢", "笠松", "名古屋", "園田", "姫路", "高知", "佐賀"};

// The day the calendar counts from (a Saturday).
Date CalendarEpoch();

struct Meeting {
  std::string course;
  int kai = 1;
  int nichime = 1;
  int races = 12;
  bool banei = false;
};

struct DayPlan {
  Date date{};
  std::vector<Meeting> meetings;
  bool today = false;
  int Races() const;
};

// The finished race days before options.today (as many as the options ask for), then today
// when the options want a live race day; in date order.
std::vector<DayPlan> PlanDays(const GeneratorOptions& options, bool central, Random& random);

}  // namespace gen
