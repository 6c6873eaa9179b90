#pragma once
// The one Qt view of the grid store (Grid.h): a table model over the store, a table view that
// owns its store, and one delegate that paints check boxes and opens the cell editors. The
// fixed rows are rows of the table painted like a header, so that the screens address them as
// rows 0 .. FixedRows() - 1 as they do in the store; merged cells are spans; a row of height 0
// and a column of width 0 are hidden.
//
// Fixed rows and columns stay where they are while the rest scrolls: three frozen parts (the
// fixed rows, the fixed columns and their corner) are tables of the same model laid over the
// view's edges; the clicks on them reach the grid as clicks on their cells.
//
// The sizes the screens give are pixels of a 9-point Japanese UI font. The view shows them
// scaled by the ratio of its own font to that one (GridFontRatio), plus the cell margins the
// style draws inside each cell, so that a text that filled a column there fills it here.
//
// The screens' handlers are plain std::function members named after the grid events; each is
// called with the column first and then the row. A change that the program makes never fires
// an event; only the user's clicks, keys and edits do.

#include <QAbstractTableModel>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Grid.h"

namespace platform {

// The cell editors the screens ask for.
enum class GridEditor { Text, PositiveNumber, Number };

// Role under which the model answers a cell's check box: -1 none, 0 unticked, 1 ticked.
inline constexpr int kGridCheckRole = Qt::UserRole + 1;

class QtGrid;
class QtGridFrozenPart;

// How much wider the font sets its text than the 9-point reference font: ten kanji and the ten
// digits measured once per font against their widths there, the larger ratio of the two.
double GridFontRatio(const QFont& font);

class QtGridModel : public QAbstractTableModel, public GridListener {
  Q_OBJECT
 public:
  QtGridModel(Grid& grid, QtGrid& view);
  ~QtGridModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void GridCellsChanged(int col1, int row1, int col2, int row2) override;
  void GridStructureAboutToChange() override;
  void GridStructureChanged() override;
  void GridRowSizesChanged(int first, int last) override;
  void GridColSizesChanged(int first, int last) override;

  // Sends the cell changes collected since the last flush (they are sent once the event loop
  // runs, so that many single changes repaint once).
  void FlushCellChanges();
  // A cell's text as shown: the store's, with the sort mark in the header of the sorted column.
  QString DisplayText(int col, int row) const;

 signals:
  void rowSizesChanged(int first, int last);
  void colSizesChanged(int first, int last);

 private:
  Grid& grid_;
  QtGrid& view_;
  // The counts the view knows; they change only when a reset ends.
  int rows_ = 0;
  int cols_ = 0;
  bool resetting_ = false;
  bool flushQueued_ = false;
  int dirtyCol1_ = 0, dirtyRow1_ = 0, dirtyCol2_ = -1, dirtyRow2_ = -1;
};

class QtGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit QtGridDelegate(QtGrid& view);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  // A cell of one line of text is drawn straight onto the painter; check boxes, text of several
  // lines and the cell being edited go the style's way.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  // A font the cells use (the view's, or the view's at a cell's size and weight), its metrics
  // and the widths of the texts measured in it.
  struct CellFont {
    // One line of text laid out as the painter lays out a text it draws in a rectangle.
    struct Line {
      explicit Line(const QString& text, const QFont& font);
      QTextLayout layout;
      qreal width = 0;    // natural width, for the clip
      qreal advance = 0;  // for the alignment
      qreal height = 0;
    };
    CellFont(const QFont& f, int size, bool b) : font(f), metrics(f), pointSize(size), bold(b) {}
    int Width(const QString& text);
    // The text laid out in the painter's font (the cell's font as the painter holds it).
    const Line& LineOf(const QString& text, const QFont& painterFont);
    QFont font;
    QFontMetrics metrics;
    int pointSize;
    bool bold;
    QHash<QString, int> widths;
    QFont linesFont;
    std::unordered_map<QString, std::unique_ptr<Line>> lines;
  };
  CellFont& FontFor(const QFont& viewFont, int pointSize, bool bold) const;
  static void DrawLine(QPainter* painter, const QRect& rect, int flags, const CellFont::Line& line);
  // A cell of one line of text, neither selected, current nor under the mouse, without a check box.
  void PaintPlain(QPainter* painter, const QStyleOptionViewItem& option, const Grid& g, int col, int row,
                  const QString& text) const;

  QtGrid& view_;
  mutable QFont fontsFor_;
  mutable std::vector<std::unique_ptr<CellFont>> fonts_;
  // The text the cell-validate event accepted when Enter was pressed, so that the commit that
  // follows writes it without asking again.
  mutable std::optional<std::pair<QString, std::string>> validated_;
  mutable QModelIndex editing_;
  // While the cell-validate event runs (it may show a message box, which takes the focus), the
  // editor neither commits nor closes.
  mutable bool validating_ = false;
};

class QtGrid : public QTableView {
  Q_OBJECT
 public:
  explicit QtGrid(QWidget* parent = nullptr);
  ~QtGrid() override;

  Grid& store() { return grid_; }
  const Grid& store() const { return grid_; }
  QtGridModel& gridModel() { return *model_; }

  // Events. Without a can-edit handler, `Editing` decides for every normal cell; fixed rows are
  // never edited, and a cell of a fixed column only where the can-edit handler allows it (the
  // card's tick boxes). A check box changes only in a cell that can be edited.
  bool Editing = false;
  // After Enter has written a typed value, the cell below becomes the current one (not from the
  // last row).
  bool AdvanceOnEnter = false;
  // The user may drag the column borders in the fixed rows; the width dragged is the store's.
  bool ColSizing = true;
  std::function<bool(int col, int row)> OnCanEditCell;
  std::function<GridEditor(int col, int row)> OnGetEditorType;
  // After the user changed a check box; `checked` is its new state.
  std::function<void(int col, int row, bool checked)> OnCheckBoxClick;
  // Before a typed value is written: answer false to refuse it (the editor stays open after
  // Enter); the handler may change the value.
  std::function<bool(int col, int row, std::string& value)> OnCellValidate;
  // Before the user moves to a cell: answer false to stay.
  std::function<bool(int col, int row)> OnSelectCell;
  // After the user moved the selection (whole rows: left and right are the first and last
  // normal columns).
  std::function<void(int left, int top, int right, int bottom)> OnSelectionChanged;
  std::function<void(int col, int row)> OnClickCell;
  // The list's click: a click on a normal cell, or the user's move of the current cell with the
  // keys (sent once the key has been handled), as a list that follows the selection wants it.
  std::function<void(int col, int row)> OnClick;
  std::function<void(int col, int row)> OnDblClickCell;
  std::function<void(int col, int row)> OnRightClickCell;
  // After a header click sorted the rows (store().SortOnHeaderClick on).
  std::function<void(int col)> OnClickSort;

  // Whole rows selected instead of single cells.
  void SetRowSelect(bool on);
  // The current cell (-1 when none); setting it fires no event.
  int Row() const;
  int Col() const;
  void SetCurrentCell(int col, int row);
  void SelectRow(int row) { SetCurrentCell(std::max(Col(), grid_.FixedCols()), row); }

  // Whether a cell editor is open.
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }

  // What the user's actions do, also for the delegate and the tests.
  bool CanEdit(int col, int row) const;
  GridEditor EditorType(int col, int row) const;
  // The user's click on a check box: refused where the cell cannot be edited; otherwise the
  // box flips and OnCheckBoxClick fires. Answers whether it flipped.
  bool ClickCheckBox(int col, int row);
  // The value typed into a cell: OnCellValidate first; answers the value to write, or nothing
  // when refused.
  std::optional<std::string> ValidateEdit(int col, int row, std::string value);
  // Writes a typed value that passed ValidateEdit.
  void WriteEdit(int col, int row, std::string value);
  // Moves to the cell below after Enter wrote a value (AdvanceOnEnter), as the user's move.
  void AdvanceAfterEnter(int col, int row);

  // The store's sizes as shown, and a shown width back in the store's pixels.
  double FontRatio() const;
  int ViewWidth(int storeWidth) const;
  int ViewHeight(int storeHeight) const;
  int StoreWidth(int viewWidth) const;
  // A column's width as shown: the store's scaled, or wider where the column's sample text
  // (Grid::ColSample) needs more at the grid's font, plain or bold, with the cell margins and
  // the grid line; 0 for a hidden column.
  int ColViewWidth(int col) const;
  // The pixels a cell keeps free on each side of its text.
  int CellMargin() const;
  // The pixels of a column's width its grid line takes (the cell's text has the rest, inside
  // the margins).
  int GridLineWidth() const;
  // The frozen parts' extent over the viewport: the shown widths of the fixed columns and the
  // shown heights of the fixed rows.
  int FrozenWidth() const;
  int FrozenHeight() const;

  // Before its window paints a frame: the rows and columns laid out and the cell changes sent
  // now, so that the frame shows them.
  void BeforeFrame();
  // The offsets across at which a scrolled column's left edge meets the frozen columns' right
  // edge, in increasing order: a grid with fixed columns scrolls across only to these (by whole
  // columns, so that no column is shown partly under the frozen ones). Empty without shown
  // fixed columns, where the scrolling is by pixels.
  std::vector<int> AcrossStops() const;

  // Whether the cell, painted by the table `painted` (the grid or one of its frozen parts), lies
  // under a frozen part shown over that table, which paints the cell itself, on top.
  bool UnderFrozenPart(const QWidget* painted, int col, int row) const;

  // Cells of the fixed rows and columns answer where they are shown, not where the scrolled
  // table would put them.
  QModelIndex indexAt(const QPoint& point) const override;
  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& requested, ScrollHint hint = EnsureVisible) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void updateGeometries() override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  bool IsFixed(int col, int row) const { return row < grid_.FixedRows() || col < grid_.FixedCols(); }
  void SyncRows(int first, int last);
  void SyncCols(int first, int last);
  void SyncAll();
  void SyncSpans();
  void PlaceFrozenParts();
  bool FrozenPartsOnTop() const;
  // The stop for a value across: the nearest (direction 0), the first at or after it (> 0) or
  // the last at or before it (< 0); the value itself where the grid scrolls by pixels.
  int SnapAcross(int value, int direction) const;
  // Sets the scroll bar across to the stop for `value`.
  void SettleAcross(int value, int direction);
  void AcrossChanged(int value);
  // The range across laid out by the table reaches as far as the stop that shows the last
  // column whole.
  void ExtendAcrossRange();
  // The column whose right border lies under the point in the fixed rows, or -1.
  int SizingColumnAt(const QPoint& point) const;
  template <typename F>
  void ForEachTable(F f);

  Grid grid_;
  QtGridModel* model_;
  QtGridDelegate* delegate_;
  bool quiet_ = false;  // the program, not the user, is moving the current cell
  bool syncing_ = false;
  bool syncingAll_ = false;
  // The window whose frame requests the grid watches (BeforeFrame).
  QPointer<QWidget> frameWindow_;
  QPersistentModelIndex pressedFixed_;
  QModelIndex pressed_;
  int savedRow_ = -1, savedCol_ = -1;
  // The fixed columns, the fixed rows, and their corner.
  QtGridFrozenPart* frozenLeft_ = nullptr;
  QtGridFrozenPart* frozenTop_ = nullptr;
  QtGridFrozenPart* frozenCorner_ = nullptr;
  mutable std::optional<QFont> ratioFont_;
  mutable double ratio_ = 1.0;
  int sizingCol_ = -1;  // the column whose border the user drags
  bool keyMoving_ = false;  // a key press is moving the current cell
  int sizingStartX_ = 0, sizingStartWidth_ = 0;
  // Scrolling across: the last value that stood (its direction decides the next stop), and
  // whether the value is being moved to a stop, or left alone for a while (a scroll or a layout
  // under way moves it through values that are not stops).
  int settledAcross_ = 0;
  bool snapping_ = false;
  bool holdSnap_ = false;
};

}  // namespace platform
