#pragma once
// Whether one value of a runner lies within a condition typed as two texts, a lower and an upper
// bound, as they stand in the boxes of a finishing slot. The runner filter asks them for every
// entry and slot; the screen's check of the boxes reads the boxes through the same rules
// (IsJokenRangeValid), so a pair that passes the check is read by the predicates exactly as the
// check read it.
//
// Three kinds of comparison:
//   integer: a bound is its text as an integer; an empty or non-integer text ("12.5" too) is
//            the default bound.
//   odds:    a bound is its text as a decimal with four places, rounded to one decimal; the
//            value is rounded to one decimal the same way.
//   score:   a bound is its text as a decimal with four places; the value is taken to four
//            places.
// Decimals are held as integers of ten-thousandths, so that rounding and comparing carry no
// binary error: "29.95" rounds to 30.0, never to 29.9. Halves round away from zero.
//
// Both boxes empty pass every value, also a missing one (0). Otherwise a value of 0 fails: an
// entry without the value never meets a set condition.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

enum class KaimeJokenKind : std::uint8_t { Integer, Odds, Score };

// A condition's kind and its default bounds: whole numbers for the integer kind, ten-thousandths
// for the others.
struct KaimeJokenRule {
  KaimeJokenKind Kind;
  std::int64_t Lower;
  std::int64_t Upper;
};

// The conditions of a finishing slot that compare a range.
enum KaimeJokenItem : std::uint8_t {
  kJokenTanshoNinki,
  kJokenTanshoOdds,
  kJokenBarei,
  kJokenWakuban,
  kJokenUmaban,
  kJokenZensoNinki,
  kJokenZensoChakujun,
  kJokenZenso4Corner,
  kJokenMingTIMRank,
  kJokenMingOPPRank,
  kJokenMingOPPScore,
  kJokenCustomSisu,
  kJokenCustomSisuRank,
  kJokenGaibuSisu,
  kJokenGaibuSisuRank,
  kJokenItemCount
};

// The simulation and the automatic run read an empty box alike: the upper default of every
// count of a field (popularity, age, bracket, horse number, last-run position and corner) is 18,
// of the ranks 99.
inline constexpr std::array<KaimeJokenRule, kJokenItemCount> kKaimeJokenRules = {{
    {KaimeJokenKind::Integer, 1, 18},             // 単勝人気
    {KaimeJokenKind::Odds, 10'000, 9'999'000},    // 単勝オッズ, 1.0 .. 999.9
    {KaimeJokenKind::Integer, 1, 18},             // 馬齢
    {KaimeJokenKind::Integer, 1, 18},             // 枠番
    {KaimeJokenKind::Integer, 1, 18},             // 馬番
    {KaimeJokenKind::Integer, 1, 18},             // 前走人気
    {KaimeJokenKind::Integer, 1, 18},             // 前走着順
    {KaimeJokenKind::Integer, 1, 18},             // 前走４角
    {KaimeJokenKind::Integer, 1, 99},             // タイム型順位
    {KaimeJokenKind::Integer, 1, 99},             // 対戦型順位
    {KaimeJokenKind::Score, 0, 9'990'000},        // 対戦型スコア, 0 .. 999.0
    {KaimeJokenKind::Score, 0, 9'990'000},        // カスタム指数
    {KaimeJokenKind::Integer, 1, 99},             // カスタム指数 順位
    {KaimeJokenKind::Score, 0, 9'990'000},        // 外部指数
    {KaimeJokenKind::Integer, 1, 99},             // 外部指数 順位
}};

// ---- The one reading of a box ---------------------------------------------------------------

// A whole number: optional blanks around, an optional sign, digits, within 32 bits.
std::optional<std::int32_t> ReadJokenInteger(std::string_view text);
// A decimal in ten-thousandths: optional blanks around, an optional sign, digits with at most
// one "." (places beyond four round half away from zero); nothing for any other text or a value
// past 10^14.
std::optional<std::int64_t> ReadJokenDecimal(std::string_view text);
// A number in ten-thousandths, half away from zero; nothing for NaN, infinity or a value past
// 10^14.
std::optional<std::int64_t> DecimalFromDouble(double value);
// Ten-thousandths rounded to one decimal (still in ten-thousandths), half away from zero.
std::int64_t RoundToOneDecimal(std::int64_t tenThousandths);

// The two bounds of a condition as its predicate compares them: whole numbers for the integer
// kind, ten-thousandths otherwise (rounded to one decimal for the odds kind).
struct JokenBounds {
  std::int64_t Lower;
  std::int64_t Upper;
};
JokenBounds ReadJokenBounds(KaimeJokenItem item, std::string_view lower, std::string_view upper);

// Whether the pair can match at all: the lower bound is not above the upper one, both read as
// the predicate reads them. The screen's check of a pair.
bool IsJokenRangeValid(KaimeJokenItem item, std::string_view lower, std::string_view upper);

// The predicate of any item; the value is a whole number for the integer kind.
bool IsJokenInRange(KaimeJokenItem item, std::string_view lower, std::string_view upper, double value);

// ---- The predicates by name -----------------------------------------------------------------

bool IsTanshoNinkiInRange(std::int32_t value, std::string_view lower, std::string_view upper);
// Win odds, as odds x 10 / 10.
bool IsTanshoOddsInRange(std::string_view lower, std::string_view upper, double value);
bool IsBareiInRange(std::int32_t value, std::string_view lower, std::string_view upper);
bool IsWakubanInRange(std::int32_t value, std::string_view lower, std::string_view upper);
bool IsUmabanInRange(std::int32_t value, std::string_view lower, std::string_view upper);
bool IsZensoNinkiInRange(std::int32_t value, std::string_view lower, std::string_view upper);
bool IsZensoChakujunInRange(std::int32_t value, std::string_view lower, std::string_view upper);
bool IsZenso4CornerInRange(std::int32_t value, std::string_view lower, std::string_view upper);
bool IsMingTIMRankInRange(std::int32_t value, std::string_view lower, std::string_view upper);
bool IsMingOPPRankInRange(std::int32_t value, std::string_view lower, std::string_view upper);
bool IsMingOPPScoreInRange(std::string_view lower, std::string_view upper, double value);
bool IsCustomSisuInRange(std::string_view lower, std::string_view upper, double value);
bool IsCustomSisuRankInRange(std::int32_t value, std::string_view lower, std::string_view upper);
bool IsGaibuSisuInRange(std::string_view lower, std::string_view upper, double value);
bool IsGaibuSisuRankInRange(std::int32_t value, std::string_view lower, std::string_view upper);

// The change of distance from the last run: "短縮" (direction 0) last - race, "延長" (any
// other direction) race - last, in metres. False without a last run (position 0). A lower bound
// of 0 counts as 1. Without `range` the change must reach the lower bound; with it, lie between
// the bounds.
bool IsZensoKyoriMatch(std::int32_t lastChakujun, std::int32_t lastKyori, std::int32_t raceKyori,
                       std::int32_t lower, std::int32_t upper, std::int32_t direction, bool range);
