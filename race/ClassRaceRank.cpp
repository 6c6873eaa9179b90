// The rank of every runner by one of its index values: 1 for the best of the race, 0 for a horse
// that does not run. All thirteen rankings share one ordering and differ only in the value they
// read, the field they write and the label of their log entry.

#include <algorithm>
#include <array>
#include <string>
#include <stdexcept>
#include <utility>

#include "core/ClassErrorLog.h"
#include "race/ClassRace.h"

namespace {

// The key of a horse that does not run: below every ordinary value, so that the runners come
// first; a runner whose value lies below it is placed after them and its rank counts them.
constexpr double kScratchedKey = -100;

}  // namespace

template <typename Check, typename Value, typename Store>
void TRace::RankBy(const char* label, const std::string& indexDetail, Check check, Value value, Store store) {
  try {
    check();
    const int n = std::min<int>(TorokuTosu, kMaxUma);
    // At most 24 pairs on the stack; the exchange of neighbours moves a horse only past a
    // strictly greater key, so equal keys keep horse-number order.
    std::array<std::pair<int, double>, kMaxUma> work{};
    for (int h = 1; h <= n; ++h) {
      const _MemberInfo& m = Member[static_cast<std::size_t>(h)];
      work[static_cast<std::size_t>(h - 1)] = {h, m.Torikeshi != 0 ? kScratchedKey : value(m)};
    }
    for (int i = 0; i < n - 1; ++i) {
      for (int j = n - 2; j >= i; --j) {
        if (work[static_cast<std::size_t>(j + 1)].second > work[static_cast<std::size_t>(j)].second)
          std::swap(work[static_cast<std::size_t>(j)], work[static_cast<std::size_t>(j + 1)]);
      }
    }
    for (int p = 1; p <= n; ++p) {
      _MemberInfo& m = Member[static_cast<std::size_t>(work[static_cast<std::size_t>(p - 1)].first)];
      store(m, m.Torikeshi != 0 ? 0 : p);
    }
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(kRaceException, label, e.what(), RaceDetail() + indexDetail);
  }
}

void TRace::RankSisu(std::int32_t sisuIndex) {
  // The per-item arrays of every entry have the catalogue's size at creation.
  const std::size_t i = static_cast<std::size_t>(sisuIndex);
  RankBy(
      "RaceClass - 指数ランキング計算", "\r\nインデックス = " + std::to_string(sisuIndex),
      [&] {
        if (sisuIndex < 0 || i >= SisuLoaded.size())
          throw std::out_of_range("range error: index " + std::to_string(sisuIndex));
      },
      [i](const _MemberInfo& m) { return m.SisuValue.at(i); },
      [i](_MemberInfo& m, int rank) { m.SisuRank.at(i) = static_cast<std::uint8_t>(rank); });
}

void TRace::RankGaibuSisu(std::uint8_t slot) {
  RankBy(
      "RaceClass - 各外部指数の順位計算", "\r\nインデックス = " + std::to_string(slot),
      [slot] {
        if (slot < 1 || slot > 6) throw std::out_of_range("range error: slot " + std::to_string(slot));
      },
      [slot](const _MemberInfo& m) { return m.GaibuSisu[slot]; },
      [slot](_MemberInfo& m, int rank) { m.GaibuSisuRank[slot] = rank; });
}

// The rankings of one double and one integer field of the entry.
#define FENLOW_RANK_FIELD(Name, Label, ValueExpr, RankField)                     \
  void TRace::Name() {                                                           \
    RankBy(                                                                      \
        Label, {}, [] {}, [](const _MemberInfo& m) { return ValueExpr; },        \
        [](_MemberInfo& m, int rank) { m.RankField = rank; });                   \
  }
FENLOW_RANK_FIELD(RankKettoSisu, "RaceClass - 血統指数順位計算", m.KettoSisu, KettoSisuRank)
// A time: the smaller the better.
FENLOW_RANK_FIELD(RankTimeGata, "RaceClass - タイム型の順位計算", 500 - m.DmTimeValue, DmRank)
FENLOW_RANK_FIELD(RankTaisenGata, "RaceClass - 対戦型の順位計算", m.TmValue, TmRank)
FENLOW_RANK_FIELD(RankSisuBAOTOK, "RaceClass - 馬王Ｚ（得点）の順位計算", m.BaoTok, BaoTokRank)
FENLOW_RANK_FIELD(RankSisuBAOYTS, "RaceClass - 馬王Ｚ（予想タイム指数）の順位計算", m.BaoYts, BaoYtsRank)
FENLOW_RANK_FIELD(RankSisuMVN, "RaceClass - MORVENA2指数の順位計算", m.Mvn, MvnRank)
FENLOW_RANK_FIELD(RankSisuZRN, "RaceClass - ゾラン指数の順位計算", m.Zrn, ZrnRank)
FENLOW_RANK_FIELD(RankSisuPLX, "RaceClass - ＰＬＸ指数の順位計算", m.Plx, PlxRank)
FENLOW_RANK_FIELD(RankSisuQXI, "RaceClass - ＱＸＩ指数の順位計算", m.Qxi, QxiRank)
FENLOW_RANK_FIELD(RankYosoSisu, "RaceClass - 予想指数の順位計算", m.YosoSisu, YosoSisuRank)
FENLOW_RANK_FIELD(RankMatomeSisu, "RaceClass - まとめ指数の順位計算", m.MatomeSisu, MatomeSisuRank)

#undef FENLOW_RANK_FIELD
