#pragma once
// Equal-payout allocation of a budget in 100-yen units over a set of bets with their odds, so
// that whichever bet hits pays about the same. The caller makes one per allocation:
//
//   THaibun haibun;  haibun.SetKaimeCount(n);
//   for i: haibun.SetKaime(i, true, odds[i]);
//   if (haibun.AllocateEqualPayout(budget) == 0) for i: stake[i] = haibun.GetKingaku(i);
//
// Only the ratios of the odds matter for the shares, so odds x 10 serve as well as odds.
// Every selected bet gets at least 100 yen; the stakes add up to the budget, or to the next
// whole 100 yen above it when the budget is not a multiple of 100 (250 spends 300).

#include <cstdint>
#include <vector>

struct _HaibunRec {
  bool Selected = false;
  double Odds = 0;
  double Share = 0;  // working value of the allocation
  std::int32_t Kingaku = 0;
};

class THaibun {
 public:
  // `count` entries, all fields 0 (not selected); a negative count makes none.
  void SetKaimeCount(std::int32_t count);
  std::int32_t KaimeCount() const { return static_cast<std::int32_t>(entries_.size()); }
  // Stores the selection and, when odds are above 0, the odds; odds of 0 or below leave the
  // entry not selected with its old odds. An index outside 0 .. count - 1 throws
  // std::out_of_range.
  void SetKaime(std::int32_t index, bool selected, double odds);
  // Computes the stakes: 0; -900 when no entry is selected or the budget is below 100 per
  // selected entry; -999 on a failure. Each is logged (process
  // "資金配分クラス - 均等払戻配分"). Entries not selected get stake 0.
  std::int32_t AllocateEqualPayout(std::int32_t budget);
  // The stake of an entry; an index outside 0 .. count - 1 throws std::out_of_range.
  std::int32_t GetKingaku(std::int32_t index) const;

 private:
  std::vector<_HaibunRec> entries_;
};
