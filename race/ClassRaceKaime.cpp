// The bet-combination list of a race: adding one combination, building the list of one bet type
// from the race card's picks, ordering it by hit rate and spreading a stake over it.

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cmath>
#include <utility>
#include <vector>

#include "core/ClassErrorLog.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "race/ClassHaibun.h"
#include "race/ClassRace.h"

namespace {

// Last position a builder clears for a bet type: what the type can have in an 18-horse race,
// or in a race of `entries` horses when that is more, never beyond the list.
int ClearLimit(std::uint8_t bakenShubetsu, int entries) {
  // Fields under 18 horses are sized as 18, so type 4 clears up to 18 * 17 / 2 = 153 and type 8 up
  // to 18 * 17 * 16 = 4896, whatever the actual field.
  const int n = std::clamp(entries, 18, static_cast<int>(kMaxUma));
  int count = 0;
  switch (bakenShubetsu) {
    case 1:
    case 2: count = std::max(24, n); break;
    // Does not grow with the field: MakeKaime pairs bracket numbers for this type, not horse
    // numbers.
    case 3: count = 36; break;
    case 4:
    case 5: count = n * (n - 1) / 2; break;
    case 6: count = n * (n - 1); break;
    case 7: count = n * (n - 1) * (n - 2) / 6; break;
    case 8: count = n * (n - 1) * (n - 2); break;
    default: count = 0; break;
  }
  // The count is used as an inclusive last index, so one entry more than the count is cleared, and
  // an unknown type still clears entry 0.
  return std::min(count, kKaimeListSize - 1);
}


}  // namespace

void TRace::LogKaimeFailure(const std::string& message, std::uint8_t bakenShubetsu, std::uint8_t uma1,
                            std::uint8_t uma2, std::uint8_t uma3) const {
  // Without a log the refusal leaves no trace except the false that AppendKaime returns.
  if (ErrorLog == nullptr) return;
  ErrorLog->WriteError(kRaceException, "RaceClass - 買い目追加関数", message,
                       RaceDetail() + "\r\n賭式 = " + KakeshikiToName(bakenShubetsu) + "\r\n買い目カウント = " +
                           std::to_string(KaimeCount) + "\r\n目 = " + std::to_string(uma1) + "," +
                           std::to_string(uma2) + "," + std::to_string(uma3));
}

// Resets entries 0 to lastIndex inclusive and empties the list. Entries beyond that keep their old
// contents, hidden only by KaimeCount being 0. A negative lastIndex resets just the count.
void TRace::ClearKaimeList(int lastIndex) {
  const int last = std::min(lastIndex, kKaimeListSize - 1);
  for (int i = 0; i <= last; ++i) {
    _KaimeInfo& k = KaimeList[static_cast<std::size_t>(i)];
    k = _KaimeInfo{};
    k.Selected = 1;
  }
  KaimeCount = 0;
}

// Writes the combination at position KaimeCount and advances it. Every check comes before the
// first write, so a refused combination is logged and leaves the list as it was.
bool TRace::AppendKaime(std::uint8_t b, std::uint8_t u1, std::uint8_t u2, std::uint8_t u3, bool copyRitsu) {
  if (KaimeCount < 0 || KaimeCount >= kKaimeListSize) {
    LogKaimeFailure("買い目リストが一杯です", b, u1, u2, u3);
    return false;
  }
  // Types 3, 4, 5 and 7 ignore order, so their numbers are sorted before the odds lookup: 7-3 and
  // 3-7 reach the same cell and are stored alike. Types 6 and 8 keep the order given.
  if (b == 3 || b == 4 || b == 5) {
    std::tie(u1, u2) = SortPair(u1, u2);
  } else if (b == 7) {
    const auto t = SortTriple(u1, u2, u3);
    u1 = t[0];
    u2 = t[1];
    u3 = t[2];
  }
  const _OddsCell* cell = CellOf(b, u1, u2, u3);
  if (cell == nullptr) {
    LogKaimeFailure("組番がオッズ表の範囲外です", b, u1, u2, u3);
    return false;
  }
  _KaimeInfo& k = KaimeList[static_cast<std::size_t>(KaimeCount)];
  k.Selected = 1;
  k.BakenShubetsu = b;
  k.Uma1 = u1;
  // Numbers a type does not use are not written, so they keep what the entry held, normally the
  // value left by ClearKaimeList.
  if (b >= 3) k.Uma2 = u2;
  if (b >= 7) k.Uma3 = u3;
  k.Odds = cell->Odds;
  // The odds table holds the rate in ten-thousandths: 1234 becomes 0.1234. MakeKaime passes false,
  // so its entries keep the cleared rate.
  if (copyRitsu) k.Ritsu = static_cast<double>(cell->Ritsu) / 10000.0;
  ++KaimeCount;
  return true;
}

// Appends to the current list without clearing it or looking for duplicates. Returns 1 when added
// and 0 when refused; only refusals inside AppendKaime are logged.
int TRace::AddKaime(std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2, std::uint8_t uma3) {
  if (!IsHatsubai(bakenShubetsu) || !IsValidKaime(bakenShubetsu, uma1, uma2, uma3)) return 0;
  return AppendKaime(bakenShubetsu, uma1, uma2, uma3, true) ? 1 : 0;
}

// Rebuilds the whole list and returns its length. A type refused by IsHatsubai returns 0 before
// the clear, so the previous list survives. The option affects types 3, 4, 5 and 7 only; the other
// types always get every combination of the picks.
int TRace::MakeKaime(std::uint8_t bakenShubetsu, std::uint8_t option) {
  if (!IsHatsubai(bakenShubetsu)) return 0;
  const int entries = std::min<int>(TorokuTosu, kMaxUma);
  ClearKaimeList(ClearLimit(bakenShubetsu, entries));
  // UmaSelect holds one pick column per leg: 0 for the first number, 1 for the second, 2 for the
  // third.
  const auto picked = [this](int h, int which) {
    return Member[static_cast<std::size_t>(h)].UmaSelect[static_cast<std::size_t>(which)] != 0;
  };
  // Every builder stops at the list's capacity; the first refused entry is logged.
  bool full = false;
  // Any refusal by AppendKaime, including a combination missing from the odds table, ends the
  // build; entries added before it stay in the list.
  const auto add = [&](int u1, int u2, int u3) {
    if (full) return false;
    if (!AppendKaime(bakenShubetsu, static_cast<std::uint8_t>(u1), static_cast<std::uint8_t>(u2),
                     static_cast<std::uint8_t>(u3), false)) {
      full = true;
      return false;
    }
    return true;
  };

  switch (bakenShubetsu) {
    case 1:
    case 2:
      for (int h = 1; h <= entries && !full; ++h)
        if (picked(h, 0)) add(h, 0, 0);
      break;
    case 3: {
      std::array<int, kMaxWaku + 1> first{}, second{};
      for (int h = 1; h <= entries; ++h) {
        const int w = Member[static_cast<std::size_t>(h)].Wakuban;
        // A horse without a valid bracket is left out; its number would index outside the two
        // arrays.
        if (w < 1 || w > kMaxWaku) continue;
        if (picked(h, 0)) ++first[static_cast<std::size_t>(w)];
        if (picked(h, 1)) ++second[static_cast<std::size_t>(w)];
      }
      bool done = false;
      for (int w1 = 1; w1 <= kMaxWaku && !done && !full; ++w1) {
        if (first[static_cast<std::size_t>(w1)] == 0) continue;
        for (int w2 = 1; w2 <= kMaxWaku && !full; ++w2) {
          if (second[static_cast<std::size_t>(w2)] == 0) continue;
          if (option == 2 && w2 == w1) continue;
          // With brackets 2 and 5 picked in both columns, 2-5 is added at w1 = 2, so w1 = 5 with
          // w2 = 2 is skipped. If the mirrored picks are lacking, the pair has not come up yet and
          // is kept.
          if (w2 < w1 && first[static_cast<std::size_t>(w2)] > 0 && second[static_cast<std::size_t>(w1)] > 0) continue;
          add(std::min(w1, w2), std::max(w1, w2), 0);
          if (option == 0) break;
        }
        // Option 0 yields at most one pair, option 3 every partner of the lowest picked first
        // bracket. The search ends there even when that bracket found no partner.
        if (option == 0 || option == 3) done = true;
      }
      break;
    }
    case 4:
    case 5: {
      bool done = false;
      for (int a = 1; a <= entries && !done && !full; ++a) {
        if (!picked(a, 0)) continue;
        for (int b = 1; b <= entries && !full; ++b) {
          if (b == a || !picked(b, 1)) continue;
          // Same rule as for brackets: the pair is skipped only when the lower horse, as first
          // leg, has already produced it.
          if (picked(a, 1) && picked(b, 0) && b < a) continue;
          add(std::min(a, b), std::max(a, b), 0);
          if (option == 0) break;
        }
        if (option == 0 || option == 3) done = true;
      }
      break;
    }
    // Order counts here, so horses 3 and 7 picked in both columns give both 3-7 and 7-3, and no
    // duplicate check is needed.
    case 6:
      for (int a = 1; a <= entries && !full; ++a) {
        if (!picked(a, 0)) continue;
        for (int b = 1; b <= entries && !full; ++b)
          if (b != a && picked(b, 1)) add(a, b, 0);
      }
      break;
    case 7: {
      // The triples added so far, by horse numbers 1 .. 24.
      std::bitset<(kMaxUma + 1) * (kMaxUma + 1) * (kMaxUma + 1)> seen;
      for (int a = 1; a <= entries && !full; ++a) {
        if (!picked(a, 0)) continue;
        for (int b = 1; b <= entries && !full; ++b) {
          if (b == a || !picked(b, 1)) continue;
          for (int c = 1; c <= entries && !full; ++c) {
            if (c == a || c == b || !picked(c, 2)) continue;
            const auto t = SortTriple(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                      static_cast<std::uint8_t>(c));
            // The sorted numbers act as digits in base kMaxUma + 1, giving each triple its own
            // bit: with 24 horses, 2-5-9 becomes (2 * 25 + 5) * 25 + 9 = 1384.
            const std::size_t key = (static_cast<std::size_t>(t[0]) * (kMaxUma + 1) + t[1]) * (kMaxUma + 1) + t[2];
            if (seen[key]) continue;
            seen[key] = true;
            add(t[0], t[1], t[2]);
            // Option 0 takes one new triple per pair a, b, not one in total. With horses 1 to 4
            // picked in all columns, 1, 2 gives 1-2-3; then 1, 3 passes over the seen 1-2-3 and
            // adds 1-3-4.
            if (option == 0) break;
          }
        }
      }
      break;
    }
    case 8:
      for (int a = 1; a <= entries && !full; ++a) {
        if (!picked(a, 0)) continue;
        for (int b = 1; b <= entries && !full; ++b) {
          if (b == a || !picked(b, 1)) continue;
          for (int c = 1; c <= entries && !full; ++c)
            if (c != a && c != b && picked(c, 2)) add(a, b, c);
        }
      }
      break;
    default:
      break;
  }
  return KaimeCount;
}

// Both bounds are inclusive, and a range of one entry or none is left alone. Whole entries are
// swapped, and those with equal rates may change their relative order.
void TRace::SortKaimeRange(int first, int last) {
  // Quicksort, highest hit rate first: the middle entry is the pivot, moved to the front; every
  // later entry with a strictly higher rate is moved into the front part.
  while (first < last) {
    const int mid = first + (last - first) / 2;
    std::swap(KaimeList[static_cast<std::size_t>(first)], KaimeList[static_cast<std::size_t>(mid)]);
    const double pivot = KaimeList[static_cast<std::size_t>(first)].Ritsu;
    int split = first;
    // Throughout the loop, entries first + 1 to split have rates above the pivot and those from
    // split + 1 to i - 1 do not.
    for (int i = first + 1; i <= last; ++i)
      if (KaimeList[static_cast<std::size_t>(i)].Ritsu > pivot)
        std::swap(KaimeList[static_cast<std::size_t>(++split)], KaimeList[static_cast<std::size_t>(i)]);
    // Puts the pivot between the two parts, its final place, so neither part includes it again.
    std::swap(KaimeList[static_cast<std::size_t>(first)], KaimeList[static_cast<std::size_t>(split)]);
    // The smaller part recursively, the larger in the loop: the depth stays logarithmic.
    if (split - first < last - split) {
      SortKaimeRange(first, split - 1);
      first = split + 1;
    } else {
      SortKaimeRange(split + 1, last);
      last = split - 1;
    }
  }
}

void TRace::SortKaimeByRitsu() {
  // An empty list gives last = -1, and the sort does nothing.
  SortKaimeRange(0, std::min(KaimeCount, kKaimeListSize) - 1);
}

// Stakes go into Kingaku of the listed entries; count and total report the result. Both stay 0,
// with the stakes untouched, for an unknown mode or when the equal-payout allocation fails.
void TRace::HaibunKaime(int mode, std::int32_t amount, std::int32_t& count, std::int64_t& total) {
  count = 0;
  total = 0;
  const int n = std::clamp(KaimeCount, 0, kKaimeListSize);
  const auto entry = [this](int i) -> _KaimeInfo& { return KaimeList[static_cast<std::size_t>(i)]; };
  switch (mode) {
    case 0:
      for (int i = 0; i < n; ++i) entry(i).Kingaku = amount;
      count = n;
      // Widened before multiplying, so a large stake over many entries cannot overflow 32 bits.
      total = static_cast<std::int64_t>(amount) * n;
      return;
    case 1:
      for (int i = 0; i < n; ++i) {
        // Each stake depends on the amount and the entry's own rate, so the total is summed rather
        // than derived from the amount.
        entry(i).Kingaku = CalcKingakuByRate(1, amount, entry(i).Ritsu);
        total += entry(i).Kingaku;
      }
      count = n;
      return;
    case 2: {
      const std::int64_t budget = amount;
      const std::int64_t needed = 100 * static_cast<std::int64_t>(n);
      if (budget == needed) {
        for (int i = 0; i < n; ++i) entry(i).Kingaku = 100;
        count = n;
        total = budget;
        return;
      }
      // The only branch that reorders the list: positions a caller noted earlier no longer match
      // afterwards.
      if (budget < needed) {
        // The best hit rates get 100 each; every other entry is staked nothing, so that the
        // list never keeps stakes of an earlier distribution. The total is what was staked.
        SortKaimeByRitsu();
        // With 5 entries and a budget of 350, three get 100, two get 0, count is 3 and total 300.
        // A negative budget stakes nothing.
        const int staked = static_cast<int>(std::max<std::int64_t>(0, budget) / 100);
        for (int i = 0; i < n; ++i) entry(i).Kingaku = i < staked ? 100 : 0;
        count = staked;
        total = 100 * static_cast<std::int64_t>(staked);
        return;
      }
      // Reached only when the budget exceeds 100 per entry; the stakes are then worked out from
      // the odds, not the hit rates.
      THaibun haibun;
      haibun.SetKaimeCount(n);
      for (int i = 0; i < n; ++i) haibun.SetKaime(i, true, entry(i).Odds);
      // A budget that is not whole 100s spends up to the next 100 above it: the total is the
      // sum of the stakes.
      if (haibun.AllocateEqualPayout(amount) != 0) return;
      std::int64_t sum = 0;
      for (int i = 0; i < n; ++i) {
        entry(i).Kingaku = haibun.GetKingaku(i);
        sum += entry(i).Kingaku;
      }
      count = n;
      total = sum;
      return;
    }
    default:
      return;
  }
}
