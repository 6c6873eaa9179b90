#include "statistics/FormShukeiParts.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <utility>

#include "core/FormKeyFilter.h"
#include "core/RightEdit.h"
#include "platform/DialogService.h"
#include "platform/QtGrid.h"

TRightEdit* ShukeiBox(QWidget* parent, const char* name, int length, KeyFilter filter) {
  auto* edit = new TRightEdit(parent);
  edit->setObjectName(QString::fromUtf8(name));
  edit->setMaxLength(length);
  edit->setFixedWidth(length >= 4 ? 48 : 36);
  InstallKeyFilter(edit, filter);
  return edit;
}

QLabel* ShukeiLabel(const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); }

QPushButton* ShukeiButton(const char* name, const char* text, QWidget* parent) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(QString::fromUtf8(name));
  return button;
}

platform::QtGrid* ShukeiGrid(const char* name, ShukeiGridKind kind, QWidget* parent) {
  auto* grid = new platform::QtGrid(parent);
  grid->setObjectName(QString::fromUtf8(name));
  grid->SetRowSelect(true);
  SetupShukeiGrid(grid->store(), kind);
  return grid;
}

void ConnectShukeiGridEvents(platform::QtGrid* grid, bool marksRow, QLineEdit* bamei, std::function<void()> filter) {
  if (marksRow) grid->OnClickCell = [grid](int, int row) { MarkShukeiRow(grid->store(), row); };
  grid->OnDblClickCell = [grid, bamei, filter = std::move(filter)](int, int row) {
    const platform::Grid& g = grid->store();
    if (row < g.FixedRows() || row >= g.RowCount()) return;
    const QString name = QString::fromStdString(g.Cells(3, row));
    bamei->setText(name != bamei->text() ? name : QString());
    filter();
  };
}

bool ReadShukeiLimitBoxes(const ShukeiLimitBoxes& b, ShukeiDisplayFilter& f, bool warn) {
  for (auto [box, limit] : {std::pair{b.chaku1, &f.chaku1}, std::pair{b.chaku2, &f.chaku2},
                            std::pair{b.chaku3, &f.chaku3}, std::pair{b.raceCount, &f.raceCount}}) {
    const ShukeiLimit read = ReadShukeiLimit(box->text().toStdString());
    *limit = read.valid ? read.value : -1;
  }
  // Rate limits are whole per cents: a decimal is refused rather than read as no limit.
  bool ok = true;
  for (auto [box, limit] : {std::pair{b.ritsu1, &f.ritsu1}, std::pair{b.ritsu2, &f.ritsu2},
                            std::pair{b.ritsu3, &f.ritsu3}, std::pair{b.tanKai, &f.tanKai},
                            std::pair{b.fukuKai, &f.fukuKai}}) {
    const ShukeiLimit read = ReadShukeiLimit(box->text().toStdString());
    *limit = read.valid ? read.value : -1;
    if (!read.valid && ok) {
      ok = false;
      if (warn) {
        platform::ShowWarning(kShukeiRateWholeNumber);
        box->setFocus();
      }
    }
  }
  f.bamei = b.bamei->text().toStdString();
  return ok;
}
