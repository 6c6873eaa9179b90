/*
 * Tests each runner of a race against the conditions of three finishing slots and keeps the
 * outcome as flags per slot and horse number. SlotOf gives the boxes of a slot, so one loop in
 * FilterRunners serves all three slots, with the sire name, dam-sire name and breeder tests
 * reserved for slot 1. IsPassed and PassFlags only report what the last FilterRunners call stored.
 * SplitSelectBRCodes has to run before it when a breeder pattern is in use, and the race must
 * already hold its mean run counts when sire conditions are set.
 */
#include "simulation/ClassSimulationFilter.h"

#include <cstddef>

#include "simulation/UnitKaimeJoken.h"
#include "simulation/UnitSelectBRJRA.h"
#include "simulation/UnitSimulationSlot.h"

namespace {

using namespace sim_slot;

// A result box as a decimal in ten-thousandths; empty or malformed text 0.
std::int64_t BoxDecimal(const std::string* box) { return ReadJokenDecimal(*box).value_or(0); }

// A stored rate in ten-thousandths rounded to one decimal; a rate that is no number counts 0.
std::int64_t RateTenths(double rate) { return RoundToOneDecimal(DecimalFromDouble(rate).value_or(0)); }

// The result test of one sire (or dam-sire) block against the slot's boxes.
bool PassesKetto(const KettoBoxes& b, const _KettoSeiseki& s, double avgRuns) {
  // A sire without a result block fails outright, so callers invoke this only when some box of the
  // block is set.
  if (!s.Found) return false;
  bool pass = true;
  // Compares at one decimal on both sides, so a box of 33.3 accepts a stored rate of 33.333.
  const auto rate = [&](const std::string* box, double value) {
    if (RoundToOneDecimal(BoxDecimal(box)) > RateTenths(value)) pass = false;
  };
  rate(b.Ritsu1, s.ShoRitsu);
  rate(b.Ritsu2, s.RentaiRitsu);
  rate(b.Ritsu3, s.FukushoRitsu);
  if (s.Runs < ReadJokenInteger(*b.RCount).value_or(0)) pass = false;
  // Runs against the race's mean: box % of the mean, to one decimal.
  const double bound = static_cast<double>(BoxDecimal(b.RCountKeisu)) / 10'000.0 * avgRuns / 100.0;
  // Box 50 with a mean of 31 gives 15.5, or 155000: 15 runs fail and 16 pass. The 64-bit factor
  // keeps the product from overflowing.
  if (std::int64_t{s.Runs} * 10'000 < RateTenths(bound)) pass = false;
  rate(b.TanKaiRitsu, s.TanKaishu);
  rate(b.FukuKaiRitsu, s.FukuKaishu);
  return pass;
}

bool InRange(KaimeJokenItem item, const Pair& p, double value) { return IsJokenInRange(item, *p.Lower, *p.Upper, value); }

// An index test; with 指数なし無視 a missing value (0, or 0 to four places) passes a set pair.
bool SisuInRange(KaimeJokenItem item, const Pair& p, double value, bool ignoreNoSisu) {
  // A value that DecimalFromDouble cannot convert also counts as missing here.
  if (ignoreNoSisu && DecimalFromDouble(value).value_or(0) == 0) return true;
  return InRange(item, p, value);
}

// Stands in for the last run of a horse without past runs. It has static lifetime, so
// FilterRunners can bind a reference to it.
const _SeisekiCell kNoRun{};

}  // namespace

// The list index counts from 0 and bet types from 1: index 6 gives 7, ３連複.
int TSimulationFilter::BakenShubetsu() const {
  const std::int32_t index = joken_.SimJokenKakeshikiIndex;
  return index >= 0 && index <= 7 ? index + 1 : 0;
}

bool TSimulationFilter::UsesSlot(int slot) const {
  const int type = BakenShubetsu();
  // Slot 1 is in use even when no bet type is chosen.
  if (slot == 1) return true;
  if (slot == 2) return type >= 4 && type <= 8;  // 馬連, ワイド, 馬単, ３連複, ３連単
  if (slot == 3) return type == 7 || type == 8;  // ３連複, ３連単
  return false;
}

// The slot range is checked before SlotOf is asked for its boxes.
bool TSimulationFilter::UsesKettoJoken(int slot, bool damSire) const {
  if (slot < 1 || slot > 3 || !UsesSlot(slot)) return false;
  const SlotBoxes b = SlotOf(joken_, slot);
  return AnyKettoBoxSet(damSire ? b.MF : b.F);
}

// Boxes filled in for a slot the bet type does not use do not make the answer true. For a pair,
// one filled end is enough.
bool TSimulationFilter::UsesZensoJoken() const {
  for (int slot = 1; slot <= 3; ++slot) {
    if (!UsesSlot(slot)) continue;
    const SlotBoxes b = SlotOf(joken_, slot);
    if (*b.ZensoShiba || *b.ZensoDirt || *b.ZensoKyoriJoken) return true;
    for (const Pair& p : {b.ZensoNinki, b.ZensoChakujun, b.Zenso4Corner})
      if (!p.Lower->empty() || !p.Upper->empty()) return true;
  }
  return false;
}

bool TSimulationFilter::IsPassed(int slot, int umaban) const {
  if (slot < 1 || slot > 3 || umaban < 1 || umaban > kMaxUma) return false;
  return pass_[static_cast<std::size_t>(slot)][static_cast<std::size_t>(umaban)];
}

// An out-of-range slot gets element 0, which FilterRunners only ever clears, so its flags are all
// false. The result is a reference into this object and changes with the next FilterRunners call.
const TUmaPassFlags& TSimulationFilter::PassFlags(int slot) const {
  return pass_.at(static_cast<std::size_t>(slot < 1 || slot > 3 ? 0 : slot));
}

void TSimulationFilter::FilterRunners() {
  // Clearing the full arrays first keeps flags of a larger earlier field from surviving beyond the
  // current entry count.
  for (TUmaPassFlags& flags : pass_) flags.fill(false);
  const bool usesF[4] = {false, UsesKettoJoken1F(), UsesKettoJoken2F(), UsesKettoJoken3F()};
  const bool usesMF[4] = {false, UsesKettoJoken1MF(), UsesKettoJoken2MF(), UsesKettoJoken3MF()};
  if (BakenShubetsu() == 3) return;  // 枠連 is built from brackets, never from runners
  const std::int32_t pattern = joken_.SimJokenUma1SelectBRPatternIndex;
  // Element 0 only fills the place so that the slot number can be the index.
  const SlotBoxes slots[4] = {SlotOf(joken_, 1), SlotOf(joken_, 1), SlotOf(joken_, 2), SlotOf(joken_, 3)};

  for (int h = 1; h <= race_.EntryCount(); ++h) {
    const _MemberInfo& m = race_.Member[static_cast<std::size_t>(h)];
    const _OddsCell& win = race_.OddsTansho(h);
    const _SeisekiCell& last = m.Kako.empty() ? kNoRun : m.Kako.front();
    // All three slots are evaluated whatever the bet type; for an unused slot only the sire and
    // dam-sire result tests drop out, because usesF and usesMF are false there.
    for (int slot = 1; slot <= 3; ++slot) {
      const SlotBoxes& b = slots[slot];
      bool pass = true;
      // An empty name box admits every sire; otherwise the name must match exactly.
      if (slot == 1 && !joken_.SimJokenUma1BameiF.empty() && joken_.SimJokenUma1BameiF != m.ChichiName) pass = false;
      if (usesF[slot] && !PassesKetto(b.F, m.ChichiSeiseki, race_.KettoAvgRuns)) pass = false;
      if (slot == 1 && !joken_.SimJokenUma1BameiMF.empty() && joken_.SimJokenUma1BameiMF != m.HahaChichiName)
        pass = false;
      if (usesMF[slot] && !PassesKetto(b.MF, m.HahaChichiSeiseki, race_.BoKettoAvgRuns)) pass = false;
      if (!InRange(kJokenTanshoNinki, b.TanshoNinki, win.Ninki)) pass = false;
      // Odds are stored in tenths: 35 is tested as 3.5.
      if (!InRange(kJokenTanshoOdds, b.TanshoOdds, win.Odds / 10.0)) pass = false;
      // The range check protects the index into Sex; a runner with any other sex code is not
      // rejected here.
      if (m.SeibetsuCode >= 1 && m.SeibetsuCode <= 3 && !*b.Sex[m.SeibetsuCode]) pass = false;
      if (!InRange(kJokenBarei, b.Barei, m.Barei)) pass = false;
      if (!InRange(kJokenWakuban, b.Wakuban, m.Wakuban)) pass = false;
      if (!InRange(kJokenUmaban, b.Umaban, h)) pass = false;
      if (!InRange(kJokenZensoNinki, b.ZensoNinki, last.Ninki)) pass = false;
      if (!InRange(kJokenZensoChakujun, b.ZensoChakujun, last.Chakujun)) pass = false;
      if (!InRange(kJokenZenso4Corner, b.Zenso4Corner, last.Corner4)) pass = false;
      if (*b.ZensoShiba && last.TrackType != 1) pass = false;
      if (*b.ZensoDirt && last.TrackType != 2) pass = false;
      // A distance box that holds no integer falls back to 1 for the first and 9999 for the
      // second.
      if (*b.ZensoKyoriJoken &&
          !IsZensoKyoriMatch(last.Chakujun, last.Kyori, race_.Kyori, ReadJokenInteger(*b.ZensoKyori1).value_or(1),
                             ReadJokenInteger(*b.ZensoKyori2).value_or(9999), *b.ZensoKyoriKubun,
                             *b.ZensoKyoriRange))
        pass = false;
      if (!InRange(kJokenMingTIMRank, b.MingTIMRank, m.DmRank)) pass = false;
      if (!InRange(kJokenMingOPPRank, b.MingOPPRank, m.TmRank)) pass = false;
      if (!InRange(kJokenMingOPPScore, b.MingOPPScore, m.TmValue)) pass = false;
      if (!SisuInRange(kJokenCustomSisu, b.CustomSisu, m.MatomeSisu, ignoreNoSisu_)) pass = false;
      if (!SisuInRange(kJokenCustomSisuRank, b.CustomSisuRank, m.MatomeSisuRank, ignoreNoSisu_)) pass = false;
      // The outside indices are numbered 1 to 6; element 0 is not read.
      for (std::size_t k = 1; k <= 6; ++k) {
        if (!SisuInRange(kJokenGaibuSisu, b.GaibuSisu[k], m.GaibuSisu[k], ignoreNoSisu_)) pass = false;
        if (!SisuInRange(kJokenGaibuSisuRank, b.GaibuSisuRank[k], m.GaibuSisuRank[k], ignoreNoSisu_)) pass = false;
      }
      // A runner without a breeder code is never a selected one, so it fails pattern 1 and passes
      // pattern 2. Pattern 1 with no codes chosen lets nobody into slot 1.
      if (slot == 1 && pattern == 1 && !IsSelectedBreeder(m.SeisanshaCode)) pass = false;
      if (slot == 1 && pattern == 2 && IsSelectedBreeder(m.SeisanshaCode)) pass = false;
      pass_[static_cast<std::size_t>(slot)][static_cast<std::size_t>(h)] = pass;
    }
  }
}

bool TSimulationFilter::IsBabaChecked(std::uint8_t babaCode) const {
  switch (babaCode) {
    case 1:
      return joken_.SimJokenBabaJotai1;
    case 2:
      return joken_.SimJokenBabaJotai2;
    case 3:
      return joken_.SimJokenBabaJotai3;
    case 4:
      return joken_.SimJokenBabaJotai4;
    default:
      return false;
  }
}

bool TSimulationFilter::CheckFavouriteOdds() const {
  const std::string& lower = joken_.SimJokenOdds1banNinki1;
  const std::string& upper = joken_.SimJokenOdds1banNinki2;
  // Tested before the search, so a race without any popularity figures still passes when no band
  // is set.
  if (lower.empty() && upper.empty()) return true;
  for (int h = 1; h <= race_.EntryCount(); ++h) {
    const _OddsCell& cell = race_.OddsTansho(h);
    if (cell.Ninki == 1) return IsTanshoOddsInRange(lower, upper, cell.Odds / 10.0);
  }
  return false;
}

void TSimulationFilter::SplitSelectBRCodes() {
  // Elements left over from a longer earlier choice would otherwise still match.
  for (std::string& code : breeders_) code.clear();
  const std::vector<std::string> codes = SplitSelectBRChoice(joken_.SimJokenUma1SelectBRRecord);
  for (std::size_t i = 0; i < codes.size() && i < breeders_.size(); ++i) breeders_[i] = codes[i];
}

bool TSimulationFilter::IsSelectedBreeder(std::string_view code) const {
  if (code.empty()) return false;
  // Unused elements of breeders_ are empty and are skipped.
  for (const std::string& b : breeders_)
    if (!b.empty() && b == code) return true;
  return false;
}

std::string TSimulationFilter::SelectBRPatternCaption(std::int32_t pattern) {
  switch (pattern) {
    case 0:
      return "指定なし（全ての生産者を選択）";
    case 1:
      return "チェックをした生産者だけを買う";
    case 2:
      return "チェックをした生産者は買わない";
    default:
      return "";
  }
}

// Judges single keys, not the resulting text: "1.-2" can still be typed. Backspace has to pass or
// nothing could be deleted.
char TSimulationFilter::PermitFloatOnlyAndMinus(char key) {
  if ((key >= '0' && key <= '9') || key == '.' || key == '-' || key == '\b') return key;
  return 0;
}
