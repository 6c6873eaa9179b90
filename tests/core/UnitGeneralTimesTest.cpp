/*
 * Checks the race figures of UnitGeneral: running style from corner positions, time codes,
 * distance and moisture bands, and elapsed-time texts. The functions are called with plain values,
 * mostly at the edges of a band or where rounding decides. The running styles and distance bands
 * are driven by tables that print their input on failure. Only the random minute needs many draws.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "core/UnitGeneral.h"

// The first non-zero corner, in the order 1 to 4, is divided by the number of runners, and the
// ratio picks style 1 to 4: 5/10 and 8/10 give 3, 9/10 gives 4. Without a recorded corner or
// without runners the answer is 0, so nothing is divided by zero.
TEST(UnitGeneralTimes, KyakushitsuByFirstRecordedCorner) {
  struct Case {
    int runners, c1, c2, c3, c4, expected;
  };
  const Case cases[] = {
      {12, 0, 0, 2, 0, 1},  // 2/12 = 0.1667 still 逃げ
      {12, 5, 0, 0, 0, 2},  // 0.4167
      {10, 8, 1, 1, 1, 3},  // corner 1 counts first: 0.8
      {10, 0, 5, 1, 1, 3},  // first non-zero is corner 2
      {10, 9, 0, 0, 0, 4},
      {12, 0, 0, 0, 0, 0},
      {0, 3, 3, 3, 3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetKyakushitsuByCorner(c.runners, c.c1, c.c2, c.c3, c.c4), c.expected)
        << c.runners << ": " << c.c1 << "," << c.c2 << "," << c.c3 << "," << c.c4;
  }
}

// First place at corner 2 or 3 gives 1 at once, even with 0 runners. Otherwise corner 4 is
// measured against t, a third of the field, rounded. For 16 runners t is 5: up to 5 gives 2, 6 to
// 10 gives 3, from 11 on gives 4.
TEST(UnitGeneralTimes, KyakushitsuByLastCornerInThirds) {
  struct Case {
    int runners, c1, c2, c3, c4, expected;
  };
  const Case cases[] = {
      {16, 0, 0, 1, 7, 1},  // led at corner 3
      {16, 0, 1, 0, 9, 1},
      {16, 1, 0, 0, 5, 2},  // corner 1 is not consulted; t = 5
      {16, 0, 0, 0, 6, 3},  {16, 0, 0, 0, 10, 3}, {16, 0, 0, 0, 11, 4},
      {14, 0, 0, 0, 5, 2},  // t = round(4.67) = 5
      {16, 0, 0, 0, 0, 0},  {0, 0, 0, 0, 3, 0},   {0, 0, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetKyakushitsuByLastCorner(c.runners, c.c1, c.c2, c.c3, c.c4), c.expected)
        << c.runners << ": " << c.c1 << "," << c.c2 << "," << c.c3 << "," << c.c4;
  }
}

// The last digit is tenths, the two before it seconds, and a fourth digit minutes. 1345 is 1:34.5,
// so 600 + 345 = 945 tenths. Codes of fewer than three or more than four digits give an empty
// text.
TEST(UnitGeneralTimes, SohaTimeTextsAndTenths) {
  EXPECT_EQ(FormatSohaTime(592), "59:2");
  EXPECT_EQ(FormatSohaTime(1345), "1:34:5");
  EXPECT_EQ(FormatSohaTime(59), "");
  EXPECT_EQ(FormatSohaTime(12345), "");
  EXPECT_EQ(FormatSohaTime(0), "");
  EXPECT_EQ(SohaTimeToTenths(1345), 945);
  EXPECT_EQ(SohaTimeToTenths(592), 592);
  EXPECT_EQ(SohaTimeToTenths(2001), 1201);
}

// The text holds one digit of minutes, two of seconds and two of hundredths: 13456 is 60 + 34 +
// 0.56 = 94.56. Each field is read on its own, so a bad one does not spoil the others.
TEST(UnitGeneralTimes, MiningTimes) {
  EXPECT_DOUBLE_EQ(MiningTimeToSeconds("13456"), 94.56);
  EXPECT_DOUBLE_EQ(MiningTimeToSeconds("1xx56"), 60.56);  // a field that is no number counts 0
  EXPECT_DOUBLE_EQ(MiningTimeToSeconds(""), 0);
  EXPECT_EQ(FormatMinSecText("13456"), "1分34秒56");
  // When the hundredths are absent, the text ends after the seconds.
  EXPECT_EQ(FormatMinSecText("134"), "1分34秒");
}

// The value times the factor gives tenths, which are rounded and written as a four-digit code.
// 2345.6 becomes 2346 = 3 x 600 + 546, hence 3546; small values are filled with zeros on the left.
// A result too large to convert raises an exception.
TEST(UnitGeneralTimes, FormatKijunTime) {
  EXPECT_EQ(FormatKijunTime(945.4, 1), "1345");
  EXPECT_EQ(FormatKijunTime(94.54, 10), "1345");
  EXPECT_EQ(FormatKijunTime(600, 1), "1000");
  EXPECT_EQ(FormatKijunTime(50, 1), "0050");
  EXPECT_EQ(FormatKijunTime(2345.6, 1), "3546");
  EXPECT_THROW(FormatKijunTime(1e300, 1), std::out_of_range);
}

// Scales the time before the last 600 m to a stretch of 600 m. For 1150 m that is (700 - 350) x
// 600 / 550 = 381.8. At 600 m the divisor would be 0, so the answer is 0.
TEST(UnitGeneralTimes, EstimateZenhan3F) {
  EXPECT_EQ(EstimateZenhan3F(1200, 720, 350), 370);
  EXPECT_EQ(EstimateZenhan3F(1150, 700, 350), 382);   // 381.8
  EXPECT_EQ(EstimateZenhan3F(1000, 351, 350), 2);     // 1.5: halves away from zero
  EXPECT_EQ(EstimateZenhan3F(1000, 349, 350), -2);    // -1.5
  EXPECT_EQ(EstimateZenhan3F(600, 350, 340), 0);      // no first part to estimate
}

TEST(UnitGeneralTimes, DistanceBands) {
  struct Case {
    int kyori;
    const char* smile;
  };
  // Both sides of each limit are listed; the upper limit belongs to the lower band. Beyond 9999
  // there is no band and the text is empty.
  const Case cases[] = {{0, "B"},    {200, "B"},  {201, "S"},  {1300, "S"},  {1301, "M"},
                        {1899, "M"}, {1900, "I"}, {2100, "I"}, {2101, "L"},  {2700, "L"},
                        {2701, "E"}, {9999, "E"}, {10000, ""}};
  for (const Case& c : cases) EXPECT_EQ(KyoriToSmile(c.kyori), c.smile) << c.kyori;
  EXPECT_EQ(SmileToName("B"), "ばんえい");
  EXPECT_EQ(SmileToName("S"), "0800～1300（Sprint）");
  EXPECT_EQ(SmileToName("M"), "1301～1899（Mile）");
  EXPECT_EQ(SmileToName("I"), "1900～2100（Intermediate）");
  EXPECT_EQ(SmileToName("L"), "2101～2700（Long）");
  EXPECT_EQ(SmileToName("E"), "2701～9999（Extended）");
  // Letters are matched exactly, so a lower-case s has no name.
  EXPECT_EQ(SmileToName("s"), "");
  EXPECT_EQ(SmileToName(""), "");
}

TEST(UnitGeneralTimes, BaneiMoistureBands) {
  EXPECT_EQ(SuibunToBand(0.9), 1);
  EXPECT_EQ(SuibunToBand(1.0), 2);
  EXPECT_EQ(SuibunToBand(2.95), 3);
  EXPECT_EQ(SuibunToBand(3.0), 4);
  EXPECT_EQ(SuibunBandToName(SuibunToBand(1.5)), "１％台（稍重）");
  EXPECT_EQ(SuibunBandToName(1), "０％台（重）");
  EXPECT_EQ(SuibunBandToName(3), "２％台（稍軽）");
  EXPECT_EQ(SuibunBandToName(4), "３％以上（軽）");
  EXPECT_EQ(SuibunBandToName(0), "");
  EXPECT_EQ(SuibunBandToName(5), "");
}

// The first number is a track code that chooses between the second argument, for turf, and the
// third, for dirt. Any other surface tested gives 0.
TEST(UnitGeneralTimes, PickBySurface) {
  EXPECT_EQ(PickBySurface(17, 1000, 20), 1000);  // turf
  EXPECT_EQ(PickBySurface(55, 1000, 20), 1000);  // jump races run on turf
  EXPECT_EQ(PickBySurface(24, 1000, 20), 20);    // dirt
  EXPECT_EQ(PickBySurface(27, 1000, 20), 0);     // sand is neither
  EXPECT_EQ(PickBySurface(0, 1000, 20), 0);
}

// Only the largest unit that fits is shown and the rest is cut: 59999 ms is 59 seconds, not a
// minute.
TEST(UnitGeneralTimes, FormatElapsedMsInLargestUnit) {
  EXPECT_EQ(FormatElapsedMs(0), "0秒");
  EXPECT_EQ(FormatElapsedMs(59999), "59秒");
  EXPECT_EQ(FormatElapsedMs(60000), "1分");
  EXPECT_EQ(FormatElapsedMs(3599999), "59分");
  EXPECT_EQ(FormatElapsedMs(3600000), "1時間");
  EXPECT_EQ(FormatElapsedMs(10800000), "3時間");
}

TEST(UnitGeneralTimes, RandomMinuteTextStaysBetween10And59) {
  std::set<std::string> seen;
  for (int i = 0; i < 3000; ++i) {
    const std::string m = RandomMinuteText();
    ASSERT_EQ(m.size(), 2u) << m;
    const int value = std::stoi(m);
    ASSERT_GE(value, 10) << m;
    ASSERT_LE(value, 59) << m;
    // Only values within 10 to 59 get this far, so 50 different texts can only mean that each of
    // them was drawn.
    seen.insert(m);
  }
  // Every minute 10 .. 59 turns up (the chance of missing one is about 10^-20).
  EXPECT_EQ(seen.size(), 50u);
}
