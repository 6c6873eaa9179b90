#pragma once
// The operator's timed prediction output in plain code: one tick of the schedule (the output
// hours, the morning reset, the same-day run with prediction output, the next-day batch of
// prediction files), the marks it keeps from tick to tick, and the date-range repeat. The
// operator menu holds the controls and hands the work on the other windows in as hooks; the
// time comes from the clock.
//
// An unattended tick never waits for a person: a wrong date range is logged and ends the tick.

#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "statistics/UnitShukeiDisplay.h"

class TYosoSchedule {
 public:
  static constexpr const char* kTojitsuFile = "ミラデールの買い目（当日逐次）.dat";
  static constexpr const char* kYokujitsuFile = "ミラデールの買い目（翌日一括）.dat";
  static constexpr int kMinuteInterval = 60'000;
  static constexpr int kHourInterval = 3'600'000;

  // ---- Marks (all clear when the menu opens) ----
  bool YosoCancel = false;            // 中止 was pressed
  bool TojitsuChikujiSet = false;     // today's same-day output started (or skipped)
  bool YokujitsuIkkatsuDone = false;  // the next-day prediction files were written
  bool FlagShokikaDone = false;       // the morning reset ran
  int Interval = kMinuteInterval;     // the timer's interval in ms

  // ---- Hooks ----
  std::function<void(const std::string&)> AddLog;
  std::function<void()> ShowYosoStatus;
  // The six date boxes, and setting the three start boxes to a day.
  std::function<ShukeiDateTexts()> PeriodBoxes;
  std::function<void(platform::Date)> SetStartBoxes;
  // Whether the automatic-betting window is open, and closing it (ending a running run).
  std::function<bool()> AutoHandleOpen;
  std::function<void()> CloseAutoHandle;
  // Whether a condition file of the AutoHandle folder exists; its full name for the log.
  std::function<bool(const std::string& name)> JokenFileExists;
  std::function<std::string(const std::string& name)> JokenFilePath;
  // The data imports of local and central racing (the central one also fetches the next day's
  // mining data), the outside indices of the period boxes.
  std::function<void()> ImportLocalData;
  std::function<void(platform::Date tomorrow)> ImportCentralData;
  std::function<void()> ImportGaibuSisu;
  // The automatic-betting window: starts the day's run from a condition file with prediction
  // output on; the batch flag stays as it is.
  std::function<void(const std::string& name)> StartTojitsu;
  // Takes the window (not shown) and holds its run's timer, waiting `waitMs` for a wake-up in
  // progress to end.
  std::function<void(int waitMs)> HoldAutoRun;
  // Lets a held run go on (its timer again when the run has not ended).
  std::function<void()> ReleaseAutoRun;
  // The pre-check run of a day from a condition file (an empty name: the loaded conditions)
  // with prediction output on and the batch flag set: whether prediction files were written.
  std::function<bool(const std::string& name, platform::Date day)> WriteYoso;

  // The period of the six boxes checked, a start after the end refused too.
  static ShukeiPeriodCheck CheckKikan(const ShukeiDateTexts& boxes);
  // One tick of the timer.
  void DoYosoSchedule();
  // The days of a range given as two yyyymmdd integers: the calendar days whose yyyymmdd lies
  // from start to end, in order (a bound that is no date, such as day 32, just bounds); none
  // when end < start.
  static std::vector<platform::Date> ReOutputDays(int start, int end);

 private:
  void Log(const std::string& text) const {
    if (AddLog) AddLog(text);
  }
  void Status() const {
    if (ShowYosoStatus) ShowYosoStatus();
  }
};
