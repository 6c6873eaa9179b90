/*
 * Turns the runners that passed the finishing slots into bets on a race's work list. The
 * enumerators walk the pass flags, collapse duplicates for bet types where order does not matter,
 * and hand each combination to one shared routine, which checks it, prices it, compares its odds
 * with the band and appends it. SetPassFlags, the usable numbers, the stake settings and the odds
 * band must be in place before an enumerator runs, because they are read for each combination. A
 * combination that cannot be built is skipped, while another non-zero status stops the enumeration
 * and goes back to the caller.
 */
#include "simulation/ClassSimulationKaime.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralRange.h"
#include "simulation/UnitKaimeJoken.h"

namespace {

constexpr int kOk = 0;
constexpr int kFailure = -999;

// Horse numbers index tables of kMaxUma + 1 elements directly, so 0 and anything above kMaxUma
// must be turned away first.
bool IsUmaban(int h) { return h >= 1 && h <= kMaxUma; }

// Heading of the error entry for a bet type. Type 8 takes the default branch, and only types 4 and
// 5 have a separate test wording because only they have Test methods.
const char* ProcessText(std::uint8_t type, bool test) {
  switch (type) {
    case 1:
      return "馬券シミュレーション - 単勝買い目検証\r\n";
    case 2:
      return "馬券シミュレーション - 複勝買い目検証\r\n";
    case 4:
      return test ? "馬券シミュレーション - 馬連買い目検証だけ\r\n" : "馬券シミュレーション - 馬連買い目検証\r\n";
    case 5:
      return test ? "馬券シミュレーション - ワイド買い目検証だけ\r\n" : "馬券シミュレーション - ワイド買い目検証\r\n";
    case 6:
      return "馬券シミュレーション - 馬単買い目検証\r\n";
    case 7:
      return "馬券シミュレーション - ３連複買い目検証\r\n";
    default:
      return "馬券シミュレーション - ３連単買い目検証\r\n";
  }
}

// Keeps the last two digits and pads with a zero, so the year 2024 gives "24" and the month 7
// gives "07".
std::string TwoDigits(int v) {
  const std::string s = std::to_string(v % 100);
  return s.size() < 2 ? "0" + s : s;
}

// The race and the combination, as the error entry names them.
std::string RaceAndKaime(const TRace& race, const std::vector<int>& umas) {
  const platform::Date d = race.KaisaiDate;
  std::string text = TwoDigits(static_cast<int>(d.year())) + "/" + TwoDigits(static_cast<int>(unsigned(d.month()))) +
                     "/" + TwoDigits(static_cast<int>(unsigned(d.day()))) + "\r\n" +
                     CourseCodeToName(race.KeibajoCode) + "\r\n" + std::to_string(race.RaceNo) + "R\r\n";
  for (std::size_t i = 0; i < umas.size(); ++i) text += (i ? "-" : "") + std::to_string(umas[i]);
  return text;
}

// The odds cell of a checked combination (numbers in the order of the table).
const _OddsCell& CellOf(const TRace& race, std::uint8_t type, int a, int b, int c) {
  // Type 3 and unknown types have no cell here. The exception ends in the catch block of Kaime,
  // which logs it and returns -999.
  switch (type) {
    case 1:
      return race.OddsTansho(a);
    case 2:
      return race.OddsFukusho(a);
    case 4:
      return race.OddsUmaren(a, b);
    case 5:
      return race.OddsWide(a, b);
    case 6:
      return race.OddsUmatan(a, b);
    case 7:
      return race.OddsSanrenpuku(a, b, c);
    case 8:
      return race.OddsSanrentan(a, b, c);
    default:
      throw std::invalid_argument("bet type without combinations");
  }
}

}  // namespace

// Must run again after each filtering of the runners, since the flags are copied here and the
// enumerators read the copy.
void TSimulationKaime::SetPassFlags(const TSimulationFilter& filter) {
  for (int slot = 1; slot <= 3; ++slot) Pass[static_cast<std::size_t>(slot)] = filter.PassFlags(slot);
}

// Both bounds are inclusive and are compared as scaled integers, so a typed bound equal to the
// odds is not missed through binary rounding.
bool TSimulationKaime::IsOddsInRange(double odds) const {
  const std::optional<std::int64_t> value = DecimalFromDouble(odds);
  if (!value || *value == 0) return false;
  // A missing lower bound counts as 0, whereas a missing upper bound leaves the band open at the
  // top.
  if (*value < ReadJokenDecimal(OddsLower).value_or(0)) return false;
  const std::optional<std::int64_t> upper = ReadJokenDecimal(OddsUpper);
  return !upper || *value <= *upper;
}

// The one path by which a combination is tested or added. It puts the numbers in order, validates
// them, fetches the odds cell, works out the stake, applies the band and then, in Add mode,
// appends the bet. Exceptions raised inside the try block become a log entry and -999.
int TSimulationKaime::Kaime(std::uint8_t type, int uma1, int uma2, int uma3, Mode mode) {
  const bool triple = type == 7 || type == 8;
  const bool single = type == 1 || type == 2;
  // The odds are looked up with the smaller number first for unordered types: 7-3 becomes 3-7.
  // Types 6 and 8 keep the order given, because there it states the finishing order.
  if (type == 4 || type == 5) {
    if (uma1 > uma2) std::swap(uma1, uma2);
  } else if (type == 7) {
    int t[3] = {uma1, uma2, uma3};
    std::sort(t, t + 3);
    uma1 = t[0], uma2 = t[1], uma3 = t[2];
  }
  // A number from a condition or a record is checked before it indexes anything.
  if (!IsUmaban(uma1) || (!single && !IsUmaban(uma2)) || (triple && !IsUmaban(uma3))) return kKaimeNotBuildable;
  // Numbers the bet type does not use are forced to 0, which the usability loop below skips and
  // the work list receives as an empty place.
  if (single) uma2 = 0;
  if (!triple) uma3 = 0;
  try {
    for (int h : {uma1, uma2, uma3})
      if (h != 0 && !Usable[static_cast<std::size_t>(h)]) return kKaimeNotBuildable;
    if (!race_.IsValidKaime(type, static_cast<std::uint8_t>(uma1), static_cast<std::uint8_t>(uma2),
                            static_cast<std::uint8_t>(uma3)))
      return kKaimeNotBuildable;
    const _OddsCell& cell = CellOf(race_, type, uma1, uma2, uma3);
    // The stake is worked out before the odds band is applied and before Test mode returns, so an
    // exception raised here gives -999 in both modes.
    const std::int32_t stake =
        RoundKingaku(KingakuMode, CheckedInt32(Kingaku, "stake amount"), HaibunTekichuRitsuKubun);
    // The cell holds odds in tenths, so 125 is compared as 12.5. Outside the band, Add mode
    // answers 0 with nothing appended, and Test mode answers -928 so that its caller can tell the
    // difference.
    if (!IsOddsInRange(cell.Odds / 10.0)) return mode == Mode::Test ? kKaimeNotBuildable : kOk;
    if (mode == Mode::Test) return kOk;
    // The cell's rate is stored in ten-thousandths, so 2,500 is passed as 0.25. The odds go in as
    // stored, still in tenths.
    const int added = list_.AddKaime(0, type, static_cast<std::uint8_t>(uma1), static_cast<std::uint8_t>(uma2),
                                     static_cast<std::uint8_t>(uma3), static_cast<double>(cell.Ritsu) / 10'000.0,
                                     cell.Odds, stake);
    // A refusal by the work list is passed on unchanged, and the enumerators stop on it.
    return added == 0 ? kOk : added;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) {
      // Lists the numbers the bet type uses, in the order left by the sorting above.
      std::vector<int> umas{uma1};
      if (!single) umas.push_back(uma2);
      if (triple) umas.push_back(uma3);
      ErrorLog->WriteError(kFailure, ProcessText(type, mode == Mode::Test) + RaceAndKaime(race_, umas), e.what(), "");
    }
    return kFailure;
  }
}

int TSimulationKaime::AddUmarenKaime(int uma1, int uma2) { return Kaime(4, uma1, uma2, 0, Mode::Add); }
int TSimulationKaime::AddWideKaime(int uma1, int uma2) { return Kaime(5, uma1, uma2, 0, Mode::Add); }
int TSimulationKaime::AddUmatanKaime(int uma1, int uma2) { return Kaime(6, uma1, uma2, 0, Mode::Add); }
int TSimulationKaime::AddSanrenpukuKaime(int uma1, int uma2, int uma3) { return Kaime(7, uma1, uma2, uma3, Mode::Add); }
int TSimulationKaime::AddSanrentanKaime(int uma1, int uma2, int uma3) { return Kaime(8, uma1, uma2, uma3, Mode::Add); }
int TSimulationKaime::TestUmarenKaime(int uma1, int uma2) { return Kaime(4, uma1, uma2, 0, Mode::Test); }
int TSimulationKaime::TestWideKaime(int uma1, int uma2) { return Kaime(5, uma1, uma2, 0, Mode::Test); }

// Takes the first horse from slot 1 and the second from slot 2. Type 6 adds each ordered pair at
// once; the others first collect pairs in a table and add them in ascending order afterwards.
int TSimulationKaime::EnumPairs(std::uint8_t type) {
  try {
    const int e = race_.EntryCount();
    const auto& p1 = Pass[1];
    const auto& p2 = Pass[2];
    const bool ordered = type == 6;
    // Marks unordered pairs by smaller and larger number. If horses 3 and 7 both passed both
    // slots, 3-7 and 7-3 mark the same element and the bet is added once.
    std::array<std::array<bool, kMaxUma + 1>, kMaxUma + 1> found{};
    for (int i = 1; i <= e; ++i) {
      if (!p1[static_cast<std::size_t>(i)]) continue;
      for (int k = 1; k <= e; ++k) {
        if (k == i || !p2[static_cast<std::size_t>(k)]) continue;
        if (ordered) {
          const int status = Kaime(type, i, k, 0, Mode::Add);
          if (status != kOk && status != kKaimeNotBuildable) return status;
        } else {
          found[static_cast<std::size_t>(std::min(i, k))][static_cast<std::size_t>(std::max(i, k))] = true;
        }
      }
    }
    if (ordered) return kOk;
    for (int a = 1; a <= e - 1; ++a) {
      for (int b = a + 1; b <= e; ++b) {
        if (!found[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)]) continue;
        const int status = Kaime(type, a, b, 0, Mode::Add);
        if (status != kOk && status != kKaimeNotBuildable) return status;
      }
    }
    return kOk;
  } catch (const std::exception&) {
    return kFailure;
  }
}

// The three-horse counterpart of EnumPairs, with one slot per horse. A horse that passed several
// slots is never combined with itself.
int TSimulationKaime::EnumTriples(std::uint8_t type, bool ordered) {
  try {
    const int e = race_.EntryCount();
    const auto& p1 = Pass[1];
    const auto& p2 = Pass[2];
    const auto& p3 = Pass[3];
    constexpr std::size_t n = kMaxUma + 1;
    // A flat cube indexed by (a * n + b) * n + c, left empty for ordered types, which add
    // directly. With n = 25, the combination 3-7-12 lies at (3 * 25 + 7) * 25 + 12 = 2,062.
    std::vector<bool> found(ordered ? 0 : n * n * n, false);
    for (int i = 1; i <= e; ++i) {
      if (!p1[static_cast<std::size_t>(i)]) continue;
      for (int k = 1; k <= e; ++k) {
        if (k == i || !p2[static_cast<std::size_t>(k)]) continue;
        for (int l = 1; l <= e; ++l) {
          if (l == i || l == k || !p3[static_cast<std::size_t>(l)]) continue;
          if (ordered) {
            const int status = Kaime(type, i, k, l, Mode::Add);
            if (status != kOk && status != kKaimeNotBuildable) return status;
          } else {
            int s[3] = {i, k, l};
            std::sort(s, s + 3);
            found[(static_cast<std::size_t>(s[0]) * n + static_cast<std::size_t>(s[1])) * n +
                  static_cast<std::size_t>(s[2])] = true;
          }
        }
      }
    }
    if (ordered) return kOk;
    // The upper limits leave room for the larger numbers, so a race with fewer than three entries
    // adds nothing.
    for (int a = 1; a <= e - 2; ++a) {
      for (int b = a + 1; b <= e - 1; ++b) {
        for (int c = b + 1; c <= e; ++c) {
          if (!found[(static_cast<std::size_t>(a) * n + static_cast<std::size_t>(b)) * n + static_cast<std::size_t>(c)])
            continue;
          const int status = Kaime(type, a, b, c, Mode::Add);
          if (status != kOk && status != kKaimeNotBuildable) return status;
        }
      }
    }
    return kOk;
  } catch (const std::exception&) {
    return kFailure;
  }
}

// Reads slot 1 alone; slots 2 and 3 have no influence on single-horse bets.
int TSimulationKaime::EnumSingles(std::uint8_t type) {
  const int e = race_.EntryCount();
  for (int h = 1; h <= e; ++h) {
    if (!Pass[1][static_cast<std::size_t>(h)]) continue;
    const int status = Kaime(type, h, 0, 0, Mode::Add);
    if (status != kOk && status != kKaimeNotBuildable) return status;
  }
  return kOk;
}

int TSimulationKaime::MakeTanshoKaime() { return EnumSingles(1); }
int TSimulationKaime::MakeFukushoKaime() { return EnumSingles(2); }
int TSimulationKaime::EnumUmarenKaime() { return EnumPairs(4); }
int TSimulationKaime::EnumWideKaime() { return EnumPairs(5); }
int TSimulationKaime::EnumUmatanKaime() { return EnumPairs(6); }
int TSimulationKaime::EnumSanrenpukuKaime() { return EnumTriples(7, false); }
int TSimulationKaime::EnumSanrentanKaime() { return EnumTriples(8, true); }
