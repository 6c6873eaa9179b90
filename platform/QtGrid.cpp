#include "platform/QtGrid.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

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

// The reference texts and their widths in the 9-point Japanese UI font the screens were laid out
// for: ten kanji (full width in proportional and fixed-pitch fonts alike, 12 pixels each) and
// the ten digits (6 pixels each). A font may set its digits wider than half its kanji; the wider
// of the two ratios keeps both numbers and names inside their columns.
struct RatioText {
  const char* text;
  double referenceWidth;
};
constexpr RatioText kRatioTexts[] = {{"一二三四五六七八九十", 120.0}, {"0123456789", 60.0}};
// How near a column border the pointer must be to drag it.
constexpr int kSizingGrip = 3;

// The grids' cells keep the text one pixel from the cell's border, as the grids the screens were
// laid out for did, instead of the wider margin the style gives item views.
class GridViewStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == QStyle::PM_FocusFrameHMargin) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
  // The table asks for a row panel behind every cell it paints; for a cell neither selected,
  // under the mouse nor of an alternate row the styles draw none, and asking costs the style's
  // colour set-up for each cell.
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_PanelItemViewRow) {
      const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
      if (item != nullptr && (item->state & (State_Selected | State_MouseOver)) == 0 &&
          (item->features & QStyleOptionViewItem::Alternate) == 0)
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
};

QStyle* GridStyle() {
  static QPointer<GridViewStyle> style;
  if (style == nullptr) {
    style = new GridViewStyle;
    style->setParent(QCoreApplication::instance());  // goes with the application
  }
  return style;
}

}  // namespace

double GridFontRatio(const QFont& font) {
  static QHash<QString, double> measured;
  const QString key = font.key();
  const auto found = measured.constFind(key);
  if (found != measured.constEnd()) return *found;
  const QFontMetricsF metrics(font);
  double ratio = 0;
  for (const RatioText& r : kRatioTexts) {
    ratio = std::max(ratio, metrics.horizontalAdvance(QString::fromUtf8(r.text)) / r.referenceWidth);
  }
  if (ratio <= 0) ratio = 1.0;
  measured.insert(key, ratio);
  return ratio;
}

// One frozen part: a table of the grid's model that shows some of its rows and columns at the
// edge of the view. It follows the grid's sizes, spans and scrolling, shares its selection and
// delegate, and leaves the mouse to the grid.
class QtGridFrozenPart : public QTableView {
 public:
  QtGridFrozenPart(QtGrid& grid, bool keepsCols, bool keepsRows)
      : QTableView(&grid), keepsCols_(keepsCols), keepsRows_(keepsRows) {
    setModel(grid.model());
    setSelectionModel(grid.selectionModel());
    // Its own delegate, for painting only: the grid's editors belong to the grid.
    setItemDelegate(new QtGridDelegate(grid));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setStyle(GridStyle());
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }
  // Whether the part shows the grid's normal columns and rows (it scrolls along them) or only
  // the fixed ones.
  bool ShowsCol(int col, const Grid& g) const { return !keepsCols_ || col < g.FixedCols(); }
  bool ShowsRow(int row, const Grid& g) const { return !keepsRows_ || row < g.FixedRows(); }
  bool keepsCols() const { return keepsCols_; }
  bool keepsRows() const { return keepsRows_; }
  void LayOutNow() { executeDelayedItemsLayout(); }
  // The part that scrolls across with the grid scrolls as far: the grid's range reaches past its
  // own end (the last column is shown whole, at the frozen columns' edge), which the part's own
  // layout would cut back, leaving its headers a column short of the cells below them.
  void FollowAcross(const QScrollBar& across) {
    if (keepsCols_) return;
    QScrollBar* own = horizontalScrollBar();
    if (own->maximum() < across.maximum()) own->setMaximum(across.maximum());
    if (own->value() != across.value()) own->setValue(across.value());
  }

 protected:
  void updateGeometries() override {
    QTableView::updateGeometries();
    if (auto* grid = qobject_cast<QtGrid*>(parentWidget())) FollowAcross(*grid->horizontalScrollBar());
  }

 private:
  bool keepsCols_;
  bool keepsRows_;
};

namespace {

// A table handles the rows and columns resized, and other work it has put off, on timers of no
// delay of its own: their events are sent now, as the event loop would send them next.
void RunZeroTimers(QTableView& table) {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(table.thread());
  if (dispatcher == nullptr) return;
  for (const QAbstractEventDispatcher::TimerInfo& timer : dispatcher->registeredTimers(&table)) {
    if (timer.interval != 0) continue;
    QTimerEvent event(timer.timerId);
    QCoreApplication::sendEvent(&table, &event);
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
    case Qt::DisplayRole:
      return DisplayText(col, row);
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

QString QtGridModel::DisplayText(int col, int row) const {
  QString text = QString::fromStdString(grid_.Cells(col, row));
  if (col == grid_.SortColumn() && row == grid_.FixedRows() - 1) {
    text += grid_.SortDirection() == GridSortDirection::Ascending ? QStringLiteral(" ▲") : QStringLiteral(" ▼");
  }
  return text;
}

Qt::ItemFlags QtGridModel::flags(const QModelIndex& index) const {
  const int col = index.column();
  const int row = index.row();
  if (!index.isValid() || row >= grid_.RowCount() || col >= grid_.ColCount()) return Qt::NoItemFlags;
  if (row < grid_.FixedRows()) return Qt::ItemIsEnabled;
  Qt::ItemFlags flags = col < grid_.FixedCols() ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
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
  // A text cut at its start reads as another value (171.5 as 71.5): what does not fit loses its
  // end, marked, whatever the grid asked for.
  option->textElideMode = Qt::ElideRight;
  const int check = index.data(kGridCheckRole).toInt();
  if (check >= 0) {
    option->features |= QStyleOptionViewItem::HasCheckIndicator;
    option->checkState = check == 1 ? Qt::Checked : Qt::Unchecked;
  }
}

QtGridDelegate::CellFont& QtGridDelegate::FontFor(const QFont& viewFont, int pointSize, bool bold) const {
  // The fonts are the view's with a cell's size and weight; a new view font starts afresh.
  if (fontsFor_ != viewFont || fonts_.empty()) {
    fontsFor_ = viewFont;
    fonts_.clear();
    fonts_.push_back(std::make_unique<CellFont>(viewFont, 0, false));
  }
  for (const auto& f : fonts_) {
    if (f->pointSize == pointSize && f->bold == bold) return *f;
  }
  QFont font = viewFont;
  if (pointSize > 0) font.setPointSize(pointSize);
  font.setBold(bold);
  fonts_.push_back(std::make_unique<CellFont>(font, pointSize, bold));
  return *fonts_.back();
}

int QtGridDelegate::CellFont::Width(const QString& text) {
  // Texts repeat from cell to cell and from paint to paint (numbers, names, marks): measuring
  // lays a text out, so each is measured once. The cache is emptied when it has grown large.
  const auto found = widths.constFind(text);
  if (found != widths.constEnd()) return *found;
  if (widths.size() >= 8192) widths.clear();
  const int width = metrics.horizontalAdvance(text);
  widths.insert(text, width);
  return width;
}

QtGridDelegate::CellFont::Line::Line(const QString& text, const QFont& font) : layout(text, font) {
  // As the painter lays out a text drawn in a rectangle on one line: left to right, trailing
  // blanks counted, no wrap, the line at the top.
  QTextOption option;
  option.setTextDirection(Qt::LeftToRight);
  option.setAlignment(Qt::AlignLeft);
  option.setFlags(option.flags() | QTextOption::IncludeTrailingSpaces);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(0x01000000);
  line.setPosition(QPointF(0, 0));
  width = line.naturalTextWidth();
  advance = line.horizontalAdvance();
  height = line.ascent() + line.descent();
  layout.endLayout();
}

const QtGridDelegate::CellFont::Line& QtGridDelegate::CellFont::LineOf(const QString& text, const QFont& painterFont) {
  // Shaping a text costs more than drawing its glyphs, and the texts of a grid repeat from cell
  // to cell and from paint to paint: each is laid out once per font. The lines go when the
  // painter's font differs (another device) or when they have grown many.
  if (painterFont != linesFont || lines.size() >= 4096) {
    lines.clear();
    linesFont = painterFont;
  }
  auto found = lines.find(text);
  if (found == lines.end()) found = lines.emplace(text, std::make_unique<Line>(text, painterFont)).first;
  return *found->second;
}

// Draws a laid-out line in the rectangle as QPainter::drawText draws one line of text there:
// aligned within it, clipped to it only where it does not fit. A line that does not fit (the
// ellipsis alone in a cell too narrow for it) starts at the rectangle's left and loses its end:
// cut on its left, a number would read as a smaller one.
void QtGridDelegate::DrawLine(QPainter* painter, const QRect& rect, int flags, const CellFont::Line& line) {
  const QRectF r(rect);
  if (line.width > r.width() || line.advance > r.width()) flags &= ~(Qt::AlignRight | Qt::AlignHCenter);
  qreal yoff = 0;
  if ((flags & Qt::AlignBottom) != 0) yoff = r.height() - line.height;
  else if ((flags & Qt::AlignVCenter) != 0) yoff = (r.height() - line.height) / 2;
  qreal xoff = 0;
  if ((flags & Qt::AlignRight) != 0) xoff = r.width() - line.width;
  else if ((flags & Qt::AlignHCenter) != 0) xoff = (r.width() - line.width) / 2;
  const bool clip = !r.contains(QRectF(r.x() + xoff, r.y() + yoff, line.width, line.height));
  if (clip) {
    painter->save();
    painter->setClipRect(r, Qt::IntersectClip);
  }
  xoff = 0;
  if ((flags & Qt::AlignRight) != 0) xoff = r.width() - line.advance;
  else if ((flags & Qt::AlignHCenter) != 0) xoff = (r.width() - line.advance) / 2;
  line.layout.lineAt(0).draw(painter, QPointF(r.x() + xoff, r.y() + yoff));
  if (clip) painter->restore();
}

// The style's item drawing lays every cell's text out three times over (its size, its elision,
// its drawing), which made most of a race switch of the card. A cell's text is one line here:
// it is drawn once, cut with an ellipsis only where it does not fit, with the same colours,
// margin, background and focus frame as the style's own drawing.
//
// Most cells are plain: no check box, neither selected, current nor under the mouse. For those
// the store is read once, without the model's variants and a copy of the palette per cell, and
// the background is the cell's colour as every style fills it; a text is measured only where it
// may be cut, and each text once per font.
void QtGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const Grid& g = view_.store();
  const int col = index.column();
  const int row = index.row();
  if (view_.UnderFrozenPart(option.widget, col, row)) return;
  const bool plain = index.isValid() && row < g.RowCount() && col < g.ColCount() && !g.HasCheckBox(col, row) &&
                     (option.state & (QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus |
                                      QStyle::State_Editing)) == 0;
  if (plain) {
    const QString text = view_.gridModel().DisplayText(col, row);
    if (!text.contains(QChar::LineFeed) && !text.contains(QChar::LineSeparator)) {
      PaintPlain(painter, option, g, col, row, text);
      return;
    }
  }
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QWidget* widget = opt.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  // A check box alone in its cell stands where the cell's alignment puts it; the style's own
  // drawing would always put it at the left edge.
  if ((opt.features & QStyleOptionViewItem::HasCheckIndicator) != 0 && opt.text.isEmpty() &&
      (opt.displayAlignment & (Qt::AlignHCenter | Qt::AlignRight)) != 0) {
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    QStyleOptionViewItem box = opt;
    const QSize size = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget).size();
    box.rect = QStyle::alignedRect(opt.direction, (opt.displayAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                                   size, opt.rect);
    box.state = (opt.state & ~QStyle::State_HasFocus) | (opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
    return;
  }
  if ((opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                       QStyleOptionViewItem::WrapText)) != 0 ||
      (opt.state & QStyle::State_Editing) != 0 || opt.text.contains(QChar::LineFeed) ||
      opt.text.contains(QChar::LineSeparator)) {
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    return;
  }
  painter->save();
  painter->setClipRect(opt.rect);
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
  QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) != 0 ? QPalette::Normal : QPalette::Disabled;
  if (group == QPalette::Normal && (opt.state & QStyle::State_Active) == 0) group = QPalette::Inactive;
  if (!opt.text.isEmpty()) {
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected) != 0 ? QPalette::HighlightedText
                                                                                       : QPalette::Text));
    painter->setFont(opt.font);
    QString text = opt.text;
    Qt::Alignment align = opt.displayAlignment;
    if (opt.fontMetrics.horizontalAdvance(text) > textRect.width()) {
      text = opt.fontMetrics.elidedText(text, Qt::ElideRight, textRect.width());
      if (opt.fontMetrics.horizontalAdvance(text) > textRect.width()) {
        align = (align & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
      }
    }
    painter->drawText(textRect, QStyle::visualAlignment(opt.direction, align) | Qt::TextSingleLine, text);
  }
  if ((opt.state & QStyle::State_HasFocus) != 0) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(opt);
    focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
    focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    focus.backgroundColor =
        opt.palette.color(group, (opt.state & QStyle::State_Selected) != 0 ? QPalette::Highlight : QPalette::Window);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
  }
  painter->restore();
}

void QtGridDelegate::PaintPlain(QPainter* painter, const QStyleOptionViewItem& option, const Grid& g, int col, int row,
                                const QString& text) const {
  const GridCellStyle cell = g.CellStyle(col, row);
  painter->fillRect(option.rect, ToQColor(cell.background));
  if (text.isEmpty()) return;
  const QWidget* widget = option.widget;
  const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QRect textRect = option.rect.adjusted(margin, 0, -margin, 0);
  CellFont& font = FontFor(option.font, cell.fontSize, cell.bold);
  const QFont saved = painter->font();
  const QPen pen = painter->pen();
  painter->setPen(ToQColor(cell.font));
  painter->setFont(font.font);
  int flags = QStyle::visualAlignment(option.direction, ToQtAlignment(g.CellAlignment(col, row))) | Qt::TextSingleLine;
  // A text wider than its cell loses its end, marked with an ellipsis, whatever the grid's elide
  // mode: clipped, a right-aligned number would lose its first digits and read as another value.
  // The laid-out line, which is drawn anyway, tells whether it fits.
  if (painter->layoutDirection() == Qt::LeftToRight && !text.contains(QChar(0x9C))) {
    // The painter draws tabs and carriage returns of a one-line text as blanks.
    QString shown = text;
    shown.replace(QChar(u'\t'), QChar(u' ')).replace(QChar(u'\r'), QChar(u' '));
    const CellFont::Line* line = &font.LineOf(shown, painter->font());
    if (line->width > textRect.width() || line->advance > textRect.width()) {
      // Cut by the font as the painter's device sets it, which is what is drawn.
      const QFontMetricsF drawn(painter->font(), painter->device());
      line = &font.LineOf(drawn.elidedText(shown, Qt::ElideRight, textRect.width()), painter->font());
    }
    DrawLine(painter, textRect, flags, *line);
  } else {
    QString shown = text;
    if (font.Width(text) > textRect.width()) {
      shown = font.metrics.elidedText(text, Qt::ElideRight, textRect.width());
      if (font.Width(shown) > textRect.width()) flags = (flags & ~(Qt::AlignRight | Qt::AlignHCenter)) | Qt::AlignLeft;
    }
    painter->drawText(textRect, flags, shown);
  }
  painter->setFont(saved);
  painter->setPen(pen);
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
    validating_ = true;
    value = view_.ValidateEdit(index.column(), index.row(), text.toStdString());
    validating_ = false;
  }
  validated_.reset();
  if (value) view_.WriteEdit(index.column(), index.row(), std::move(*value));
}

bool QtGridDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(object);
  if (edit == nullptr) return QStyledItemDelegate::eventFilter(object, event);
  // The message box of a refusal takes the focus: the editor must neither commit (which would
  // ask, and warn, again) nor close.
  if (validating_ && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide)) return true;
  if (event->type() == QEvent::KeyPress && editing_.isValid()) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (validating_) return true;
      const QString text = edit->text();
      const QModelIndex cell = editing_;
      validating_ = true;
      auto value = view_.ValidateEdit(cell.column(), cell.row(), text.toStdString());
      validating_ = false;
      if (!value) {
        // Refused: the editor stays with what was typed, ready for a correction.
        edit->setFocus();
        return true;
      }
      validated_.emplace(text, std::move(*value));
      const bool handled = QStyledItemDelegate::eventFilter(object, event);
      // The commit is queued; the move follows it.
      if (view_.AdvanceOnEnter) {
        QMetaObject::invokeMethod(
            &view_, [view = &view_, col = cell.column(), row = cell.row()] { view->AdvanceAfterEnter(col, row); },
            Qt::QueuedConnection);
      }
      return handled;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

// ---- view ----

QtGrid::QtGrid(QWidget* parent) : QTableView(parent), grid_(0, 1, 0, 1) {
  setStyle(GridStyle());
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
  // Pixel scrolling, so that the frozen parts follow the scrolled table exactly.
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  setMouseTracking(true);

  frozenLeft_ = new QtGridFrozenPart(*this, true, false);
  frozenTop_ = new QtGridFrozenPart(*this, false, true);
  frozenCorner_ = new QtGridFrozenPart(*this, true, true);
  frozenLeft_->setObjectName(QStringLiteral("frozenColumns"));
  frozenTop_->setObjectName(QStringLiteral("frozenRows"));
  frozenCorner_->setObjectName(QStringLiteral("frozenCorner"));
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this](int value) { frozenLeft_->verticalScrollBar()->setValue(value); });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &QtGrid::AcrossChanged);
  // A step across (the scroll bar's arrows) is one column, whatever its width.
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
    if (action != QAbstractSlider::SliderSingleStepAdd && action != QAbstractSlider::SliderSingleStepSub) return;
    const std::vector<int> stops = AcrossStops();
    if (stops.empty()) return;
    QScrollBar* across = horizontalScrollBar();
    int stop = settledAcross_;
    if (action == QAbstractSlider::SliderSingleStepAdd) {
      const auto next = std::upper_bound(stops.begin(), stops.end(), settledAcross_);
      if (next != stops.end()) stop = *next;
    } else {
      const auto here = std::lower_bound(stops.begin(), stops.end(), settledAcross_);
      if (here != stops.begin()) stop = *std::prev(here);
    }
    across->setSliderPosition(std::clamp(stop, across->minimum(), across->maximum()));
  });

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
  // A width set on the view (by the user's drag or a caller) is the store's width.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
    if (!syncing_ && col < grid_.ColCount() && size > 0) grid_.SetColWidths(col, StoreWidth(size));
  });
  SyncAll();
}

QtGrid::~QtGrid() {
  grid_.SetListener(nullptr);
  for (QtGridFrozenPart* part : {frozenLeft_, frozenTop_, frozenCorner_}) part->setModel(nullptr);
  setModel(nullptr);
  delete model_;
}

double QtGrid::FontRatio() const {
  // Asked for every row and column a sync sizes: the font is compared, which is cheap, and its
  // key (a text built afresh on every call) is made only when the font changed.
  if (!ratioFont_ || *ratioFont_ != font()) {
    ratioFont_ = font();
    ratio_ = GridFontRatio(font());
  }
  return ratio_;
}

int QtGrid::CellMargin() const {
  // The style draws the text inside a margin on each side of the cell.
  return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
}

int QtGrid::ViewWidth(int storeWidth) const {
  if (storeWidth <= 0) return 0;
  return static_cast<int>(std::lround(storeWidth * FontRatio())) + 2 * CellMargin();
}

int QtGrid::ColViewWidth(int col) const {
  const int width = ViewWidth(grid_.ColWidths(col));
  const std::string& sample = grid_.ColSample(col);
  if (width == 0 || sample.empty()) return width;
  // The scaled pixels fit the screens' font; a font that sets digits or marks wider than its
  // kanji suggest (the ratio is one number for both) could cut the widest value of a field.
  const QString text = QString::fromStdString(sample);
  QFont bold = font();
  bold.setBold(true);
  const double needed =
      std::max(QFontMetricsF(font()).horizontalAdvance(text), QFontMetricsF(bold).horizontalAdvance(text));
  return std::max(width, static_cast<int>(std::ceil(needed)) + 2 * CellMargin() + GridLineWidth());
}

int QtGrid::GridLineWidth() const {
  // The table draws the line on the cell's right, inside the column's width.
  return showGrid() ? 1 : 0;
}

int QtGrid::ViewHeight(int storeHeight) const {
  return storeHeight <= 0 ? 0 : std::max(1, static_cast<int>(std::lround(storeHeight * FontRatio())));
}

int QtGrid::StoreWidth(int viewWidth) const {
  return std::max(1, static_cast<int>(std::lround((viewWidth - 2 * CellMargin()) / FontRatio())));
}

bool QtGrid::UnderFrozenPart(const QWidget* painted, int col, int row) const {
  if (frozenCorner_ == nullptr) return false;
  const bool fixedCol = col < grid_.FixedCols();
  const bool fixedRow = row < grid_.FixedRows();
  if (painted == this) return (fixedCol && !frozenLeft_->isHidden()) || (fixedRow && !frozenTop_->isHidden());
  if (painted == frozenLeft_ || painted == frozenTop_) return fixedCol && fixedRow && !frozenCorner_->isHidden();
  return false;
}

// A grid lays its rows out on a timer and sends its cell changes by a queued call, so that many
// changes cost one layout and one repaint. Both come after the frame painted when the changes
// were made, and every grid changed would then be painted a second time, the same: the grid
// watches its window's frame requests and has them done first, so that they are in the frame.
void QtGrid::showEvent(QShowEvent* event) {
  QTableView::showEvent(event);
  QWidget* frame = window();
  if (frame == frameWindow_) return;
  if (frameWindow_ != nullptr) frameWindow_->removeEventFilter(this);
  frameWindow_ = frame;
  frame->installEventFilter(this);
}

bool QtGrid::eventFilter(QObject* watched, QEvent* event) {
  if (watched == frameWindow_ && event->type() == QEvent::UpdateRequest) BeforeFrame();
  return QTableView::eventFilter(watched, event);
}

void QtGrid::BeforeFrame() {
  // A grid not shown paints nothing: its work can wait for its own timers.
  if (!isVisible()) return;
  executeDelayedItemsLayout();
  RunZeroTimers(*this);
  for (QtGridFrozenPart* part : {frozenLeft_, frozenTop_, frozenCorner_}) {
    if (part->isHidden()) continue;
    part->LayOutNow();
    RunZeroTimers(*part);
  }
  model_->FlushCellChanges();
}

template <typename F>
void QtGrid::ForEachTable(F f) {
  f(static_cast<QTableView&>(*this), true, true);
  if (frozenCorner_ == nullptr) return;
  for (QtGridFrozenPart* part : {frozenLeft_, frozenTop_, frozenCorner_}) {
    f(static_cast<QTableView&>(*part), !part->keepsCols(), !part->keepsRows());
  }
}

void QtGrid::SyncRows(int first, int last) {
  syncing_ = true;
  last = std::min(last, grid_.RowCount() - 1);
  ForEachTable([&](QTableView& table, bool, bool allRows) {
    for (int r = std::max(0, first); r <= last; ++r) {
      const int height = ViewHeight(grid_.RowHeights(r));
      const bool hidden = height == 0 || (!allRows && r >= grid_.FixedRows());
      if (table.isRowHidden(r) != hidden) table.setRowHidden(r, hidden);
      if (height > 0 && table.rowHeight(r) != height) table.setRowHeight(r, height);
    }
  });
  syncing_ = false;
  PlaceFrozenParts();
}

void QtGrid::SyncCols(int first, int last) {
  syncing_ = true;
  last = std::min(last, grid_.ColCount() - 1);
  ForEachTable([&](QTableView& table, bool allCols, bool) {
    for (int c = std::max(0, first); c <= last; ++c) {
      const int width = ColViewWidth(c);
      const bool hidden = width == 0 || (!allCols && c >= grid_.FixedCols());
      if (table.isColumnHidden(c) != hidden) table.setColumnHidden(c, hidden);
      if (width > 0 && table.columnWidth(c) != width) table.setColumnWidth(c, width);
    }
  });
  syncing_ = false;
  PlaceFrozenParts();
}

void QtGrid::SyncSpans() {
  ForEachTable([this](QTableView& table, bool, bool) {
    table.clearSpans();
    for (const GridMerge& m : grid_.Merges()) table.setSpan(m.row, m.col, m.rowSpan, m.colSpan);
  });
}

void QtGrid::SyncAll() {
  // A reset gives every section the default size; every row and column then gets its own. The
  // frozen parts are placed once at the end: placed after the rows, they would take the
  // columns' default widths and be resized back after the columns.
  // The flag is dropped however the sync ends: left set, the frozen parts would never be placed
  // again.
  {
    const QScopedValueRollback<bool> syncingAll(syncingAll_, true);
    syncing_ = true;
    // A default size set again, though the same, resizes every section of that size.
    ForEachTable([this](QTableView& table, bool, bool) {
      const int width = std::max(1, ViewWidth(grid_.DefaultColWidth()));
      const int height = std::max(1, ViewHeight(grid_.DefaultRowHeight()));
      if (table.horizontalHeader()->defaultSectionSize() != width) table.horizontalHeader()->setDefaultSectionSize(width);
      if (table.verticalHeader()->defaultSectionSize() != height) table.verticalHeader()->setDefaultSectionSize(height);
    });
    syncing_ = false;
    SyncRows(0, grid_.RowCount() - 1);
    SyncCols(0, grid_.ColCount() - 1);
    SyncSpans();
  }
  PlaceFrozenParts();
}

int QtGrid::FrozenWidth() const {
  int width = 0;
  for (int c = 0; c < std::min(grid_.FixedCols(), grid_.ColCount()); ++c) {
    if (!isColumnHidden(c)) width += columnWidth(c);
  }
  return width;
}

int QtGrid::FrozenHeight() const {
  int height = 0;
  for (int r = 0; r < std::min(grid_.FixedRows(), grid_.RowCount()); ++r) {
    if (!isRowHidden(r)) height += rowHeight(r);
  }
  return height;
}

void QtGrid::PlaceFrozenParts() {
  if (frozenCorner_ == nullptr || syncingAll_) return;  // still being made, or placed after the sync
  const QRect area = viewport()->geometry();
  const int width = std::min(FrozenWidth(), area.width());
  const int height = std::min(FrozenHeight(), area.height());
  // Every change of a size comes here: a part is touched only where it moves, shows or hides,
  // since raising or showing it again repaints it whole.
  auto place = [this](QtGridFrozenPart* part, bool shown, const QRect& rect) {
    if (part->textElideMode() != textElideMode()) part->setTextElideMode(textElideMode());
    if (shown) {
      if (part->geometry() != rect) part->setGeometry(rect);
      if (part->isHidden()) part->show();
    } else if (!part->isHidden()) {
      part->hide();
    }
  };
  place(frozenLeft_, width > 0, QRect(area.topLeft(), QSize(width, area.height())));
  place(frozenTop_, height > 0, QRect(area.topLeft(), QSize(area.width(), height)));
  place(frozenCorner_, width > 0 && height > 0, QRect(area.topLeft(), QSize(width, height)));
  // The parts lie over the table, the corner over the other two; a child made later (an editor
  // of the view is not one: it lies in the viewport) would lie over them.
  if (!FrozenPartsOnTop()) {
    for (QtGridFrozenPart* part : {frozenLeft_, frozenTop_, frozenCorner_}) part->raise();
  }
  frozenLeft_->verticalScrollBar()->setValue(verticalScrollBar()->value());
  frozenTop_->FollowAcross(*horizontalScrollBar());
}

std::vector<int> QtGrid::AcrossStops() const {
  std::vector<int> stops;
  const int frozen = FrozenWidth();
  if (frozen <= 0) return stops;
  const QHeaderView* header = horizontalHeader();
  for (int c = grid_.FixedCols(); c < std::min(grid_.ColCount(), header->count()); ++c) {
    if (isColumnHidden(c)) continue;
    const int stop = header->sectionPosition(c) - frozen;
    if (stop >= 0 && (stops.empty() || stop > stops.back())) stops.push_back(stop);
  }
  return stops;
}

int QtGrid::SnapAcross(int value, int direction) const {
  const std::vector<int> stops = AcrossStops();
  if (stops.empty()) return value;
  const auto after = std::lower_bound(stops.begin(), stops.end(), value);
  if (after != stops.end() && *after == value) return value;
  if (direction > 0) return after != stops.end() ? *after : stops.back();
  if (after == stops.begin()) return stops.front();
  const int before = *std::prev(after);
  if (direction < 0 || after == stops.end()) return before;
  return value - before <= *after - value ? before : *after;
}

void QtGrid::SettleAcross(int value, int direction) {
  QScrollBar* across = horizontalScrollBar();
  const int stop = std::clamp(SnapAcross(value, direction), across->minimum(), across->maximum());
  {
    const QScopedValueRollback<bool> snapping(snapping_, true);
    across->setValue(stop);
  }
  AcrossChanged(across->value());
}

void QtGrid::AcrossChanged(int value) {
  QScrollBar* across = horizontalScrollBar();
  if (!snapping_ && !holdSnap_) {
    // A drag of the slider lands on the nearest column; a step, a page or the wheel moves at
    // least one column its way.
    const int direction = across->isSliderDown() ? 0 : (value > settledAcross_ ? 1 : value < settledAcross_ ? -1 : 0);
    const int stop = std::clamp(SnapAcross(value, direction), across->minimum(), across->maximum());
    if (stop != value) {
      const QScopedValueRollback<bool> snapping(snapping_, true);
      across->setValue(stop);
    }
  }
  settledAcross_ = across->value();
  if (frozenTop_ != nullptr) frozenTop_->horizontalScrollBar()->setValue(settledAcross_);
}

void QtGrid::ExtendAcrossRange() {
  QScrollBar* across = horizontalScrollBar();
  const std::vector<int> stops = AcrossStops();
  if (stops.empty() || across->maximum() <= 0) return;
  // The table ends its range where the last column's right edge meets the view's: there a
  // column is usually cut by the frozen ones. The range ends at the first stop from which the
  // rest is shown whole instead (the last stop, for a last column wider than the view).
  const auto end = std::lower_bound(stops.begin(), stops.end(), across->maximum());
  const int maximum = end != stops.end() ? *end : stops.back();
  if (maximum != across->maximum()) across->setMaximum(maximum);
}

bool QtGrid::FrozenPartsOnTop() const {
  // The last three child widgets, from the top down, must be the corner, the rows and the
  // columns. Children that cannot cover them do not count: hidden ones, and the scroll bars
  // beside the table, which the view raises whenever it lays itself out; raising the parts over
  // them again would have the view raise them back next time, each raise repainting both.
  const QWidget* expected[] = {frozenCorner_, frozenTop_, frozenLeft_};
  const QRect area = viewport()->geometry();
  std::size_t seen = 0;
  const QObjectList& kids = children();
  for (auto it = kids.crbegin(); it != kids.crend() && seen < std::size(expected); ++it) {
    if (!(*it)->isWidgetType()) continue;
    const auto* child = static_cast<const QWidget*>(*it);
    const bool part = child == frozenCorner_ || child == frozenTop_ || child == frozenLeft_;
    if (!part && (child->isHidden() || !child->geometry().intersects(area))) continue;
    if (child != expected[seen]) return false;
    ++seen;
  }
  return seen == std::size(expected);
}

void QtGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  PlaceFrozenParts();
}

void QtGrid::updateGeometries() {
  // The table lays its range out to its own end, which may cut the value back from a stop past
  // it; the value stands where it was when it still can, on a stop.
  const int across = horizontalScrollBar()->value();
  {
    const QScopedValueRollback<bool> hold(holdSnap_, true);
    QTableView::updateGeometries();
    ExtendAcrossRange();
    horizontalScrollBar()->setValue(across);
  }
  SettleAcross(horizontalScrollBar()->value(), -1);
  PlaceFrozenParts();
}

void QtGrid::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    for (QtGridFrozenPart* part : {frozenLeft_, frozenTop_, frozenCorner_}) part->setFont(font());
    SyncAll();
  }
}

QModelIndex QtGrid::indexAt(const QPoint& point) const {
  if (frozenCorner_ == nullptr) return QTableView::indexAt(point);
  const bool inCols = point.x() >= 0 && point.x() < FrozenWidth();
  const bool inRows = point.y() >= 0 && point.y() < FrozenHeight();
  if (inCols && inRows) return frozenCorner_->indexAt(point);
  if (inRows) return frozenTop_->indexAt(point);
  if (inCols) return frozenLeft_->indexAt(point);
  return QTableView::indexAt(point);
}

QRect QtGrid::visualRect(const QModelIndex& index) const {
  QRect rect = QTableView::visualRect(index);
  if (!index.isValid() || rect.isNull()) return rect;
  // The frozen cells stand where their part shows them: unscrolled in their direction.
  if (index.column() < grid_.FixedCols()) rect.translate(horizontalOffset(), 0);
  if (index.row() < grid_.FixedRows()) rect.translate(0, verticalOffset());
  return rect;
}

void QtGrid::scrollTo(const QModelIndex& requested, ScrollHint hint) {
  if (!requested.isValid()) return;
  // A row whose current cell sits in a hidden column (a list's key columns) still scrolls into
  // view, by its first shown column, keeping the view where it is across.
  QModelIndex index = requested;
  bool keepAcross = false;
  if (isColumnHidden(index.column())) {
    int col = 0;
    while (col < grid_.ColCount() && isColumnHidden(col)) ++col;
    if (col >= grid_.ColCount()) return;
    index = model_->index(index.row(), col);
    keepAcross = true;
  }
  const bool fixedCol = keepAcross || index.column() < grid_.FixedCols();
  const bool fixedRow = index.row() < grid_.FixedRows();
  // Right after new rows the scroll ranges are not laid out yet; scrolling would stop at the old
  // end.
  executeDelayedItemsLayout();
  const int h = horizontalScrollBar()->value();
  const int v = verticalScrollBar()->value();
  {
    const QScopedValueRollback<bool> hold(holdSnap_, true);
    QTableView::scrollTo(index, hint);
    // A frozen cell never scrolls the table in its own direction; a normal cell is brought out
    // from under the frozen parts.
    if (fixedCol) {
      horizontalScrollBar()->setValue(h);
    } else {
      const int hidden = FrozenWidth() - QTableView::visualRect(index).left();
      if (hidden > 0) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
    }
  }
  // On a stop: scrolled right to show a column at the view's right edge, the next stop keeps it
  // whole; scrolled left, the column's own stop was reached.
  const int moved = horizontalScrollBar()->value();
  SettleAcross(moved, moved > h ? 1 : -1);
  if (fixedRow) {
    verticalScrollBar()->setValue(v);
  } else {
    const int hidden = FrozenHeight() - QTableView::visualRect(index).top();
    if (hidden > 0) verticalScrollBar()->setValue(verticalScrollBar()->value() - hidden);
  }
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
  if (col < 0 || row < grid_.FixedRows() || col >= grid_.ColCount() || row >= grid_.RowCount()) return false;
  if (col < grid_.FixedCols()) return OnCanEditCell && OnCanEditCell(col, row);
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

void QtGrid::AdvanceAfterEnter(int col, int row) {
  if (IsEditing() || row + 1 >= grid_.RowCount() || col >= grid_.ColCount()) return;
  const QModelIndex next = model_->index(row + 1, col);
  if (OnSelectCell && !OnSelectCell(col, row + 1)) return;
  setCurrentIndex(next);
}

int QtGrid::SizingColumnAt(const QPoint& point) const {
  if (!ColSizing || point.y() < 0 || point.y() >= FrozenHeight()) return -1;
  const int frozen = FrozenWidth();
  for (int c = 0; c < grid_.ColCount(); ++c) {
    if (isColumnHidden(c)) continue;
    const bool fixed = c < grid_.FixedCols();
    const int right = columnViewportPosition(c) + (fixed ? horizontalOffset() : 0) + columnWidth(c);
    if (!fixed && right <= frozen) continue;  // under the frozen columns
    if (std::abs(point.x() - right) <= kSizingGrip) return c;
  }
  return -1;
}

void QtGrid::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  pressedFixed_ = QPersistentModelIndex();
  pressed_ = QModelIndex();
  if (event->button() == Qt::LeftButton) {
    sizingCol_ = SizingColumnAt(event->position().toPoint());
    if (sizingCol_ >= 0) {
      sizingStartX_ = event->position().toPoint().x();
      sizingStartWidth_ = columnWidth(sizingCol_);
      return;
    }
  }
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

void QtGrid::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (sizingCol_ >= 0) {
    const int width = std::max(1, sizingStartWidth_ + point.x() - sizingStartX_);
    grid_.SetColWidths(sizingCol_, StoreWidth(width));
    return;
  }
  if (event->buttons() == Qt::NoButton) {
    if (SizingColumnAt(point) >= 0) viewport()->setCursor(Qt::SplitHCursor);
    else viewport()->unsetCursor();
  }
  if (pressedFixed_.isValid()) return;
  QTableView::mouseMoveEvent(event);
}

void QtGrid::mouseReleaseEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (sizingCol_ >= 0 && event->button() == Qt::LeftButton) {
    sizingCol_ = -1;
    return;
  }
  if (event->button() == Qt::LeftButton && pressedFixed_.isValid()) {
    const bool same = index == pressedFixed_;
    pressedFixed_ = QPersistentModelIndex();
    if (!same) return;
    const int col = index.column();
    const int row = index.row();
    // A tick box in a fixed column flips where the screen lets it.
    if (row >= grid_.FixedRows() && grid_.HasCheckBox(col, row)) ClickCheckBox(col, row);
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
  if (clicked && OnClick) OnClick(index.column(), index.row());
}

void QtGrid::keyPressEvent(QKeyEvent* event) {
  keyMoving_ = true;
  QTableView::keyPressEvent(event);
  keyMoving_ = false;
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
  if (quiet_ || !current.isValid()) return;
  if (keyMoving_ && OnClick) {
    QMetaObject::invokeMethod(
        this,
        [this, cell = QPersistentModelIndex(current)] {
          if (cell.isValid() && cell == currentIndex() && OnClick) OnClick(cell.column(), cell.row());
        },
        Qt::QueuedConnection);
  }
  if (!OnSelectionChanged) return;
  if (selectionBehavior() == QAbstractItemView::SelectRows) {
    OnSelectionChanged(grid_.FixedCols(), current.row(), grid_.ColCount() - 1, current.row());
  } else {
    OnSelectionChanged(current.column(), current.row(), current.column(), current.row());
  }
}

}  // namespace platform
