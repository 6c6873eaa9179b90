// Racing arithmetic: bet combinations, stakes, payouts and horse flags.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/UnitGeneral.h"
#include "core/UnitGeneralRange.h"

namespace {

// Pads to at least two digits, so 3 becomes "03"; a value of 100 or more keeps its three digits
// and still fits the buffer.
std::string TwoDigitUma(std::uint8_t uma) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%.2d", static_cast<int>(uma));
  return buf;
}

// Shared by UmaFlagsToList and CountUmaFlags, so that the list and the count agree on longer
// texts.
constexpr std::size_t kFlagHorses = 18;

}  // namespace

std::int32_t CountKaime(std::uint8_t kakeshiki, std::uint8_t horses) {
  const std::int32_t n = horses;
  switch (kakeshiki) {
    case 1:  // 単勝
    case 2:  // 複勝
      return n;
    case 3:  // 枠連: only eight frames, so the count levels off
      if (n < 2) return 0;
      if (n <= 8) return n * (n - 1) / 2;
      // Eight frames give 28 pairs of different frames. Each horse from the ninth on fills one
      // more frame with two horses, which adds a same-frame pair: 10 horses give 30.
      if (n <= 15) return 28 + (n - 8);
      return 36;
    case 4:  // 馬連
    case 5:  // ワイド
      return n < 2 ? 0 : n * (n - 1) / 2;
    case 6:  // 馬単
      return n < 2 ? 0 : n * (n - 1);
    case 7:  // ３連複
      return n < 3 ? 0 : n * (n - 1) * (n - 2) / 6;
    case 8:  // ３連単
      // The largest input, 255, gives 16,386,810, so these products stay well inside 32 bits.
      return n < 3 ? 0 : n * (n - 1) * (n - 2);
    default:
      return 0;
  }
}

std::int32_t CalcKingakuByRate(std::uint8_t mode, std::int32_t amount, double rate) {
  if (mode == 0) return amount;
  if (mode != 1) return 0;
  const double hundreds = std::floor(static_cast<double>(amount) * rate / 100.0);
  const std::int32_t kingaku = CheckedInt32(hundreds * 100.0, "CalcKingakuByRate");
  // The minimum is applied after the range check, so it also lifts zero and negative results to
  // 100.
  return std::max<std::int32_t>(kingaku, 100);
}

std::int32_t RoundKingaku(std::uint8_t stakeKind, std::int32_t amount, std::uint8_t mode) {
  if (stakeKind != 0) return 0;
  // Integer arithmetic: "/" and "%" truncate towards zero.
  std::int64_t hundreds = amount / 100;
  const std::int32_t rest = amount % 100;
  if (mode == 0) {
    // A negative amount needs no step here, because truncation has already moved it up: -150 gives
    // -100.
    if (rest > 0) ++hundreds;
  } else if (mode == 1) {
    // Here truncation has already lowered positive amounts, and only negative ones need the step:
    // -150 gives -200.
    if (rest < 0) --hundreds;
  } else {
    if (rest >= 50) ++hundreds;
    if (rest <= -50) --hundreds;
  }
  // The product is formed in 64 bits, since rounding up near the 32-bit limit can pass it:
  // 2147483647 in mode 0 becomes 2147483700 and throws.
  return CheckedInt32(hundreds * 100, "RoundKingaku");
}

std::int64_t CalcHaraimodoshi(double odds, std::int64_t stake) {
  // Fixing the odds to whole tenths first keeps the payout in integers: odds 2.4 and stake 150
  // give 24 * 150 / 10 = 360.
  const std::int32_t odds10 = CheckedInt32(std::round(odds * 10.0), "CalcHaraimodoshi");
  std::int64_t product = 0;
  // Signed overflow would be undefined behaviour, so the product is tested as it is made.
  if (__builtin_mul_overflow(stake, static_cast<std::int64_t>(odds10), &product)) {
    throw std::out_of_range("CalcHaraimodoshi: payout out of 64-bit range");
  }
  return product / 10;
}

double OddsToRate(double odds) { return odds == 0 ? 0.0 : 100.0 / odds; }

double CalcKitaiValue(double odds, double probability) {
  if (probability == 0) return 0.0;
  // Amounts to odds times probability: odds 4.0 at 30 % give about 120, and 100 means the stake
  // just comes back on average.
  return odds / (100.0 / probability) * 100.0;
}

std::string FormatKaime(std::uint8_t kakeshiki, std::uint8_t uma1, std::uint8_t uma2,
                        std::uint8_t uma3) {
  // All three numbers are formatted whatever the type; those the type does not use are ignored.
  const std::string a = TwoDigitUma(uma1), b = TwoDigitUma(uma2), c = TwoDigitUma(uma3);
  switch (kakeshiki) {
    case 1:
    case 2:
      return a;
    case 3:
    case 4:
    case 5:
      return a + "-" + b;
    case 6:
      return a + ">" + b;
    case 7:
      return a + "-" + b + "-" + c;
    case 8:
      return a + ">" + b + ">" + c;
    default:
      return {};
  }
}

std::string UmaFlagsToList(std::string_view umaFlags) {
  std::string list;
  const std::size_t count = std::min(umaFlags.size(), kFlagHorses);
  for (std::size_t i = 0; i < count; ++i) {
    // Any character other than '1' counts as not set, and the position gives the number: "0101"
    // becomes "2,4".
    if (umaFlags[i] != '1') continue;
    if (!list.empty()) list += ',';
    list += std::to_string(i + 1);
  }
  return list;
}

int CountUmaFlags(std::string_view umaFlags) {
  const auto head = umaFlags.substr(0, kFlagHorses);
  return static_cast<int>(std::count(head.begin(), head.end(), '1'));
}

int CountUmaInWaku(int waku, int runners) {
  if (waku < 1 || waku > 8) return 0;
  if (runners < 9) return 1;
  // Runners from which a frame holds two horses (frames 1 .. 8), and three (frames 7, 8).
  static constexpr int kTwoFrom[8] = {16, 15, 14, 13, 12, 11, 10, 9};
  // The three-horse cases must come before the table, which knows only one or two. With 18
  // runners, frames 1 to 6 hold two and frames 7 and 8 three, 18 in all; larger fields get the
  // same answer.
  if (waku == 7 && runners >= 18) return 3;
  if (waku == 8 && runners >= 17) return 3;
  return runners >= kTwoFrom[waku - 1] ? 2 : 1;
}

double NormalizeChakujun(int chakujun, int runners) {
  if (runners == 0) return chakujun;
  // The divisor 16.0 keeps the division in floating point: 9th of 18 gives 9 / 1.125 = 8.
  return chakujun / (runners / 16.0);
}

std::pair<std::uint8_t, std::uint8_t> SortPair(std::uint8_t a, std::uint8_t b) {
  return {std::min(a, b), std::max(a, b)};
}

std::array<std::uint8_t, 3> SortTriple(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  std::array<std::uint8_t, 3> sorted{a, b, c};
  // Equal values are kept, so 7, 3, 7 becomes 3, 7, 7.
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}
