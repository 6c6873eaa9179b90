/*
 * Runs the accuracy check over a list of found races and fills a TSeidoShukei. For each race,
 * CalcSeido filters by going, loads the race into the one TRace object it reuses, obtains the
 * index values and ranks them. RaceSeidoOf then reads values and ranks back and the result is
 * added to the tables. A race without usable index values is skipped, whereas a load failure or a
 * cancel ends the run and empties the tables.
 */
#include "indices/UnitSeidoRun.h"

#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "race/ClassSisu.h"
#include "race/UnitRaceQuery.h"

namespace {

std::string LoadErrorText(const char* head, const TSeidoFoundRace& r) {
  return std::string(head) + "\r\n\r\n開催年月日：" + FormatShortDate(r.KaisaiDate) + "\r\n" +
         "競馬場：" + CourseCodeToName(r.Course) + "\r\n" + "レース番号：" + std::to_string(r.RaceNo);
}

TSeidoRace GroupFields(const TRace& race) {
  TSeidoRace g;
  g.Course = race.KeibajoCode;
  g.TrackCode = race.TrackCode;
  g.Kyori = race.Kyori;
  g.JokenCode = race.JokenCode;
  g.JokenName = race.JokenMeisho;
  g.JuryoCode = race.JuryoCode;
  g.ShubetsuCode = race.ShubetsuCode;
  g.BabaCode = race.BabaCode;
  g.Suibun = race.Suibun;
  g.Tosu = race.ShussoTosu;
  return g;
}

}  // namespace

// Answers false and leaves `seido` untouched when no runner has a value above -100 in this slot.
// One such value is enough for all runners to be taken, those without a rank entering with 0.
bool RaceSeidoOf(const TRace& race, int item, TRaceSeido& seido) {
  if (item < 0) return false;
  const auto i = static_cast<std::size_t>(item);
  std::vector<std::pair<int, int>> pairs;
  bool anyValue = false;
  for (int h = 1; h <= race.EntryCount(); ++h) {
    const _MemberInfo& m = race.Member[static_cast<std::size_t>(h)];
    if (i < m.SisuValue.size() && m.SisuValue[i] > -100) anyValue = true;
    pairs.emplace_back(m.Chakujun, i < m.SisuRank.size() ? m.SisuRank[i] : 0);
  }
  if (!anyValue) return false;
  seido = CalcRaceSeido(pairs);
  return true;
}

TSeidoRunResult CalcSeido(TRace& race, const std::vector<TSeidoFoundRace>& races, const TSeidoRunJoken& joken,
                          TSeidoShukei& shukei, const std::function<bool()>& step) {
  TSeidoRunResult result;
  shukei.Clear();
  const bool allBaba = joken.Baba[0] && joken.Baba[1] && joken.Baba[2] && joken.Baba[3];
  // Clearing here means an aborted run leaves no partial sums behind.
  const auto stop = [&](TSeidoRunEnd end, std::string message = {}) {
    shukei.Clear();
    result.End = end;
    result.Message = std::move(message);
    return result;
  };
  for (const TSeidoFoundRace& r : races) {
    if (!step()) return stop(TSeidoRunEnd::Cancelled);
    // With all four boxes ticked the filter is skipped, so races of unknown going count too; with
    // one unticked they drop out. A distance of 200 bypasses the filter.
    if (r.Kyori != 200 && !allBaba) {
      const int baba = PickBySurface(static_cast<std::uint8_t>(r.TrackCode), DecimalTextOr0(r.ShibaBaba),
                                     static_cast<std::uint8_t>(DecimalTextOr0(r.DirtBaba)));
      if (!IsTargetBaba(baba, joken.Baba)) continue;
    }
    race.SetRaceReset(r.Course, static_cast<std::uint8_t>(r.RaceNo), r.KaisaiDate, 1);
    std::string code;
    int item = -1;
    if (Sisu) {
      Sisu->GetSisuCodeByName(joken.SisuName, r.Course, code);
      item = Sisu->IndexOfSisuCode(code);
    }
    // The own index uses its reserved slot only when the name leads to no slot.
    if (joken.UseOriginalSisu && item < 0) item = joken.OwnSlot;
    if (race.LoadRaceInfo() != 0) return stop(TSeidoRunEnd::LoadError, LoadErrorText("RA読み込みエラー", r));
    if (race.LoadDenma() != 0) return stop(TSeidoRunEnd::LoadError, LoadErrorText("SE読み込みエラー", r));
    if (race.LoadKakoSeiseki(joken.KakoCount) != 0) {
      return stop(TSeidoRunEnd::LoadError, LoadErrorText("SE過去読み込みエラー", r));
    }
    // Set before the index is looked up, so it also follows races that are then skipped.
    result.LastBanei = r.Course == "83";
    if (joken.UseOriginalSisu) {
      race.CalcKettoSisu();
      // The values must be stored in the slot before RankSisu and RaceSeidoOf use it below.
      race.StoreSisuValue(item);
    } else if (code.rfind("HOSEIO", 0) == 0) {
      const int status = race.LoadHoseiFile(item);
      if (status == kRaceFailure) return stop(TSeidoRunEnd::SisuError);
      if (status == kRaceNotFound) continue;
    } else {
      if (race.LoadSisuFile(item) == kRaceFailure) return stop(TSeidoRunEnd::SisuError);
      // The slot is checked against both ends before it indexes SisuLoaded. A slot that was not
      // loaded skips just this race.
      if (item < 0 || static_cast<std::size_t>(item) >= race.SisuLoaded.size() ||
          !race.SisuLoaded[static_cast<std::size_t>(item)]) {
        continue;
      }
    }
    if (item >= 0) race.RankSisu(item);
    TRaceSeido seido;
    if (!RaceSeidoOf(race, item, seido)) continue;
    shukei.Add(GroupFields(race), seido, joken.Options);
  }
  shukei.Sort();
  return result;
}
