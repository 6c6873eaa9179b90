#pragma once
// What every window below the main frame may ask of it. The frame is built last and may use
// every window; the windows reach it only through this, never through the frame's own header.
// The frame registers itself while it exists; without a frame (a window on its own, a tool)
// MainFrame() answers nullptr and the windows do without it.

class QMdiArea;
class QWidget;

class TMainFrame {
 public:
  // The frame's window: parent of the dialogs and of the windows outside the frame.
  virtual QWidget* FrameWindow() = 0;
  // The multiple-document area that holds the tool windows.
  virtual QMdiArea* FrameMdiArea() = 0;
  // "設定変更の即時反映": re-applies the menu state and refreshes the automatic-betting window.
  virtual void BroadcastConfigChange() = 0;
  // The end of a user's data import.
  virtual void BroadcastDataImport() = 0;
  // The tool bar and the data-link menu items from the settings.
  virtual void ApplyMenuState() = 0;
  // The operator mode is on.
  virtual bool IsOperatorMode() const = 0;

 protected:
  ~TMainFrame() = default;
};

// The frame while it exists, else nullptr.
TMainFrame* MainFrame();
// Called by the frame when it is made and when it goes (nullptr).
void SetMainFrame(TMainFrame* frame);

// The frame's window, or nullptr without a frame.
QWidget* MainFrameWindow();
