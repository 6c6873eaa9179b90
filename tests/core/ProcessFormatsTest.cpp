/*
 * Pins the exact texts that the date, time and number formatters produce and the inputs that the
 * parsers accept. The TryStr functions report a refusal as nullopt, and the short date form is
 * checked both ways: what FormatShortDate writes, TryStrToDate must read back. The edge values
 * matter most here: midnight, noon, leap days, the smallest 64-bit integer and decimals that lie
 * on or near a rounding tie.
 */
#include "core/ProcessFormats.h"

#include <gtest/gtest.h>

#include <limits>

using namespace std::chrono;
using platform::MakeDateTime;

namespace {
platform::Date Ymd(int y, unsigned m, unsigned d) { return platform::Date{year{y}, month{m}, day{d}}; }
}  // namespace

TEST(ProcessFormats, Dates) {
  EXPECT_EQ(FormatShortDate(Ymd(2024, 3, 9)), "2024/03/09");
  EXPECT_EQ(FormatShortDate(Ymd(1986, 12, 31)), "1986/12/31");
  EXPECT_EQ(FormatLongDate(Ymd(2024, 3, 9)), "2024年3月9日");
  EXPECT_EQ(FormatLongDate(Ymd(2024, 11, 23)), "2024年11月23日");
}

TEST(ProcessFormats, TimesAre24HourWithoutALeadingZero) {
  EXPECT_EQ(FormatShortTime(MakeDateTime(2024, 3, 9, 9, 5, 7)), "9:05");
  EXPECT_EQ(FormatShortTime(MakeDateTime(2024, 3, 9, 0, 0, 0)), "0:00");
  // Times are cut off, not rounded: one millisecond before midnight still shows 23:59.
  EXPECT_EQ(FormatShortTime(MakeDateTime(2024, 3, 9, 23, 59, 59, 999)), "23:59");
  EXPECT_EQ(FormatLongTime(MakeDateTime(2024, 3, 9, 9, 5, 7)), "9:05:07");
  EXPECT_EQ(FormatLongTime(MakeDateTime(2024, 3, 9, 13, 0, 0)), "13:00:00");
  EXPECT_EQ(AmPmMark(MakeDateTime(2024, 3, 9, 11, 59, 59, 999)), "午前");
  EXPECT_EQ(AmPmMark(MakeDateTime(2024, 3, 9, 12, 0, 0)), "午後");
}

TEST(ProcessFormats, DateTimeToStrLeavesOutMidnight) {
  EXPECT_EQ(DateTimeToStr(MakeDateTime(2024, 3, 9)), "2024/03/09");
  EXPECT_EQ(DateTimeToStr(MakeDateTime(2024, 3, 9, 18, 30, 5)), "2024/03/09 18:30:05");
  // The time is left out only at exact midnight. Half a second later it is written, although it
  // prints as 0:00:00.
  EXPECT_EQ(DateTimeToStr(MakeDateTime(2024, 3, 9, 0, 0, 0, 500)), "2024/03/09 0:00:00");
}

TEST(ProcessFormats, TryStrToDateReadsOnlyTheShortDateForm) {
  EXPECT_EQ(TryStrToDate("2024/02/29"), Ymd(2024, 2, 29));
  // The fields must have full width, slashes between them and nothing after them, and must name a
  // real day: 2023 has no 29 February, and year 0000 is refused.
  for (const char* bad : {"2023/02/29", "2024/2/29", "2024-02-29", "0000/01/01", "2024/02/29 ",
                          "2024/13/01", "20240229", "", "abcd/ef/gh"}) {
    EXPECT_EQ(TryStrToDate(bad), std::nullopt) << '"' << bad << '"';
  }
  // Every day written in the short form reads back as itself.
  for (sys_days d = sys_days{Ymd(2023, 12, 1)}; d < sys_days{Ymd(2024, 3, 31)}; d += days{1}) {
    ASSERT_EQ(TryStrToDate(FormatShortDate(platform::Date{d})), platform::Date{d});
  }
}

TEST(ProcessFormats, ThousandsAndCurrency) {
  EXPECT_EQ(FormatThousands(0), "0");
  EXPECT_EQ(FormatThousands(999), "999");
  EXPECT_EQ(FormatThousands(1000), "1,000");
  EXPECT_EQ(FormatThousands(-1234567), "-1,234,567");
  // The smallest value has no positive counterpart in 64 bits, so the digits cannot be obtained by
  // simply negating it.
  EXPECT_EQ(FormatThousands(std::numeric_limits<std::int64_t>::min()),
            "-9,223,372,036,854,775,808");
  EXPECT_EQ(FormatCurrency(0), "\\0");
  EXPECT_EQ(FormatCurrency(1234), "\\1,234");
  // The minus goes before the currency sign. The literal "\\" is a single backslash, the byte that
  // Japanese code pages show as a yen sign.
  EXPECT_EQ(FormatCurrency(-1234), "-\\1,234");
}

TEST(ProcessFormats, IntegersAndDecimalsUseAPoint) {
  EXPECT_EQ(TryStrToInt("-42"), -42);
  EXPECT_EQ(TryStrToInt("4 2"), std::nullopt);
  EXPECT_EQ(FloatToStr(0.1), "0.1");
  EXPECT_EQ(FloatToStr(12.5), "12.5");
  EXPECT_EQ(FloatToStr(3), "3");
  EXPECT_EQ(FloatToStr(-0.25), "-0.25");
  // At most fifteen significant digits are written, which is also why 0.1 comes out without the
  // tail of its binary value.
  EXPECT_EQ(FloatToStr(1.0 / 3), "0.333333333333333");
  EXPECT_EQ(TryStrToFloat("12.5"), 12.5);
  EXPECT_EQ(TryStrToFloat("-3"), -3.0);
  EXPECT_EQ(TryStrToFloat("+2"), 2.0);
  // The whole text must be a number: leading spaces, trailing letters and the words nan and inf
  // are refused, although C's strtod would take them. One sign is allowed, as in "+2".
  for (const char* bad : {"", "1,5", "abc", "1.5x", " 1.5", "nan", "inf", "+-1", "+"}) {
    EXPECT_EQ(TryStrToFloat(bad), std::nullopt) << '"' << bad << '"';
  }
}

// The fixed form is printf's "%W.Pf" of the C locale, rounding included.
TEST(ProcessFormats, FixedDecimalsMatchTheCLocalesPrintf) {
  struct Case {
    double value;
    int decimals, width;
    const char* text;
  };
  // 0.25 and 3.25 are exact ties and go to the even digit, giving 0.2 and 3.2. 0.35 and 2.675 are
  // stored slightly below their decimal value, so they round down. The width is a minimum: 0.25 is
  // padded to four characters, while 112.5 keeps all five. A negative value that rounds to zero
  // keeps its sign.
  const Case cases[] = {
      {112.5, 1, 4, "112.5"}, {5.0, 1, 3, "5.0"},   {0.25, 1, 4, " 0.2"}, {0.35, 1, 4, " 0.3"},
      {2.675, 2, 0, "2.67"},  {12.5, 2, 0, "12.50"}, {-0.04, 1, 0, "-0.0"}, {3.25, 1, 5, "  3.2"},
      {1e20, 2, 0, "100000000000000000000.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals, c.width), c.text) << c.value;
}
