#pragma once
// The one source of "now" in the program. Everything that needs the time of day, today's date
// or a wait asks here, so that tests can set the time and advance it instead of sleeping.

#include <chrono>

namespace platform {

// Local wall-clock time with millisecond resolution. Racing days, file names and log lines all
// speak local time, so the program never converts to a zone.
using DateTime = std::chrono::local_time<std::chrono::milliseconds>;
using Date = std::chrono::year_month_day;

class Clock {
 public:
  // The current local time, or the time a test set.
  static DateTime Now();
  static Date Today();
  // A reading that only moves forward, for measuring how long something took (paces of long
  // runs); only the difference of two readings means anything. Setting the wall clock does not
  // move it; in tests it follows the test time.
  static std::chrono::milliseconds Elapsed();

  // Lets the clock run from `start` on at the wall clock's pace: the demo's aid to watch a
  // racing day from its morning whatever the hour (platform.ini [Demo] ClockStart).
  static void StartAt(DateTime start);

  // Fixes the time for tests; every later Now() answers it until it is advanced or released.
  static void SetNowForTest(DateTime now);
  static void AdvanceForTest(std::chrono::milliseconds by);
  static void ReleaseForTest();
  static bool IsSetForTest();
  // While the time is set for a test: every Elapsed() reading first advances it by `step`, as if
  // the work between two readings took that long (0 stops it). Released with the test time.
  static void SetStepForTest(std::chrono::milliseconds step);
};

// Building blocks for dates and times.
DateTime MakeDateTime(int year, unsigned month, unsigned day, int hour = 0, int minute = 0,
                      int second = 0, int millisecond = 0);
Date DateOf(DateTime t);
std::chrono::milliseconds TimeOfDay(DateTime t);
DateTime StartOf(Date d);

}  // namespace platform
