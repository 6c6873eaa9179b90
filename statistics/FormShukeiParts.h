#pragma once
// Controls both aggregation windows build the same way: the date and limit boxes, labels,
// buttons, the statistics grids and the limit boxes of the display conditions.

#include <array>
#include <functional>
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
// Reads the boxes into the filter. Count boxes that hold no whole number set no limit; a rate
// box that holds none is refused: answers false, and with `warn` shows the warning and puts
// the focus on the box.
bool ReadShukeiLimitBoxes(const ShukeiLimitBoxes& boxes, ShukeiDisplayFilter& filter, bool warn);
