#include "platform/QtGrid.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace platform {

namespace {

QColor ToQColor(GridColor color) {
  return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                static_cast<int>((color >> 16) & 0xFF));
}

Qt::Alignment ToQtAlignment(GridAlign align) {
  switch (align) {
    case GridAlign::Center:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case GridAlign::Right:
      return Qt::AlignRight | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

}  // namespace

// ---- model ----

QtGridModel::QtGridModel(Grid& grid, QtGrid& view)
    : QAbstractTableModel(&view), grid_(grid), view_(view), rows_(grid.RowCount()), cols_(grid.ColCount()) {
  grid_.SetListener(this);
}

QtGridModel::~QtGridModel() { grid_.SetListener(nullptr); }

int QtGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int QtGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant QtGridModel::data(const QModelIndex& index, int role) const {
  const int col = index.column();
  const int row = index.row();
  // While a reset is under way the store may already be smaller than what the view knows.
  if (!index.isValid() || row >= grid_.RowCount() || col >= grid_.ColCount()) return {};
  switch (role) {
    case Qt::DisplayRole: {
      QString text = QString::fromStdString(grid_.Cells(col, row));
      if (col == grid_.SortColumn() && row == grid_.FixedRows() - 1) {
        text += grid_.SortDirection() == GridSortDirection::Ascending ? QStringLiteral(" ▲")
                                                                      : QStringLiteral(" ▼");
      }
      return text;
    }
    case Qt::EditRole:
      return QString::fromStdString(grid_.Cells(col, row));
    case Qt::BackgroundRole:
      return ToQColor(grid_.CellStyle(col, row).background);
    case Qt::ForegroundRole:
      return ToQColor(grid_.CellStyle(col, row).font);
    case Qt::FontRole: {
      const GridCellStyle style = grid_.CellStyle(col, row);
      if (style.fontSize <= 0 && !style.bold) return {};
      QFont font = view_.font();
      if (style.fontSize > 0) font.setPointSize(style.fontSize);
      font.setBold(style.bold);
      return font;
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(ToQtAlignment(grid_.CellAlignment(col, row)));
    case kGridCheckRole:
      return grid_.HasCheckBox(col, row) ? (grid_.GetCheckBoxState(col, row) ? 1 : 0) : -1;
    default:
      return {};
  }
}

Qt::ItemFlags QtGridModel::flags(const QModelIndex& index) const {
  const int col = index.column();
  const int row = index.row();
  if (!index.isValid() || row >= grid_.RowCount() || col >= grid_.ColCount()) return Qt::NoItemFlags;
  if (row < grid_.FixedRows() || col < grid_.FixedCols()) return Qt::ItemIsEnabled;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!grid_.HasCheckBox(col, row) && view_.CanEdit(col, row)) flags |= Qt::ItemIsEditable;
  return flags;
}

void QtGridModel::GridCellsChanged(int col1, int row1, int col2, int row2) {
  if (resetting_) return;
  if (dirtyCol2_ < 0) {
    dirtyCol1_ = col1, dirtyRow1_ = row1, dirtyCol2_ = col2, dirtyRow2_ = row2;
  } else {
    dirtyCol1_ = std::min(dirtyCol1_, col1), dirtyRow1_ = std::min(dirtyRow1_, row1);
    dirtyCol2_ = std::max(dirtyCol2_, col2), dirtyRow2_ = std::max(dirtyRow2_, row2);
  }
  if (!flushQueued_) {
    flushQueued_ = true;
    QMetaObject::invokeMethod(this, &QtGridModel::FlushCellChanges, Qt::QueuedConnection);
  }
}

void QtGridModel::FlushCellChanges() {
  flushQueued_ = false;
  if (dirtyCol2_ < 0) return;
  const int col2 = std::min(dirtyCol2_, cols_ - 1);
  const int row2 = std::min(dirtyRow2_, rows_ - 1);
  if (col2 >= dirtyCol1_ && row2 >= dirtyRow1_) {
    emit dataChanged(index(dirtyRow1_, dirtyCol1_), index(row2, col2));
  }
  dirtyCol2_ = dirtyRow2_ = -1;
}

void QtGridModel::GridStructureAboutToChange() {
  resetting_ = true;
  dirtyCol2_ = dirtyRow2_ = -1;  // the reset repaints everything
  beginResetModel();
}

void QtGridModel::GridStructureChanged() {
  rows_ = grid_.RowCount();
  cols_ = grid_.ColCount();
  endResetModel();
  resetting_ = false;
}

void QtGridModel::GridRowSizesChanged(int first, int last) { emit rowSizesChanged(first, last); }

void QtGridModel::GridColSizesChanged(int first, int last) { emit colSizesChanged(first, last); }

// ---- delegate ----

QtGridDelegate::QtGridDelegate(QtGrid& view) : QStyledItemDelegate(&view), view_(view) {}

void QtGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const int check = index.data(kGridCheckRole).toInt();
  if (check >= 0) {
    option->features |= QStyleOptionViewItem::HasCheckIndicator;
    option->checkState = check == 1 ? Qt::Checked : Qt::Unchecked;
  }
}

bool QtGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) {
  if (index.data(kGridCheckRole).toInt() < 0) return QStyledItemDelegate::editorEvent(event, model, option, index);
  switch (event->type()) {
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
      view_.ClickCheckBox(index.column(), index.row());
      return true;
    case QEvent::MouseButtonDblClick:
      return true;
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key != Qt::Key_Space && key != Qt::Key_Select) return false;
      view_.ClickCheckBox(index.column(), index.row());
      return true;
    }
    default:
      return false;
  }
}

QWidget* QtGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  auto* edit = new QLineEdit(parent);
  edit->setFrame(false);
  switch (view_.EditorType(index.column(), index.row())) {
    case GridEditor::PositiveNumber:
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
      break;
    case GridEditor::Number:
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*")), edit));
      break;
    case GridEditor::Text:
      break;
  }
  validated_.reset();
  editing_ = index;
  return edit;
}

void QtGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

void QtGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
  const QString text = static_cast<QLineEdit*>(editor)->text();
  std::optional<std::string> value;
  if (validated_ && validated_->first == text) {
    value = validated_->second;
  } else {
    // Leaving the cell without Enter: a refused value is dropped, the cell keeps its text.
    value = view_.ValidateEdit(index.column(), index.row(), text.toStdString());
  }
  validated_.reset();
  if (value) view_.WriteEdit(index.column(), index.row(), std::move(*value));
}

bool QtGridDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(object);
  if (edit != nullptr && event->type() == QEvent::KeyPress && editing_.isValid()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      const QString text = edit->text();
      auto value = view_.ValidateEdit(editing_.column(), editing_.row(), text.toStdString());
      if (!value) return true;  // refused: the editor stays
      validated_.emplace(text, std::move(*value));
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

// ---- view ----

QtGrid::QtGrid(QWidget* parent) : QTableView(parent), grid_(0, 1, 0, 1) {
  model_ = new QtGridModel(grid_, *this);
  delegate_ = new QtGridDelegate(*this);
  setModel(model_);
  setItemDelegate(delegate_);
  horizontalHeader()->hide();
  verticalHeader()->hide();
  horizontalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                  QAbstractItemView::AnyKeyPressed);
  setWordWrap(false);

  connect(model_, &QtGridModel::rowSizesChanged, this, &QtGrid::SyncRows);
  connect(model_, &QtGridModel::colSizesChanged, this, &QtGrid::SyncCols);
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    savedRow_ = Row();
    savedCol_ = Col();
  });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    SyncAll();
    // The current cell stays where it was when it still exists.
    if (savedRow_ >= 0 && savedRow_ < grid_.RowCount() && savedCol_ < grid_.ColCount()) {
      SetCurrentCell(savedCol_, savedRow_);
    }
  });
  // The user's column sizing is the store's width.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
    if (!syncing_ && col < grid_.ColCount() && size > 0) {
      syncing_ = true;
      grid_.SetColWidths(col, size);
      syncing_ = false;
    }
  });
  SyncAll();
}

QtGrid::~QtGrid() {
  grid_.SetListener(nullptr);
  setModel(nullptr);
  delete model_;
}

void QtGrid::SyncRows(int first, int last) {
  syncing_ = true;
  // Setting the default size resizes every visible section to it: only a changed default may
  // be set, or the sizes of the other rows are lost.
  if (verticalHeader()->defaultSectionSize() != grid_.DefaultRowHeight()) {
    verticalHeader()->setDefaultSectionSize(grid_.DefaultRowHeight());
  }
  last = std::min(last, grid_.RowCount() - 1);
  for (int r = std::max(0, first); r <= last; ++r) {
    const int height = grid_.RowHeights(r);
    if (isRowHidden(r) != (height == 0)) setRowHidden(r, height == 0);
    if (height > 0 && rowHeight(r) != height) setRowHeight(r, height);
  }
  syncing_ = false;
}

void QtGrid::SyncCols(int first, int last) {
  syncing_ = true;
  if (horizontalHeader()->defaultSectionSize() != grid_.DefaultColWidth()) {
    horizontalHeader()->setDefaultSectionSize(grid_.DefaultColWidth());
  }
  last = std::min(last, grid_.ColCount() - 1);
  for (int c = std::max(0, first); c <= last; ++c) {
    const int width = grid_.ColWidths(c);
    if (isColumnHidden(c) != (width == 0)) setColumnHidden(c, width == 0);
    if (width > 0 && columnWidth(c) != width) setColumnWidth(c, width);
  }
  syncing_ = false;
}

void QtGrid::SyncAll() {
  SyncRows(0, grid_.RowCount() - 1);
  SyncCols(0, grid_.ColCount() - 1);
  clearSpans();
  for (const GridMerge& m : grid_.Merges()) setSpan(m.row, m.col, m.rowSpan, m.colSpan);
}

void QtGrid::SetRowSelect(bool on) {
  setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

int QtGrid::Row() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

int QtGrid::Col() const { return currentIndex().isValid() ? currentIndex().column() : -1; }

void QtGrid::SetCurrentCell(int col, int row) {
  quiet_ = true;
  const QModelIndex index = model_->index(row, col);
  if (index.isValid()) {
    setCurrentIndex(index);
  } else {
    selectionModel()->clearCurrentIndex();
    selectionModel()->clearSelection();
  }
  quiet_ = false;
}

bool QtGrid::CanEdit(int col, int row) const {
  if (col < 0 || row < 0 || col >= grid_.ColCount() || row >= grid_.RowCount() || IsFixed(col, row)) return false;
  return OnCanEditCell ? OnCanEditCell(col, row) : Editing;
}

GridEditor QtGrid::EditorType(int col, int row) const {
  return OnGetEditorType ? OnGetEditorType(col, row) : GridEditor::Text;
}

bool QtGrid::ClickCheckBox(int col, int row) {
  if (!CanEdit(col, row) || !grid_.HasCheckBox(col, row)) return false;
  const bool checked = grid_.ToggleCheckBox(col, row);
  if (OnCheckBoxClick) OnCheckBoxClick(col, row, checked);
  return true;
}

std::optional<std::string> QtGrid::ValidateEdit(int col, int row, std::string value) {
  if (OnCellValidate && !OnCellValidate(col, row, value)) return std::nullopt;
  return value;
}

void QtGrid::WriteEdit(int col, int row, std::string value) {
  if (col < grid_.ColCount() && row < grid_.RowCount()) grid_.SetCells(col, row, std::move(value));
}

void QtGrid::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  pressedFixed_ = QPersistentModelIndex();
  pressed_ = QModelIndex();
  if (event->button() == Qt::RightButton) {
    if (index.isValid() && OnRightClickCell) OnRightClickCell(index.column(), index.row());
    return;
  }
  if (event->button() != Qt::LeftButton) return QTableView::mousePressEvent(event);
  if (index.isValid() && IsFixed(index.column(), index.row())) {
    pressedFixed_ = index;  // a header cell: no selection, the click comes on release
    return;
  }
  if (index.isValid() && OnSelectCell && index != currentIndex() && !OnSelectCell(index.column(), index.row())) {
    return;
  }
  pressed_ = index;
  QTableView::mousePressEvent(event);
}

void QtGrid::mouseReleaseEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && pressedFixed_.isValid()) {
    const bool same = index == pressedFixed_;
    pressedFixed_ = QPersistentModelIndex();
    if (!same) return;
    const int col = index.column();
    const int row = index.row();
    if (OnClickCell) OnClickCell(col, row);
    if (grid_.SortOnHeaderClick && row < grid_.FixedRows() && col >= grid_.FixedCols()) {
      grid_.HeaderClickSort(col);
      if (OnClickSort) OnClickSort(col);
    }
    return;
  }
  const bool clicked = event->button() == Qt::LeftButton && index.isValid() && index == pressed_;
  pressed_ = QModelIndex();
  QTableView::mouseReleaseEvent(event);  // the delegate flips a check box here
  if (clicked && OnClickCell) OnClickCell(index.column(), index.row());
}

void QtGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton || !index.isValid()) return QTableView::mouseDoubleClickEvent(event);
  if (!IsFixed(index.column(), index.row())) QTableView::mouseDoubleClickEvent(event);
  if (OnDblClickCell) OnDblClickCell(index.column(), index.row());
}

QModelIndex QtGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex next = QTableView::moveCursor(action, modifiers);
  if (!next.isValid()) return next;
  if (IsFixed(next.column(), next.row())) return currentIndex();
  if (next != currentIndex() && OnSelectCell && !OnSelectCell(next.column(), next.row())) return currentIndex();
  return next;
}

void QtGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (quiet_ || !current.isValid() || !OnSelectionChanged) return;
  if (selectionBehavior() == QAbstractItemView::SelectRows) {
    OnSelectionChanged(grid_.FixedCols(), current.row(), grid_.ColCount() - 1, current.row());
  } else {
    OnSelectionChanged(current.column(), current.row(), current.column(), current.row());
  }
}

}  // namespace platform
