/*
 * Conditions typed as text boxes are put through readers, bounds, a validity check and per-item
 * predicates, mostly with tables of cases. Text becomes a whole number or a decimal held in
 * ten-thousandths, and an unreadable or empty box falls back to the default of its item's rule.
 * The predicates then compare a value with the two bounds, and the last tests hold the validity
 * check to the same reading, so both must go through the same bounds. The previous-run distance
 * match stands apart, taking numbers instead of text.
 */
#include "simulation/UnitKaimeJoken.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Kinds and default bounds of the conditions, by item, as the simulation's range predicates and
// the automatic run's runner tests both give them: an empty upper box is 18 for the counts of a
// field, 99 for the ranks, 999.9 for the odds and 999.0 for scores and index values.
TEST(KaimeJoken, RulesByItem) {
  // Bounds are plain numbers for the Integer kind but ten-thousandths for Odds and Score, so
  // 9999000 stands for 999.9 and 10000 for 1.0.
  struct Row {
    KaimeJokenItem item;
    KaimeJokenKind kind;
    std::int64_t lower, upper;
  };
  const Row rows[] = {
      {kJokenTanshoNinki, KaimeJokenKind::Integer, 1, 18},
      {kJokenTanshoOdds, KaimeJokenKind::Odds, 10000, 9999000},
      {kJokenBarei, KaimeJokenKind::Integer, 1, 18},
      {kJokenWakuban, KaimeJokenKind::Integer, 1, 18},
      {kJokenUmaban, KaimeJokenKind::Integer, 1, 18},
      {kJokenZensoNinki, KaimeJokenKind::Integer, 1, 18},
      {kJokenZensoChakujun, KaimeJokenKind::Integer, 1, 18},
      {kJokenZenso4Corner, KaimeJokenKind::Integer, 1, 18},
      {kJokenMingTIMRank, KaimeJokenKind::Integer, 1, 99},
      {kJokenMingOPPRank, KaimeJokenKind::Integer, 1, 99},
      {kJokenMingOPPScore, KaimeJokenKind::Score, 0, 9990000},
      {kJokenCustomSisu, KaimeJokenKind::Score, 0, 9990000},
      {kJokenCustomSisuRank, KaimeJokenKind::Integer, 1, 99},
      {kJokenGaibuSisu, KaimeJokenKind::Score, 0, 9990000},
      {kJokenGaibuSisuRank, KaimeJokenKind::Integer, 1, 99},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.item));
    // The rule table is indexed by the item's own value, so its order has to follow the
    // enumeration. A rule inserted in one and not in the other shifts the rules of later items.
    const KaimeJokenRule& rule = kKaimeJokenRules[r.item];
    EXPECT_EQ(rule.Kind, r.kind);
    EXPECT_EQ(rule.Lower, r.lower);
    EXPECT_EQ(rule.Upper, r.upper);
  }
}

TEST(KaimeJoken, DecimalReading) {
  // The oneDecimal column counts only for readable text; beside std::nullopt its 0 is filler.
  struct Case {
    const char* text;
    std::optional<std::int64_t> value;
    std::int64_t oneDecimal;
  };
  // Digits past the fourth decimal round half up in size: 1.23456 gives 12346, and 9.99999 carries
  // over to 100000. Rounding to one decimal also takes halves away from zero, so -12500 becomes
  // -13000 and not -12000. The fourteen nines are refused although their scaled value, just under
  // 10 to the 18th, would still fit 64 bits, so the reader's limit is tighter than its type.
  const Case cases[] = {
      {"29.95", 299500, 300000}, {"2.96", 29600, 30000},     {"2.94", 29400, 29000},
      {"2.95", 29500, 30000},    {"1.23456", 12346, 12000},  {"0.00005", 1, 0},
      {"-1.25", -12500, -13000}, {"1.", 10000, 10000},       {".5", 5000, 5000},
      {" 7 ", 70000, 70000},     {"+3", 30000, 30000},       {"9.99999", 100000, 100000},
      {"", std::nullopt, 0},     {".", std::nullopt, 0},     {"1.2.3", std::nullopt, 0},
      {"1e3", std::nullopt, 0},  {"12,5", std::nullopt, 0},  {"abc", std::nullopt, 0},
      {"-", std::nullopt, 0},    {"99999999999999", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadJokenDecimal(c.text), c.value);
    // Dereferencing an empty optional is undefined, so the rounding is tried only when a value was
    // read.
    if (c.value) {
      EXPECT_EQ(RoundToOneDecimal(*c.value), c.oneDecimal);
    }
  }
}

TEST(KaimeJoken, IntegerReading) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> value;
  };
  // Apart from outer blanks and a sign, the whole text has to be digits: 12.5 is not cut to 12,
  // and 0x10 is not read up to the x. 2147483648 is one above the 32-bit maximum and gives no
  // value instead of wrapping to a negative one.
  const Case cases[] = {
      {"12", 12},  {" 12 ", 12}, {"-3", -3}, {"+4", 4}, {"2147483647", 2147483647},
      {"2147483648", std::nullopt}, {"12.5", std::nullopt}, {"", std::nullopt},
      {"abc", std::nullopt}, {"0x10", std::nullopt}, {"1 2", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadJokenInteger(c.text), c.value);
  }
}

TEST(KaimeJoken, IntegerKind) {
  using Fn = bool (*)(std::int32_t, std::string_view, std::string_view);
  struct Case {
    Fn fn;
    const char* name;
    std::int32_t value;
    const char* lower;
    const char* upper;
    bool expected;
  };
  // With both boxes empty there is no condition, and even 0 or 30 matches. Once one box is filled,
  // the other takes its default, so an upper 3 means 1..3 and a missing value of 0 fails. A lower
  // of 12.5 becomes 1, so 1 lies within 1..5; cut to 12 it would leave the empty band 12..5. The
  // rank items differ from the field counts only in the upper default, which is why 50 passes
  // there and 19 fails elsewhere.
  const Case cases[] = {
      {IsTanshoNinkiInRange, "no condition, no value", 0, "", "", true},
      {IsTanshoNinkiInRange, "no condition", 30, "", "", true},
      {IsTanshoNinkiInRange, "upper 3: favourite", 1, "", "3", true},
      {IsTanshoNinkiInRange, "upper 3: third", 3, "", "3", true},
      {IsTanshoNinkiInRange, "upper 3: fourth", 4, "", "3", false},
      {IsTanshoNinkiInRange, "upper 3: no popularity", 0, "", "3", false},
      {IsTanshoNinkiInRange, "non-number lower is 1", 1, "abc", "5", true},
      {IsTanshoNinkiInRange, "decimal lower is 1", 1, "12.5", "5", true},
      {IsTanshoNinkiInRange, "popularity 19 over empty upper", 19, "1", "", false},
      {IsTanshoNinkiInRange, "popularity 0 in 1..3", 0, "1", "3", false},
      {IsTanshoNinkiInRange, "popularity 3, empty lower, upper 3", 3, "", "3", true},
      {IsBareiInRange, "age 19 over empty upper", 19, "3", "", false},
      {IsBareiInRange, "age 18", 18, "3", "", true},
      {IsBareiInRange, "age below lower", 2, "3", "", false},
      {IsWakubanInRange, "bracket 8 of 9..", 8, "9", "", false},
      {IsWakubanInRange, "bracket in 2..4", 3, "2", "4", true},
      {IsUmabanInRange, "horse 18 over empty upper", 18, "10", "", true},
      {IsUmabanInRange, "horse 19 over empty upper", 19, "10", "", false},
      {IsUmabanInRange, "horse 19 without a condition", 19, "", "", true},
      {IsZensoNinkiInRange, "last popularity 5 in 1..5", 5, "1", "5", true},
      {IsZensoNinkiInRange, "no last run", 0, "1", "5", false},
      {IsZensoChakujunInRange, "last position 19 over empty upper", 19, "10", "", false},
      {IsZenso4CornerInRange, "corner 19 over empty upper", 19, "10", "", false},
      {IsZensoNinkiInRange, "last popularity 18 over empty upper", 18, "10", "", true},
      {IsMingTIMRankInRange, "rank 50, lower 1, empty upper", 50, "1", "", true},
      {IsZenso4CornerInRange, "corner 2 of 3..", 2, "3", "", false},
      {IsMingTIMRankInRange, "rank 99 over empty upper", 99, "5", "", true},
      {IsMingTIMRankInRange, "rank 100", 100, "5", "", false},
      {IsMingOPPRankInRange, "rank 4 of ..3", 4, "", "3", false},
      {IsCustomSisuRankInRange, "rank 50 over empty upper", 50, "2", "", true},
      {IsGaibuSisuRankInRange, "rank 1 of 1..1", 1, "1", "1", true},
      {IsGaibuSisuRankInRange, "no rank", 0, "", "10", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.fn(c.value, c.lower, c.upper), c.expected) << c.name;
  }
}

TEST(KaimeJoken, OddsKind) {
  struct Case {
    const char* lower;
    const char* upper;
    double odds;
    bool expected;
  };
  // Bounds and odds are both brought to one decimal before they are compared. The odds 0.95 must
  // reach 1.0 although the nearest double lies slightly below 0.95, so plain rounding of the
  // binary value would not do; 0.94 becomes 0.9 and fails.
  const Case cases[] = {
      {"", "", 0.0, true},           // no condition
      {"2.96", "", 2.9, false},      // 2.96 counts as 3.0
      {"2.96", "", 3.0, true},
      {"2.94", "", 2.9, true},       // 2.94 counts as 2.9
      {"29.95", "", 30.0, true},     // 29.95 is 30.0, free of binary error
      {"", "29.95", 30.0, true},
      {"3.0", "", 295 / 10.0, true}, // the odds round as the bounds do
      {"1", "", 1000.0, false},      // empty upper: 999.9
      {"1", "", 999.9, true},
      {"1", "", 0.0, false},         // odds 0 fail a set band
      {"", "5", 0.04, false},        // rounds to 0
      {"x", "", 0.95, true},         // unreadable lower: 1.0
      {"x", "", 0.94, false},
      {"", "5.04", 5.0, true},
      {"", "5.04", 5.1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTanshoOddsInRange(c.lower, c.upper, c.odds), c.expected)
        << c.lower << " .. " << c.upper << " / " << c.odds;
  }
}

TEST(KaimeJoken, ScoreKind) {
  using Fn = bool (*)(std::string_view, std::string_view, double);
  struct Case {
    Fn fn;
    const char* lower;
    const char* upper;
    double value;
    bool expected;
  };
  // A value that is 0 at four places fails a set band even though the default lower bound is 0, so
  // this refusal does not come from the bounds. 0.00004 becomes 0 and fails, while 0.00005 becomes
  // 0.0001 and passes. Unlike odds, bounds keep their four decimals: 60.0001 is 600001 against
  // 600000 and lies outside.
  const Case cases[] = {
      {IsMingOPPScoreInRange, "", "", 0.0, true},
      {IsMingOPPScoreInRange, "1", "", 0.0, false},
      {IsMingOPPScoreInRange, "", "10", 0.00004, false},  // 0 to four places
      {IsMingOPPScoreInRange, "", "10", 0.00005, true},
      {IsMingOPPScoreInRange, "x", "5", 0.5, true},       // unreadable lower: 0
      {IsCustomSisuInRange, "12.5", "", 12.4, false},     // a decimal is a decimal here
      {IsCustomSisuInRange, "12.5", "", 12.5, true},
      {IsCustomSisuInRange, "1", "", 999.0, true},        // empty upper: 999.0
      {IsCustomSisuInRange, "1", "", 999.1, false},
      {IsGaibuSisuInRange, "50.25", "60", 50.25, true},   // compared to four places, unrounded
      {IsGaibuSisuInRange, "50.25", "60", 50.2, false},
      {IsGaibuSisuInRange, "", "60", 60.0001, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.fn(c.lower, c.upper, c.value), c.expected) << c.lower << " .. " << c.upper << " / " << c.value;
  }
}

TEST(KaimeJoken, DistanceChange) {
  // A lastPos of 0 means there was no last run, and the match then fails whatever the distances
  // are. Rows with range false carry an upper of 9999, above every change in the table, so the
  // upper bound never decides them.
  struct Case {
    const char* name;
    std::int32_t lastPos, lastKyori, raceKyori, lower, upper, direction;
    bool range, expected;
  };
  // Direction 0 measures last minus current distance, and other directions current minus last.
  // From 2000 to 1800 is a shortening of 200 and meets a lower bound of 200; from 1600 to 2200 is
  // a lengthening of 600 and exceeds 400. A lower bound of 0 is raised to 1, so an unchanged
  // distance is no lengthening.
  const Case cases[] = {
      {"short 200: 2000 to 1800", 3, 2000, 1800, 200, 9999, 0, false, true},
      {"short 200: 2000 to 1900", 3, 2000, 1900, 200, 9999, 0, false, false},
      {"short 200: no last run", 0, 2000, 1800, 200, 9999, 0, false, false},
      {"long 200..400: 1600 to 2000", 1, 1600, 2000, 200, 400, 1, true, true},
      {"long 200..400: 1600 to 2200", 1, 1600, 2200, 200, 400, 1, true, false},
      {"long 200..400: 1600 to 1700", 1, 1600, 1700, 200, 400, 1, true, false},
      {"long 200: 1600 to 1800", 5, 1600, 1800, 200, 9999, 1, false, true},
      {"long 200: 1600 to 2000", 5, 1600, 2000, 200, 9999, 1, false, true},
      {"long 200: 1600 to 1700", 5, 1600, 1700, 200, 9999, 1, false, false},
      {"lower 0 is 1: same distance", 2, 1600, 1600, 0, 9999, 1, false, false},
      {"lower 0 is 1: one metre", 2, 1600, 1601, 0, 9999, 1, false, true},
      {"any other direction is long", 2, 1600, 1800, 200, 9999, 7, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsZensoKyoriMatch(c.lastPos, c.lastKyori, c.raceKyori, c.lower, c.upper, c.direction, c.range),
              c.expected)
        << c.name;
  }
}

// The check of a pair and the predicate read the boxes alike: a pair the check refuses matches
// no value, and a pair it accepts matches the value at its lower bound.
TEST(KaimeJoken, CheckAgreesWithPredicate) {
  // The texts mix empty, zero, unreadable and over-limit boxes with decimals that sit on a
  // rounding edge. Each item meets all pairs in both orders, so crossed bounds occur as well.
  const char* texts[] = {"", "0", "3", "12.5", "20", "29.95", "3.5", "abc", "999.9", "1000"};
  for (int i = 0; i < kJokenItemCount; ++i) {
    const auto item = static_cast<KaimeJokenItem>(i);
    const bool integer = kKaimeJokenRules[item].Kind == KaimeJokenKind::Integer;
    for (const char* lower : texts) {
      for (const char* upper : texts) {
        // Two empty boxes switch the condition off, and the predicate then accepts values outside
        // the default bounds, so the bounds cannot foretell its answer.
        if (*lower == '\0' && *upper == '\0') continue;
        SCOPED_TRACE(std::to_string(i) + ": " + lower + " .. " + upper);
        const JokenBounds b = ReadJokenBounds(item, lower, upper);
        if (IsJokenRangeValid(item, lower, upper)) {
          // A lower bound of 0 is left out because a value of 0 fails any set band, even one that
          // starts at 0.
          if (b.Lower > 0) {
            // The predicate takes real values, so a scaled bound is divided back: 35000 becomes
            // 3.5. Integer bounds carry no scale.
            EXPECT_TRUE(IsJokenInRange(item, lower, upper, integer ? b.Lower : b.Lower / 10000.0));
          }
          continue;
        }
        // The sweep has to run past the highest upper default: whole numbers go to 130, beyond 99,
        // and decimals to 24000 / 20 = 1200, beyond 999.9. The step of 0.05 is half the precision
        // of the odds, so it also lands on the halves where rounding turns.
        const int steps = integer ? 130 : 24000;
        for (int step = 1; step <= steps; ++step) {
          const double value = integer ? step : step / 20.0;
          // ASSERT ends the test at the first match; EXPECT could report thousands of failures for
          // a single pair.
          ASSERT_FALSE(IsJokenInRange(item, lower, upper, value)) << value;
        }
      }
    }
  }
}

TEST(KaimeJoken, CheckCases) {
  struct Case {
    KaimeJokenItem item;
    const char* lower;
    const char* upper;
    bool valid;
  };
  // A pair is valid when the bounds, after defaults and rounding, are not crossed. Odds of 3.06
  // and 3.04 become 3.1 and 3.0 and are refused, while an unreadable 12.5 turns the last but one
  // pair into 1..3. In the last row the empty lower is 1, above the upper of 0.
  const Case cases[] = {
      {kJokenMingOPPScore, "5", "3.5", false},  // a decimal upper is no empty box
      {kJokenMingOPPScore, "3.5", "5", true},
      {kJokenTanshoOdds, "2.96", "2.95", true},  // both 3.0
      {kJokenTanshoOdds, "3.06", "3.04", false},
      {kJokenBarei, "20", "", false},           // the predicate's own upper default
      {kJokenUmaban, "18", "", true},
      {kJokenUmaban, "19", "", false},
      {kJokenTanshoNinki, "12.5", "3", true},   // an unreadable lower is its default
      {kJokenCustomSisuRank, "", "0", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsJokenRangeValid(c.item, c.lower, c.upper), c.valid) << int(c.item) << " " << c.lower << " .. " << c.upper;
  }
}

}  // namespace
