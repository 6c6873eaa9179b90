/*
 * Keeps the registered frame as a plain pointer that it neither owns nor deletes.
 */
#include "core/UnitMainFrame.h"

namespace {
TMainFrame* mainFrame = nullptr;
}

TMainFrame* MainFrame() { return mainFrame; }

void SetMainFrame(TMainFrame* frame) { mainFrame = frame; }

QWidget* MainFrameWindow() { return mainFrame != nullptr ? mainFrame->FrameWindow() : nullptr; }
