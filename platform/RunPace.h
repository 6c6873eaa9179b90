#pragma once
// The pace at which a long run (an import, an aggregation, an export) shows its progress: the
// window's bars, counters and memo are brought up to date and window messages let through on a
// clock, never per record. On a real display a repaint per record costs more than the work
// itself; a human needs no more than a dozen pictures a second, and a stop button read at the
// same rate still answers at once.
//
// The run keeps its counts in plain variables and hands the pace a function that writes them
// into the window; the pace calls it just before letting messages through, so what a message
// handler (the stop button, a test's hook) sees is always current.

#include <chrono>
#include <functional>

namespace platform {

class RunPace {
 public:
  // Between 50 and 100 ms: a bar still moves smoothly, and records come thousands of times
  // faster.
  static constexpr std::chrono::milliseconds kInterval{80};

  // `show` writes the run's counts into the window; it may be empty.
  explicit RunPace(std::function<void()> show = {}, std::chrono::milliseconds interval = kInterval);
  // Shows once more: whichever way the run leaves (its end, a stop, an error, an exception),
  // the window ends with the counts it reached.
  ~RunPace();
  RunPace(const RunPace&) = delete;
  RunPace& operator=(const RunPace&) = delete;

  // Per record (at the top of a loop): when the interval has passed since messages were last let
  // through, or they never were, shows and lets messages through. Answers whether it did.
  bool Tick();
  // Shows and lets messages through now (the end of a step or of the run).
  void Flush();
  // Writes the counts into the window without letting messages through (the end of a file:
  // its texts are exact at once and painted at the next tick).
  void Show();

  // How often messages were let through.
  int Passes() const { return passes_; }

 private:
  void Pass(std::chrono::milliseconds now);

  std::function<void()> show_;
  std::chrono::milliseconds interval_;
  std::chrono::milliseconds last_{};
  bool passed_ = false;
  int passes_ = 0;
};

}  // namespace platform
