// Drives, waits that keep the windows alive, and the process-wide formats.

#include <sys/statvfs.h>

#include <algorithm>
#include <thread>

#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "platform/DialogService.h"

bool CheckDrive(char drive) {
  const bool letter = (drive >= 'a' && drive <= 'z') || (drive >= 'A' && drive <= 'Z');
  if (!letter) {
    platform::ShowError(std::string(1, drive) + "は無効なドライブです");
    return false;
  }
  // Linux has one tree of folders: every drive letter stands for the root file system.
  struct statvfs info {};
  return ::statvfs("/", &info) == 0;
}

void WaitWithMessages(int ms) {
  using std::chrono::milliseconds;
  if (platform::Clock::IsSetForTest()) {
    platform::Clock::AdvanceForTest(milliseconds(ms));
    platform::ProcessMessages();
    return;
  }
  const platform::DateTime until = platform::Clock::Now() + milliseconds(ms);
  for (;;) {
    platform::ProcessMessages();
    const platform::DateTime now = platform::Clock::Now();
    if (now > until) return;
    // A short nap keeps the loop from spinning a core while nothing happens.
    std::this_thread::sleep_for(std::min(milliseconds(5), until - now + milliseconds(1)));
  }
}

void SetFormatSettings() { FixProcessFormats(); }
