#pragma once
// The work list of the bets of one race (up to 5,000), each with its odds, hit rate and stake,
// and the total stake. The simulation and automatic betting fill it per race:
//
//   Clear; AddKaime per bet;
//   ByebyeTorigami(kind) when every bet carries its own stake, or KingakuHaibun(1, budget);
//   SelectKaime(...); then read the slots with Buy set, in slot order.
//
// The slots are a fixed part of the object, so adding a bet allocates nothing.

#include <array>
#include <cstdint>
#include <vector>

// Odds kept as a fixed-point number with four decimals (3.5 is 35000), so that comparisons and
// products with stakes are exact.
struct KaimeOdds {
  std::int64_t Raw = 0;  // odds x 10,000

  static KaimeOdds FromOddsX10(std::int32_t oddsX10) { return KaimeOdds{std::int64_t{oddsX10} * 1000}; }
  double Value() const { return static_cast<double>(Raw) / 10000.0; }
  // The odds cut to a whole number, towards zero.
  std::int64_t Whole() const { return Raw / 10000; }
  friend bool operator==(KaimeOdds a, KaimeOdds b) { return a.Raw == b.Raw; }
};

struct _TempKaimeRec {
  bool Buy = false;                  // to be bought (SelectKaime)
  std::uint8_t Mark = 0;             // given with the bet, counted by SelectKaime
  std::uint8_t BakenShubetsu = 0;    // bet type 1 .. 8
  std::uint8_t Uma1 = 0;
  std::uint8_t Uma2 = 0;
  std::uint8_t Uma3 = 0;
  double Ritsu = 0;                  // hit rate, percent
  KaimeOdds Odds;
  std::int32_t Kingaku = 0;          // stake, yen

  // The stake in 100-yen units, as a vote line carries it.
  std::int32_t Units() const { return Kingaku / 100; }
};

class TTempKaime {
 public:
  static constexpr std::int32_t kMaxKaime = 5000;

  // Count 0, removed bets emptied, both bought counts 0, total 0, every slot 0.
  void Clear();
  // Appends a bet with odds oddsX10 / 10: 0; -906 when 5,000 bets are held (nothing changes);
  // -999 on a failure (logged as "テンポラリ買い目クラス - 買い目追加").
  std::int32_t AddKaime(std::uint8_t mark, std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2,
                        std::uint8_t uma3, double ritsu, std::int32_t oddsX10, std::int32_t kingaku);
  // Marks the bets to buy and counts them: 0; -902 when the list is empty; -900 for a mode
  // other than 0 and 1 with a limit.
  //   no limit: every bet;
  //   mode 0: every bet when the total is within the limit, else none;
  //   mode 1: by hit rate, highest first, while the running stake stays within the limit
  //           (marks set before stay).
  std::int32_t SelectKaime(bool useLimit, std::uint8_t mode, std::int32_t limit);
  // Takes out the bets that lose money even when they hit (トリガミ), keeping them in the
  // removed bets: kind 0 nothing; 1 from the lowest odds up, each bet whose stake x odds does
  // not exceed the remaining total, stopping at the first that pays more; 2 all but the first
  // n bets by odds ascending, n the lowest odds cut to a whole number. Kinds 1 and 2 then put
  // the remaining and the removed bets in the order of their numbers.
  void ByebyeTorigami(std::uint8_t kind);
  // Writes the stakes: 0; -902 when the list is empty; -900 when the amount is 0 or below, for
  // a method other than 0 and 1, or when the allocation is refused; -999 on a failure (logged
  // as "テンポラリ買い目クラス - 金額配分"). Method 0: every bet gets the amount as it is.
  // Method 1: equal payout of the amount over all bets in whole 100 yen, at least 100 yen each
  // (-900 below 100 yen per bet, stakes unchanged); an amount that is not whole 100s spends up
  // to the next 100 above it. The total becomes the sum of the stakes written.
  std::int32_t KingakuHaibun(std::uint8_t method, std::int32_t amount);

  std::int32_t KaimeCount() const { return count_; }
  // Slot 0 .. 5,000 (the filled ones are 0 .. KaimeCount() - 1); another index throws
  // std::out_of_range.
  const _TempKaimeRec& Kaime(std::int32_t index) const;
  std::int64_t TotalKingaku() const { return total_; }
  std::int16_t SelectCount() const { return selectCount_; }
  std::int16_t SelectMarkCount() const { return selectMarkCount_; }
  std::int32_t ByebyeCount() const { return static_cast<std::int32_t>(byebye_.size()); }
  // Removed bet 0 .. ByebyeCount() - 1; another index throws std::out_of_range.
  const _TempKaimeRec& ByebyeKaime(std::int32_t index) const;

 private:
  void SortByNumbers(_TempKaimeRec* first, std::int32_t count);

  std::array<_TempKaimeRec, kMaxKaime + 1> slots_{};
  std::int32_t count_ = 0;
  std::int32_t used_ = 0;  // slots 0 .. used_ - 1 may differ from an empty slot
  std::vector<_TempKaimeRec> byebye_;
  std::int16_t selectCount_ = 0;
  std::int16_t selectMarkCount_ = 0;
  std::int64_t total_ = 0;
};
