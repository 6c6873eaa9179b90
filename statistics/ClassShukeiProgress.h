#pragma once
// What a run of the aggregation tells its window: the progress window's message lines, bar and
// cancel button, and the window's message box. The window implements it over the shared
// progress window and its memo; tests record the calls. The run calls it on the clock of a
// long run (platform/RunPace.h), never per row, and lets messages through after it.

#include <string>

class TShukeiProgress {
 public:
  virtual ~TShukeiProgress() = default;
  // Shows the progress window with the first line, a bar at 0 and the cancel button as asked;
  // clears the cancel flag.
  virtual void Start(const std::string& message, bool showBar, bool showCancel) = 0;
  virtual void SetMax(int max) = 0;
  virtual void SetPosition(int position) = 0;
  virtual void SetMessage1(const std::string& text) = 0;
  virtual void SetMessage2(const std::string& text) = 0;
  virtual void HideCancel() = 0;
  // The cancel button was pressed since Start.
  virtual bool IsCanceled() = 0;
  // Hides the progress window.
  virtual void Close() = 0;
  // A line for the window's message box.
  virtual void AddMemo(const std::string& line) = 0;
};

// A run nobody watches (a set made ahead of time): it shows nothing and is never cancelled.
class TShukeiSilentProgress : public TShukeiProgress {
 public:
  void Start(const std::string&, bool, bool) override {}
  void SetMax(int) override {}
  void SetPosition(int) override {}
  void SetMessage1(const std::string&) override {}
  void SetMessage2(const std::string&) override {}
  void HideCancel() override {}
  bool IsCanceled() override { return false; }
  void Close() override {}
  void AddMemo(const std::string&) override {}
};
