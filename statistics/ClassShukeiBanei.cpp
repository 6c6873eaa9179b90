/*
 * Adds up race results by sire name and by dam-sire name in one pass over the runners of a period.
 * The horse table is read first into a map from registration number to the two names, because the
 * scan takes a runner's names from there. Each runner then goes into both tables with the same
 * going key, place and payouts. The tables, the map, the timer and the cancel flag are members
 * reset at the start of a run, so the results last until the next one.
 */
#include "statistics/ClassShukeiBanei.h"

#include <exception>

#include "core/ClassConfig.h"
#include "core/DataModuleKV.h"
#include "import/ClassKeitoInfo.h"
#include "platform/DialogService.h"
#include "platform/RunPace.h"
#include "statistics/UnitShukeiRun.h"

void TShukeiBanei::Table::Add(const std::string& course, int track, int kyori, int babaKey, const std::string& name,
                              int place, std::int32_t tan, std::int32_t fuku) {
  // A runner with only one of the two names still counts in the other table.
  if (place == 0 || name.empty()) return;
  // Going keys are 1 .. 5; anything else would have no slot and gets a row of its own.
  std::int32_t* slot = nullptr;
  if (babaKey >= 0 && babaKey <= 5) slot = &index[name][static_cast<std::size_t>(babaKey)];
  // The index holds row number + 1, so the 0 of a fresh entry means no row yet: the third row is
  // stored as 3 and read back as rows[2].
  if (slot == nullptr || *slot == 0) {
    rows.emplace_back();
    if (slot != nullptr) *slot = static_cast<std::int32_t>(rows.size());
  }
  _ShukeiKetto& row = slot != nullptr ? rows[static_cast<std::size_t>(*slot - 1)] : rows.back();
  row.CourseKey = course;
  row.TrackKey = track;
  row.KyoriKey = kyori;
  row.HanshokuNo = 0;
  row.Name = name;
  row.BabaKey = babaKey;
  // The place is passed twice, as the column to count and as the amount for the place sum: place 2
  // raises Chaku[1] by 1 and ChakuSum by 2.
  row.AddRun(place, place, tan, fuku);
}

void TShukeiBanei::LoadHorses(TShukeiProgress& progress) {
  try {
    platform::DbStatement q = dmdKV->qryHorse.Prepare("SELECT 血統登録番号, 馬名, 馬名父, 馬名母父 FROM NU ");
    while (q.Step()) horses_.try_emplace(q.GetInt32(0), Names{q.GetText(2), q.GetText(3)});
  } catch (const std::exception& e) {
    LogShukeiFailure(progress, "SetKettoInfoNAR", e);
  }
}

int TShukeiBanei::Run(bool suibunBetsu, platform::Date from, platform::Date to, TShukeiProgress& progress) {
  kettoF_.Clear();
  kettoMF_.Clear();
  horses_.clear();
  timer_.Reset();
  canceled_ = false;
  try {
    progress.Start("検索を開始します", true, true);
    LoadHorses(progress);
    TShukeiRunnerQuery query(TShukeiRunnerQuery::Area::Banei, from, to);
    progress.SetMax(query.Count());
    progress.SetPosition(0);
    progress.SetMessage1("処理中です");

    std::string line2;
    int position = 0;
    // The callback reads position and line2 by reference, so both must be declared before it.
    platform::RunPace pace([&] {
      progress.SetPosition(position);
      progress.SetMessage2(line2);
    });
    TShukeiPayouts payouts;
    TShukeiRunnerRow row;
    int babaKey = 5;
    const Names none;
    timer_.Start(kSlotNextRow);
    bool more = query.Next(row);
    timer_.Stop();
    while (more) {
      if (progress.IsCanceled()) {
        canceled_ = true;
        platform::ShowInformation("集計をキャンセルします。");
        progress.HideCancel();
        progress.SetMessage2("集計した分の表示処理中");
        // Leaving the loop instead of returning keeps the rows added so far and still reaches the
        // final flush and the result 0.
        break;
      }
      if (row.newRace) {
        line2 = ShukeiDayLine(row.date, row.course);
        // Worked out on a race's first row and kept for its other runners.
        babaKey = Config->GetSuibunKubun(suibunBetsu, row.Suibun());
      }
      ++position;
      pace.Tick();
      if (row.kettoNo == 0) platform::ShowInformation("血統番号なし！");
      timer_.Start(kSlotFindKetto);
      const auto it = horses_.find(row.kettoNo);
      const Names& names = it == horses_.end() ? none : it->second;
      timer_.Stop();
      timer_.Start(kSlotPayout);
      payouts.For(row);
      const std::int32_t tan = payouts.Tan(row.umaban);
      const std::int32_t fuku = payouts.Fuku(row.umaban);
      timer_.Stop();
      const int place = row.kakuteiChakujun;
      // A runner counted nowhere (no name on either side) cannot fail the run.
      if (!(names.F.empty() && names.MF.empty())) CheckShukeiPlace(place, line2, row.raceNo, row.umaban);
      timer_.Start(kSlotAddF);
      kettoF_.Add(row.course, row.track, row.kyori, babaKey, names.F, place, tan, fuku);
      timer_.Stop();
      timer_.Start(kSlotAddMF);
      kettoMF_.Add(row.course, row.track, row.kyori, babaKey, names.MF, place, tan, fuku);
      timer_.Stop();
      timer_.Start(kSlotNextRow);
      more = query.Next(row);
      timer_.Stop();
    }
    pace.Flush();
    return 0;
  } catch (const std::exception& e) {
    LogShukeiFailure(progress, "一括集計", e);
    return TShukeiAll::kFailed;
  }
}
