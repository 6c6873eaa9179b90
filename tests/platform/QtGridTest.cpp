/*
 * Drives a shown grid with synthetic mouse and key events, sent to its viewport, its editor or the
 * grid itself, and checks what its handlers, store, model and geometry then report. The fixture's
 * handlers append one line of text per event to a shared log, so a test can compare both which
 * events fired and their order. The store and the handlers take the column first, while Qt's index
 * and rowSpan take the row first. Some of the grid's work is queued, so tests that depend on it
 * let the event loop run before they look.
 */
#include "platform/QtGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <functional>

#include <string>
#include <vector>

#include "platform/QtUiFont.h"
#include "tests/support/QtApp.h"

using namespace platform;

namespace {

// A shown grid of 4 columns, a header row and 5 data rows whose events are written down.
class QtGridTest : public ::testing::Test {
 protected:
  // The mouse helpers aim by visualRect, which needs a view that is shown and laid out; hence the
  // show and the event pass at the end.
  void SetUp() override {
    EnsureQApplication();
    Grid& g = grid_.store();
    g.SetColCount(4);
    g.SetRowCount(6);
    for (int c = 0; c < 4; ++c) {
      g.SetColWidths(c, 80);
      g.SetCells(c, 0, "h" + std::to_string(c));
      for (int r = 1; r < 6; ++r) g.SetCells(c, r, std::to_string(c) + ":" + std::to_string(r));
    }
    // Makes a handler that logs under the given name: note("click") called with 2 and 3 writes
    // "click 2,3". The name is kept as a bare pointer, so it must be a string literal or something
    // else that outlives the grid.
    auto note = [this](const char* name) {
      return [this, name](int col, int row) {
        events_.push_back(std::string(name) + " " + std::to_string(col) + "," + std::to_string(row));
      };
    };
    grid_.OnClickCell = note("click");
    grid_.OnDblClickCell = note("dbl");
    grid_.OnRightClickCell = note("right");
    grid_.OnSelectionChanged = [this](int left, int top, int right, int bottom) {
      events_.push_back("select " + std::to_string(left) + "," + std::to_string(top) + "-" +
                        std::to_string(right) + "," + std::to_string(bottom));
    };
    grid_.OnCheckBoxClick = [this](int col, int row, bool checked) {
      events_.push_back("check " + std::to_string(col) + "," + std::to_string(row) + "=" +
                        (checked ? "1" : "0"));
    };
    grid_.OnClickSort = [this](int col) { events_.push_back("sort " + std::to_string(col)); };
    grid_.resize(400, 300);
    grid_.show();
    QApplication::processEvents();
  }

  QPoint Centre(int col, int row) { return grid_.visualRect(grid_.model()->index(row, col)).center(); }
  // The position is in viewport coordinates. On a release the button is already up, so the set of
  // held buttons is empty, while a press or a double click reports its button as held.
  void Send(QEvent::Type type, Qt::MouseButton button, QPoint at) {
    QMouseEvent event(type, at, grid_.viewport()->mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(grid_.viewport(), &event);
  }
  void Click(int col, int row, Qt::MouseButton button = Qt::LeftButton) {
    Send(QEvent::MouseButtonPress, button, Centre(col, row));
    Send(QEvent::MouseButtonRelease, button, Centre(col, row));
  }
  // Follows Qt's own order: press, release, double click, release. The first pair is an ordinary
  // click, so a "click" entry comes before the "dbl" one.
  void DoubleClick(int col, int row) {
    Click(col, row);
    Send(QEvent::MouseButtonDblClick, Qt::LeftButton, Centre(col, row));
    Send(QEvent::MouseButtonRelease, Qt::LeftButton, Centre(col, row));
  }
  // Delivers the press at once, without a release. A line edit inserts the text argument, not the
  // key code, so typing needs the text while Return and Escape need only the code.
  static void Key(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
  }
  // Gives null when there is no editor. A closed editor still waiting for its deferred deletion is
  // still a child of the viewport and can be found here.
  QLineEdit* Editor() { return grid_.viewport()->findChild<QLineEdit*>(); }
  std::vector<int> ShownWidths() {
    std::vector<int> widths;
    // A hidden column is entered as 0 instead of being left out, so that positions in the list
    // stay column numbers.
    for (int c = 0; c < grid_.store().ColCount(); ++c) widths.push_back(grid_.isColumnHidden(c) ? 0 : grid_.columnWidth(c));
    return widths;
  }

  QtGrid grid_;
  std::vector<std::string> events_;
};

TEST_F(QtGridTest, ClicksFireWithTheirColumnAndRow) {
  struct Case {
    const char* name;
    int col, row;
    Qt::MouseButton button;
    bool doubleClick;
    std::vector<std::string> expected;
    int currentRow;  // after the click
  };
  // The cases run in order on one grid and build on each other. The second click on 2,3 logs no
  // "select" because the first already made that cell current, and the header and right clicks
  // leave row 3 current.
  const Case cases[] = {
      {"data cell", 2, 3, Qt::LeftButton, false, {"select 2,3-2,3", "click 2,3"}, 3},
      {"same cell again", 2, 3, Qt::LeftButton, false, {"click 2,3"}, 3},
      {"header cell", 1, 0, Qt::LeftButton, false, {"click 1,0"}, 3},
      {"right click", 3, 5, Qt::RightButton, false, {"right 3,5"}, 3},
      {"double click", 0, 1, Qt::LeftButton, true, {"select 0,1-0,1", "click 0,1", "dbl 0,1"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events_.clear();
    if (c.doubleClick) DoubleClick(c.col, c.row);
    else Click(c.col, c.row, c.button);
    EXPECT_EQ(events_, c.expected);
    EXPECT_EQ(grid_.Row(), c.currentRow);
  }
  // Whole-row selection reports the row from the first normal column to the last.
  grid_.SetRowSelect(true);
  events_.clear();
  // The click is on column 1, yet the selection runs from 0 to 3: the fixture has no fixed
  // columns, so the first normal column is 0.
  Click(1, 4);
  EXPECT_EQ(events_, (std::vector<std::string>{"select 0,4-3,4", "click 1,4"}));
  // The program moving the current cell fires nothing.
  events_.clear();
  grid_.SetCurrentCell(2, 2);
  EXPECT_EQ(grid_.Row(), 2);
  EXPECT_TRUE(events_.empty());
}

TEST_F(QtGridTest, SelectCellCanRefuseTheMove) {
  grid_.SetCurrentCell(0, 1);
  // The handler is asked before the current cell moves. It refuses row 4 only, so that click
  // leaves row 1 current and the one on row 5 goes through.
  grid_.OnSelectCell = [](int col, int row) { return row != 4; };
  Click(0, 4);
  EXPECT_EQ(grid_.Row(), 1);
  Click(0, 5);
  EXPECT_EQ(grid_.Row(), 5);
}

TEST_F(QtGridTest, ListClickFollowsClicksAndArrowKeys) {
  std::vector<int> rows;
  grid_.OnClick = [&rows](int, int row) { rows.push_back(row); };
  grid_.setFocus();
  Click(1, 2);
  Key(&grid_, Qt::Key_Down);
  QApplication::processEvents();
  // Keys pressed faster than the list follows: only where they stop counts.
  Key(&grid_, Qt::Key_Down);
  // No event pass separates this key from the one before, so both arrive before the queued list
  // click is delivered.
  Key(&grid_, Qt::Key_Down);
  QApplication::processEvents();
  Click(1, 0);  // a header cell is no list click
  // 2 comes from the click, 3 from the first Down and 5 from the last two together; row 4 was only
  // passed through.
  EXPECT_EQ(rows, (std::vector<int>{2, 3, 5}));
  // The program moving the current cell is no click either.
  grid_.SetCurrentCell(1, 1);
  QApplication::processEvents();
  EXPECT_EQ(rows.size(), 3u);
}

TEST_F(QtGridTest, ChosenRowScrollsIntoViewRightAfterNewRows) {
  Grid& g = grid_.store();
  g.SetRowCount(200);
  g.SetCells(0, 150, "chosen");
  g.HideColumn(0);  // a list's key column, where the chosen row's current cell sits
  grid_.SetCurrentCell(0, 150);
  // There is deliberately no event pass after the new row count: the scroll must reach row 150
  // even if layout work for the new rows is still pending.
  grid_.scrollTo(grid_.currentIndex());
  // The current cell's column is hidden and has no visible rectangle, so the row's place is read
  // from column 1.
  const QRect shown = grid_.visualRect(grid_.model()->index(150, 1));
  EXPECT_GE(shown.top(), grid_.FrozenHeight());
  EXPECT_LE(shown.bottom(), grid_.viewport()->height());
}

TEST_F(QtGridTest, DraggingABorderInTheHeaderRowSizesTheColumn) {
  const std::vector<int> before = ShownWidths();
  // The right edge of column 1 in viewport coordinates, where the header row offers its grip.
  const int border = grid_.columnViewportPosition(1) + grid_.columnWidth(1);
  const int y = grid_.rowHeight(0) / 2;
  Send(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(border, y));
  // A drag reports no button as the cause of the move but the left one as held. Send cannot
  // express that, so the event is built by hand.
  QMouseEvent move(QEvent::MouseMove, QPoint(border + 40, y), grid_.viewport()->mapToGlobal(QPoint(border + 40, y)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(grid_.viewport(), &move);
  Send(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(border + 40, y));
  EXPECT_EQ(grid_.store().ColWidths(1), grid_.StoreWidth(before[1] + 40));
  // The dragged width is rounded to the store's pixels and scaled back for the view, which can
  // shift it by a pixel.
  EXPECT_NEAR(grid_.columnWidth(1), before[1] + 40, 1);
  EXPECT_EQ(grid_.columnWidth(2), before[2]);
  EXPECT_TRUE(events_.empty());  // sizing is no click
  // A border in a data row is no grip: the press selects the cell as ever.
  const int width = grid_.store().ColWidths(1);
  // Measured again, because the drag above has moved this border.
  const int dataBorder = grid_.columnViewportPosition(1) + grid_.columnWidth(1);
  Click(1, 3);
  Send(QEvent::MouseButtonPress, Qt::LeftButton, QPoint(dataBorder, Centre(1, 3).y()));
  Send(QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(dataBorder + 40, Centre(1, 3).y()));
  EXPECT_EQ(grid_.store().ColWidths(1), width);
}

TEST_F(QtGridTest, CheckBoxDelegateTogglesTheStore) {
  Grid& g = grid_.store();
  g.AddCheckBox(1, 2);
  g.AddCheckBox(1, 3, true);
  grid_.OnCanEditCell = [](int col, int row) { return row != 3; };  // row 3 as a scratched runner
  Click(1, 2);
  EXPECT_TRUE(g.GetCheckBoxState(1, 2));
  Click(1, 2);
  EXPECT_FALSE(g.GetCheckBoxState(1, 2));
  Click(1, 3);
  EXPECT_TRUE(g.GetCheckBoxState(1, 3));
  // The tick is logged after the selection and before the click. The second click on 1,2 selects
  // nothing new, and the refused box in row 3 still logs its selection and click but no "check".
  EXPECT_EQ(events_, (std::vector<std::string>{"select 1,2-1,2", "check 1,2=1", "click 1,2", "check 1,2=0",
                                               "click 1,2", "select 1,3-1,3", "click 1,3"}));
  // The role gives 0 for an unticked box, 1 for a ticked one and -1 for a cell without a box.
  EXPECT_EQ(grid_.model()->index(2, 1).data(kGridCheckRole).toInt(), 0);
  EXPECT_EQ(grid_.model()->index(3, 1).data(kGridCheckRole).toInt(), 1);
  EXPECT_EQ(grid_.model()->index(2, 2).data(kGridCheckRole).toInt(), -1);
}

// A check box alone in its cell is drawn where the cell's alignment puts it: at the left edge
// of a left-aligned cell, in the middle of a centred one.
TEST_F(QtGridTest, CheckBoxStandsWhereItsCellIsAligned) {
  Grid& g = grid_.store();
  g.SetColWidths(1, 120);
  for (int r = 1; r <= 2; ++r) {
    // With the text emptied, the box is the only thing drawn in the cell. Row 1 gets an unticked
    // box and row 2 a ticked one, so both drawings are measured.
    g.SetCells(1, r, "");
    g.AddCheckBox(1, r, r == 2);
  }
  g.OnGetAlignment = [](int col, int row, GridAlign& a) { a = col == 1 && row >= 1 ? GridAlign::Center : GridAlign::Left; };
  // Scans the painted cell for pixels that differ from its background and returns two distances:
  // from the cell's centre to the middle of what is drawn, and from the cell's left edge to its
  // first drawn pixel.
  const auto inkOf = [&](int row) {
    grid_.viewport()->repaint();
    const QImage image = grid_.viewport()->grab().toImage();
    // Taking one pixel off each side keeps the grid lines out of the scan, and makes the top left
    // pixel a sample of plain background.
    const QRect cell = grid_.visualRect(grid_.model()->index(row, 1)).adjusted(1, 1, -1, -1);
    const QRgb background = image.pixel(cell.topLeft());
    // The bounds start swapped, so the first differing pixel sets both of them.
    int left = cell.right(), right = cell.left();
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
      for (int x = cell.left(); x <= cell.right(); ++x) {
        if (image.pixel(x, y) != background) left = std::min(left, x), right = std::max(right, x);
      }
    }
    return std::pair{(left + right) / 2 - cell.center().x(), left - cell.left()};
  };
  for (int row : {1, 2}) {
    const auto [offCentre, fromLeft] = inkOf(row);
    EXPECT_LE(std::abs(offCentre), 3) << row;
    EXPECT_GT(fromLeft, 20) << row;
  }
  g.OnGetAlignment = nullptr;
  // Without the handler the column's own alignment counts again. The test never sets one, and the
  // box goes back to the left edge.
  EXPECT_LT(inkOf(1).second, 10);
}

TEST_F(QtGridTest, WholeNumberEditorRefusesNonDigits) {
  struct Case {
    GridEditor kind;
    const char* typed;
    const char* shown;
  };
  // For a positive number both "a" and "-" are dropped, so "12a-3" leaves 123. The plain number
  // kind keeps a leading minus, and text takes everything.
  const Case cases[] = {
      {GridEditor::PositiveNumber, "12a-3", "123"},
      {GridEditor::Number, "-12a3", "-123"},
      {GridEditor::Text, "12a", "12a"},
  };
  grid_.Editing = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    grid_.OnGetEditorType = [&c](int, int) { return c.kind; };
    grid_.edit(grid_.model()->index(2, 2));
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->clear();
    // One key event per character makes the editor judge each as it is typed; setText would bypass
    // a line edit's validator.
    for (QChar ch : QString(c.typed)) Key(editor, 0, QString(ch));
    EXPECT_EQ(editor->text(), c.shown);
    // Escape drops the edit, so the next case can open an editor of another kind on the same cell.
    Key(editor, Qt::Key_Escape);
    QApplication::processEvents();
  }
}

TEST_F(QtGridTest, CellValidateRefusesAndTheEditorStays) {
  grid_.Editing = true;
  grid_.OnGetEditorType = [](int, int) { return GridEditor::PositiveNumber; };
  int asked = 0;
  grid_.OnCellValidate = [&asked](int col, int row, std::string& value) {
    ++asked;
    // Refusing other cells also proves that the handler is given the edited cell's column and row:
    // swapped arguments would make 300 fail too.
    if (col != 3 || row != 2) return false;
    // std::stoi throws on an empty string, so the empty check must come first. 150 % 100 is 50 and
    // is refused; 300 % 100 is 0 and is accepted.
    return !value.empty() && std::stoi(value) % 100 == 0;
  };
  grid_.edit(grid_.model()->index(2, 3));
  QLineEdit* editor = Editor();
  ASSERT_NE(editor, nullptr);
  editor->setText("150");
  Key(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(grid_.IsEditing());
  EXPECT_EQ(grid_.store().Cells(3, 2), "3:2");
  editor->setText("300");
  Key(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_FALSE(grid_.IsEditing());
  EXPECT_EQ(grid_.store().Cells(3, 2), "300");
  EXPECT_EQ(asked, 2);  // once per Enter, not again on the commit
  // Fixed cells and cells the handler refuses never open an editor.
  grid_.OnCanEditCell = [](int col, int row) { return col == 3; };
  // The handler allows column 3, but row 0 is fixed and that wins. Row 2 then shows the handler's
  // own say: column 2 is refused, column 3 allowed.
  EXPECT_FALSE(grid_.model()->flags(grid_.model()->index(0, 3)) & Qt::ItemIsEditable);
  EXPECT_FALSE(grid_.model()->flags(grid_.model()->index(2, 2)) & Qt::ItemIsEditable);
  EXPECT_TRUE(grid_.model()->flags(grid_.model()->index(2, 3)) & Qt::ItemIsEditable);
}

TEST_F(QtGridTest, RefusedValueWarnsOnceAndTheEditorKeepsTheText) {
  grid_.Editing = true;
  grid_.AdvanceOnEnter = true;
  int asked = 0;
  grid_.OnCellValidate = [this, &asked](int, int, std::string& value) {
    ++asked;
    if (value == "300") return true;
    // The warning box takes the focus from the editor while it is shown.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // Sent while Enter is still being handled. Item delegates usually answer a lost focus by
    // committing and closing the editor, which here would ask the handler a second time or lose
    // the typed text.
    QApplication::sendEvent(Editor(), &out);
    QApplication::processEvents();
    return false;
  };
  grid_.SetCurrentCell(3, 2);
  grid_.edit(grid_.model()->index(2, 3));
  ASSERT_NE(Editor(), nullptr);
  Editor()->setText("250");
  Key(Editor(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(asked, 1);
  ASSERT_TRUE(grid_.IsEditing());
  EXPECT_EQ(Editor()->text(), "250");
  EXPECT_EQ(grid_.store().Cells(3, 2), "3:2");
  // Accepted: written, and Enter moves to the row below; never past the last row.
  Editor()->setText("300");
  Key(Editor(), Qt::Key_Return);
  QApplication::processEvents();
  // A closed editor is deleted by a deferred event that processEvents may leave in the queue.
  // Without this flush, Editor() could return the old editor instead of the one opened for row 5.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the closed editor
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(grid_.store().Cells(3, 2), "300");
  EXPECT_EQ(grid_.Row(), 3);
  grid_.SetCurrentCell(3, 5);
  grid_.edit(grid_.model()->index(5, 3));
  ASSERT_NE(Editor(), nullptr);
  Editor()->setText("300");
  Key(Editor(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(grid_.store().Cells(3, 5), "300");
  // Row 5 is the last of the six, so the value is written and the current row stays put.
  EXPECT_EQ(grid_.Row(), 5);
}

TEST_F(QtGridTest, ShownWidthsStayTheStoresThroughHidingSortingAndNewRows) {
  Grid& g = grid_.store();
  // Four different widths, so that a column showing its neighbour's width would be noticed.
  const int stored[] = {40, 112, 64, 24};
  for (int c = 0; c < 4; ++c) g.SetColWidths(c, stored[c]);
  const std::vector<int> shown = ShownWidths();
  for (int c = 0; c < 4; ++c) EXPECT_EQ(shown[c], grid_.ViewWidth(stored[c])) << c;
  // The stored order 40 < 64 < 112 must survive scaling; this rules out a view that gives every
  // column one width.
  EXPECT_LT(shown[0], shown[2]);
  EXPECT_LT(shown[2], shown[1]);
  struct Step {
    const char* name;
    std::function<void()> run;
  };
  // The steps pile up on one grid, and each must leave the shown widths as they were. Where a step
  // sets a width, it sets the value already stored.
  const Step steps[] = {
      {"one column resized", [&] { g.SetColWidths(2, 64); }},
      {"hide and show", [&] { g.HideColumn(1); g.UnHideColumn(1); }},
      {"sort", [&] { g.SortByColumn(0, GridSortDirection::Descending); }},
      {"new row count", [&] { g.SetRowCount(30); }},
      {"fewer rows", [&] { g.SetRowCount(2); }},
      {"another column's width", [&] { g.SetColWidths(3, 24); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.run();
    QApplication::processEvents();
    EXPECT_EQ(ShownWidths(), shown);
  }
  g.HideColumn(1);
  // The hidden column drops to 0 and its neighbours do not take up the freed room.
  EXPECT_EQ(ShownWidths(), (std::vector<int>{shown[0], 0, shown[2], shown[3]}));
}

TEST_F(QtGridTest, WidthsScaleWithTheFontAndFitTheTextsTheyWereMadeFor) {
  QFont big = JapaneseFixedFont();
  big.setPointSize(18);
  // Dividing by the fixed font's own ratio leaves the growth from its normal size to 18 points,
  // about double.
  const double ratio = GridFontRatio(big) / GridFontRatio(JapaneseFixedFont());
  EXPECT_NEAR(ratio, 2.0, 0.1);
  // The UI font: each text fits the width the screens give its column.
  grid_.setFont(JapaneseUiFont());
  const QFontMetrics metrics(grid_.font());
  // What ViewWidth adds on top of pure scaling. If the font ratio were 1.5 and ViewWidth(100) gave
  // 156, the margins would be 6.
  const int margins = grid_.ViewWidth(100) - static_cast<int>(std::lround(100 * grid_.FontRatio()));
  struct Case {
    const char* text;
    int width;
  };
  const Case cases[] = {{"57.0", 32},           {"1:27.3", 40}, {"03>07>12", 72},           {"12月17日（木）", 80},
                        {"ダート", 40},         {"アイウエオカキクケ", 112}, {"ヴィクトワールピサ", 112},
                        {"100.0", 32},          {"4090.0", 44}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    grid_.store().SetColWidths(1, c.width);
    EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8(c.text)) + margins, grid_.columnWidth(1));
  }
  // The user's drag is kept in the store's pixels.
  grid_.setColumnWidth(1, grid_.ViewWidth(90));
  // Scaling 90 up and converting the view's width back must give exactly 90, or a column would
  // creep with repeated sizing.
  EXPECT_EQ(grid_.store().ColWidths(1), 90);
}

TEST_F(QtGridTest, FixedColumnsAndRowsStayWhileTheRestScrolls) {
  Grid& g = grid_.store();
  g.SetColCount(12);
  g.SetRowCount(40);
  g.SetFixedCols(2);
  for (int c = 0; c < 12; ++c) g.SetColWidths(c, 80);
  g.AddCheckBox(1, 30);
  grid_.OnCanEditCell = [](int col, int row) { return col == 1; };  // the card's tick boxes
  // Far smaller than 12 columns by 40 rows, so both scroll bars have somewhere to go.
  grid_.resize(300, 200);
  QApplication::processEvents();
  // Taken before scrolling. Only the tick cell's left edge and the header cell's top are compared
  // later, as each is fixed in that one direction.
  const QRect tick = grid_.visualRect(grid_.model()->index(30, 1));
  const QRect header = grid_.visualRect(grid_.model()->index(0, 6));
  grid_.scrollTo(grid_.model()->index(35, 11));
  QApplication::processEvents();
  ASSERT_GT(grid_.horizontalScrollBar()->value(), 0);
  ASSERT_GT(grid_.verticalScrollBar()->value(), 0);
  // The fixed column keeps its place across; the header row keeps its place down.
  const QRect tickNow = grid_.visualRect(grid_.model()->index(30, 1));
  EXPECT_EQ(tickNow.left(), tick.left());
  EXPECT_EQ(grid_.visualRect(grid_.model()->index(0, 6)).top(), header.top());
  // A point just below the top edge, at the tick's x, lies where the fixed row and the fixed
  // columns cross. It must give the header cell, not a scrolled one.
  EXPECT_EQ(grid_.indexAt(QPoint(tickNow.center().x(), 2)), grid_.model()->index(0, 1));
  const QModelIndex under = grid_.indexAt(tickNow.center());
  EXPECT_EQ(under, grid_.model()->index(30, 1));
  // The scrolled-to cell is not hidden under the fixed column.
  EXPECT_GE(grid_.visualRect(grid_.model()->index(35, 11)).left(), grid_.FrozenWidth());
  // The frozen part is a table of the grid, shown where the fixed columns are.
  auto* part = grid_.findChild<QTableView*>(QStringLiteral("frozenColumns"));
  ASSERT_NE(part, nullptr);
  EXPECT_TRUE(part->isVisible());
  EXPECT_EQ(part->width(), grid_.FrozenWidth());
  // The tick box in the fixed column still flips, and the click reaches the screen.
  events_.clear();
  // The click goes to the grid's own viewport at the place where the frozen table is shown.
  Send(QEvent::MouseButtonPress, Qt::LeftButton, tickNow.center());
  Send(QEvent::MouseButtonRelease, Qt::LeftButton, tickNow.center());
  EXPECT_TRUE(g.GetCheckBoxState(1, 30));
  // There is no "select" entry: as in the header row, a click on a fixed cell leaves the selection
  // alone.
  EXPECT_EQ(events_, (std::vector<std::string>{"check 1,30=1", "click 1,30"}));
}

TEST_F(QtGridTest, HeaderClickSortsAndShowsTheMark) {
  Grid& g = grid_.store();
  // Chosen so that text order and number order differ ("100" sorts before "30" as text), with 4
  // twice to show what happens to equals.
  const char* values[] = {"30", "4", "100", "4", "7"};
  for (int r = 1; r < 6; ++r) g.SetCells(1, r, values[r - 1]);
  Click(1, 0);
  EXPECT_EQ(g.Cells(1, 1), "30");  // sorting on header clicks is off
  g.SortOnHeaderClick = true;
  events_.clear();
  Click(1, 0);
  EXPECT_EQ(events_, (std::vector<std::string>{"click 1,0", "sort 1"}));
  std::vector<std::string> column;
  for (int r = 1; r < 6; ++r) column.push_back(g.Cells(1, r) + "|" + g.Cells(0, r));
  // Column 0 still names the row each value came from, so whole rows have moved together. 100
  // comes last, so the values compare as numbers, and the two 4s keep their order, row 2 before
  // row 4.
  EXPECT_EQ(column, (std::vector<std::string>{"4|0:2", "4|0:4", "7|0:5", "30|0:1", "100|0:3"}));
  EXPECT_EQ(grid_.model()->index(0, 1).data().toString(), "h1 ▲");
  // The mark is added only in what the model displays; the store's header text stays as it was.
  EXPECT_EQ(g.Cells(1, 0), "h1");
  // A second click on the same column turns the order round.
  Click(1, 0);
  EXPECT_EQ(g.Cells(1, 1), "100");
  EXPECT_EQ(grid_.model()->index(0, 1).data().toString(), "h1 ▼");
}

// Each width set on its own keeps the widths set before it.
TEST_F(QtGridTest, WidthsSetOneAfterAnotherAllReachTheView) {
  Grid& g = grid_.store();
  g.SetColWidths(1, 30);
  g.SetColWidths(2, 90);
  g.SetRowHeights(1, 25);
  g.SetRowHeights(2, 33);
  // Read without an event pass, so the sizes must reach the view as soon as they are set.
  EXPECT_EQ(grid_.columnWidth(1), grid_.ViewWidth(30));
  EXPECT_EQ(grid_.columnWidth(2), grid_.ViewWidth(90));
  EXPECT_EQ(grid_.rowHeight(1), grid_.ViewHeight(25));
  EXPECT_EQ(grid_.rowHeight(2), grid_.ViewHeight(33));
}

TEST_F(QtGridTest, SpansHiddenRowsAndSizesFollowTheStore) {
  Grid& g = grid_.store();
  // Column 0, row 1, one column wide and two rows high; the view then reports a row span of 2 at
  // row 1, column 0.
  g.MergeCells(0, 1, 1, 2);
  g.HideRow(4);
  g.HideColumn(2);
  g.SetColWidths(3, 112);
  g.SetRowHeights(5, 30);
  EXPECT_EQ(grid_.rowSpan(1, 0), 2);
  EXPECT_TRUE(grid_.isRowHidden(4));
  EXPECT_TRUE(grid_.isColumnHidden(2));
  EXPECT_EQ(grid_.columnWidth(3), grid_.ViewWidth(112));
  EXPECT_EQ(grid_.rowHeight(5), grid_.ViewHeight(30));
  // A reset (new rows) keeps all of it.
  g.AddRow();
  EXPECT_EQ(grid_.model()->rowCount(), 7);
  EXPECT_EQ(grid_.rowSpan(1, 0), 2);
  EXPECT_TRUE(grid_.isRowHidden(4));
  EXPECT_TRUE(grid_.isColumnHidden(2));
  g.UnHideRow(4);
  g.UnHideColumn(2);
  EXPECT_FALSE(grid_.isRowHidden(4));
  // The fixture's width of 80 comes back, so hiding did not overwrite the stored width with 0.
  EXPECT_EQ(grid_.columnWidth(2), grid_.ViewWidth(80));
  EXPECT_EQ(grid_.model()->index(4, 2).data().toString(), "2:4");
  // Colours and alignment reach the view.
  g.SetColors(1, 1, GridRgb(255, 153, 0));
  g.SetColAlignment(1, GridAlign::Right);
  EXPECT_EQ(grid_.model()->index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 153, 0));
  // The store holds only the horizontal alignment; the model adds the vertical centring.
  EXPECT_EQ(grid_.model()->index(1, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignRight | Qt::AlignVCenter);
  // No colour was set for this header cell, so the grey is the grid's default for it.
  EXPECT_EQ(grid_.model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(0xF0, 0xF0, 0xF0));
}

TEST_F(QtGridTest, BulkFillIsOneResetAndSingleChangesCoalesce) {
  int resets = 0;
  std::vector<std::pair<QModelIndex, QModelIndex>> changes;
  QObject::connect(grid_.model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
  QObject::connect(grid_.model(), &QAbstractItemModel::dataChanged,
                   [&changes](const QModelIndex& a, const QModelIndex& b) { changes.emplace_back(a, b); });
  QApplication::processEvents();
  // The event pass above delivers changes still queued from the fixture, and they are dropped here
  // so that they do not count.
  changes.clear();
  Grid& g = grid_.store();
  {
    // Holds back notifications until the block ends, so the inner braces matter: the event pass
    // must come after them. Two new counts and 20,000 cell writes then arrive as a single reset.
    GridUpdate update(g);
    g.SetColCount(20);
    g.SetRowCount(1001);
    for (int r = 1; r < 1001; ++r) {
      for (int c = 0; c < 20; ++c) g.SetCells(c, r, std::to_string(r * c));
      if (r % 7 == 0) g.HideRow(r);
    }
  }
  QApplication::processEvents();
  EXPECT_EQ(resets, 1);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(grid_.model()->rowCount(), 1001);
  // 700 is a multiple of 7 and was hidden inside the block; 701 is not.
  EXPECT_TRUE(grid_.isRowHidden(700));
  EXPECT_FALSE(grid_.isRowHidden(701));

  g.SetCells(1, 5, "a");
  g.SetCells(3, 9, "b");
  // Cell 0,0 has no check box, so this changes nothing; if it counted, the reported range would
  // start at 0,0.
  g.SetCheckBoxState(0, 0, true);
  QApplication::processEvents();
  // The two writes are joined into the smallest rectangle holding both: columns 1 to 3, rows 5 to
  // 9. The size is asserted first because the next lines index into the list.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].first, grid_.model()->index(5, 1));
  EXPECT_EQ(changes[0].second, grid_.model()->index(9, 3));
}

}  // namespace
