#pragma once
// The cell store behind every grid of the program: texts, check boxes, colours, alignment,
// merged cells, hidden rows and columns, fixed rows and columns and sorting, in plain C++ so
// that the screens' logic and their tests work on it without a window. The Qt view
// (QtGrid.h) shows one store and turns the user's clicks and edits into its events.
//
// Every call takes the column first and then the row, and rows and columns count from 0; the
// fixed rows are rows 0 .. FixedRows() - 1 of the cells (the header row is row 0).

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// 24-bit colour with red in the low byte (0x00BBGGRR), as settings and tables store colours.
using GridColor = std::uint32_t;
inline constexpr GridColor kGridNoColor = 0xFFFFFFFFu;  // not set: the next level decides
inline constexpr GridColor kGridWhite = 0xFFFFFF;
inline constexpr GridColor kGridBlack = 0x000000;
inline constexpr GridColor kGridFixedColor = 0xF0F0F0;  // the background of fixed cells
constexpr GridColor GridRgb(int red, int green, int blue) {
  return static_cast<GridColor>((red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16);
}

enum class GridAlign : std::uint8_t { Default, Left, Center, Right };
enum class GridSortKind : std::uint8_t {
  Text,     // byte order of the UTF-8 text (code point order)
  Integer,  // whole numbers; "", "-" and anything that is not a number read 0
  Float,    // decimals, read the same way
  Auto,     // numbers as numbers when both texts are numbers, numbers before texts, else text
};
enum class GridSortDirection : std::uint8_t { Ascending, Descending };

struct GridSortColumn {
  int col = 0;
  GridSortDirection direction = GridSortDirection::Ascending;
  GridSortKind kind = GridSortKind::Text;
};

// What a cell looks like once the stored colours and the colour event have had their say.
struct GridCellStyle {
  GridColor background = kGridWhite;
  GridColor font = kGridBlack;
  int fontSize = 0;  // points; 0 keeps the grid's font
  bool bold = false;
};

// A merged block: the cell at (col, row) spans colSpan columns and rowSpan rows.
struct GridMerge {
  int col = 0;
  int row = 0;
  int colSpan = 1;
  int rowSpan = 1;
  bool Contains(int c, int r) const {
    return c >= col && c < col + colSpan && r >= row && r < row + rowSpan;
  }
};

// A cell read as a number that is not one, or a position outside the grid.
class GridError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Told of every change, so that a view can follow the store. Between BeginUpdate and the
// matching EndUpdate the store collects the changes and tells them once at the end.
class GridListener {
 public:
  virtual ~GridListener() = default;
  // Texts, check boxes, colours or alignment of the cells in the rectangle changed.
  virtual void GridCellsChanged(int col1, int row1, int col2, int row2) = 0;
  // Row or column counts, the order of rows, fixed counts or merges are about to change, and
  // have changed. Always called in pairs.
  virtual void GridStructureAboutToChange() = 0;
  virtual void GridStructureChanged() = 0;
  // Heights (rows) or widths (columns) in the range changed, hiding included.
  virtual void GridRowSizesChanged(int first, int last) = 0;
  virtual void GridColSizesChanged(int first, int last) = 0;
};

class Grid {
 public:
  // A grid of colCount columns and rowCount rows, with one fixed header row and no fixed
  // column unless told otherwise.
  explicit Grid(int colCount = 0, int rowCount = 1, int fixedCols = 0, int fixedRows = 1);
  Grid(const Grid&) = delete;
  Grid& operator=(const Grid&) = delete;

  // Sizes. A smaller count drops the rows or columns at the end with everything they held; a
  // larger one adds empty ones. RowCount may equal FixedRows (a grid with only its header).
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int ColCount() const { return colCount_; }
  void SetRowCount(int count);
  void SetColCount(int count);
  int FixedRows() const { return fixedRows_; }
  int FixedCols() const { return fixedCols_; }
  void SetFixedRows(int count);
  void SetFixedCols(int count);
  // Drops every row below the fixed rows.
  void ClearToHeader() { SetRowCount(fixedRows_); }

  // Texts (UTF-8). Reading outside the grid throws GridError; writing outside it too.
  const std::string& Cells(int col, int row) const;
  void SetCells(int col, int row, std::string text);
  // The cell read as a whole number: "" and "-" (blanks around ignored) read 0; anything else
  // that is not a whole number throws GridError.
  std::int64_t Ints(int col, int row) const;
  void SetInts(int col, int row, std::int64_t value);
  // The cell read as a decimal, the same way ("" and "-" read 0).
  double Floats(int col, int row) const;

  // Emptying: texts and check boxes go; colours, alignment, sizes and merges stay.
  void ClearCell(int col, int row);
  void ClearRows(int row, int count);
  void ClearNormalCells();  // every cell outside the fixed rows and columns

  // Row operations. Inserted rows are empty; the rows move with their texts, check boxes,
  // colours and heights. Merges that the change cuts through are dropped; the others follow
  // their rows.
  int AddRow();  // appends an empty row and answers its index
  void InsertRows(int row, int count);
  void RemoveRows(int row, int count);
  void MoveRow(int from, int to);  // the row taken out at `from` is put back at index `to`
  void SwapRows(int row1, int row2);

  // Check boxes, one per cell at most, beside the cell's text.
  void AddCheckBox(int col, int row, bool checked = false);
  void RemoveCheckBox(int col, int row);
  bool HasCheckBox(int col, int row) const;
  // The state of the cell's check box; false when the cell has none.
  bool GetCheckBoxState(int col, int row) const;
  // Sets the state of an existing check box; answers false when the cell has none.
  bool SetCheckBoxState(int col, int row, bool checked);
  // Flips an existing check box and answers its new state (false when the cell has none).
  bool ToggleCheckBox(int col, int row);

  // Colours. A cell's own colour wins over its row's, which wins over the grid's default
  // (white and black; fixed cells kGridFixedColor). kGridNoColor clears a setting.
  GridColor Colors(int col, int row) const;
  void SetColors(int col, int row, GridColor background);
  GridColor FontColors(int col, int row) const;
  void SetFontColors(int col, int row, GridColor font);
  GridColor RowColor(int row) const;
  void SetRowColor(int row, GridColor background);
  GridColor RowFontColor(int row) const;
  void SetRowFontColor(int row, GridColor font);

  // Alignment of one cell, of a whole column (cells without their own), and the default:
  // fixed cells centred, others left.
  GridAlign Alignments(int col, int row) const;
  void SetAlignments(int col, int row, GridAlign align);
  void SetColAlignment(int col, GridAlign align);

  // Events that decide looks while the grid is shown, as the screens' handlers do: called by
  // CellStyle and CellAlignment with the stored values filled in, free to change them.
  std::function<void(int col, int row, GridAlign& align)> OnGetAlignment;
  std::function<void(int col, int row, GridCellStyle& style)> OnGetCellColor;
  // What the view shows: the stored values passed through the events.
  GridCellStyle CellStyle(int col, int row) const;
  GridAlign CellAlignment(int col, int row) const;

  // Merged cells. A new merge replaces the merges it overlaps; a 1 x 1 merge only removes.
  void MergeCells(int col, int row, int colSpan, int rowSpan);
  void SplitCell(int col, int row);  // removes the merge that holds the cell
  void SplitAllCells();
  const std::vector<GridMerge>& Merges() const { return merges_; }
  // The merge holding the cell, or nullptr.
  const GridMerge* MergeAt(int col, int row) const;

  // Sizes in pixels. Height 0 hides a row and width 0 hides a column; they keep their data.
  // HideRow remembers the height and UnHideRow brings it back (the default when none was set).
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int height);
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int width);
  int RowHeights(int row) const;
  void SetRowHeights(int row, int height);
  int ColWidths(int col) const;
  void SetColWidths(int col, int width);
  void HideRow(int row);
  void UnHideRow(int row);
  bool IsHiddenRow(int row) const { return RowHeights(row) == 0; }
  void HideColumn(int col);
  void UnHideColumn(int col);
  bool IsHiddenColumn(int col) const { return ColWidths(col) == 0; }
  // The widest text the column's field can hold (for odds "999.9", the price shown when there
  // are none): the view never shows the column narrower than that text needs at its font, so a
  // value is never cut where the font in use sets it wider than the screens' pixels allow. ""
  // (the default) leaves the width alone.
  const std::string& ColSample(int col) const;
  void SetColSample(int col, std::string text);

  // Sorting of the rows below the fixed rows, whole rows at a time, stable: rows equal in every
  // sort column keep their order. SortSettings is the list QSort uses.
  std::vector<GridSortColumn> SortSettings;
  void QSort() { Sort(SortSettings); }
  void Sort(const std::vector<GridSortColumn>& columns);
  void SortByColumn(int col, GridSortDirection direction = GridSortDirection::Ascending,
                    GridSortKind kind = GridSortKind::Text) {
    Sort({{col, direction, kind}});
  }

  // Header-click sorting: a click on a header cell of a column sorts by that column, first
  // ascending, and a second click on the same column descending. The kind of a column is
  // Auto unless set.
  bool SortOnHeaderClick = false;
  void SetColSortKind(int col, GridSortKind kind);
  // Sorts as a header click on `col` does (whatever SortOnHeaderClick says).
  void HeaderClickSort(int col);
  // The column and direction of the last header-click sort (-1 when none since the last
  // change of the rows); the view shows the sort mark from them.
  int SortColumn() const { return sortColumn_; }
  GridSortDirection SortDirection() const { return sortDirection_; }

  // Collecting changes: the listener hears of them once, at the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  void SetListener(GridListener* listener) { listener_ = listener; }

 private:
  struct Cell {
    std::string text;
    GridColor background = kGridNoColor;
    GridColor font = kGridNoColor;
    GridAlign align = GridAlign::Default;
    std::int8_t check = -1;  // -1 none, 0 unticked, 1 ticked
  };
  // A row's height or a column's width: -1 the default; `saved` the size before hiding.
  struct Extent {
    int size = -1;
    int saved = -1;
    bool Hide();
    bool Show();
  };
  struct Row {
    std::vector<Cell> cells;
    Extent height;
    GridColor background = kGridNoColor;
    GridColor font = kGridNoColor;
  };
  struct Col {
    Extent width;
    GridAlign align = GridAlign::Default;
    GridSortKind sortKind = GridSortKind::Auto;
    std::string sample;
  };

  void Check(int col, int row) const;
  void CheckRow(int row) const;
  void CheckCol(int col) const;
  Cell& At(int col, int row);
  const Cell& At(int col, int row) const;
  Row NewRow() const;

  void CellsChanged(int col1, int row1, int col2, int row2);
  void StructureAboutToChange();
  void StructureChanged();
  void RowSizesChanged(int first, int last);
  void ColSizesChanged(int first, int last);
  // Drops merges that reach into rows [first, last] and shifts those below by `shift`.
  void AdjustMergesForRows(int first, int last, int shift);

  std::vector<Row> rows_;
  std::vector<Col> cols_;
  int colCount_ = 0;
  int fixedRows_ = 1;
  int fixedCols_ = 0;
  int defaultRowHeight_ = 21;
  int defaultColWidth_ = 64;
  std::vector<GridMerge> merges_;
  int sortColumn_ = -1;
  GridSortDirection sortDirection_ = GridSortDirection::Ascending;

  GridListener* listener_ = nullptr;
  int updateDepth_ = 0;
  // Changes collected during an update.
  bool pendingCells_ = false;
  int dirtyCol1_ = 0, dirtyRow1_ = 0, dirtyCol2_ = -1, dirtyRow2_ = -1;
  bool structureBegun_ = false;
  int dirtyRowSize1_ = -1, dirtyRowSize2_ = -1;
  int dirtyColSize1_ = -1, dirtyColSize2_ = -1;
};

// Holds a grid's update open for a scope.
class GridUpdate {
 public:
  explicit GridUpdate(Grid& grid) : grid_(grid) { grid_.BeginUpdate(); }
  ~GridUpdate() { grid_.EndUpdate(); }
  GridUpdate(const GridUpdate&) = delete;
  GridUpdate& operator=(const GridUpdate&) = delete;

 private:
  Grid& grid_;
};

}  // namespace platform
