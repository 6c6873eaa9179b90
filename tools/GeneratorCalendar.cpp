/*
 * Works out race days and their meetings from date arithmetic. PlanDays walks back from yesterday,
 * asks CentralMeetings or LocalMeetings about each candidate date, then reverses the list into
 * date order and appends today. Random sets only the race numbers of local meetings, so the order
 * in which days are planned decides which draw each one gets.
 */
#include "tools/GeneratorCalendar.h"

#include <algorithm>

namespace gen {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

Date CalendarEpoch() { return Date{year{2000}, month{1}, day{1}}; }

int DayPlan::Races() const {
  int n = 0;
  for (const auto& m : meetings) n += m.races;
  return n;
}

namespace {

// Rounds down, not toward zero, so dates before the epoch get blocks of full length: FloorDiv(-1,
// 28) is -1, not 0. b must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

std::vector<Meeting> CentralMeetings(Date date, int courses) {
  const int days = DaysBetween(CalendarEpoch(), date);
  const int block = FloorDiv(days, 28);
  // Each block moves the courses on by three: with n = 3, block 0 holds courses 1, 2, 3 and block
  // 1 holds 4, 5, 6. The second modulo keeps negative blocks within 1..10.
  auto courseOf = [](int b, int k) { return (((b * 3 + k) % 10) + 10) % 10 + 1; };
  const int firstBlock = FloorDiv(DaysBetween(CalendarEpoch(), Date{date.year(), month{1}, day{1}}), 28);
  const int n = std::clamp(courses, 1, 10);
  std::vector<Meeting> meetings;
  for (int k = 0; k < n; ++k) {
    Meeting m;
    const int code = courseOf(block, k);
    m.course = TwoDigits(code);
    m.kai = 1;
    // Replays the rotation from the block containing January 1 and counts the earlier blocks with
    // this course, so no state passes between dates.
    for (int b = firstBlock; b < block; ++b) {
      for (int j = 0; j < n; ++j) {
        if (courseOf(b, j) == code) ++m.kai;
      }
    }
    const int inBlock = days - block * 28;
    // Blocks start on a Saturday like the epoch, so no weekend is split: the second Sunday has
    // inBlock 8 and gives 1 + 2 + 1 = 4.
    m.nichime = std::clamp(1 + 2 * (inBlock / 7) + (Weekday(date) == 7 ? 1 : 0), 1, 12);
    m.races = 12;
    meetings.push_back(m);
  }
  return meetings;
}

std::vector<Meeting> LocalMeetings(Date date, int courses, bool banei, bool forceBanei, Random& random) {
  const int days = DaysBetween(CalendarEpoch(), date);
  const int meeting = FloorDiv(days, 5);
  const int dayOfYear = DaysBetween(Date{date.year(), month{1}, day{1}}, date);
  std::vector<Meeting> meetings;
  const int n = std::clamp(courses, 0, kLocalCourseCount);
  for (int k = 0; k < n; ++k) {
    Meeting m;
    m.course = kLocalCourses[((meeting * n + k) % kLocalCourseCount + kLocalCourseCount) % kLocalCourseCount];
    m.kai = 1 + dayOfYear / 5;
    m.nichime = days - meeting * 5 + 1;
    m.races = random.Between(10, 12);
    meetings.push_back(m);
  }
  const int wd = Weekday(date);
  if (banei && (forceBanei || wd == 6 || wd == 7 || wd == 1)) {
    Meeting m;
    m.course = "83";
    m.banei = true;
    m.kai = 1 + dayOfYear / 21;
    m.nichime = wd == 7 ? 2 : (wd == 1 ? 3 : 1);
    m.races = 11;
    meetings.push_back(m);
  }
  return meetings;
}

}  // namespace

std::vector<DayPlan> PlanDays(const GeneratorOptions& options, bool central, Random& random) {
  std::vector<DayPlan> plans;  // latest first while planning
  auto meetingsOf = [&](Date date, bool today) {
    return central ? CentralMeetings(date, options.centralCourses)
                   : LocalMeetings(date, options.localCourses, options.banei, today, random);
  };
  const bool bySpan = options.spanDays > 0;
  int remaining = bySpan ? 0 : options.races;
  // A span outranks a race count, which outranks a day count; 1 << 20 stands for no day limit.
  int daysLeft = bySpan ? 1 << 20 : options.races > 0 ? 1 << 20 : options.days;
  const Date first = AddDays(options.today, -std::max(options.spanDays, 0));
  for (Date date = AddDays(options.today, -1);
       daysLeft > 0 && (bySpan ? date >= first : (options.races <= 0 || remaining > 0)); date = AddDays(date, -1)) {
    const int wd = Weekday(date);
    if (central && wd != 6 && wd != 7) continue;
    DayPlan plan;
    plan.date = date;
    plan.meetings = meetingsOf(date, false);
    if (plan.meetings.empty()) continue;
    if (!bySpan && options.races > 0) {
      // The earliest day keeps only the races the count leaves, course by course.
      if (plan.Races() > remaining) {
        std::vector<Meeting> kept;
        // With 30 races left, three meetings of 12 become 12, 12 and 6.
        for (auto m : plan.meetings) {
          if (remaining <= 0) break;
          m.races = std::min(m.races, remaining);
          remaining -= m.races;
          kept.push_back(m);
        }
        plan.meetings = kept;
      } else {
        remaining -= plan.Races();
      }
    }
    --daysLeft;
    plans.push_back(std::move(plan));
  }
  std::reverse(plans.begin(), plans.end());
  // Today lies outside the limits above and skips the weekend test, so central meetings can fall
  // on a weekday here.
  if (options.live) {
    DayPlan today;
    today.date = options.today;
    today.today = true;
    today.meetings = meetingsOf(options.today, true);
    if (!today.meetings.empty()) plans.push_back(std::move(today));
  }
  return plans;
}

}  // namespace gen
