/*
 * Decides whether a runner's value lies between two bounds typed as text. The item picks its kind
 * and default bounds from the rule table; ReadJokenBounds turns the texts, and ValueUnits the
 * value, into integers of the same unit, so that comparing them is exact. The check of a pair and
 * the predicates both go through ReadJokenBounds and so cannot read a box differently. The named
 * predicates only choose the item, while IsZensoKyoriMatch stands apart and compares distances
 * given as integers. No state is kept between calls.
 */
#include "simulation/UnitKaimeJoken.h"

#include <cmath>
#include <cstddef>

#include "core/ProcessFormats.h"

namespace {

constexpr std::int64_t kDecimalLimit = 100'000'000'000'000;  // 10^14, in ten-thousandths too

// Strips spaces and tabs at the ends only; a blank between digits stays and makes a decimal
// unreadable.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The item is the index into the table, so the rows must stay in the order of the enum, and
// kJokenItemCount itself is not a valid item.
const KaimeJokenRule& RuleOf(KaimeJokenItem item) { return kKaimeJokenRules[static_cast<std::size_t>(item)]; }

// The value in the units its item compares; 0 for a value that cannot be held.
std::int64_t ValueUnits(const KaimeJokenRule& rule, double value) {
  if (rule.Kind == KaimeJokenKind::Integer) {
    // Tested before the cast, which is undefined for a double outside the target's range. The 0
    // returned counts as a missing value in IsJokenInRange.
    if (!std::isfinite(value) || std::fabs(value) > 2147483647.0) return 0;
    return static_cast<std::int64_t>(std::trunc(value));
  }
  // 2.96 becomes 29'600 units; the odds kind rounds that to 30'000, the score kind compares it as
  // it is.
  const std::int64_t units = DecimalFromDouble(value).value_or(0);
  return rule.Kind == KaimeJokenKind::Odds ? RoundToOneDecimal(units) : units;
}

}  // namespace

std::optional<std::int32_t> ReadJokenInteger(std::string_view text) { return TryStrToInt(TrimBlanks(text)); }

// Traced for "-1.23456": whole 1, fraction 2345, and the fifth place 6 sets roundUp, giving 10'000
// + 2'345 + 1 = 12'346 and, with the sign, -12'346.
std::optional<std::int64_t> ReadJokenDecimal(std::string_view text) {
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::int64_t whole = 0;
  std::int64_t fraction = 0;  // four places
  int places = 0;
  bool digits = false;
  bool point = false;
  bool roundUp = false;
  for (char c : text) {
    if (c == '.') {
      if (point) return std::nullopt;
      point = true;
      continue;
    }
    if (!IsDigit(c)) return std::nullopt;
    digits = true;
    if (!point) {
      whole = whole * 10 + (c - '0');
      // Whole parts stay below 10^10, so that the scaled value fits the limit. Testing after each
      // digit also keeps a long row of digits from overflowing.
      if (whole >= kDecimalLimit / 10'000) return std::nullopt;
    } else if (places < 4) {
      fraction = fraction * 10 + (c - '0');
      ++places;
    } else if (places == 4) {
      roundUp = c >= '5';  // the fifth place decides; later ones cannot reach a half
      ++places;
    }
  }
  // Rejects an empty text, a lone sign and a lone point.
  if (!digits) return std::nullopt;
  // Pads to four places: "1.5" has fraction 5 after one place and becomes 5'000.
  for (int p = places; p < 4; ++p) fraction *= 10;
  // The sign is put on after rounding, so halves move away from zero on both sides. A carry needs
  // no special case: "0.99995" gives 9'999 + 1 = 10'000.
  std::int64_t value = whole * 10'000 + fraction + (roundUp ? 1 : 0);
  return negative ? -value : value;
}

std::optional<std::int64_t> DecimalFromDouble(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double scaled = std::round(value * 10'000.0);
  // Checked before the cast, since a double too large for the integer type must not be converted.
  if (std::fabs(scaled) >= static_cast<double>(kDecimalLimit)) return std::nullopt;
  return static_cast<std::int64_t>(scaled);
}

// Works on the magnitude because integer division cuts toward zero. 299'500 (29.95) plus 500 is
// 300'000, which stays 300'000 (30.0); -299'500 gives -300'000.
std::int64_t RoundToOneDecimal(std::int64_t tenThousandths) {
  const std::int64_t magnitude = tenThousandths < 0 ? -tenThousandths : tenThousandths;
  const std::int64_t rounded = (magnitude + 500) / 1'000 * 1'000;
  return tenThousandths < 0 ? -rounded : rounded;
}

// Each box falls back to its own default: for the popularity item, "" and "5" give 1 to 5. The
// table's defaults are already in the units of the kind.
JokenBounds ReadJokenBounds(KaimeJokenItem item, std::string_view lower, std::string_view upper) {
  const KaimeJokenRule& rule = RuleOf(item);
  if (rule.Kind == KaimeJokenKind::Integer) {
    return {ReadJokenInteger(lower).value_or(static_cast<std::int32_t>(rule.Lower)),
            ReadJokenInteger(upper).value_or(static_cast<std::int32_t>(rule.Upper))};
  }
  JokenBounds b{ReadJokenDecimal(lower).value_or(rule.Lower), ReadJokenDecimal(upper).value_or(rule.Upper)};
  if (rule.Kind == KaimeJokenKind::Odds) {
    // Bounds are rounded like the value, so a lower bound of "1.04" becomes 1.0 and admits odds of
    // 1.0.
    b.Lower = RoundToOneDecimal(b.Lower);
    b.Upper = RoundToOneDecimal(b.Upper);
  }
  return b;
}

bool IsJokenRangeValid(KaimeJokenItem item, std::string_view lower, std::string_view upper) {
  const JokenBounds b = ReadJokenBounds(item, lower, upper);
  return b.Lower <= b.Upper;
}

bool IsJokenInRange(KaimeJokenItem item, std::string_view lower, std::string_view upper, double value) {
  // Must precede the test for 0, so that a missing value passes when no condition is set. A box
  // holding only blanks is not empty here: it counts as a set condition with the default bound.
  if (lower.empty() && upper.empty()) return true;
  const std::int64_t v = ValueUnits(RuleOf(item), value);
  // Tested after conversion, so odds of 0.04, which round to 0, fail as well. A score of 0 fails
  // even though the default lower bound is 0.
  if (v == 0) return false;
  const JokenBounds b = ReadJokenBounds(item, lower, upper);
  return b.Lower <= v && v <= b.Upper;
}

bool IsTanshoNinkiInRange(std::int32_t value, std::string_view lower, std::string_view upper) {
  return IsJokenInRange(kJokenTanshoNinki, lower, upper, value);
}
// The decimal predicates take the value last, the integer ones take it first.
bool IsTanshoOddsInRange(std::string_view lower, std::string_view upper, double value) {
  return IsJokenInRange(kJokenTanshoOdds, lower, upper, value);
}
bool IsBareiInRange(std::int32_t value, std::string_view lower, std::string_view upper) {
  return IsJokenInRange(kJokenBarei, lower, upper, value);
}
bool IsWakubanInRange(std::int32_t value, std::string_view lower, std::string_view upper) {
  return IsJokenInRange(kJokenWakuban, lower, upper, value);
}
bool IsUmabanInRange(std::int32_t value, std::string_view lower, std::string_view upper) {
  return IsJokenInRange(kJokenUmaban, lower, upper, value);
}
bool IsZensoNinkiInRange(std::int32_t value, std::string_view lower, std::string_view upper) {
  return IsJokenInRange(kJokenZensoNinki, lower, upper, value);
}
bool IsZensoChakujunInRange(std::int32_t value, std::string_view lower, std::string_view upper) {
  return IsJokenInRange(kJokenZensoChakujun, lower, upper, value);
}
bool IsZenso4CornerInRange(std::int32_t value, std::string_view lower, std::string_view upper) {
  return IsJokenInRange(kJokenZenso4Corner, lower, upper, value);
}
bool IsMingTIMRankInRange(std::int32_t value, std::string_view lower, std::string_view upper) {
  return IsJokenInRange(kJokenMingTIMRank, lower, upper, value);
}
bool IsMingOPPRankInRange(std::int32_t value, std::string_view lower, std::string_view upper) {
  return IsJokenInRange(kJokenMingOPPRank, lower, upper, value);
}
bool IsMingOPPScoreInRange(std::string_view lower, std::string_view upper, double value) {
  return IsJokenInRange(kJokenMingOPPScore, lower, upper, value);
}
bool IsCustomSisuInRange(std::string_view lower, std::string_view upper, double value) {
  return IsJokenInRange(kJokenCustomSisu, lower, upper, value);
}
bool IsCustomSisuRankInRange(std::int32_t value, std::string_view lower, std::string_view upper) {
  return IsJokenInRange(kJokenCustomSisuRank, lower, upper, value);
}
bool IsGaibuSisuInRange(std::string_view lower, std::string_view upper, double value) {
  return IsJokenInRange(kJokenGaibuSisu, lower, upper, value);
}
bool IsGaibuSisuRankInRange(std::int32_t value, std::string_view lower, std::string_view upper) {
  return IsJokenInRange(kJokenGaibuSisuRank, lower, upper, value);
}

// With direction 0, a last run of 1800 and a race of 1600 give a change of 200; any other
// direction gives -200, which fails a lower bound of 0 because that is raised to 1. The upper
// bound has no such default: with `range` set, an upper bound of 0 and a lower bound of 0 or more
// match nothing.
bool IsZensoKyoriMatch(std::int32_t lastChakujun, std::int32_t lastKyori, std::int32_t raceKyori,
                       std::int32_t lower, std::int32_t upper, std::int32_t direction, bool range) {
  if (lastChakujun == 0) return false;
  if (lower == 0) lower = 1;
  // Widened to 64 bits before subtracting, so that extreme distances cannot overflow.
  const std::int64_t change = direction == 0 ? std::int64_t{lastKyori} - raceKyori : std::int64_t{raceKyori} - lastKyori;
  if (!range) return change >= lower;
  return lower <= change && change <= upper;
}
