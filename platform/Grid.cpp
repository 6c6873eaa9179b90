/*
 * Holds a table of text cells with check boxes, colours, merges and sizes, sorts it, and tells one
 * listener what changed. A changed cell or size is reported after the fact, while a change of
 * shape or row order is bracketed by StructureAboutToChange and StructureChanged. Inside
 * BeginUpdate and EndUpdate the reports are gathered until the outermost update ends, and a
 * structure change then stands for all the others. Each row holds colCount_ cells, the fixed
 * counts never exceed the grid, and merges lie inside it without overlapping; the methods that
 * resize or reorder restore this before they report.
 */
#include "platform/Grid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

namespace platform {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The whole trimmed text must be a number: "12a" and a value beyond 64 bits both give nullopt.
// from_chars takes no plus sign, so one is stripped first; "+5" reads as 5 and "++5" is refused.
std::optional<std::int64_t> ParseInt(std::string_view s) {
  s = TrimBlanks(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Only plain decimals are read: in "1e3" the fixed format stops at the "e", and the unread rest
// makes it nullopt. The isfinite test turns away "inf" and "nan", which from_chars would take; the
// sort relies on never meeting a NaN.
std::optional<double> ParseFloat(std::string_view s) {
  s = TrimBlanks(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A blank cell or a lone dash counts as 0 for Ints and Floats instead of throwing.
bool ReadsZero(std::string_view s) {
  s = TrimBlanks(s);
  return s.empty() || s == "-";
}

// One sort column's value of one row, prepared once before the sort.
struct SortKey {
  // A view into the cell's own text, not a copy, so the cells must stay unchanged while keys are
  // compared.
  std::string_view text;
  double number = 0;
  // Set for every Integer and Float key, even when the text does not parse and number stays 0;
  // under Auto only when it does parse.
  bool isNumber = false;
};

}  // namespace

// colCount_ has to be set before the rows are made, because NewRow sizes its cells by it. Negative
// counts become 0, and fixed counts are cut to the grid: 3 fixed rows in a grid of 2 become 2.
Grid::Grid(int colCount, int rowCount, int fixedCols, int fixedRows) {
  colCount_ = std::max(0, colCount);
  cols_.resize(colCount_);
  fixedCols_ = std::clamp(fixedCols, 0, colCount_);
  rows_.assign(std::max(0, rowCount), NewRow());
  fixedRows_ = std::clamp(fixedRows, 0, RowCount());
}

Grid::Row Grid::NewRow() const {
  Row row;
  row.cells.resize(colCount_);
  return row;
}

void Grid::CheckRow(int row) const {
  if (row < 0 || row >= RowCount()) {
    throw GridError("row " + std::to_string(row) + " is outside the grid (" +
                    std::to_string(RowCount()) + " rows)");
  }
}

void Grid::CheckCol(int col) const {
  if (col < 0 || col >= colCount_) {
    throw GridError("column " + std::to_string(col) + " is outside the grid (" +
                    std::to_string(colCount_) + " columns)");
  }
}

void Grid::Check(int col, int row) const {
  CheckCol(col);
  CheckRow(row);
}

Grid::Cell& Grid::At(int col, int row) {
  Check(col, row);
  return rows_[row].cells[col];
}

const Grid::Cell& Grid::At(int col, int row) const {
  Check(col, row);
  return rows_[row].cells[col];
}

// ---- notifications ----

void Grid::CellsChanged(int col1, int row1, int col2, int row2) {
  if (listener_ == nullptr) return;
  if (updateDepth_ > 0) {
    // The structure report at the end of the update covers the cells as well.
    if (structureBegun_) return;
    if (!pendingCells_) {
      pendingCells_ = true;
      dirtyCol1_ = col1, dirtyRow1_ = row1, dirtyCol2_ = col2, dirtyRow2_ = row2;
    } else {
      // Grows one bounding rectangle: changes at column 1, row 2 and at column 4, row 0 are
      // reported as columns 1 to 4, rows 0 to 2, including cells that did not change.
      dirtyCol1_ = std::min(dirtyCol1_, col1), dirtyRow1_ = std::min(dirtyRow1_, row1);
      dirtyCol2_ = std::max(dirtyCol2_, col2), dirtyRow2_ = std::max(dirtyRow2_, row2);
    }
    return;
  }
  listener_->GridCellsChanged(col1, row1, col2, row2);
}

void Grid::StructureAboutToChange() {
  // Any structure change forgets the last clicked header, with or without a listener, so the next
  // click there sorts ascending again.
  sortColumn_ = -1;
  if (listener_ == nullptr) return;
  if (updateDepth_ > 0) {
    // The listener must hear this before the first row or column moves, so it is sent at once even
    // inside an update, but only once; EndUpdate sends the one matching GridStructureChanged.
    if (!structureBegun_) {
      structureBegun_ = true;
      listener_->GridStructureAboutToChange();
    }
    return;
  }
  listener_->GridStructureAboutToChange();
}

void Grid::StructureChanged() {
  if (listener_ == nullptr || updateDepth_ > 0) return;
  listener_->GridStructureChanged();
}

void Grid::RowSizesChanged(int first, int last) {
  if (listener_ == nullptr) return;
  if (updateDepth_ > 0) {
    if (structureBegun_) return;
    // -1 means nothing is pending. Row 3 followed by rows 1 to 2 gives 1 to 3; the end needs no
    // test, as any row is greater than -1.
    dirtyRowSize1_ = dirtyRowSize1_ < 0 ? first : std::min(dirtyRowSize1_, first);
    dirtyRowSize2_ = std::max(dirtyRowSize2_, last);
    return;
  }
  listener_->GridRowSizesChanged(first, last);
}

void Grid::ColSizesChanged(int first, int last) {
  if (listener_ == nullptr) return;
  if (updateDepth_ > 0) {
    if (structureBegun_) return;
    dirtyColSize1_ = dirtyColSize1_ < 0 ? first : std::min(dirtyColSize1_, first);
    dirtyColSize2_ = std::max(dirtyColSize2_, last);
    return;
  }
  listener_->GridColSizesChanged(first, last);
}

void Grid::BeginUpdate() { ++updateDepth_; }

void Grid::EndUpdate() {
  // An EndUpdate without a BeginUpdate is ignored, and an inner one only lowers the depth.
  if (updateDepth_ == 0 || --updateDepth_ > 0) return;
  // The pending marks are taken and reset before the listener is called, so a handler that opens
  // an update of its own starts with nothing pending.
  const bool structure = std::exchange(structureBegun_, false);
  const bool cells = std::exchange(pendingCells_, false);
  const int rowSize1 = std::exchange(dirtyRowSize1_, -1), rowSize2 = std::exchange(dirtyRowSize2_, -1);
  const int colSize1 = std::exchange(dirtyColSize1_, -1), colSize2 = std::exchange(dirtyColSize2_, -1);
  if (listener_ == nullptr) return;
  if (structure) {
    listener_->GridStructureChanged();
    return;
  }
  // The rectangle may reach past rows or columns removed later in the update.
  if (cells && RowCount() > 0 && colCount_ > 0) {
    listener_->GridCellsChanged(std::min(dirtyCol1_, colCount_ - 1), std::min(dirtyRow1_, RowCount() - 1),
                                std::min(dirtyCol2_, colCount_ - 1), std::min(dirtyRow2_, RowCount() - 1));
  }
  if (rowSize1 >= 0 && RowCount() > 0) listener_->GridRowSizesChanged(rowSize1, std::min(rowSize2, RowCount() - 1));
  if (colSize1 >= 0 && colCount_ > 0) listener_->GridColSizesChanged(colSize1, std::min(colSize2, colCount_ - 1));
}

// ---- sizes ----

void Grid::SetRowCount(int count) {
  count = std::max(0, count);
  if (count == RowCount()) return;
  StructureAboutToChange();
  // Merges touching a row about to go are dropped whole: from 10 rows to 6, those reaching into
  // rows 6 to 9. No merge can lie below them, hence the shift of 0. This has to come before the
  // resize, while RowCount() is still the old count.
  if (count < RowCount()) AdjustMergesForRows(count, RowCount() - 1, 0);
  rows_.resize(count, NewRow());
  fixedRows_ = std::min(fixedRows_, count);
  StructureChanged();
}

void Grid::SetColCount(int count) {
  count = std::max(0, count);
  if (count == colCount_) return;
  StructureAboutToChange();
  colCount_ = count;
  cols_.resize(count);
  for (Row& row : rows_) row.cells.resize(count);
  fixedCols_ = std::min(fixedCols_, count);
  // A merge reaching past the new last column is dropped, not narrowed. With 4 columns left, one
  // at column 2 spanning 2 stays (2 + 2 = 4) and one spanning 3 goes.
  std::erase_if(merges_, [count](const GridMerge& m) { return m.col + m.colSpan > count; });
  StructureChanged();
}

void Grid::SetFixedRows(int count) {
  count = std::clamp(count, 0, RowCount());
  if (count == fixedRows_) return;
  StructureAboutToChange();
  fixedRows_ = count;
  StructureChanged();
}

void Grid::SetFixedCols(int count) {
  count = std::clamp(count, 0, colCount_);
  if (count == fixedCols_) return;
  StructureAboutToChange();
  fixedCols_ = count;
  StructureChanged();
}

// ---- texts and numbers ----

const std::string& Grid::Cells(int col, int row) const { return At(col, row).text; }

// Reports the cell even when the new text equals the old.
void Grid::SetCells(int col, int row, std::string text) {
  At(col, row).text = std::move(text);
  CellsChanged(col, row, col, row);
}

// Stricter than the Integer sort: "3.7" throws GridError here, while the sort reads it as 3.
std::int64_t Grid::Ints(int col, int row) const {
  const std::string& text = Cells(col, row);
  if (ReadsZero(text)) return 0;
  if (auto value = ParseInt(text)) return *value;
  throw GridError("'" + text + "' is not a valid integer value");
}

void Grid::SetInts(int col, int row, std::int64_t value) { SetCells(col, row, std::to_string(value)); }

double Grid::Floats(int col, int row) const {
  const std::string& text = Cells(col, row);
  if (ReadsZero(text)) return 0;
  if (auto value = ParseFloat(text)) return *value;
  throw GridError("'" + text + "' is not a valid floating point value");
}

// Takes away the text and the check box; colours, alignment and merges stay.
void Grid::ClearCell(int col, int row) {
  Cell& cell = At(col, row);
  cell.text.clear();
  cell.check = -1;
  CellsChanged(col, row, col, row);
}

void Grid::ClearRows(int row, int count) {
  if (count <= 0) return;
  CheckRow(row);
  // Both ends are checked before the first cell is cleared, so a range that runs off the grid
  // throws and changes nothing.
  CheckRow(row + count - 1);
  for (int r = row; r < row + count; ++r) {
    for (Cell& cell : rows_[r].cells) {
      cell.text.clear();
      cell.check = -1;
    }
  }
  if (colCount_ > 0) CellsChanged(0, row, colCount_ - 1, row + count - 1);
}

void Grid::ClearNormalCells() {
  for (int r = fixedRows_; r < RowCount(); ++r) {
    for (int c = fixedCols_; c < colCount_; ++c) {
      rows_[r].cells[c].text.clear();
      rows_[r].cells[c].check = -1;
    }
  }
  // When all rows or columns are fixed, nothing was cleared and the rectangle would be inverted: 2
  // fixed rows of 2 would give rows 2 to 1.
  if (fixedRows_ < RowCount() && fixedCols_ < colCount_) {
    CellsChanged(fixedCols_, fixedRows_, colCount_ - 1, RowCount() - 1);
  }
}

// ---- rows ----

void Grid::AdjustMergesForRows(int first, int last, int shift) {
  // Takes row numbers from before the change. A merge sharing even one row with first..last is
  // dropped, and those below move by shift. When rows 3 to 4 are removed (shift -2), a merge at
  // row 2 spanning 2 goes, since it ends in row 3, and one at row 5 moves to row 3.
  std::erase_if(merges_, [first, last](const GridMerge& m) {
    return m.row <= last && m.row + m.rowSpan - 1 >= first;
  });
  for (GridMerge& m : merges_) {
    if (m.row > last) m.row += shift;
  }
}

int Grid::AddRow() {
  InsertRows(RowCount(), 1);
  return RowCount() - 1;
}

void Grid::InsertRows(int row, int count) {
  if (count <= 0) return;
  // A row equal to RowCount() is allowed and appends, which is how AddRow works; for any other row
  // outside the grid CheckRow throws.
  if (row < 0 || row > RowCount()) CheckRow(row);
  StructureAboutToChange();
  // A merge reaching over the insertion point is cut; the ones below move down.
  std::erase_if(merges_, [row](const GridMerge& m) { return m.row < row && m.row + m.rowSpan > row; });
  for (GridMerge& m : merges_) {
    // A merge that starts exactly at the insertion point moves whole: with 2 rows inserted at row
    // 3, one at row 3 goes to row 5.
    if (m.row >= row) m.row += count;
  }
  // fixedRows_ is a count from the top and does not grow: with one fixed row, a row inserted at 0
  // becomes the fixed one and the former header turns into a normal row.
  rows_.insert(rows_.begin() + row, count, NewRow());
  StructureChanged();
}

void Grid::RemoveRows(int row, int count) {
  if (count <= 0) return;
  CheckRow(row);
  CheckRow(row + count - 1);
  StructureAboutToChange();
  AdjustMergesForRows(row, row + count - 1, -count);
  rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
  // Removing a fixed row lets the next row take its place among the fixed ones; the count falls
  // only when fewer rows than that are left.
  fixedRows_ = std::min(fixedRows_, RowCount());
  StructureChanged();
}

void Grid::MoveRow(int from, int to) {
  CheckRow(from);
  CheckRow(to);
  if (from == to) return;
  StructureAboutToChange();
  // Every row between the two positions shifts by one, so merges touching any of them are dropped,
  // not just those at the ends.
  AdjustMergesForRows(std::min(from, to), std::max(from, to), 0);
  Row moved = std::move(rows_[from]);
  rows_.erase(rows_.begin() + from);
  // `to` is the row's final index in both directions, with no correction for the erase: moving row
  // 1 to 3 in A B C D leaves A C D, and the insert at 3 gives A C D B.
  rows_.insert(rows_.begin() + to, std::move(moved));
  StructureChanged();
}

void Grid::SwapRows(int row1, int row2) {
  CheckRow(row1);
  CheckRow(row2);
  if (row1 == row2) return;
  StructureAboutToChange();
  // The rows between the two keep their places, so only merges touching either swapped row are
  // dropped.
  AdjustMergesForRows(row1, row1, 0);
  AdjustMergesForRows(row2, row2, 0);
  std::swap(rows_[row1], rows_[row2]);
  StructureChanged();
}

// ---- check boxes ----

void Grid::AddCheckBox(int col, int row, bool checked) {
  // check holds three states: -1 for no box, 0 for unchecked, 1 for checked. Adding a box where
  // there is one just sets its state.
  At(col, row).check = checked ? 1 : 0;
  CellsChanged(col, row, col, row);
}

void Grid::RemoveCheckBox(int col, int row) {
  At(col, row).check = -1;
  CellsChanged(col, row, col, row);
}

bool Grid::HasCheckBox(int col, int row) const { return At(col, row).check >= 0; }

bool Grid::GetCheckBoxState(int col, int row) const { return At(col, row).check == 1; }

// Answers whether the cell has a box, not its state; a cell without one is left alone.
bool Grid::SetCheckBoxState(int col, int row, bool checked) {
  Cell& cell = At(col, row);
  if (cell.check < 0) return false;
  cell.check = checked ? 1 : 0;
  CellsChanged(col, row, col, row);
  return true;
}

// Answers the new state, so false means either now unchecked or no box at all; HasCheckBox tells
// the two apart.
bool Grid::ToggleCheckBox(int col, int row) {
  Cell& cell = At(col, row);
  if (cell.check < 0) return false;
  cell.check = cell.check == 1 ? 0 : 1;
  CellsChanged(col, row, col, row);
  return cell.check == 1;
}

// ---- colours and alignment ----

GridColor Grid::Colors(int col, int row) const { return At(col, row).background; }

void Grid::SetColors(int col, int row, GridColor background) {
  At(col, row).background = background;
  CellsChanged(col, row, col, row);
}

GridColor Grid::FontColors(int col, int row) const { return At(col, row).font; }

void Grid::SetFontColors(int col, int row, GridColor font) {
  At(col, row).font = font;
  CellsChanged(col, row, col, row);
}

GridColor Grid::RowColor(int row) const {
  CheckRow(row);
  return rows_[row].background;
}

void Grid::SetRowColor(int row, GridColor background) {
  CheckRow(row);
  rows_[row].background = background;
  if (colCount_ > 0) CellsChanged(0, row, colCount_ - 1, row);
}

GridColor Grid::RowFontColor(int row) const {
  CheckRow(row);
  return rows_[row].font;
}

void Grid::SetRowFontColor(int row, GridColor font) {
  CheckRow(row);
  rows_[row].font = font;
  if (colCount_ > 0) CellsChanged(0, row, colCount_ - 1, row);
}

GridAlign Grid::Alignments(int col, int row) const { return At(col, row).align; }

void Grid::SetAlignments(int col, int row, GridAlign align) {
  At(col, row).align = align;
  CellsChanged(col, row, col, row);
}

void Grid::SetColAlignment(int col, GridAlign align) {
  CheckCol(col);
  cols_[col].align = align;
  if (RowCount() > 0) CellsChanged(col, 0, col, RowCount() - 1);
}

GridCellStyle Grid::CellStyle(int col, int row) const {
  const Cell& cell = At(col, row);
  const Row& r = rows_[row];
  const bool fixed = row < fixedRows_ || col < fixedCols_;
  GridCellStyle style;
  // The first colour that is set wins: the cell's, then the row's, then the default for a fixed or
  // a normal cell. The font has the same steps, but one default for both kinds.
  style.background = cell.background != kGridNoColor ? cell.background
                     : r.background != kGridNoColor  ? r.background
                     : fixed                         ? kGridFixedColor
                                                     : kGridWhite;
  style.font = cell.font != kGridNoColor ? cell.font : r.font != kGridNoColor ? r.font : kGridBlack;
  // Called last, so the handler starts from the settled colours.
  if (OnGetCellColor) OnGetCellColor(col, row, style);
  return style;
}

GridAlign Grid::CellAlignment(int col, int row) const {
  GridAlign align = At(col, row).align;
  // Default means "ask the next level": the cell, then its column, and at last centred for fixed
  // cells and left for the others.
  if (align == GridAlign::Default) align = cols_[col].align;
  if (align == GridAlign::Default) {
    align = row < fixedRows_ || col < fixedCols_ ? GridAlign::Center : GridAlign::Left;
  }
  if (OnGetAlignment) OnGetAlignment(col, row, align);
  return align;
}

// ---- merges ----

void Grid::MergeCells(int col, int row, int colSpan, int rowSpan) {
  Check(col, row);
  colSpan = std::max(1, colSpan);
  rowSpan = std::max(1, rowSpan);
  // The far corner is checked too, before any merge is touched, so a span leaving the grid throws
  // with the old merges intact.
  Check(col + colSpan - 1, row + rowSpan - 1);
  StructureAboutToChange();
  const GridMerge merge{col, row, colSpan, rowSpan};
  // Drops every merge that overlaps the new one. Ends are exclusive: a merge at column 1 spanning
  // 2 ends at 3, so one starting at column 3 is only a neighbour and stays.
  std::erase_if(merges_, [&merge](const GridMerge& m) {
    return m.col < merge.col + merge.colSpan && merge.col < m.col + m.colSpan &&
           m.row < merge.row + merge.rowSpan && merge.row < m.row + m.rowSpan;
  });
  // A span of 1 by 1 is not stored, so such a call only undoes the merge covering the cell.
  if (colSpan > 1 || rowSpan > 1) merges_.push_back(merge);
  StructureChanged();
}

void Grid::SplitCell(int col, int row) {
  Check(col, row);
  if (MergeAt(col, row) == nullptr) return;
  StructureAboutToChange();
  std::erase_if(merges_, [col, row](const GridMerge& m) { return m.Contains(col, row); });
  StructureChanged();
}

void Grid::SplitAllCells() {
  if (merges_.empty()) return;
  StructureAboutToChange();
  merges_.clear();
  StructureChanged();
}

// The pointer leads into merges_ and must not be kept across a call that changes the merges or the
// rows. At most one merge can match, because MergeCells lets none overlap.
const GridMerge* Grid::MergeAt(int col, int row) const {
  for (const GridMerge& m : merges_) {
    if (m.Contains(col, row)) return &m;
  }
  return nullptr;
}

// ---- heights and widths ----

void Grid::SetDefaultRowHeight(int height) {
  defaultRowHeight_ = std::max(1, height);
  // All rows are reported, though only those without a height of their own (size below 0) change.
  if (RowCount() > 0) RowSizesChanged(0, RowCount() - 1);
}

void Grid::SetDefaultColWidth(int width) {
  defaultColWidth_ = std::max(1, width);
  if (colCount_ > 0) ColSizesChanged(0, colCount_ - 1);
}

int Grid::RowHeights(int row) const {
  CheckRow(row);
  return rows_[row].height.size < 0 ? defaultRowHeight_ : rows_[row].height.size;
}

void Grid::SetRowHeights(int row, int height) {
  CheckRow(row);
  // Also forgets the height remembered by a hide. A height of 0 is the same as hidden, and
  // UnHideRow then brings the row back at the default height.
  rows_[row].height = {std::max(0, height), -1};
  RowSizesChanged(row, row);
}

int Grid::ColWidths(int col) const {
  CheckCol(col);
  return cols_[col].width.size < 0 ? defaultColWidth_ : cols_[col].width.size;
}

void Grid::SetColWidths(int col, int width) {
  CheckCol(col);
  cols_[col].width = {std::max(0, width), -1};
  ColSizesChanged(col, col);
}

const std::string& Grid::ColSample(int col) const {
  CheckCol(col);
  return cols_[col].sample;
}

void Grid::SetColSample(int col, std::string text) {
  CheckCol(col);
  if (cols_[col].sample == text) return;
  cols_[col].sample = std::move(text);
  ColSizesChanged(col, col);
}

// Size 0 is the hidden state. A second Hide is refused, as it would overwrite the remembered size
// with 0. From 30, Hide leaves size 0 and saved 30, and Show puts 30 back. A size of -1 is
// remembered likewise, so the row or column follows the default again afterwards.
bool Grid::Extent::Hide() {
  if (size == 0) return false;
  saved = size;
  size = 0;
  return true;
}

// False means it was not hidden, and the callers then report nothing.
bool Grid::Extent::Show() {
  if (size != 0) return false;
  size = std::exchange(saved, -1);
  return true;
}

void Grid::HideRow(int row) {
  CheckRow(row);
  if (rows_[row].height.Hide()) RowSizesChanged(row, row);
}

void Grid::UnHideRow(int row) {
  CheckRow(row);
  if (rows_[row].height.Show()) RowSizesChanged(row, row);
}

void Grid::HideColumn(int col) {
  CheckCol(col);
  if (cols_[col].width.Hide()) ColSizesChanged(col, col);
}

void Grid::UnHideColumn(int col) {
  CheckCol(col);
  if (cols_[col].width.Show()) ColSizesChanged(col, col);
}

// ---- sorting ----

void Grid::Sort(const std::vector<GridSortColumn>& columns) {
  for (const GridSortColumn& column : columns) CheckCol(column.col);
  const int first = fixedRows_;
  const int count = RowCount() - first;
  // Leaves before the structure report, so with nothing to sort the merges stay. The column
  // numbers have been checked by then, so a wrong one throws even in an empty grid.
  if (columns.empty() || count < 2) return;

  // Keys are read once per row and column, so the comparisons only compare.
  const std::size_t width = columns.size();
  std::vector<SortKey> keys(static_cast<std::size_t>(count) * width);
  for (int i = 0; i < count; ++i) {
    const Row& row = rows_[first + i];
    for (std::size_t k = 0; k < width; ++k) {
      SortKey& key = keys[i * width + k];
      key.text = row.cells[columns[k].col].text;
      switch (columns[k].kind) {
        case GridSortKind::Text:
          break;
        case GridSortKind::Integer:
          // A text that is no integer is tried as a decimal and cut towards zero, "3.7" to 3;
          // anything else keeps the key's 0 and sorts among the zeros.
          if (auto v = ParseInt(key.text)) key.number = static_cast<double>(*v);
          else if (auto f = ParseFloat(key.text)) key.number = std::trunc(*f);
          key.isNumber = true;
          break;
        case GridSortKind::Float:
          if (auto f = ParseFloat(key.text)) key.number = *f;
          key.isNumber = true;
          break;
        case GridSortKind::Auto:
          // Text that does not parse stays a text key, so one column can hold both kinds.
          if (auto f = ParseFloat(key.text)) key.number = *f, key.isNumber = true;
          break;
      }
    }
  }
  // The first column whose keys differ decides. a and b are row offsets from the first normal row,
  // and each row's keys lie side by side in keys.
  auto compare = [&](int a, int b) {
    const SortKey* ka = &keys[a * width];
    const SortKey* kb = &keys[b * width];
    for (std::size_t k = 0; k < width; ++k) {
      int order = 0;
      if (ka[k].isNumber && kb[k].isNumber) {
        order = ka[k].number < kb[k].number ? -1 : kb[k].number < ka[k].number ? 1 : 0;
      } else if (ka[k].isNumber != kb[k].isNumber) {
        order = ka[k].isNumber ? -1 : 1;  // Auto: numbers before texts
      } else {
        order = ka[k].text.compare(kb[k].text);
        order = order < 0 ? -1 : order > 0 ? 1 : 0;
      }
      // Descending turns the whole order round, so under Auto the texts then come before the
      // numbers.
      if (order != 0) return columns[k].direction == GridSortDirection::Ascending ? order < 0 : order > 0;
    }
    // Rows equal in all columns are not "less" either way, and the stable sort keeps them in their
    // present order.
    return false;
  };
  std::vector<int> order(count);
  for (int i = 0; i < count; ++i) order[i] = i;
  // Only indexes are sorted, so the grid is still untouched here. For 30, 10, 20 the order becomes
  // 1, 2, 0: the old position of each new row.
  std::stable_sort(order.begin(), order.end(), compare);

  StructureAboutToChange();
  // Merges that touch a normal row are dropped, even one reaching down from the fixed rows; those
  // wholly inside the fixed rows stay.
  AdjustMergesForRows(first, RowCount() - 1, 0);
  std::vector<Row> sorted;
  sorted.reserve(count);
  // Rows move whole, so colours, check boxes and heights travel with their texts.
  for (int i : order) sorted.push_back(std::move(rows_[first + i]));
  std::move(sorted.begin(), sorted.end(), rows_.begin() + first);
  StructureChanged();
}

void Grid::SetColSortKind(int col, GridSortKind kind) {
  CheckCol(col);
  cols_[col].sortKind = kind;
}

void Grid::HeaderClickSort(int col) {
  CheckCol(col);
  // A first click on a column sorts ascending, a second descending, a third ascending again; a
  // click on another column begins with ascending.
  const GridSortDirection direction =
      sortColumn_ == col && sortDirection_ == GridSortDirection::Ascending ? GridSortDirection::Descending
                                                                           : GridSortDirection::Ascending;
  Sort({{col, direction, cols_[col].sortKind}});
  // Must follow Sort, whose structure report resets sortColumn_ to -1.
  sortColumn_ = col;
  sortDirection_ = direction;
  // Sort leaves the fixed rows in place, so they are reported here for the changed sort column and
  // direction, also when Sort found too few rows to do anything.
  if (RowCount() > 0 && colCount_ > 0 && fixedRows_ > 0) CellsChanged(0, 0, colCount_ - 1, fixedRows_ - 1);
}

}  // namespace platform
