#pragma once
// What the operator menu asks of windows above it: the automatic-betting window and the
// outside-index window. The main window sets these; a hook left empty is a step that does
// nothing.

#include <functional>
#include <string>

#include "platform/Clock.h"
#include "statistics/UnitShukeiDisplay.h"

struct AdminMenuLinks {
  // Whether the automatic-betting window is open, and its 閉じる (ending a running run).
  std::function<bool()> AutoHandleOpen;
  std::function<void()> CloseAutoHandle;
  // The window (created and shown when absent) loads a condition file of its AutoHandle folder,
  // ticks 予想出力, takes the 自動FTP state and starts the day's run without a question.
  std::function<void(const std::string& file, bool autoFtp)> StartTojitsu;
  // The window taken (created when absent, not shown) with its run's timer stopped, after
  // `waitMs` of letting messages through for a wake-up in progress to end.
  std::function<void(int waitMs)> HoldAutoRun;
  // The held run's timer started again when the run has not ended.
  std::function<void()> ReleaseAutoRun;
  // Whether the automatic-betting window's run is inside a wake-up (which lets messages through
  // while it waits): the schedule's tick then waits for the next one, so that it never holds,
  // restarts or replaces a run from under the wake-up in progress.
  std::function<bool()> AutoRunBusy;
  // The window's pre-check of `day` with 予想出力 on, without the date dialog; an empty file name
  // keeps the conditions it has. Whether prediction files were written.
  std::function<bool(const std::string& file, platform::Date day, bool autoFtp)> WriteYoso;
  // The outside-index window fetches every configured slot for the period of the six boxes.
  std::function<void(const ShukeiDateTexts& boxes)> ImportGaibuSisu;
};

// The links of the program's operator menu.
AdminMenuLinks& AdminMenuHooks();
