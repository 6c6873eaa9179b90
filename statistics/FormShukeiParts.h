#pragma once
// Controls both aggregation windows build the same way: the date and limit boxes, labels,
// buttons, the statistics grids and the limit boxes of the display conditions; and what both
// windows do alike on closing and with the program folder.

#include <array>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

#include "core/UnitKeyFilter.h"
#include "statistics/UnitShukeiDisplay.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TRightEdit;
namespace platform {
class QtGrid;
}

// A right-aligned box of `length` characters with a key filter.
TRightEdit* ShukeiBox(QWidget* parent, const char* name, int length, KeyFilter filter);
QLabel* ShukeiLabel(const char* text, QWidget* parent);
QPushButton* ShukeiButton(const char* name, const char* text, QWidget* parent);
// The six date boxes (first year, month, day, then last year, month, day) with their labels, as
// one row "日付：____年__月__日～____年__月__日" added to `layout` (another caption in place of "日付：").
std::array<TRightEdit*, 6> BuildShukeiDateBoxes(QWidget* group, QVBoxLayout* layout, const char* caption = "日付：");
// The texts of the six date boxes.
ShukeiDateTexts ShukeiBoxTexts(const std::array<TRightEdit*, 6>& boxes);
// A statistics grid of the kind: whole rows selected, header and colour events set.
platform::QtGrid* ShukeiGrid(const char* name, ShukeiGridKind kind, QWidget* parent);
// A click on a data row of the grid moves its row mark; a double-click puts the row's name into
// `bamei` (or empties it when it holds that name already) and calls `filter`.
void ConnectShukeiGridEvents(platform::QtGrid* grid, bool marksRow, QLineEdit* bamei, std::function<void()> filter);

// The limit boxes of the display conditions.
struct ShukeiLimitBoxes {
  TRightEdit *chaku1, *chaku2, *chaku3, *raceCount;
  TRightEdit *ritsu1, *ritsu2, *ritsu3, *tanKai, *fukuKai;
  QLineEdit* bamei;
};
// Builds the count, rate and name rows of the display conditions into `disp`.
ShukeiLimitBoxes BuildShukeiLimitBoxes(QWidget* group, QVBoxLayout* disp);
// Builds the limit boxes into the window's display-condition group and layout and sets the
// window's box members to them (both windows name them alike).
template <class Window>
ShukeiLimitBoxes BuildShukeiLimitBoxesOf(Window& w, QVBoxLayout* disp) {
  const ShukeiLimitBoxes b = BuildShukeiLimitBoxes(w.grbDispJoken, disp);
  w.edtDispChaku1 = b.chaku1;
  w.edtDispChaku2 = b.chaku2;
  w.edtDispChaku3 = b.chaku3;
  w.edtDispRaceCount = b.raceCount;
  w.edtDispRitsu1 = b.ritsu1;
  w.edtDispRitsu2 = b.ritsu2;
  w.edtDispRitsu3 = b.ritsu3;
  w.edtDispTanKaiRitsu = b.tanKai;
  w.edtDispFukuKaiRitsu = b.fukuKai;
  w.edtBamei = b.bamei;
  return b;
}
// Reads the boxes into the filter. A box that holds no whole number ("12.5" included) sets no
// limit.
void ReadShukeiLimitBoxes(const ShukeiLimitBoxes& boxes, ShukeiDisplayFilter& filter);

// Shows the grids, or hides them cut to their header rows.
void ShowShukeiGrids(std::initializer_list<platform::QtGrid*> grids, bool shown);

// The operator mode of the main frame (false without one).
bool ShukeiOperatorMode();
// A path inside the program folder.
std::filesystem::path ShukeiProgramPath(const std::string& relative);
// The close button: logs it under the window's caption and closes the window's frame.
void CloseShukeiWindow(QWidget* window, const char* caption);
// The start of closing: logs it and stores whether the window (or its frame) is maximised.
void NoteShukeiWindowClosing(QWidget* window, const char* caption);
// The closing of a window that shares the simulation window's size settings: logs it, stores
// the maximised state and, outside it, the size in FormBakenSimulationHeight and
// FormBakenSimulationWidth, lets the window store its own settings and saves them all.
void NoteSimulationSizedWindowClosing(QWidget* window, const char* caption, const std::function<void()>& saveSettings);
