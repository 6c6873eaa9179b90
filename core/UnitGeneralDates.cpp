// Number texts and the date rules: eight-digit dates, period bounds and the racing day.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralRange.h"

namespace {

using namespace std::chrono;

// A date the calendar has, years 1 .. 9999 as the date texts allow.
std::optional<platform::Date> BuildDate(int y, int m, int d) {
  // The range test must come before the casts below, which would wrap in 16 bits: a year of 65537
  // would turn into 1.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return {};
  if (!IsValidYmd(static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(m),
                  static_cast<std::uint16_t>(d))) {
    return {};
  }
  return platform::Date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
}

}  // namespace

bool IsNumeric(std::string_view text) { return TryStrToInt(text).has_value(); }

// Writes one decimal more than asked and removes it again: 1.26 with one digit becomes "1.26" and
// then "1.2", where direct formatting would give "1.3".
std::string FormatFloatCut(std::uint8_t digits, double value) {
  // Fixed notation of the largest double takes 309 digits before the point.
  std::vector<char> buf(340 + digits + 1);
  const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                    std::chars_format::fixed, digits + 1);
  std::string text(buf.data(), result.ptr);
  if (!text.empty()) text.pop_back();
  return text;
}

// Splits the amount at 10,000 man, which is one oku. The rest is padded to four columns: 12345
// gives "1億2345万円" and 500 gives " 500万円".
std::string FormatManYen(double manYen) {
  const std::int64_t whole = CheckedInt64(std::trunc(manYen), "FormatManYen");
  const std::int64_t oku = whole / 10'000;
  const std::int64_t man = whole % 10'000;
  std::string text;
  if (oku >= 1) text = std::to_string(oku) + "億";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4d", static_cast<int>(man));
  return text + buf + "万円";
}

bool IsValidYmd(std::uint16_t y, std::uint16_t m, std::uint16_t d) {
  if (y == 0 || m == 0 || d == 0 || m > 12) return false;
  // ok() knows month lengths and leap years, so 29 February passes only in a leap year.
  return platform::Date{year{y}, month{m}, day{d}}.ok();
}

bool YmdToDate(std::string_view yyyymmdd, platform::Date& date) {
  // Reset first, so that after a failure the caller does not keep an earlier date.
  date = platform::Date{};
  if (yyyymmdd.size() != 8) return false;
  for (char c : yyyymmdd) {
    if (c < '0' || c > '9') return false;
  }
  const auto number = [&](std::size_t pos, std::size_t len) {
    int value = 0;
    std::from_chars(yyyymmdd.data() + pos, yyyymmdd.data() + pos + len, value);
    return value;
  };
  const auto built = BuildDate(number(0, 4), number(4, 2), number(6, 2));
  if (!built) return false;
  date = *built;
  return true;
}

std::optional<platform::Date> MakeFromDate(int y, int m, int d) {
  // The racing databases start in 1986.
  if (y <= 1985) return BuildDate(1986, 1, 1);
  // A zero month means the whole year, and the day is then ignored.
  if (m == 0) return BuildDate(y, 1, 1);
  if (d == 0) return BuildDate(y, m, 1);
  return BuildDate(y, m, d);
}

std::optional<platform::Date> MakeToDate(int y, int m, int d) {
  if (y == 0) return BuildDate(static_cast<int>(platform::Clock::Today().year()), 12, 31);
  if (m == 0) return BuildDate(y, 12, 31);
  if (d == 0) {
    // Year and month must be checked before the last day is computed from them. February 2024 then
    // gives the 29th.
    if (!BuildDate(y, m, 1)) return {};
    const year_month_day_last last{year{y}, month_day_last{month{static_cast<unsigned>(m)}}};
    return BuildDate(y, m, static_cast<int>(static_cast<unsigned>(last.day())));
  }
  return BuildDate(y, m, d);
}

platform::Date RacingDayOf(platform::DateTime moment) {
  const platform::Date day = platform::DateOf(moment);
  // From 18:00 on, the next day counts. Adding the day through sys_days carries over month and
  // year ends: 31 December becomes 1 January.
  if (platform::TimeOfDay(moment) >= hours(18)) return platform::Date{sys_days{day} + days(1)};
  return day;
}
