#include "platform/RunPace.h"

#include <utility>

#include "platform/Clock.h"
#include "platform/DialogService.h"

namespace platform {

RunPace::RunPace(std::function<void()> show, std::chrono::milliseconds interval)
    : show_(std::move(show)), interval_(interval) {}

RunPace::~RunPace() {
  try {
    Show();
  } catch (...) {
    // Leaving a run must not fail over a counter on the screen.
  }
}

bool RunPace::Tick() {
  const std::chrono::milliseconds now = Clock::Elapsed();
  // A reading behind the last one (a test clock set back) counts as due rather than stalling.
  if (passed_ && now >= last_ && now - last_ < interval_) return false;
  Pass(now);
  return true;
}

void RunPace::Flush() { Pass(Clock::Elapsed()); }

void RunPace::Pass(std::chrono::milliseconds now) {
  Show();
  passed_ = true;
  ++passes_;
  last_ = now;
  ProcessMessages();
}

void RunPace::Show() {
  if (show_) show_();
}

}  // namespace platform
