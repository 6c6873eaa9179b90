/*
 * Answers local time from a time held for tests or, without one, from the system clock plus an
 * offset. Today() goes through Now() and so follows both. Elapsed() shares the test time but
 * otherwise reads the steady clock, which the offset never touches.
 */
#include "platform/Clock.h"

#include <ctime>
#include <optional>

namespace platform {
namespace {
std::optional<DateTime> g_testNow;
std::chrono::milliseconds g_testStep{0};
std::chrono::milliseconds g_offset{0};  // of a clock started elsewhere than now

DateTime WallNow() {
  using namespace std::chrono;
  const auto sys = time_point_cast<milliseconds>(system_clock::now());
  const std::time_t secs = system_clock::to_time_t(sys);
  std::tm local{};
  localtime_r(&secs, &local);
  // Adding the zone's offset makes the count itself read as local time: 00:30 UTC at +9 h becomes
  // 09:30.
  return DateTime{sys.time_since_epoch() + seconds(local.tm_gmtoff)};
}
}  // namespace

DateTime Clock::Now() {
  if (g_testNow) return *g_testNow;
  return WallNow() + g_offset;
}

// Measured against WallNow(), not Now(), so a second call replaces the earlier offset instead of
// adding to it.
void Clock::StartAt(DateTime start) { g_offset = start - WallNow(); }

Date Clock::Today() { return DateOf(Now()); }

std::chrono::milliseconds Clock::Elapsed() {
  // The step moves the shared test time, so Now() advances too: with a 5 ms step, two readings add
  // 10 ms.
  if (g_testNow) {
    *g_testNow += g_testStep;
    return g_testNow->time_since_epoch();
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void Clock::SetNowForTest(DateTime now) { g_testNow = now; }
void Clock::AdvanceForTest(std::chrono::milliseconds by) {
  if (g_testNow) *g_testNow += by;
}
void Clock::ReleaseForTest() {
  g_testNow.reset();
  g_testStep = std::chrono::milliseconds(0);
}
void Clock::SetStepForTest(std::chrono::milliseconds step) { g_testStep = step; }
bool Clock::IsSetForTest() { return g_testNow.has_value(); }

DateTime MakeDateTime(int year, unsigned month, unsigned day, int hour, int minute, int second,
                      int millisecond) {
  using namespace std::chrono;
  const local_days d{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}};
  return DateTime{d} + hours(hour) + minutes(minute) + seconds(second) + milliseconds(millisecond);
}

Date DateOf(DateTime t) { return Date{std::chrono::floor<std::chrono::days>(t)}; }

std::chrono::milliseconds TimeOfDay(DateTime t) {
  // floor rounds down even before 1970, so the result stays within 0 and 24 h.
  return t - std::chrono::floor<std::chrono::days>(t);
}

DateTime StartOf(Date d) { return DateTime{std::chrono::local_days{d}}; }

}  // namespace platform
