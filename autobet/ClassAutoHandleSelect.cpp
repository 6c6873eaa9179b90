/*
 * Decides which runners a condition may bet on in each leg, and whether the race suits the
 * condition at all. SelectKaimeUma translates the condition with ToSimJoken, lets
 * TSimulationFilter judge the runners and copies its flags into the three UmaSelect arrays, which
 * keep that selection until the next call. LoadKettoSeiseki writes pedigree results into the race
 * itself, so where UsesKettoFile answers true it has to run before SelectKaimeUma. The breeder
 * slots feed the log and IsSelectedBR; they are not handed to the filter.
 */
#include "autobet/ClassAutoHandleSelect.h"

#include <charconv>

#include "core/DataModuleKV.h"
#include "core/ProcessFormats.h"
#include "simulation/ClassSimulationFilter.h"
#include "simulation/ClassSimulationKetto.h"
#include "simulation/UnitKaimeJoken.h"
#include "simulation/UnitSelectBRJRA.h"

namespace {

// The breeder's name without the legal-entity designation from the master table; empty when
// the code is not there or the table cannot be read.
std::string BreederNameFromMaster(std::string_view code) {
  if (dmdKV == nullptr) return {};
  // A failed read costs only the name: the code still fills its slot and the selection goes on.
  try {
    TKVTable& t = dmdKV->tblRefBR;
    platform::DbReadScope scope(t.Connection());
    t.Open();
    if (!t.Seek({platform::DbValue(std::string(code))})) return {};
    return t.GetText("生産者名法人格無");
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

_SimJokenRec TAutoHandleSelect::ToSimJoken(const TAutoHandleJoken& joken) {
  _SimJokenRec rec;
  // Every runner box of the condition has a field of the same name in the simulation's value.
  const auto copy = [&](auto& to) {
// The requires test needs the generic lambda: with a dependent type, a field missing on the
// simulation side is skipped instead of failing to compile. A renamed field therefore drops out
// silently.
#define FENLOW_AUTO_TO_SIM(index, kind, name)                                 \
  if constexpr (requires { to.SimJoken##name = joken.name; }) to.SimJoken##name = joken.name;
    FENLOW_AUTO_HANDLE_JOKEN_FIELDS(FENLOW_AUTO_TO_SIM)
#undef FENLOW_AUTO_TO_SIM
  };
  copy(rec);
  // The simulation counts bet types from 0, so 枠連, 3 here, becomes 2 there.
  rec.SimJokenKakeshikiIndex = joken.Kakeshiki - 1;
  return rec;
}

bool TAutoHandleSelect::UseSeiseki(const TAutoHandleJoken& joken, int leg, bool damSire) {
  static const TRace kNoRace;  // the test reads the condition only
  const _SimJokenRec rec = ToSimJoken(joken);
  return TSimulationFilter(rec, kNoRace).UsesKettoJoken(leg, damSire);
}

void TAutoHandleSelect::LoadSelectBRList(const TAutoHandleJoken& joken) {
  // Emptied first, because a shorter list would otherwise leave breeders of the previous condition
  // in the later slots.
  for (auto& slot : breeders_) slot = {};
  const std::vector<std::string> codes = SplitSelectBRChoice(joken.Uma1SelectBRRecord);
  for (std::size_t i = 0; i < codes.size() && i < breeders_.size(); ++i)
    breeders_[i] = {codes[i], GetBRName ? GetBRName(codes[i]) : BreederNameFromMaster(codes[i])};
}

bool TAutoHandleSelect::IsSelectedBR(std::string_view code) const {
  // Unused slots hold an empty code, so without this test a runner with no breeder code would
  // match them.
  if (code.empty()) return false;
  for (const auto& slot : breeders_)
    if (slot.first == code) return true;
  return false;
}

void TAutoHandleSelect::SelectKaimeUma(const TAutoHandleJoken& joken, const TRace& race, bool ignoreNoSisu) {
  // Cleared before the 枠連 return, so that no flags of an earlier condition survive it.
  UmaSelect1.fill(false);
  UmaSelect2.fill(false);
  UmaSelect3.fill(false);
  if (joken.Kakeshiki == 3) return;  // 枠連 is built from brackets, never from runners

  log_.AddLog("", true, false);
  log_.AddLog("【生産者の条件】", true, false);
  LoadSelectBRList(joken);
  const std::int32_t pattern = joken.Uma1SelectBRPatternIndex;
  if (pattern == 0) log_.AddLog("生産者の指定なし（全ての生産者を選択）", true, false);
  if (pattern == 1 || pattern == 2) {
    log_.AddLog(pattern == 1 ? "　以下の生産者だけを買う（１着馬のみ適用）" : "　以下の生産者は買わない（１着馬のみ適用）", true,
                false);
    log_.AddLog("　↓↓↓↓↓", true, false);
    for (const auto& slot : breeders_)
      if (!slot.first.empty()) log_.AddLog("　" + slot.second, true, false);
  }

  const _SimJokenRec rec = ToSimJoken(joken);
  TSimulationFilter filter(rec, race);
  filter.SetIgnoreNoSisu(ignoreNoSisu);
  // The order matters: the codes are split before the runners are filtered, and the flags are read
  // last.
  filter.SplitSelectBRCodes();
  filter.FilterRunners();
  UmaSelect1 = filter.PassFlags(1);
  UmaSelect2 = filter.PassFlags(2);
  UmaSelect3 = filter.PassFlags(3);
}

bool TAutoHandleSelect::IsTohyoAreaRace(std::int32_t tohyoArea, std::string_view keibajoCode) {
  int code = 0;
  const auto [end, ec] = std::from_chars(keibajoCode.data(), keibajoCode.data() + keibajoCode.size(), code);
  // Text with trailing characters counts as no number: "5A" parses as 5 but stops early and
  // becomes 0, which lies in no area, while "05" is 5.
  if (ec != std::errc() || end != keibajoCode.data() + keibajoCode.size()) code = 0;
  switch (tohyoArea) {
    case 0:
      return code >= 1 && code <= 10;
    case 1:
      return code >= 11 && code <= 84;
    case 2:
      return code >= 42 && code <= 45;
    case 3:
      // Course 43 thus belongs to areas 1 and 2 but not 3, and 84 to area 1 alone.
      return (code >= 11 && code <= 41) || (code >= 46 && code <= 83);
    default:
      return false;
  }
}

bool TAutoHandleSelect::CheckOdds1banNinki(const TAutoHandleJoken& joken, const TRace& race) {
  if (joken.Odds1banNinki1.empty() && joken.Odds1banNinki2.empty()) return true;
  for (int h = 1; h <= race.EntryCount(); ++h) {
    const _OddsCell& cell = race.OddsTansho(h);
    // The first runner with popularity 1 decides; a second one sharing it is not looked at.
    if (cell.Ninki != 1) continue;
    // Odds are stored in tenths: 25 is compared and logged as 2.5.
    const double odds = cell.Odds / 10.0;
    if (IsTanshoOddsInRange(joken.Odds1banNinki1, joken.Odds1banNinki2, odds)) return true;
    log_.AddLog("１番人気のオッズ（" + FloatToStr(odds) + "倍）が条件範囲外のため、この条件をキャンセル", true, false);
    return false;
  }
  return false;
}

bool TAutoHandleSelect::CheckZensoKyori(std::int32_t prevPlace, std::int32_t prevDistance, std::int32_t raceDistance,
                                        std::int32_t low, std::int32_t high, std::int32_t direction,
                                        bool rangeGiven) {
  return IsZensoKyoriMatch(prevPlace, prevDistance, raceDistance, low, high, direction, rangeGiven);
}

bool TAutoHandleSelect::UsesKettoFile(const TAutoHandleJoken& joken, bool damSire) {
  for (int leg = 1; leg <= 3; ++leg) {
    if (UseSeiseki(joken, leg, damSire)) return true;
  }
  return false;
}

std::vector<TAutoHandleSelect::KettoFileFailure> TAutoHandleSelect::LoadKettoSeiseki(TSimulationKetto& ketto,
                                                                                      TRace& race,
                                                                                      std::int32_t shukeiHoho) {
  for (_MemberInfo& m : race.Member) {
    for (_KettoSeiseki* s : {&m.ChichiSeiseki, &m.HahaChichiSeiseki}) {
      s->Found = 0;
      s->Chaku1 = s->Chaku2 = s->Chaku3 = s->Runs = 0;
      s->ShoRitsu = s->RentaiRitsu = s->FukushoRitsu = s->TanKaishu = s->FukuKaishu = 0;
    }
  }
  race.KettoAvgRuns = 0;
  race.BoKettoAvgRuns = 0;
  std::vector<KettoFileFailure> failures;
  // A file that cannot be read leaves its table empty, so its lookups below attach nothing.
  const auto load = [&](bool damSire) {
    try {
      if (damSire) {
        ketto.LoadKettoShukeiMF(race.KeibajoCode, shukeiHoho);
      } else {
        ketto.LoadKettoShukeiF(race.KeibajoCode, shukeiHoho);
      }
    } catch (const TShukeiFileError& e) {
      // Only this exception type is turned into a failure entry; others leave the method, with the
      // results already cleared.
      failures.push_back({damSire, e.File(), e.what()});
    }
  };
  load(false);
  load(true);
  if (race.KeibajoCode == "83") {
    ketto.LookupKettoSeisekiBanF(race);
    ketto.LookupKettoSeisekiBanMF(race);
  } else {
    ketto.LookupKettoSeisekiF(race, shukeiHoho);
    ketto.LookupKettoSeisekiMF(race, shukeiHoho);
  }
  return failures;
}
