// The pre-check over the day's list: the per-race task of every matching race, composed and
// logged now with the information available, without a vote or a mail.
#include <chrono>

#include "autobet/ClassAutoHandleRun.h"

platform::DateTime TAutoHandleRun::GetYosoShimekiri(std::uint16_t hour, std::uint16_t minute) const {
  return platform::StartOf(RunDay) + std::chrono::hours(hour) + std::chrono::minutes(minute) - std::chrono::minutes(30);
}

std::int64_t TAutoHandleRun::PreCheckRaces(bool yosoToday, const std::function<bool()>& cancelled) {
  std::int64_t total = 0;
  toldKettoFiles_.clear();
  for (std::size_t i = 0; i < Races.Races.size(); ++i) {
    if (cancelled && cancelled()) {
      Cancel = true;
      break;
    }
    _RaceKanriWork& r = Races.Races[i];
    if (r.KeibajoCode.empty()) break;
    if (r.JokenCount == 0 || r.Shori) continue;
    if (yosoToday && platform::Clock::Now() > GetYosoShimekiri(r.HassoJi, r.HassoFun)) continue;
    ExecRaceTask(i, TAutoHandleRaces::kRunPreCheck);
    for (std::size_t slot = 1; slot <= r.JokenCount && slot < r.Joken.size(); ++slot) total += r.Joken[slot].Kingaku;
  }
  return total;
}
