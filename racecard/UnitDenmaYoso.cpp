/*
 * Turns what the race card shows into the records of the prediction file and has them written.
 * DenmaYosoUma reads the runners' figures from the statistics and outside-index grids,
 * DenmaYosoKaime reads the bets from the navigator grid, and WriteDenmaYoso passes both to the
 * TYosoXml writer in document order. Unreadable or out-of-range cells mostly become 0 instead of
 * stopping the export.
 */
#include "racecard/UnitDenmaYoso.h"

#include <algorithm>
#include <cmath>

#include "race/ClassRace.h"
#include "racecard/UnitDenmaNavi.h"

namespace {

// Cells beyond the grid's last row or column count as 0, so a grid shorter than the field is fine.
// Halves round away from zero: 12.25 becomes 12.3.
double OneDecimal(const platform::Grid& g, int col, int row) {
  if (row >= g.RowCount() || col >= g.ColCount()) return 0;
  return std::round(CellDecimalOr0(g, col, row) * 10) / 10;
}

}  // namespace

std::vector<YosoUma> DenmaYosoUma(const TRace& race, const platform::Grid& shukeiF, const platform::Grid& gaibu) {
  const int n = std::min(race.EntryCount(), 18);
  // Element 0 is a filler so that the index is the horse number; it exists even when there are no
  // entries.
  std::vector<YosoUma> uma(static_cast<std::size_t>(std::max(n, 0)) + 1);
  for (int h = 1; h <= n; ++h) {
    const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
    YosoUma& u = uma[static_cast<std::size_t>(h)];
    u.Runs = static_cast<std::int32_t>(OneDecimal(shukeiF, 9, h));
    u.FukuRitsu = OneDecimal(shukeiF, 12, h);
    u.TanKaishu = OneDecimal(shukeiF, 13, h);
    u.FukuKaishu = OneDecimal(shukeiF, 14, h);
    u.Gaibu1 = OneDecimal(gaibu, 2, h);
    u.Gaibu2 = OneDecimal(gaibu, 5, h);
    // Uses the run count set above, so 24 runs are not enough and 25 are. A runner without a
    // statistics row has 0 runs and is not scored.
    u.Scored = m.Torikeshi == 0 && u.Runs > 24;
    u.ChichiName = m.ChichiName;
    u.KeitoName = m.KeitoName;
  }
  return uma;
}

std::vector<YosoKaime> DenmaYosoKaime(const platform::Grid& navi, int selectedCount) {
  std::vector<YosoKaime> kaime;
  for (int r = 1; r <= selectedCount && r < navi.RowCount(); ++r) {
    YosoKaime k;
    const std::int64_t type = CellIntOr0(navi, 9, r);
    // A row without a valid bet type is dropped, so the result can be shorter than selectedCount.
    if (type < 1 || type > 8) continue;
    k.BakenShubetsu = static_cast<std::uint8_t>(type);
    // Types 1 and 2 name one horse, 3 to 6 two, 7 and 8 three; the remaining columns are not read.
    const int places = type <= 2 ? 1 : type <= 6 ? 2 : 3;
    std::uint8_t* horses[] = {&k.Uma1, &k.Uma2, &k.Uma3};
    for (int p = 0; p < places; ++p) {
      const std::int64_t h = CellIntOr0(navi, 6 + p, r);
      *horses[p] = h >= 1 && h <= 24 ? static_cast<std::uint8_t>(h) : 0;
    }
    const std::int64_t stake = CellIntOr0(navi, 4, r);
    // The upper bound also keeps the value within 32 bits. A bet with an unusable stake stays in
    // the list with stake 0 and 0 units.
    k.Kingaku = stake > 0 && stake <= 99'999'999 ? static_cast<std::int32_t>(stake) : 0;
    // Whole units of 100 yen: 1250 gives 12.
    k.Kuchisu = k.Kingaku / 100;
    kaime.push_back(k);
  }
  return kaime;
}

TYosoXml::WriteResult WriteDenmaYoso(TYosoXml& xml, TRace& race, const std::vector<YosoUma>& uma,
                                     const std::vector<YosoKaime>& kaime, platform::DateTime now) {
  YosoUmaFlags everyone{};
  everyone.fill(true);  // the card has no first leg: every horse of a bet may take mark 1
  // The calls build the document from top to bottom, so their order is the order of the elements;
  // the stakes belong between the opening and closing <kaime> lines.
  xml.BeginYosoXml();
  xml.AddYosoRace(race, uma, kaime, everyone, 1);
  xml.AddYosoLine("<kaime>");
  xml.AddYosoKaimeStakes(kaime);
  xml.AddYosoLine("</kaime>");
  xml.AddYosoLine("<jikoku>" + TYosoXml::JikokuText(now, true) + "</jikoku>");
  xml.AddYosoRaceEnd(race);
  return xml.WriteYosoXml(20);
}
