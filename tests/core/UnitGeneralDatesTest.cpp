/*
 * Checks how UnitGeneral reads number and date texts, prints amounts and builds dates. Most tests
 * are plain calls with an expected value, or tables of cases whose input is printed on failure.
 * Nothing carries over from test to test except the process-wide clock, which is pinned only where
 * the current year matters and is released again by a scope object. The date tests look closely at
 * edges: leap years, zero parts, impossible days and the 18:00 change of day.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "core/UnitGeneral.h"

using namespace std::chrono;
using platform::Date;

namespace {

// Wraps plain numbers in chrono types so that expected dates read as year, month, day in the tests
// below.
Date Ymd(int y, unsigned m, unsigned d) { return Date{year{y}, month{m}, day{d}}; }

// Pins the global clock for one scope. The release sits in the destructor, so it also runs when an
// assertion or an exception leaves the test early; otherwise later tests would see the pinned
// time.
struct ScopedTestClock {
  explicit ScopedTestClock(platform::DateTime now) { platform::Clock::SetNowForTest(now); }
  ~ScopedTestClock() { platform::Clock::ReleaseForTest(); }
};

}  // namespace

TEST(UnitGeneralDates, IsNumericMeansAWhole32BitInteger) {
  struct Case {
    const char* text;
    bool numeric;
  };
  // One sign is allowed but needs a digit after it, and blanks are not trimmed. The range is
  // checked as well as the characters: 2147483647 passes and 2147483648, one more, does not.
  // Leading zeros do no harm.
  const Case cases[] = {{"", false},           {"12", true},          {"1.5", false},
                        {"-12", true},         {"+7", true},          {"-", false},
                        {" 12", false},        {"12a", false},        {"2147483647", true},
                        {"2147483648", false}, {"-2147483648", true}, {"-2147483649", false},
                        {"00012", true},       {"99999999999999999999", false}};
  for (const Case& c : cases) EXPECT_EQ(IsNumeric(c.text), c.numeric) << '"' << c.text << '"';
}

// The value is printed with one decimal more than asked for and the last character is then cut.
// With d = 1, 2.36 is cut to 2.3, not rounded to 2.4.
TEST(UnitGeneralDates, FormatFloatCutDropsTheLastDigit) {
  EXPECT_EQ(FormatFloatCut(1, 2.36), "2.3");
  // With d = 0 one decimal is printed, 2.4, and cutting the digit leaves the point standing.
  EXPECT_EQ(FormatFloatCut(0, 2.36), "2.");
  EXPECT_EQ(FormatFloatCut(2, 1.0), "1.00");
  EXPECT_EQ(FormatFloatCut(1, 2.399), "2.4");  // rounded at d + 1 decimals first
  EXPECT_EQ(FormatFloatCut(1, -12.345), "-12.3");
}

// The amount counts units of 10,000 yen, and 10,000 of those make one 億. 12345 splits into 1 and
// 2345. The lower part is padded with blanks to four places and stays even when it is 0; a
// fraction is cut, so 123.5 prints 123.
TEST(UnitGeneralDates, FormatManYen) {
  EXPECT_EQ(FormatManYen(12345), "1億2345万円");
  EXPECT_EQ(FormatManYen(85), "  85万円");
  EXPECT_EQ(FormatManYen(9999), "9999万円");
  EXPECT_EQ(FormatManYen(10000), "1億   0万円");
  EXPECT_EQ(FormatManYen(123.5), " 123万円");
  EXPECT_EQ(FormatManYen(0), "   0万円");
  EXPECT_EQ(FormatManYen(1234567.9), "123億4567万円");
  EXPECT_THROW(FormatManYen(std::numeric_limits<double>::infinity()), std::out_of_range);
}

TEST(UnitGeneralDates, IsValidYmd) {
  struct Case {
    int y, m, d;
    bool valid;
  };
  // Covers the century rule (2000 is a leap year, 2100 is not), 30-day months and a zero in each
  // position. Year 1 is the lowest year accepted here.
  const Case cases[] = {{2024, 2, 29, true},  {2023, 2, 29, false}, {2000, 2, 29, true},
                        {2100, 2, 29, false}, {2024, 4, 30, true},  {2024, 4, 31, false},
                        {2024, 12, 31, true}, {2024, 13, 1, false}, {0, 1, 1, false},
                        {2024, 0, 1, false},  {2024, 1, 0, false},  {1, 1, 1, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidYmd(static_cast<std::uint16_t>(c.y), static_cast<std::uint16_t>(c.m),
                         static_cast<std::uint16_t>(c.d)),
              c.valid)
        << c.y << "-" << c.m << "-" << c.d;
  }
}

TEST(UnitGeneralDates, YmdToDateAcceptsOnlyRealEightDigitDates) {
  Date date = Ymd(1999, 1, 1);
  EXPECT_TRUE(YmdToDate("20240229", date));
  EXPECT_EQ(date, Ymd(2024, 2, 29));

  // Each text breaks one rule: no such day, all zeros, blanks, seven or nine characters,
  // separators, month 13, a letter at the end, or nothing at all.
  for (const char* bad : {"20230229", "00000000", "        ", "2024022", "202402290", "2024-2-1",
                          "20241301", "20240431", "21000229", "2024022a", ""}) {
    // Set to a real date before each call, so that the check for Date{} proves the failing call
    // itself reset it.
    date = Ymd(1999, 1, 1);
    EXPECT_FALSE(YmdToDate(bad, date)) << '"' << bad << '"';
    EXPECT_EQ(date, Date{}) << "failure leaves date 0 for \"" << bad << '"';
  }
}

// Builds the lower end of a date range. A year below 1986, 0 included, gives 1986-01-01 and the
// month and day are ignored. A zero month means January 1st whatever the day, and a zero day means
// the 1st.
TEST(UnitGeneralDates, MakeFromDate) {
  EXPECT_EQ(MakeFromDate(0, 5, 3), Ymd(1986, 1, 1));
  EXPECT_EQ(MakeFromDate(1985, 5, 3), Ymd(1986, 1, 1));
  EXPECT_EQ(MakeFromDate(1986, 5, 3), Ymd(1986, 5, 3));
  EXPECT_EQ(MakeFromDate(2020, 0, 15), Ymd(2020, 1, 1));
  EXPECT_EQ(MakeFromDate(2020, 5, 0), Ymd(2020, 5, 1));
  EXPECT_EQ(MakeFromDate(2020, 5, 3), Ymd(2020, 5, 3));
  // Parts that are given but form no date yield nullopt; they are not moved to the nearest real
  // day.
  EXPECT_EQ(MakeFromDate(2021, 2, 29), std::nullopt);
  EXPECT_EQ(MakeFromDate(2020, 13, 0), std::nullopt);
  EXPECT_EQ(MakeFromDate(10000, 0, 0), std::nullopt);
}

TEST(UnitGeneralDates, MakeToDate) {
  // Year 0 takes the year from the clock, so the clock must be pinned or the first expectation
  // would depend on when the test runs.
  ScopedTestClock clock(platform::MakeDateTime(2023, 6, 10, 12));
  EXPECT_EQ(MakeToDate(0, 5, 3), Ymd(2023, 12, 31));  // the current year
  EXPECT_EQ(MakeToDate(2020, 0, 5), Ymd(2020, 12, 31));
  // Zero parts stretch to the end here, the mirror of MakeFromDate: day 0 becomes the last day of
  // that month, the 29th or 28th in February by leap year.
  EXPECT_EQ(MakeToDate(2020, 2, 0), Ymd(2020, 2, 29));
  EXPECT_EQ(MakeToDate(2021, 2, 0), Ymd(2021, 2, 28));
  EXPECT_EQ(MakeToDate(2020, 4, 0), Ymd(2020, 4, 30));
  EXPECT_EQ(MakeToDate(2020, 12, 0), Ymd(2020, 12, 31));
  EXPECT_EQ(MakeToDate(2020, 5, 3), Ymd(2020, 5, 3));
  EXPECT_EQ(MakeToDate(2021, 2, 30), std::nullopt);
  EXPECT_EQ(MakeToDate(2020, 13, 0), std::nullopt);
  // Only 0 stands for the current year; a negative year is refused.
  EXPECT_EQ(MakeToDate(-1, 1, 1), std::nullopt);
}

// From 18:00 on, a moment belongs to the next calendar day. 17:59:59.999 still counts as the 9th
// and 18:00:00 as the 10th; the step also carries over a leap day and the end of a year.
TEST(UnitGeneralDates, RacingDayChangesAt18) {
  using platform::MakeDateTime;
  EXPECT_EQ(RacingDayOf(MakeDateTime(2024, 3, 9, 0, 0, 0)), Ymd(2024, 3, 9));
  EXPECT_EQ(RacingDayOf(MakeDateTime(2024, 3, 9, 17, 59, 59)), Ymd(2024, 3, 9));
  EXPECT_EQ(RacingDayOf(MakeDateTime(2024, 3, 9, 17, 59, 59, 999)), Ymd(2024, 3, 9));
  EXPECT_EQ(RacingDayOf(MakeDateTime(2024, 3, 9, 18, 0, 0)), Ymd(2024, 3, 10));
  EXPECT_EQ(RacingDayOf(MakeDateTime(2024, 2, 28, 20, 0, 0)), Ymd(2024, 2, 29));
  EXPECT_EQ(RacingDayOf(MakeDateTime(2023, 12, 31, 23, 59, 0)), Ymd(2024, 1, 1));
}
