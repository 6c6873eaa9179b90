/*
 * Creates the controls of the aggregation windows, reads their texts back and handles the steps
 * common to closing them. ShukeiBox is the base of both the date row and the limit boxes; the
 * builders return the pointers, which a window keeps and later hands to the matching reader. The
 * widgets belong to their Qt parents, so the returned pointers are valid as long as the parent
 * keeps them. Config has to exist before a program path is built.
 */
#include "statistics/FormShukeiParts.h"

#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

#include "core/UnitGeneralForms.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/FormKeyFilter.h"
#include "core/RightEdit.h"
#include "platform/DialogService.h"
#include "core/UnitMainFrame.h"
#include "platform/QtGrid.h"

TRightEdit* ShukeiBox(QWidget* parent, const char* name, int length, KeyFilter filter) {
  auto* edit = new TRightEdit(parent);
  edit->setObjectName(QString::fromUtf8(name));
  edit->setMaxLength(length);
  // The width follows the length in two steps: a year box of 4 characters gets 48 pixels, a month
  // box of 2 gets 36.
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

std::array<TRightEdit*, 6> BuildShukeiDateBoxes(QWidget* group, QVBoxLayout* layout, const char* caption) {
  static const char* const kNames[6] = {"edtYYYY1", "edtMM1", "edtDD1", "edtYYYY2", "edtMM2", "edtDD2"};
  static const char* const kUnits[3] = {"年", "月", "日"};
  std::array<TRightEdit*, 6> boxes{};
  auto* dates = new QHBoxLayout;
  dates->addWidget(ShukeiLabel(caption, group));
  for (std::size_t i = 0; i < 6; ++i) {
    // Indexes 0 and 3 are the years and take 4 digits, the others 2. The same remainder picks the
    // unit label, and the "～" after index 2 parts the first date from the last.
    boxes[i] = ShukeiBox(group, kNames[i], i % 3 == 0 ? 4 : 2, PermitIntOnly);
    dates->addWidget(boxes[i]);
    dates->addWidget(ShukeiLabel(kUnits[i % 3], group));
    if (i == 2) dates->addWidget(ShukeiLabel("～", group));
  }
  dates->addStretch();
  layout->addLayout(dates);
  return boxes;
}

// The texts are taken as typed, without a check; an empty box gives an empty text.
ShukeiDateTexts ShukeiBoxTexts(const std::array<TRightEdit*, 6>& boxes) {
  ShukeiDateTexts texts;
  for (std::size_t i = 0; i < 6; ++i) texts[i] = boxes[i]->text().toStdString();
  return texts;
}

platform::QtGrid* ShukeiGrid(const char* name, ShukeiGridKind kind, QWidget* parent) {
  auto* grid = new platform::QtGrid(parent);
  grid->setObjectName(QString::fromUtf8(name));
  grid->SetRowSelect(true);
  SetupShukeiGrid(grid->store(), kind);
  return grid;
}

// The handlers are stored in the grid and capture it and `bamei` as plain pointers, so the name
// box has to live as long as the grid can be clicked. Without `marksRow` no click handler is set.
void ConnectShukeiGridEvents(platform::QtGrid* grid, bool marksRow, QLineEdit* bamei, std::function<void()> filter) {
  if (marksRow) grid->OnClickCell = [grid](int, int row) { MarkShukeiRow(grid->store(), row); };
  grid->OnDblClickCell = [grid, bamei, filter = std::move(filter)](int, int row) {
    const platform::Grid& g = grid->store();
    // Header rows and positions past the end are ignored: with 1 fixed row and 10 rows in all,
    // rows 1 to 9 pass.
    if (row < g.FixedRows() || row >= g.RowCount()) return;
    const QString name = QString::fromStdString(g.Cells(3, row));
    // The box changes before filter() runs, because the filter reads it. A second double-click on
    // the same name empties the box and so lifts the name condition.
    bamei->setText(name != bamei->text() ? name : QString());
    filter();
  };
}

ShukeiLimitBoxes BuildShukeiLimitBoxes(QWidget* group, QVBoxLayout* disp) {
  ShukeiLimitBoxes b{};
  // Lays out one line of label, box and unit for each pair, such as "１着数：", the box and "以上". The
  // boxes must be created before the call, since the list holds their pointers.
  const auto row = [&](std::initializer_list<std::pair<const char*, TRightEdit*>> boxes, const char* unit) {
    auto* line = new QHBoxLayout;
    for (auto [label, box] : boxes) {
      line->addWidget(ShukeiLabel(label, group));
      line->addWidget(box);
      line->addWidget(ShukeiLabel(unit, group));
    }
    line->addStretch();
    disp->addLayout(line);
  };
  b.chaku1 = ShukeiBox(group, "edtDispChaku1", 4, PermitIntOnly);
  b.chaku2 = ShukeiBox(group, "edtDispChaku2", 3, PermitIntOnly);
  b.chaku3 = ShukeiBox(group, "edtDispChaku3", 3, PermitIntOnly);
  b.raceCount = ShukeiBox(group, "edtDispRaceCount", 4, PermitIntOnly);
  row({{"１着数：", b.chaku1}, {"２着数：", b.chaku2}, {"３着数：", b.chaku3}, {"出走数：", b.raceCount}}, "以上");
  b.ritsu1 = ShukeiBox(group, "edtDispRitsu1", 4, PermitFloatOnly);
  b.ritsu2 = ShukeiBox(group, "edtDispRitsu2", 4, PermitFloatOnly);
  b.ritsu3 = ShukeiBox(group, "edtDispRitsu3", 4, PermitFloatOnly);
  b.tanKai = ShukeiBox(group, "edtDispTanKaiRitsu", 4, PermitFloatOnly);
  b.fukuKai = ShukeiBox(group, "edtDispFukuKaiRitsu", 4, PermitFloatOnly);
  row({{"勝率：", b.ritsu1}, {"連対率：", b.ritsu2}, {"複勝率：", b.ritsu3}, {"単勝回収率：", b.tanKai},
       {"複勝回収率：", b.fukuKai}},
      "%以上");
  auto* name = new QHBoxLayout;
  b.bamei = new QLineEdit(group);
  b.bamei->setObjectName(QStringLiteral("edtBamei"));
  b.bamei->setMaxLength(36);
  name->addWidget(ShukeiLabel("馬名：", group));
  name->addWidget(b.bamei);
  disp->addLayout(name);
  return b;
}

void ReadShukeiLimitBoxes(const ShukeiLimitBoxes& b, ShukeiDisplayFilter& f) {
  // Each box is paired with the address of its filter field, so one loop fills all nine. A text
  // that is not valid stores -1, which also replaces a limit the filter held before; "12.5" ends
  // up as -1.
  for (auto [box, limit] : {std::pair{b.chaku1, &f.chaku1}, std::pair{b.chaku2, &f.chaku2},
                            std::pair{b.chaku3, &f.chaku3}, std::pair{b.raceCount, &f.raceCount},
                            std::pair{b.ritsu1, &f.ritsu1}, std::pair{b.ritsu2, &f.ritsu2},
                            std::pair{b.ritsu3, &f.ritsu3}, std::pair{b.tanKai, &f.tanKai},
                            std::pair{b.fukuKai, &f.fukuKai}}) {
    const ShukeiLimit read = ReadShukeiLimit(box->text().toStdString());
    *limit = read.valid ? read.value : -1;
  }
  f.bamei = b.bamei->text().toStdString();
}

// Showing does not restore the rows removed by hiding; the caller has to fill the store again.
void ShowShukeiGrids(std::initializer_list<platform::QtGrid*> grids, bool shown) {
  for (platform::QtGrid* grid : grids) {
    grid->setVisible(shown);
    if (!shown) grid->store().ClearToHeader();
  }
}

bool ShukeiOperatorMode() { return MainFrame() != nullptr && MainFrame()->IsOperatorMode(); }

std::filesystem::path ShukeiProgramPath(const std::string& relative) {
  // An absolute `relative` would replace the program folder instead of being appended to it.
  return std::filesystem::path(Config->ProgramDir) / relative;
}

void CloseShukeiWindow(QWidget* window, const char* caption) {
  // Logged before close(), so the button's entry precedes those written while closing.
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(caption, "「閉じる」ボタン");
  FrameWindowOf(window)->close();
}

// Without Config nothing is logged or stored. The maximised state is noted first because the size
// test reads it; a maximised window leaves the last normal size untouched. The window's own
// settings are stored before Config is saved, so changes they make to Config are kept too.
void NoteSimulationSizedWindowClosing(QWidget* window, const char* caption, const std::function<void()>& saveSettings) {
  if (Config == nullptr) return;
  NoteShukeiWindowClosing(window, caption);
  if (!Config->ChildFormMaximize) {
    const QSize shown = ShownSizeOf(window);
    Config->FormBakenSimulationHeight = shown.height();
    Config->FormBakenSimulationWidth = shown.width();
  }
  saveSettings();
  Config->SaveSettings();
}

void NoteShukeiWindowClosing(QWidget* window, const char* caption) {
  NoteChildWindowClosing(window, caption);
}
