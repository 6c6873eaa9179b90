#pragma once
// What an aggregation run tells its window, shown on the shared progress window and in the
// window's message box.

#include "statistics/ClassShukeiProgress.h"

class QPlainTextEdit;

class TShukeiWindowProgress : public TShukeiProgress {
 public:
  // `memo` is the window's message box; nullptr for a window without one.
  explicit TShukeiWindowProgress(QPlainTextEdit* memo) : memo_(memo) {}

  void Start(const std::string& message, bool showBar, bool showCancel) override;
  void SetMax(int max) override;
  void SetPosition(int position) override;
  void SetMessage1(const std::string& text) override;
  void SetMessage2(const std::string& text) override;
  void HideCancel() override;
  bool IsCanceled() override;
  void Close() override;
  void AddMemo(const std::string& line) override;

 private:
  QPlainTextEdit* memo_;
};
