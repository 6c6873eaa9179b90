/*
 * Turns dates, times and numbers into text and back using fixed separators. Formatters build on
 * one another: FormatCurrency starts from FormatThousands, and DateTimeToStr joins the short date
 * and the long time. The TryStrTo parsers answer an empty optional unless the whole text fits. The
 * flag set by FixProcessFormats is a record that no formatter consults.
 */
#include "core/ProcessFormats.h"

#include "platform/IniFile.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace {

bool g_formatsFixed = false;

struct Clock24 {
  long long hour;
  long long minute;
  long long second;
};

Clock24 SplitTimeOfDay(platform::DateTime time) {
  using namespace std::chrono;
  // Fractions of a second are cut off, not rounded. 32707 seconds split into 9, 5 and 7.
  const auto secs = duration_cast<seconds>(platform::TimeOfDay(time)).count();
  return {secs / 3600, secs / 60 % 60, secs % 60};
}

std::string TwoDigits(long long value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02lld", value);
  return buf;
}

// Empty text answers false, which is how TryStrToInt refuses a lone sign.
bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

}  // namespace

void FixProcessFormats() { g_formatsFixed = true; }
bool ProcessFormatsFixed() { return g_formatsFixed; }

// Zero padding keeps four-digit years at ten characters, the one length TryStrToDate accepts.
std::string FormatShortDate(platform::Date date) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02u/%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return buf;
}

std::string FormatLongDate(platform::Date date) {
  return std::to_string(static_cast<int>(date.year())) + "年" +
         std::to_string(static_cast<unsigned>(date.month())) + "月" +
         std::to_string(static_cast<unsigned>(date.day())) + "日";
}

// Seconds are dropped, so 9:05:59 still reads "9:05".
std::string FormatShortTime(platform::DateTime time) {
  const Clock24 t = SplitTimeOfDay(time);
  return std::to_string(t.hour) + kTimeSeparator + TwoDigits(t.minute);
}

std::string FormatLongTime(platform::DateTime time) {
  const Clock24 t = SplitTimeOfDay(time);
  return std::to_string(t.hour) + kTimeSeparator + TwoDigits(t.minute) + kTimeSeparator +
         TwoDigits(t.second);
}

std::string_view AmPmMark(platform::DateTime time) {
  return SplitTimeOfDay(time).hour < 12 ? kTimeAmString : kTimePmString;
}

std::string DateTimeToStr(platform::DateTime moment) {
  std::string text = FormatShortDate(platform::DateOf(moment));
  // Tested before fractions are cut, so half a second past midnight still shows " 0:00:00".
  if (platform::TimeOfDay(moment) != std::chrono::milliseconds::zero()) {
    text += ' ';
    text += FormatLongTime(moment);
  }
  return text;
}

std::optional<platform::Date> TryStrToDate(std::string_view text) {
  if (text.size() != 10 || text[4] != kDateSeparator || text[7] != kDateSeparator) return {};
  const std::string_view y = text.substr(0, 4), m = text.substr(5, 2), d = text.substr(8, 2);
  // Needed before from_chars, which would accept "-123" as a year or stop early at a stray
  // character. With two or four plain digits the conversions below cannot fail, so their results
  // are not checked.
  if (!AllDigits(y) || !AllDigits(m) || !AllDigits(d)) return {};
  int year = 0;
  unsigned month = 0, day = 0;
  std::from_chars(y.data(), y.data() + y.size(), year);
  std::from_chars(m.data(), m.data() + m.size(), month);
  std::from_chars(d.data(), d.data() + d.size(), day);
  const platform::Date date{std::chrono::year{year}, std::chrono::month{month},
                            std::chrono::day{day}};
  // The calendar type counts year 0 as valid, so it is refused separately. ok() refuses days such
  // as 2023/02/29.
  if (year == 0 || !date.ok()) return {};
  return date;
}

std::string FormatThousands(std::int64_t value) {
  // Work on the magnitude as unsigned so that the most negative value has one too.
  const bool negative = value < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string text;
  if (negative) text += '-';
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in where the digits left are a multiple of three: 1234567 gets one with six
    // left and one with three left. The test on i keeps 123456 from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += kThousandSeparator;
    text += digits[i];
  }
  return text;
}

std::string FormatCurrency(std::int64_t yen) {
  std::string grouped = FormatThousands(yen);
  // Moves the sign ahead of the currency mark: "-1,234" loses its first character and becomes
  // "-\1,234".
  if (yen < 0) return "-" + std::string(kCurrencyString) + grouped.substr(1);
  return std::string(kCurrencyString) + grouped;
}

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!AllDigits(text)) return {};
  // Parse the digits as a magnitude wide enough for -2147483648.
  std::uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // More digits than 64 bits can hold end here with a range error.
  if (ec != std::errc{} || end != text.data() + text.size()) return {};
  if (magnitude > 2147483648ULL) return {};
  const std::int64_t value = negative ? -static_cast<std::int64_t>(magnitude)
                                      : static_cast<std::int64_t>(magnitude);
  // The limit above admits 2147483648 for the negative case; without a minus sign it is refused
  // here.
  if (value > INT32_MAX) return {};
  return static_cast<std::int32_t>(value);
}

std::string FloatToStr(double value) { return platform::FormatGeneralFloat(value); }

std::string FormatFixed(double value, int decimals, int width) {
  char buf[400];  // the widest double in fixed form with a few decimals
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  // A failed conversion gives empty text, which the next step still pads to `width`. Text already
  // longer than `width` is kept whole.
  std::string text = ec == std::errc{} ? std::string(buf, end) : std::string();
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  return text;
}

std::optional<double> TryStrToFloat(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // from_chars takes no leading plus, so it was stripped; without this test "+-3" would then
    // pass as -3.
    if (!text.empty() && text.front() == '-') return {};
  }
  if (text.empty()) return {};
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // from_chars also reads "inf" and "nan", which the finite test refuses; "12.5x" fails because
  // the end is not reached.
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return {};
  return value;
}
