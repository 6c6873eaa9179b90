#include "race/ClassHaibun.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"

namespace {

constexpr std::int32_t kUnit = 100;
constexpr const char* kProcess = "資金配分クラス - 均等払戻配分";

void LogHaibun(int code, const std::string& content) {
  if (ErrorLog != nullptr) ErrorLog->WriteError(code, kProcess, content, "");
}

std::size_t CheckedIndex(std::int32_t index, std::size_t size) {
  if (index < 0 || static_cast<std::size_t>(index) >= size) {
    throw std::out_of_range("stake allocation: no entry " + std::to_string(index));
  }
  return static_cast<std::size_t>(index);
}

}  // namespace

void THaibun::SetKaimeCount(std::int32_t count) { entries_.assign(count > 0 ? static_cast<std::size_t>(count) : 0, {}); }

void THaibun::SetKaime(std::int32_t index, bool selected, double odds) {
  _HaibunRec& entry = entries_[CheckedIndex(index, entries_.size())];
  entry.Selected = selected;
  if (odds > 0) {
    entry.Odds = odds;
  } else {
    entry.Selected = false;
  }
}

std::int32_t THaibun::GetKingaku(std::int32_t index) const { return entries_[CheckedIndex(index, entries_.size())].Kingaku; }

std::int32_t THaibun::AllocateEqualPayout(std::int32_t budget) {
  try {
    std::int64_t n = 0;
    for (const _HaibunRec& e : entries_) n += e.Selected ? 1 : 0;
    if (n == 0) {
      LogHaibun(-900, "配分すべき買い目がありません");
      return -900;
    }
    // The budget is taken as given: stakes are whole 100-yen units, and the part of a budget
    // below 100 yen still buys one more 100 in the remainder step (250 over two bets spends 300).
    const std::int64_t money = budget;
    if (money < kUnit * n) {
      LogHaibun(-900, "配分資金不足です");
      return -900;
    }
    if (money == kUnit * n) {
      // Entries not selected are staked 0 here as below, so that a stake of an earlier
      // allocation never stays beside the new ones.
      for (_HaibunRec& e : entries_) e.Kingaku = e.Selected ? kUnit : 0;
      return 0;
    }
    double t = 0;
    for (const _HaibunRec& e : entries_) {
      if (e.Selected) t += 1.0 / e.Odds;
    }
    for (_HaibunRec& e : entries_) {
      if (e.Selected) {
        e.Kingaku = kUnit;
        // The part an exact equal payout would give this bet beyond its minimum stake.
        e.Share = (1.0 / e.Odds) / t - static_cast<double>(kUnit) / static_cast<double>(money);
      } else {
        e.Kingaku = 0;
        e.Share = 0;
      }
    }
    double s = 0;
    for (const _HaibunRec& e : entries_) {
      if (e.Share > 0) s += 1.0 / e.Odds;
    }
    const double spare = static_cast<double>(money - kUnit * n);
    std::int64_t total = 0;
    for (_HaibunRec& e : entries_) {
      if (e.Share > 0) {
        e.Share = (1.0 / e.Odds) / s;
        e.Kingaku = static_cast<std::int32_t>(kUnit + kUnit * static_cast<std::int64_t>(std::floor(spare * e.Share / kUnit)));
      }
      total += e.Kingaku;
    }
    // The rest goes 100 yen at a time to the bet that would pay least after it.
    for (std::int64_t rest = money - total; rest > 0; rest -= kUnit) {
      _HaibunRec* lowest = nullptr;
      std::int64_t lowestPayout = 999'999'999'999;
      for (_HaibunRec& e : entries_) {
        if (e.Share <= 0) continue;
        const std::int64_t payout = CalcHaraimodoshi(e.Odds, std::int64_t{e.Kingaku} + kUnit);
        if (payout < lowestPayout) {
          lowestPayout = payout;
          lowest = &e;
        }
      }
      if (lowest == nullptr) break;
      lowest->Kingaku += kUnit;
    }
    return 0;
  } catch (const std::exception&) {
    LogHaibun(-999, "資金配分例外エラー");
    return -999;
  }
}
