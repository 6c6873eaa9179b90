/*
 * Drives platform::Grid through its public calls and compares what comes back: cell texts and
 * their numeric readings, row order after sorts and moves, merges, styles and the notices a
 * listener gets. Each test builds its own grid, so no state passes from one to another.
 * Coordinates are column first, then row, counted from 0; the constructor takes the column count,
 * the row count and, where given, the fixed columns and fixed rows. Without those last two a grid
 * here has one fixed header row, so body rows start at 1.
 */
#include "platform/Grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The texts of one column below the header, top to bottom.
std::vector<std::string> Column(const Grid& grid, int col) {
  std::vector<std::string> texts;
  // Starting at FixedRows() keeps the header out of the result, so the expected lists below name
  // body rows only. Hidden rows are included.
  for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) texts.push_back(grid.Cells(col, r));
  return texts;
}

// Records what a view would hear.
struct RecordingListener : GridListener {
  // One line per notice in order of arrival, so a test can check the order and the number of
  // notices as well as their content.
  std::vector<std::string> calls;
  void GridCellsChanged(int c1, int r1, int c2, int r2) override {
    // Written as "cells col,row-col,row", both corners inclusive: a change of the single cell 1,1
    // gives "cells 1,1-1,1".
    calls.push_back("cells " + std::to_string(c1) + "," + std::to_string(r1) + "-" +
                    std::to_string(c2) + "," + std::to_string(r2));
  }
  void GridStructureAboutToChange() override { calls.push_back("about"); }
  void GridStructureChanged() override { calls.push_back("structure"); }
  void GridRowSizesChanged(int first, int last) override {
    calls.push_back("rows " + std::to_string(first) + "-" + std::to_string(last));
  }
  void GridColSizesChanged(int first, int last) override {
    calls.push_back("cols " + std::to_string(first) + "-" + std::to_string(last));
  }
};

TEST(Grid, IntsAndFloatsReadEmptyAndDashAsZero) {
  // intValue and floatValue count only where the matching flag is true; with a false flag the
  // reading has to throw.
  struct Case {
    const char* text;
    bool isInt;
    std::int64_t intValue;
    bool isFloat;
    double floatValue;
  };
  // Blank text and a lone dash count as 0, and blanks around a number are ignored. A text can fail
  // as an integer and still be a float: "   3.4" does, and so does 9223372036854775808, which is
  // 2^63, one more than int64 holds but exact as a double. Thousands separators and exponents are
  // refused by both readings.
  const Case cases[] = {
      {"", true, 0, true, 0},           {"-", true, 0, true, 0},
      {"  ", true, 0, true, 0},         {" - ", true, 0, true, 0},
      {"0", true, 0, true, 0},          {"1200", true, 1200, true, 1200},
      {"-35", true, -35, true, -35},    {"+7", true, 7, true, 7},
      {"  12 ", true, 12, true, 12},    {"   3.4", false, 0, true, 3.4},
      {"999.9", false, 0, true, 999.9}, {"1,000", false, 0, false, 0},
      {"abc", false, 0, false, 0},      {"12a", false, 0, false, 0},
      {"--1", false, 0, false, 0},      {"取消", false, 0, false, 0},
      {"1e3", false, 0, false, 0},      {"9223372036854775808", false, 0, true, 9223372036854775808.0},
  };
  Grid grid(1, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    grid.SetCells(0, 1, c.text);
    if (c.isInt) {
      EXPECT_EQ(grid.Ints(0, 1), c.intValue);
    } else {
      EXPECT_THROW(grid.Ints(0, 1), GridError);
    }
    if (c.isFloat) {
      EXPECT_DOUBLE_EQ(grid.Floats(0, 1), c.floatValue);
    } else {
      EXPECT_THROW(grid.Floats(0, 1), GridError);
    }
  }
  grid.SetInts(0, 1, -42);
  EXPECT_EQ(grid.Cells(0, 1), "-42");
}

// The 3 by 4 grid has columns 0 to 2 and rows 0 to 3, so 3 and 4 are the first indexes past the
// end, and (2, 3) is the last cell that may be read.
TEST(Grid, OutsideTheGridThrows) {
  Grid grid(3, 4);
  EXPECT_THROW(grid.Cells(3, 0), GridError);
  EXPECT_THROW(grid.Cells(0, 4), GridError);
  EXPECT_THROW(grid.SetCells(-1, 0, "x"), GridError);
  EXPECT_THROW(grid.AddCheckBox(0, 9), GridError);
  EXPECT_THROW(grid.SortByColumn(5), GridError);
  EXPECT_NO_THROW(grid.Cells(2, 3));
}

TEST(Grid, SortIsStableOverColumnsWithDirectionsAndKinds) {
  // Column 0 keeps the original order to show stability; 1 text, 2 integer, 3 float.
  const std::vector<std::vector<std::string>> rows = {
      {"a", "x", "10", "1.5"}, {"b", "y", "9", "1.5"},  {"c", "x", "10", "2"},
      {"d", "y", "-", "0.5"},  {"e", "x", "9", "10.0"}, {"f", "x", "10", "1.5"},
  };
  // Each case lists its sort columns by priority: a later column decides only between rows that
  // are equal in the earlier ones.
  struct Case {
    const char* name;
    std::vector<GridSortColumn> by;
    std::vector<std::string> expected;
  };
  using D = GridSortDirection;
  using K = GridSortKind;
  // Descending does not mirror the ascending result, because equal rows keep their original order
  // both ways: a, c and f hold 10 and stay a, c, f. The dash in row d counts as 0 and sorts lowest
  // as an integer. As text, "10" comes before "9", and "1.5" before "10.0" because the point sorts
  // before the digit 0.
  const Case cases[] = {
      {"integer asc, ties stay", {{2, D::Ascending, K::Integer}}, {"d", "b", "e", "a", "c", "f"}},
      {"integer desc, ties stay", {{2, D::Descending, K::Integer}}, {"a", "c", "f", "b", "e", "d"}},
      {"text asc then int desc", {{1, D::Ascending, K::Text}, {2, D::Descending, K::Integer}},
       {"a", "c", "f", "e", "b", "d"}},
      {"float asc", {{3, D::Ascending, K::Float}}, {"d", "a", "b", "f", "c", "e"}},
      {"float as text", {{3, D::Ascending, K::Text}}, {"d", "a", "b", "f", "e", "c"}},
      {"int as text", {{2, D::Ascending, K::Text}}, {"d", "a", "c", "f", "b", "e"}},
      {"float desc then text desc", {{3, D::Descending, K::Float}, {1, D::Descending, K::Text}},
       {"e", "c", "b", "a", "f", "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh grid for each case: ties fall back on the order before the sort, so a grid already
    // sorted by the previous case would give other results.
    Grid grid(4, 1);
    grid.SetCells(0, 0, "header");
    for (const auto& texts : rows) {
      // AddRow returns the index of the row it appended, which is where the cells are then
      // written.
      const int r = grid.AddRow();
      for (int col = 0; col < 4; ++col) grid.SetCells(col, r, texts[col]);
    }
    grid.SortSettings = c.by;
    grid.QSort();
    EXPECT_EQ(Column(grid, 0), c.expected);
    EXPECT_EQ(grid.Cells(0, 0), "header");
  }
}

// Rows 1, 2, 3 hold 2, 1, 3, so the sort exchanges rows 1 and 2. What was set on row 1 is then
// expected on row 2, and the hidden mark of row 2 on row 1. An attribute kept by position instead
// of by row would fail here.
TEST(Grid, SortCarriesEveryRowAttribute) {
  Grid grid(2, 4);
  grid.SetCells(0, 1, "2");
  grid.SetCells(0, 2, "1");
  grid.SetCells(0, 3, "3");
  grid.AddCheckBox(1, 1, true);
  grid.SetColors(1, 1, GridRgb(255, 0, 0));
  grid.SetRowFontColor(1, kGridWhite);
  grid.HideRow(2);
  grid.MergeCells(1, 2, 1, 2);
  grid.SortByColumn(0, GridSortDirection::Ascending, GridSortKind::Integer);
  EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_TRUE(grid.IsHiddenRow(1));
  EXPECT_TRUE(grid.GetCheckBoxState(1, 2));
  EXPECT_FALSE(grid.HasCheckBox(1, 1));
  EXPECT_EQ(grid.Colors(1, 2), GridRgb(255, 0, 0));
  EXPECT_EQ(grid.CellStyle(0, 2).font, kGridWhite);
  // A merge over sorted rows would join rows that no longer belong together.
  EXPECT_TRUE(grid.Merges().empty());
}

// Under Auto the empty cell sorts among the texts, ahead of "a", although Ints and Floats would
// read it as 0. The numbers compare by value, which puts 9 before 10.
TEST(Grid, AutoKindPutsNumbersBeforeTexts) {
  Grid grid(1, 1);
  for (const char* text : {"b", "10", "", "9", "a", "-3"}) grid.SetCells(0, grid.AddRow(), text);
  grid.SortByColumn(0, GridSortDirection::Ascending, GridSortKind::Auto);
  EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"-3", "9", "10", "", "a", "b"}));
}

TEST(Grid, HeaderClickSortsAscendingThenDescending) {
  Grid grid(2, 1);
  for (const char* text : {"2", "10", "1"}) grid.SetCells(1, grid.AddRow(), text);
  // -1 means that no column carries the sort mark.
  EXPECT_EQ(grid.SortColumn(), -1);
  grid.HeaderClickSort(1);  // Auto: numbers as numbers
  EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"1", "2", "10"}));
  EXPECT_EQ(grid.SortColumn(), 1);
  EXPECT_EQ(grid.SortDirection(), GridSortDirection::Ascending);
  grid.HeaderClickSort(1);
  EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"10", "2", "1"}));
  EXPECT_EQ(grid.SortDirection(), GridSortDirection::Descending);
  grid.SetColSortKind(1, GridSortKind::Text);
  // The click before this one left the column descending, so this one gives ascending again, now
  // by the text kind just set: "10" comes before "2".
  grid.HeaderClickSort(1);
  EXPECT_EQ(Column(grid, 1), (std::vector<std::string>{"1", "10", "2"}));
  grid.AddRow();  // rows changed: the mark goes
  EXPECT_EQ(grid.SortColumn(), -1);
}

// Hiding shows as a height of 0 while the cell's text, its check box and the row's own height are
// kept, so unhiding row 1 brings back 30. Columns work the same way with their widths.
TEST(Grid, HiddenRowsAndColumnsKeepTheirData) {
  Grid grid(3, 3);
  grid.SetDefaultRowHeight(21);
  grid.SetRowHeights(1, 30);
  grid.SetCells(2, 1, "kept");
  grid.AddCheckBox(2, 1, true);
  grid.HideRow(1);
  EXPECT_TRUE(grid.IsHiddenRow(1));
  EXPECT_EQ(grid.RowHeights(1), 0);
  EXPECT_EQ(grid.Cells(2, 1), "kept");
  EXPECT_TRUE(grid.GetCheckBoxState(2, 1));
  grid.UnHideRow(1);
  EXPECT_EQ(grid.RowHeights(1), 30);
  grid.HideRow(2);
  grid.UnHideRow(2);
  EXPECT_EQ(grid.RowHeights(2), 21);  // no own height: the default again
  grid.SetRowHeights(2, 0);           // height 0 is hiding, as the screens write it
  EXPECT_TRUE(grid.IsHiddenRow(2));

  grid.SetColWidths(2, 112);
  grid.HideColumn(2);
  EXPECT_TRUE(grid.IsHiddenColumn(2));
  EXPECT_EQ(grid.Cells(2, 1), "kept");
  grid.UnHideColumn(2);
  EXPECT_EQ(grid.ColWidths(2), 112);
  grid.SetColWidths(0, 0);
  EXPECT_TRUE(grid.IsHiddenColumn(0));
  // The width of a column that was never set; hiding its neighbours on both sides does not touch
  // it.
  EXPECT_EQ(grid.ColWidths(1), 64);
}

// MergeCells takes the top left cell and then the span in columns and rows, so (1, 1, 1, 2) covers
// column 1, rows 1 and 2. The three blocks made first sit directly below one another, at rows 1-2,
// 3-4 and 5-6.
TEST(Grid, MergesReplaceOverlapsAndFollowRows) {
  Grid grid(3, 9, 0, 1);
  grid.MergeCells(1, 1, 1, 2);
  grid.MergeCells(1, 3, 1, 2);
  grid.MergeCells(1, 5, 1, 2);
  ASSERT_EQ(grid.Merges().size(), 3u);
  EXPECT_EQ(grid.MergeAt(1, 2)->row, 1);
  EXPECT_EQ(grid.MergeAt(0, 2), nullptr);
  // The new block covers rows 4 and 5. The blocks it touches are dropped whole, not trimmed, so
  // row 3 ends up in no merge and two blocks remain.
  grid.MergeCells(1, 4, 1, 2);  // overlaps the blocks at rows 3 and 5
  ASSERT_EQ(grid.Merges().size(), 2u);
  EXPECT_EQ(grid.MergeAt(1, 3), nullptr);
  EXPECT_EQ(grid.MergeAt(1, 5)->row, 4);
  // The blocks at rows 1-2 and 4-5 become 3-4 and 6-7.
  grid.InsertRows(0, 2);  // both blocks move down
  EXPECT_EQ(grid.MergeAt(1, 3)->row, 3);
  EXPECT_EQ(grid.MergeAt(1, 7)->row, 6);
  // Row 4 is the lower half of the first block, and losing it dissolves that block. The second
  // moves from rows 6-7 to 5-6.
  grid.RemoveRows(4, 1);  // cuts the first block, moves the second up
  EXPECT_EQ(grid.MergeAt(1, 3), nullptr);
  EXPECT_EQ(grid.MergeAt(1, 5)->row, 5);
  grid.SetRowCount(6);  // the block at rows 5-6 no longer fits
  EXPECT_TRUE(grid.Merges().empty());
  grid.MergeCells(0, 1, 2, 1);
  // Splitting works from a covered cell too: the block starts at column 0, and column 1 is named
  // here.
  grid.SplitCell(1, 1);
  EXPECT_TRUE(grid.Merges().empty());
  // Two columns starting at column 2 would need a column 3, which a grid of three columns lacks.
  // The merge is refused, not clipped.
  EXPECT_THROW(grid.MergeCells(2, 1, 2, 1), GridError);
}

// Font and background are resolved separately: cell (2, 1) takes its own yellow background but
// still the red font of its row.
TEST(Grid, CellColourWinsOverRowColourOverDefault) {
  Grid grid(3, 3, 1, 1);
  EXPECT_EQ(grid.CellStyle(1, 1).background, kGridWhite);
  EXPECT_EQ(grid.CellStyle(1, 1).font, kGridBlack);
  EXPECT_EQ(grid.CellStyle(1, 0).background, kGridFixedColor);
  EXPECT_EQ(grid.CellStyle(0, 2).background, kGridFixedColor);
  grid.SetRowColor(1, GridRgb(192, 220, 192));
  grid.SetRowFontColor(1, GridRgb(255, 0, 0));
  grid.SetColors(2, 1, GridRgb(255, 255, 0));
  EXPECT_EQ(grid.CellStyle(1, 1).background, GridRgb(192, 220, 192));
  EXPECT_EQ(grid.CellStyle(1, 1).font, GridRgb(255, 0, 0));
  EXPECT_EQ(grid.CellStyle(2, 1).background, GridRgb(255, 255, 0));
  EXPECT_EQ(grid.CellStyle(2, 1).font, GridRgb(255, 0, 0));
  // kGridNoColor takes the cell's own colour away, so the row's colour shows again.
  grid.SetColors(2, 1, kGridNoColor);
  EXPECT_EQ(grid.CellStyle(2, 1).background, GridRgb(192, 220, 192));
  // The colour event sees the stored colours and has the last word.
  grid.OnGetCellColor = [](int col, int row, GridCellStyle& style) {
    if (col == 2) style.background = kGridBlack, style.font = kGridWhite, style.fontSize = 9;
  };
  EXPECT_EQ(grid.CellStyle(2, 1).background, kGridBlack);
  EXPECT_EQ(grid.CellStyle(2, 1).fontSize, 9);
  EXPECT_EQ(grid.CellStyle(1, 1).background, GridRgb(192, 220, 192));
  // Emptying cells keeps their colours.
  grid.ClearRows(1, 2);
  EXPECT_EQ(grid.RowColor(1), GridRgb(192, 220, 192));
  // Red is in the lowest byte: 255 + 153 * 256 + 0 = 39423.
  EXPECT_EQ(GridRgb(255, 153, 0), 39423u);
}

// The weakest rule is tried first: fixed cells are centred and the others left aligned, then a
// column setting overrides that, a cell setting overrides the column, and the event overrides the
// stored value.
TEST(Grid, AlignmentOfCellColumnDefaultAndEvent) {
  Grid grid(3, 3, 1, 1);
  EXPECT_EQ(grid.CellAlignment(1, 0), GridAlign::Center);
  EXPECT_EQ(grid.CellAlignment(0, 1), GridAlign::Center);
  EXPECT_EQ(grid.CellAlignment(1, 1), GridAlign::Left);
  grid.SetColAlignment(2, GridAlign::Right);
  EXPECT_EQ(grid.CellAlignment(2, 1), GridAlign::Right);
  grid.SetAlignments(2, 2, GridAlign::Center);
  EXPECT_EQ(grid.CellAlignment(2, 2), GridAlign::Center);
  grid.OnGetAlignment = [](int col, int row, GridAlign& align) {
    // The row > 0 test leaves the header to its stored alignment, which the last check relies on.
    if (row > 0 && col == 1) align = GridAlign::Right;
  };
  EXPECT_EQ(grid.CellAlignment(1, 2), GridAlign::Right);
  EXPECT_EQ(grid.CellAlignment(1, 0), GridAlign::Center);
}

TEST(Grid, CheckBoxesAndClearing) {
  Grid grid(3, 3);
  // Setting a state where no box exists returns false and does not create one.
  EXPECT_FALSE(grid.SetCheckBoxState(1, 1, true));  // no box there
  EXPECT_FALSE(grid.HasCheckBox(1, 1));
  grid.AddCheckBox(1, 1);
  EXPECT_TRUE(grid.HasCheckBox(1, 1));
  EXPECT_FALSE(grid.GetCheckBoxState(1, 1));
  EXPECT_TRUE(grid.ToggleCheckBox(1, 1));
  EXPECT_TRUE(grid.GetCheckBoxState(1, 1));
  EXPECT_TRUE(grid.SetCheckBoxState(1, 1, false));
  EXPECT_FALSE(grid.GetCheckBoxState(1, 1));
  grid.SetCells(1, 1, "text beside");
  // Clearing a cell removes its check box along with the text.
  grid.ClearCell(1, 1);
  EXPECT_EQ(grid.Cells(1, 1), "");
  EXPECT_FALSE(grid.HasCheckBox(1, 1));

  grid.SetCells(0, 0, "head");
  grid.SetCells(0, 2, "body");
  grid.ClearNormalCells();
  EXPECT_EQ(grid.Cells(0, 0), "head");
  EXPECT_EQ(grid.Cells(0, 2), "");
  grid.SetCells(0, 2, "body");
  grid.ClearToHeader();
  EXPECT_EQ(grid.RowCount(), 1);
  EXPECT_EQ(grid.Cells(0, 0), "head");
}

TEST(Grid, RowOperations) {
  Grid grid(1, 1);
  for (const char* text : {"a", "b", "c", "d"}) grid.SetCells(0, grid.AddRow(), text);
  // MoveRow takes the row out and puts it in at the target, and the rows between shift by one; it
  // is no exchange. Moving 4 to 1 and then 1 to 4 therefore restores the order.
  grid.MoveRow(4, 1);
  EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"d", "a", "b", "c"}));
  grid.MoveRow(1, 4);
  EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"a", "b", "c", "d"}));
  grid.SwapRows(1, 2);
  EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"b", "a", "c", "d"}));
  grid.InsertRows(2, 2);
  EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"b", "", "", "a", "c", "d"}));
  grid.RemoveRows(2, 3);
  EXPECT_EQ(Column(grid, 0), (std::vector<std::string>{"b", "c", "d"}));
  grid.SetColCount(3);
  EXPECT_EQ(grid.Cells(2, 3), "");
  EXPECT_EQ(grid.Cells(0, 3), "d");
  // Four rows are left, 0 to 3, so removing two from row 3 on would run past the end. It throws
  // instead of removing just the last one.
  EXPECT_THROW(grid.RemoveRows(3, 2), GridError);
}

TEST(Grid, UpdateCollectsChangesIntoOneNotice) {
  Grid grid(3, 3);
  RecordingListener listener;
  grid.SetListener(&listener);
  grid.SetCells(1, 1, "x");
  grid.SetRowHeights(2, 0);
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"cells 1,1-1,1", "rows 2-2"}));

  listener.calls.clear();
  {
    // While this object lives the grid holds its notices back; they go out when the block ends.
    GridUpdate update(grid);
    grid.SetCells(0, 1, "a");
    grid.SetCells(2, 2, "b");
    grid.SetColWidths(1, 0);
    grid.SetColWidths(2, 40);
    EXPECT_TRUE(listener.calls.empty());
  }
  // The two changed cells are reported as the one rectangle that encloses both, untouched cells
  // included, and the two column widths as one range.
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"cells 0,1-2,2", "cols 1-2"}));

  listener.calls.clear();
  {
    GridUpdate update(grid);
    grid.SetRowCount(1001);
    for (int r = 1; r < 1001; ++r) grid.SetCells(0, r, std::to_string(r));
    grid.SortByColumn(0, GridSortDirection::Descending, GridSortKind::Integer);
    grid.SetRowHeights(5, 0);
  }
  // Once the structure has changed, the notices for cells and row sizes are dropped, since
  // "structure" covers them. However many rows were touched, the listener hears one pair.
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"about", "structure"}));
  EXPECT_EQ(grid.Cells(0, 1), "1000");
  // The listener is declared after the grid and so is destroyed before it; detaching it leaves the
  // grid no pointer to a dead object.
  grid.SetListener(nullptr);
}

}  // namespace
