#pragma once
// A stand-in for the main frame in the tests of the windows below it: a real window with a
// multiple-document area that counts the broadcasts it is sent. Registers itself while it lives.

#include <QMdiArea>
#include <QWidget>

#include "core/UnitMainFrame.h"

class TestMainFrame : public TMainFrame {
 public:
  TestMainFrame() : mdiArea_(new QMdiArea(&window_)) { SetMainFrame(this); }
  TestMainFrame(const TestMainFrame&) = delete;
  TestMainFrame& operator=(const TestMainFrame&) = delete;
  ~TestMainFrame() {
    if (MainFrame() == this) SetMainFrame(nullptr);
  }

  QWidget* FrameWindow() override { return &window_; }
  QMdiArea* FrameMdiArea() override { return mdiArea_; }
  void BroadcastConfigChange() override { ++configBroadcasts; }
  void BroadcastDataImport() override { ++importBroadcasts; }
  void ApplyMenuState() override { ++menuStates; }
  bool IsOperatorMode() const override { return operatorMode; }

  int configBroadcasts = 0;
  int importBroadcasts = 0;
  int menuStates = 0;
  bool operatorMode = false;

 private:
  QWidget window_;
  QMdiArea* mdiArea_;
};
