#pragma once
// The window helper of UnitGeneral; it needs Qt, so plain code does not include it.

#include <QSize>

#include <string>

class QMdiSubWindow;
class QWidget;

// True when a window of the application (a top-level window or a child window of the main
// frame, shown or hidden) has exactly this object name.
bool IsFormOpen(const std::string& formName);

// Puts a new tool window into a child window of the main frame's window area, at its top-left
// corner, freed when the child window closes, and shows it maximised or in its own size (no
// larger than the area); without a frame the window is shown on its own. In the child window the
// tool window is never laid out below what its layout needs: where the child window is smaller,
// the tool window scrolls in it.
void ShowInFrame(QWidget* window, bool maximized);
// The frame's child window that holds a tool window, or nullptr for a window standing alone.
// Every look for a tool window's child window goes through here: the window is not its child
// window's direct child.
QMdiSubWindow* SubWindowOf(const QWidget* window);
// The tool window a child window of the frame holds (nullptr for an empty one).
QWidget* FormOf(const QMdiSubWindow* sub);
// The size a tool window is shown at: its place in its child window, less than its own size
// where it scrolls; for a window standing alone, its own size. What a window keeps at its close.
QSize ShownSizeOf(const QWidget* window);
// Shows a tool window that may sit in the frame and brings it to the front.
void RaiseInFrame(QWidget* window);
// The window the user sizes, maximises and closes: the tool window's child window in the
// frame's area, or the tool window itself when it stands alone.
QWidget* FrameWindowOf(QWidget* window);
// The size a tool window in the frame is made to hold: `wanted`, no larger than the frame's
// window area leaves (the child window's frame taken off) while the frame is on the screen, and
// never below what the window's layout needs.
QSize WithinFrameArea(const QWidget* window, QSize wanted);
// Rows of boxes set as closely as on a form of fixed-height boxes: two pixels between grid
// rows, three between stacked ones, and a widget's own layout no wider than a group's thin
// margins (those already thinner stay), so that a window keeps its design proportions on a
// screen of 768 lines. With `groupsOnly` only the groups' layouts get those margins.
void CompactRows(QWidget* root, bool groupsOnly = false);
// The close of a tool window: logs "終了" tagged with its caption and keeps in the settings
// whether its frame window was maximised.
void NoteChildWindowClosing(QWidget* window, const std::string& caption);
