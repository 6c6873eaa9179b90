/*
 * Pins the betting and runner arithmetic with worked numbers: combination counts and texts,
 * stakes, rounding, payouts, horse flags, frame sizes and sorting. The tests share no fixture, so
 * their order does not matter. Larger case sets sit in local tables whose inputs are streamed into
 * the message, which names the failing row. Amounts and odds out of range must throw
 * std::out_of_range, whereas unknown bet types give 0 or an empty text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "core/UnitGeneral.h"

TEST(UnitGeneralArith, CountKaimeByBetTypeAndHorses) {
  struct Case {
    int kakeshiki, horses, expected;
  };
  // Type 3 pairs frames, not horses: 8 runners give 8 x 7 / 2 = 28, then each frame holding a
  // second runner adds a pair with itself, so 9 runners give 29 and 16 or more give 36. Types 6
  // and 8 count ordered picks, 18 x 17 x 16 = 4896 for type 8.
  const Case cases[] = {
      {1, 0, 0},  {1, 18, 18},   {2, 5, 5},       {3, 1, 0},      {3, 2, 1},
      {3, 8, 28}, {3, 9, 29},    {3, 15, 35},     {3, 16, 36},    {3, 18, 36},
      {4, 1, 0},  {4, 18, 153},  {5, 2, 1},       {6, 1, 0},      {6, 18, 306},
      {7, 2, 0},  {7, 3, 1},     {7, 18, 816},    {8, 2, 0},      {8, 3, 6},
      {8, 18, 4896}, {0, 10, 0}, {9, 10, 0},      {8, 255, 255 * 254 * 253},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountKaime(static_cast<std::uint8_t>(c.kakeshiki),
                         static_cast<std::uint8_t>(c.horses)),
              c.expected)
        << "type " << c.kakeshiki << " horses " << c.horses;
  }
}

TEST(UnitGeneralArith, CalcKingakuByRate) {
  // Mode 1 multiplies: 1000 x 5 = 5000, while 10 x 5 = 50 is lifted to 100. Mode 0 returns the
  // amount untouched and mode 2 gives 0.
  EXPECT_EQ(CalcKingakuByRate(1, 1000, 5), 5000);
  EXPECT_EQ(CalcKingakuByRate(1, 10, 5), 100);  // never below the minimum stake
  EXPECT_EQ(CalcKingakuByRate(1, 1234, 150), 185100);
  EXPECT_EQ(CalcKingakuByRate(0, 1234, 99), 1234);
  EXPECT_EQ(CalcKingakuByRate(2, 1000, 5), 0);
  EXPECT_THROW(CalcKingakuByRate(1, 2'000'000'000, 200), std::out_of_range);
}

TEST(UnitGeneralArith, RoundKingakuByMode) {
  struct Case {
    int kind, amount, mode, expected;
  };
  // Mode 0 rounds up to a hundred and mode 1 down, by value and not by magnitude, so -1250 gives
  // -1200 and -1300. Mode 2 takes the nearest hundred, halves going away from zero. A kind other
  // than 0 gives 0.
  const Case cases[] = {
      {0, 1250, 0, 1300},   {0, 1250, 1, 1200},   {0, 1250, 2, 1300},  {0, 1249, 2, 1200},
      {0, 1201, 0, 1300},   {0, 1299, 1, 1200},   {0, 1200, 0, 1200},  {0, 1200, 1, 1200},
      {0, 1250, 9, 1300},   {0, 0, 0, 0},         {0, 99, 1, 0},       {0, 1, 0, 100},
      {0, -1250, 0, -1200}, {0, -1250, 1, -1300}, {0, -1250, 2, -1300}, {0, -1249, 2, -1200},
      {1, 1250, 0, 0},      {2, 1250, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RoundKingaku(static_cast<std::uint8_t>(c.kind), c.amount,
                           static_cast<std::uint8_t>(c.mode)),
              c.expected)
        << "kind " << c.kind << " amount " << c.amount << " mode " << c.mode;
  }
  EXPECT_THROW(RoundKingaku(0, std::numeric_limits<std::int32_t>::max(), 0), std::out_of_range);
}

TEST(UnitGeneralArith, CalcHaraimodoshiUsesTheTenfoldOdds) {
  // The odds become whole tenths before the stake is applied: 12.3 turns into 123, and 123 x 1000
  // / 10 = 12300.
  EXPECT_EQ(CalcHaraimodoshi(3.4, 100), 340);
  EXPECT_EQ(CalcHaraimodoshi(12.3, 1000), 12300);
  EXPECT_EQ(CalcHaraimodoshi(1.5, 150), 225);
  EXPECT_EQ(CalcHaraimodoshi(1.55, 100), 160);  // 15.5 rounds up to 16
  EXPECT_EQ(CalcHaraimodoshi(2.0, 5'000'000'000LL), 10'000'000'000LL);  // stakes are 64-bit
  EXPECT_EQ(CalcHaraimodoshi(214748364.7, 10), 2147483647);
}

TEST(UnitGeneralArith, CalcHaraimodoshiRefusesOddsBeyond32BitTenfold) {
  EXPECT_THROW(CalcHaraimodoshi(214748364.8, 10), std::out_of_range);
  EXPECT_THROW(CalcHaraimodoshi(-214748364.9, 10), std::out_of_range);
  // NaN compares false with every bound, so a check that just looks for too small or too large
  // would let it through.
  EXPECT_THROW(CalcHaraimodoshi(std::nan(""), 100), std::out_of_range);
  EXPECT_THROW(CalcHaraimodoshi(std::numeric_limits<double>::infinity(), 100), std::out_of_range);
  // The odds pass here, as 10000 tenths; it is the product with the stake that overflows 64 bits.
  EXPECT_THROW(CalcHaraimodoshi(1000.0, std::numeric_limits<std::int64_t>::max()),
               std::out_of_range);
}

TEST(UnitGeneralArith, RatesAndExpectedValue) {
  EXPECT_DOUBLE_EQ(OddsToRate(0), 0);
  EXPECT_DOUBLE_EQ(OddsToRate(4), 25);
  EXPECT_DOUBLE_EQ(CalcKitaiValue(3.0, 40), 120);
  EXPECT_DOUBLE_EQ(CalcKitaiValue(5.0, 0), 0);
}

TEST(UnitGeneralArith, FormatKaimeByBetType) {
  EXPECT_EQ(FormatKaime(1, 3, 11, 14), "03");
  EXPECT_EQ(FormatKaime(2, 12, 0, 0), "12");
  EXPECT_EQ(FormatKaime(3, 1, 8, 0), "01-08");
  EXPECT_EQ(FormatKaime(4, 3, 11, 14), "03-11");
  EXPECT_EQ(FormatKaime(5, 3, 11, 14), "03-11");
  EXPECT_EQ(FormatKaime(6, 11, 3, 14), "11>03");
  EXPECT_EQ(FormatKaime(7, 3, 11, 14), "03-11-14");
  EXPECT_EQ(FormatKaime(8, 14, 3, 11), "14>03>11");
  EXPECT_EQ(FormatKaime(0, 3, 11, 14), "");
  EXPECT_EQ(FormatKaime(9, 3, 11, 14), "");
}

TEST(UnitGeneralArith, UmaFlagsReadOnlyTheFirst18Horses) {
  EXPECT_EQ(UmaFlagsToList("100010000001000000"), "1,5,12");
  EXPECT_EQ(UmaFlagsToList(std::string(18, '0')), "");
  // Seventeen zeros, then seven ones: the first of those is horse 18 and the rest are ignored.
  EXPECT_EQ(UmaFlagsToList("000000000000000001111111"), "18");
  EXPECT_EQ(CountUmaFlags("000000000000000001111111"), 1);
  EXPECT_EQ(CountUmaFlags("111111111111111111"), 18);
  EXPECT_EQ(CountUmaFlags(std::string(18, '0')), 0);
  // A short text counts what it has.
  EXPECT_EQ(UmaFlagsToList("01"), "2");
  EXPECT_EQ(CountUmaFlags(""), 0);
}

TEST(UnitGeneralArith, CountUmaInWakuFollowsTheFrameAllocation) {
  // Every field size fills the eight frames with exactly its runners.
  for (int runners = 9; runners <= 18; ++runners) {
    int total = 0;
    for (int waku = 1; waku <= 8; ++waku) total += CountUmaInWaku(waku, runners);
    EXPECT_EQ(total, runners) << runners;
  }
  struct Case {
    int waku, runners, expected;
  };
  // Second runners go to frame 8 first and then downwards, so 11 runners double frames 8, 7 and 6.
  // The 17th joins frame 8 and the 18th frame 7.
  const Case cases[] = {
      {1, 15, 1}, {1, 16, 2}, {5, 11, 1}, {5, 12, 2}, {6, 10, 1}, {6, 11, 2}, {7, 9, 1},
      {7, 10, 2}, {7, 17, 2}, {7, 18, 3}, {8, 8, 1},  {8, 9, 2},  {8, 16, 2}, {8, 17, 3},
      {3, 4, 1},  {8, 0, 1},  {0, 10, 0}, {9, 10, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountUmaInWaku(c.waku, c.runners), c.expected)
        << "frame " << c.waku << " runners " << c.runners;
  }
}

TEST(UnitGeneralArith, NormalizeChakujunScalesToSixteenRunners) {
  EXPECT_DOUBLE_EQ(NormalizeChakujun(8, 8), 16);
  EXPECT_DOUBLE_EQ(NormalizeChakujun(4, 16), 4);
  EXPECT_DOUBLE_EQ(NormalizeChakujun(3, 0), 3);
}

TEST(UnitGeneralArith, SortPairAndTriple) {
  using Pair = std::pair<std::uint8_t, std::uint8_t>;
  EXPECT_EQ(SortPair(9, 2), Pair(2, 9));
  EXPECT_EQ(SortPair(2, 9), Pair(2, 9));
  EXPECT_EQ(SortTriple(7, 1, 4), (std::array<std::uint8_t, 3>{1, 4, 7}));
  EXPECT_EQ(SortTriple(4, 4, 1), (std::array<std::uint8_t, 3>{1, 4, 4}));
}
