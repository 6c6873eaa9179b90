#include "statistics/ClassYosoSchedule.h"

#include <chrono>
#include <cstdio>

#include "core/UnitGeneral.h"

namespace {

// The time of day as "hhnn"; the schedule compares these texts.
std::string HhNnNow() {
  const auto tod = std::chrono::duration_cast<std::chrono::minutes>(platform::TimeOfDay(platform::Clock::Now())).count();
  char text[8];
  std::snprintf(text, sizeof text, "%02d%02d", static_cast<int>(tod / 60), static_cast<int>(tod % 60));
  return text;
}

}  // namespace

ShukeiPeriodCheck TYosoSchedule::CheckKikan(const ShukeiDateTexts& boxes) {
  ShukeiPeriodCheck check = CheckShukeiPeriod(boxes);
  if (check.ok && check.from > check.to) {
    check.ok = false;
    check.message = "日付の値が不正です";
    check.focus = kBoxYYYY2;
  }
  return check;
}

void TYosoSchedule::DoYosoSchedule() {
  const std::string t = HhNnNow();
  const ShukeiPeriodCheck period = CheckKikan(PeriodBoxes ? PeriodBoxes() : ShukeiDateTexts{});
  if (!period.ok) {
    Log(period.message);
    return;
  }
  if (YosoCancel) {
    Log("予想自動出力がキャンセルされました。");
    Status();
    return;
  }
  if (!(t > "0600" && t < "2200")) {
    Log("自動出力の時間外です。");
    Interval = kHourInterval;
    Status();
    FlagShokikaDone = false;
    if (AutoHandleOpen && AutoHandleOpen() && CloseAutoHandle) CloseAutoHandle();
    return;
  }
  if (t <= "0800" && !FlagShokikaDone) {
    Log("出力フラグを初期化します。");
    YokujitsuIkkatsuDone = false;
    TojitsuChikujiSet = false;
    FlagShokikaDone = true;
    if (SetStartBoxes) SetStartBoxes(platform::Clock::Today());
  }
  const auto exists = [this](const char* name) { return JokenFileExists && JokenFileExists(name); };
  if (t >= "0808" && !TojitsuChikujiSet) {
    Log("当日逐次出力を開始します。");
    if (!exists(kTojitsuFile)) {
      Log("当日逐次用の条件ファイルがありませんでした。");
      Log("ファイル：" + (JokenFilePath ? JokenFilePath(kTojitsuFile) : std::string(kTojitsuFile)));
      Log("当日逐次処理をスキップします。");
      TojitsuChikujiSet = true;
      return;
    }
    if (ImportLocalData) ImportLocalData();
    if (ImportGaibuSisu) ImportGaibuSisu();
    // The file may have gone during the imports: then the mark stays clear for the next tick.
    if (exists(kTojitsuFile)) {
      if (StartTojitsu) StartTojitsu(kTojitsuFile);
      TojitsuChikujiSet = true;
      Log("当日逐次出力を開始しました。");
    }
  }
  if (t >= "1919" && !YokujitsuIkkatsuDone) {
    Log("翌日一括出力を開始します。");
    const platform::Date tomorrow = platform::Date(std::chrono::sys_days(platform::Clock::Today()) + std::chrono::days(1));
    bool written = false;
    try {
      if (HoldAutoRun) HoldAutoRun(20'000);
      if (ImportGaibuSisu) ImportGaibuSisu();
      if (HoldAutoRun) HoldAutoRun(0);
      if (ImportCentralData) ImportCentralData(tomorrow);
      if (HoldAutoRun) HoldAutoRun(0);
      written = WriteYoso && WriteYoso(kYokujitsuFile, tomorrow);
    } catch (...) {
      // The batch failed before the same-day run was started again: the run held for it goes on
      // as it was, or it would stay stopped at every later tick that fails the same way.
      if (ReleaseAutoRun) ReleaseAutoRun();
      throw;
    }
    if (written) {
      YokujitsuIkkatsuDone = true;
      Log("翌日一括出力を開始しました。");
    } else {
      Log("翌日一括出力がされませんでした。再出力待ちです。");
    }
    Log("当日逐次出力に戻ります。");
    if (StartTojitsu) StartTojitsu(kTojitsuFile);
    TojitsuChikujiSet = true;
    Log("当日逐次出力に戻りました。");
  }
}

std::vector<platform::Date> TYosoSchedule::ReOutputDays(int start, int end) {
  std::vector<platform::Date> days;
  for (int n = start; end >= start && n <= end; ++n) {
    char text[16];
    std::snprintf(text, sizeof text, "%08d", n);
    platform::Date d{};
    if (YmdToDate(text, d)) days.push_back(d);
  }
  return days;
}
