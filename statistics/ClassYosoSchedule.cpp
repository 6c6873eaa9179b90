#include "statistics/ClassYosoSchedule.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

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
  using namespace std::chrono;
  std::vector<platform::Date> days;
  const auto number = [](const platform::Date& d) {
    return static_cast<int>(d.year()) * 10000 + static_cast<int>(static_cast<unsigned>(d.month())) * 100 +
           static_cast<int>(static_cast<unsigned>(d.day()));
  };
  // The first calendar day whose yyyymmdd is `start` or above: a number that is no date (day 0
  // or 32, month 0 or 13) moves on to the next day that is one.
  constexpr int kFirst = 10101;    // 0001/01/01
  constexpr int kLast = 99991231;  // the date texts end in year 9999
  if (end < start || end < kFirst || start > kLast) return days;
  const int from = std::max(start, kFirst);
  const int y = from / 10000, m = from / 100 % 100, d = from % 100;
  year_month_day first{year{y}, month{1}, day{1}};
  if (m > 12) {
    if (y >= 9999) return days;
    first = year_month_day{year{y + 1}, month{1}, day{1}};
  } else if (m >= 1) {
    const year_month_day_last last{year{y}, month_day_last{month{static_cast<unsigned>(m)}}};
    if (d < 1) {
      first = year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{1}};
    } else if (d <= static_cast<int>(static_cast<unsigned>(last.day()))) {
      first = year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    } else {
      first = year_month_day{sys_days{last} + std::chrono::days{1}};
    }
  }
  for (sys_days day = sys_days{first};; day += std::chrono::days{1}) {
    const platform::Date date{day};
    if (static_cast<int>(date.year()) > 9999 || number(date) > end) break;
    days.push_back(date);
  }
  return days;
}
