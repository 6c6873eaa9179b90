#include "race/ClassTempKaime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/ClassErrorLog.h"
#include "race/ClassHaibun.h"

namespace {

constexpr std::int32_t kUnit = 100;

void LogFailure(const char* process, const std::exception& e) {
  if (ErrorLog != nullptr) ErrorLog->WriteError(-999, process, e.what(), "");
}

// The hit rate as an ordering key; a rate that is no number sorts last.
double RitsuKey(const _TempKaimeRec& k) {
  return std::isnan(k.Ritsu) ? -std::numeric_limits<double>::infinity() : k.Ritsu;
}

// The three numbers as two-digit texts one after the other, the order in which the remaining
// and removed bets are listed.
std::string NumberKey(const _TempKaimeRec& k) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2d%.2d%.2d", k.Uma1, k.Uma2, k.Uma3);
  return text;
}

}  // namespace

void TTempKaime::Clear() {
  // Slots past the high-water mark were never written since the last clear.
  std::fill(slots_.begin(), slots_.begin() + used_, _TempKaimeRec{});
  used_ = 0;
  count_ = 0;
  byebye_.clear();
  byebye_.shrink_to_fit();
  selectCount_ = 0;
  selectMarkCount_ = 0;
  total_ = 0;
}

std::int32_t TTempKaime::AddKaime(std::uint8_t mark, std::uint8_t bakenShubetsu, std::uint8_t uma1,
                                  std::uint8_t uma2, std::uint8_t uma3, double ritsu, std::int32_t oddsX10,
                                  std::int32_t kingaku) {
  if (count_ >= kMaxKaime) return -906;
  try {
    _TempKaimeRec& slot = slots_[static_cast<std::size_t>(count_)];
    used_ = std::max(used_, count_ + 1);
    slot.Mark = mark;
    slot.BakenShubetsu = bakenShubetsu;
    slot.Uma1 = uma1;
    slot.Uma2 = uma2;
    slot.Uma3 = uma3;
    slot.Ritsu = ritsu;
    slot.Odds = KaimeOdds::FromOddsX10(oddsX10);
    slot.Kingaku = kingaku;
    ++count_;
    total_ += kingaku;
    return 0;
  } catch (const std::exception& e) {
    LogFailure("テンポラリ買い目クラス - 買い目追加", e);
    return -999;
  }
}

std::int32_t TTempKaime::SelectKaime(bool useLimit, std::uint8_t mode, std::int32_t limit) {
  if (count_ == 0) return -902;
  _TempKaimeRec* const first = slots_.data();
  _TempKaimeRec* const last = first + count_;
  if (!useLimit) {
    std::for_each(first, last, [](_TempKaimeRec& k) { k.Buy = true; });
  } else if (mode == 0) {
    const bool all = limit >= total_;
    std::for_each(first, last, [all](_TempKaimeRec& k) { k.Buy = all; });
  } else if (mode == 1) {
    std::stable_sort(first, last, [](const _TempKaimeRec& a, const _TempKaimeRec& b) { return RitsuKey(a) > RitsuKey(b); });
    std::int64_t sum = 0;
    for (_TempKaimeRec* k = first; k != last; ++k) {
      sum += k->Kingaku;
      if (sum > limit) break;
      k->Buy = true;
    }
  } else {
    return -900;
  }
  std::int16_t bought = 0;
  std::int16_t boughtMarked = 0;
  for (const _TempKaimeRec* k = first; k != last; ++k) {
    if (!k->Buy) continue;
    ++bought;
    if (k->Mark == 1) ++boughtMarked;
  }
  selectCount_ = bought;
  selectMarkCount_ = boughtMarked;
  return 0;
}

void TTempKaime::SortByNumbers(_TempKaimeRec* first, std::int32_t count) {
  std::vector<std::pair<std::string, _TempKaimeRec>> keyed;
  keyed.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) keyed.emplace_back(NumberKey(first[i]), first[i]);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::int32_t i = 0; i < count; ++i) first[i] = keyed[static_cast<std::size_t>(i)].second;
}

void TTempKaime::ByebyeTorigami(std::uint8_t kind) {
  if (kind != 1 && kind != 2) return;
  _TempKaimeRec* const first = slots_.data();
  if (kind == 1) {
    std::stable_sort(first, first + count_, [](const _TempKaimeRec& a, const _TempKaimeRec& b) { return a.Odds.Raw > b.Odds.Raw; });
    // From the lowest odds up: a bet whose payout would not even give back the money still in
    // the list goes; the test is exact in fixed point.
    while (count_ > 0) {
      _TempKaimeRec& slot = slots_[static_cast<std::size_t>(count_ - 1)];
      const __int128 payout = static_cast<__int128>(slot.Kingaku) * slot.Odds.Raw;
      if (payout > static_cast<__int128>(total_) * 10000) break;
      byebye_.push_back(slot);
      total_ -= slot.Kingaku;
      --count_;
      slot = _TempKaimeRec{};
    }
  } else {
    std::stable_sort(first, first + count_, [](const _TempKaimeRec& a, const _TempKaimeRec& b) { return a.Odds.Raw < b.Odds.Raw; });
    // As many bets stay as the lowest odds allow without a loss when the stakes are equal;
    // odds below 0 allow none, like odds below 1.
    const std::int64_t keep = count_ > 0 ? std::max<std::int64_t>(first[0].Odds.Whole(), 0) : 0;
    if (keep >= count_) {
      byebye_.clear();
    } else {
      byebye_.assign(first + keep, first + count_);
      for (std::int32_t i = static_cast<std::int32_t>(keep); i < count_; ++i) {
        total_ -= slots_[static_cast<std::size_t>(i)].Kingaku;
        slots_[static_cast<std::size_t>(i)] = _TempKaimeRec{};
      }
      count_ = static_cast<std::int32_t>(keep);
    }
  }
  SortByNumbers(byebye_.data(), ByebyeCount());
  SortByNumbers(first, count_);
}

std::int32_t TTempKaime::KingakuHaibun(std::uint8_t method, std::int32_t amount) {
  if (count_ == 0) return -902;
  try {
    // No amount (or a negative one) stakes nothing.
    if (amount <= 0) return -900;
    if (method == 0) {
      for (std::int32_t i = 0; i < count_; ++i) slots_[static_cast<std::size_t>(i)].Kingaku = amount;
      total_ = std::int64_t{amount} * count_;
      return 0;
    }
    if (method != 1) return -900;
    if (std::int64_t{amount} < std::int64_t{kUnit} * count_) return -900;
    THaibun haibun;
    haibun.SetKaimeCount(count_);
    for (std::int32_t i = 0; i < count_; ++i) haibun.SetKaime(i, true, slots_[static_cast<std::size_t>(i)].Odds.Value());
    if (haibun.AllocateEqualPayout(amount) != 0) return -900;
    // The total is what the stakes add up to: above the amount when it is not whole 100s.
    std::int64_t total = 0;
    for (std::int32_t i = 0; i < count_; ++i) {
      _TempKaimeRec& slot = slots_[static_cast<std::size_t>(i)];
      slot.Kingaku = haibun.GetKingaku(i);
      total += slot.Kingaku;
    }
    total_ = total;
    return 0;
  } catch (const std::exception& e) {
    LogFailure("テンポラリ買い目クラス - 金額配分", e);
    return -999;
  }
}

const _TempKaimeRec& TTempKaime::Kaime(std::int32_t index) const {
  if (index < 0 || index > kMaxKaime) throw std::out_of_range("bet work list: no slot " + std::to_string(index));
  return slots_[static_cast<std::size_t>(index)];
}

const _TempKaimeRec& TTempKaime::ByebyeKaime(std::int32_t index) const {
  if (index < 0 || index >= ByebyeCount()) throw std::out_of_range("bet work list: no removed bet " + std::to_string(index));
  return byebye_[static_cast<std::size_t>(index)];
}
