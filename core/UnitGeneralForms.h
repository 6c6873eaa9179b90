#pragma once
// The window helper of UnitGeneral; it needs Qt, so plain code does not include it.

#include <string>

// True when a window of the application (a top-level window or a child window of the main
// frame, shown or hidden) has exactly this object name.
bool IsFormOpen(const std::string& formName);

class QWidget;

// A new tool window into the main frame's multiple-document area at its top-left corner,
// maximised or in its own size, closed for good when the user closes it; without a frame it is
// shown on its own.
void OpenInMainFrame(QWidget* window, bool maximized);
// Shows the window (and its frame in the area) in front.
void ShowInFront(QWidget* window);
