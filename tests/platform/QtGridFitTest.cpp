// A value is never shown cut: a column is as wide as its widest value needs, a text too wide for
// its cell loses its end (never its start), and a grid with fixed columns scrolls across by
// whole columns, so that none is shown partly under the fixed ones.

#include "platform/QtGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/QtUiFont.h"
#include "tests/support/QtApp.h"

using namespace platform;

namespace {

int TextWidth(const QFont& font, const std::string& text) {
  return QFontMetrics(font).horizontalAdvance(QString::fromStdString(text));
}

TEST(QtGridFit, ColumnIsWidenedOnlyWhereItsSampleDoesNotFit) {
  EnsureQApplication();
  QtGrid grid;
  grid.setFont(JapaneseUiFont());
  Grid& g = grid.store();
  g.SetColCount(4);
  g.SetRowCount(3);
  struct Case {
    int width;
    const char* sample;
    bool widened;
  };
  const Case cases[] = {
      {8, " 999.9", true},      // far too narrow for the no-odds price
      {200, " 999.9", false},   // wide enough: the store's pixels stand
      {32, "", false},          // no sample
      {0, "9999.9", false},     // hidden stays hidden
  };
  for (int c = 0; c < 4; ++c) {
    g.SetColWidths(c, cases[c].width);
    g.SetColSample(c, cases[c].sample);
  }
  grid.show();
  QApplication::processEvents();
  // The text's room: the column less its grid line and the cell's margins.
  const int border = 2 * grid.CellMargin() + grid.GridLineWidth();
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    const Case& k = cases[c];
    const int scaled = grid.ViewWidth(k.width);
    const int shown = grid.isColumnHidden(c) ? 0 : grid.columnWidth(c);
    EXPECT_EQ(g.ColWidths(c), k.width);  // the store keeps the screens' pixels
    EXPECT_EQ(g.ColSample(c), k.sample);
    if (k.widened) {
      EXPECT_GT(shown, scaled);
      QFont bold = grid.font();
      bold.setBold(true);
      EXPECT_GE(shown - border, std::max(TextWidth(grid.font(), k.sample), TextWidth(bold, k.sample)));
    } else {
      EXPECT_EQ(shown, scaled);
    }
  }
  // A larger font measures the sample again.
  QFont big = grid.font();
  big.setPointSize(big.pointSize() * 2);
  grid.setFont(big);
  QApplication::processEvents();
  EXPECT_GE(grid.columnWidth(0) - border, TextWidth(big, " 999.9"));
  // The user's drag still sizes the column; the store takes the width in its own pixels.
  const int wider = grid.columnWidth(0) + 40;
  grid.setColumnWidth(0, wider);
  EXPECT_EQ(g.ColWidths(0), grid.StoreWidth(wider));
  EXPECT_EQ(grid.columnWidth(0), grid.ViewWidth(g.ColWidths(0)));
  EXPECT_GT(grid.columnWidth(0), wider - 40);
}

// Paints one cell of the grid through its delegate onto an image.
QImage PaintCell(QtGrid& grid, int col, int row, QStyle::State extra) {
  const QRect rect(0, 0, grid.columnWidth(col), grid.rowHeight(row));
  QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  QStyleOptionViewItem option;
  option.initFrom(&grid);
  option.rect = rect;
  option.font = grid.font();
  option.fontMetrics = QFontMetrics(grid.font());
  option.widget = &grid;
  option.textElideMode = grid.textElideMode();
  option.state = extra;
  grid.itemDelegate()->paint(&painter, option, grid.model()->index(row, col));
  return image;
}

TEST(QtGridFit, TextTooWideIsElidedAtItsEndNeverClippedOnItsLeft) {
  EnsureQApplication();
  QtGrid grid;
  grid.setFont(JapaneseUiFont());
  grid.setTextElideMode(Qt::ElideNone);  // what the race card asks for
  Grid& g = grid.store();
  g.SetColCount(1);
  g.SetRowCount(3);
  g.SetColAlignment(0, GridAlign::Right);
  const QString price = QStringLiteral("171.5");
  const int room = TextWidth(grid.font(), "171.5") * 3 / 4;  // the price does not fit
  g.SetColWidths(0, grid.StoreWidth(room + 2 * grid.CellMargin()));
  grid.show();
  QApplication::processEvents();
  const int textRoom = grid.columnWidth(0) - 2 * grid.CellMargin();
  ASSERT_LT(textRoom, TextWidth(grid.font(), "171.5"));
  // Measured as the cells are drawn: on an image.
  const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
  const QString elided = QFontMetricsF(grid.font(), &device).elidedText(price, Qt::ElideRight, textRoom);
  ASSERT_TRUE(elided.startsWith(QStringLiteral("1"))) << elided.toStdString();
  ASSERT_TRUE(elided.endsWith(QChar(0x2026))) << elided.toStdString();
  // Row 1 holds the price, row 2 what the user must see instead: the same pixels.
  g.SetCells(0, 1, price.toStdString());
  g.SetCells(0, 2, elided.toStdString());
  QApplication::processEvents();
  const QStyle::State state = QStyle::State_Enabled | QStyle::State_Active;
  EXPECT_TRUE(PaintCell(grid, 0, 1, state) == PaintCell(grid, 0, 2, state));
}

// A shown grid of 12 columns of varied widths, 2 of them fixed, narrower than its columns.
class QtGridAcross : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQApplication();
    Grid& g = grid_.store();
    g.SetColCount(12);
    g.SetRowCount(20);
    g.SetFixedCols(2);
    const int widths[] = {24, 40, 80, 50, 120, 64, 32, 90, 70, 40, 110, 60};
    for (int c = 0; c < 12; ++c) {
      g.SetColWidths(c, widths[c]);
      for (int r = 0; r < 20; ++r) g.SetCells(c, r, std::to_string(c) + "/" + std::to_string(r));
    }
    grid_.resize(320, 240);
    grid_.show();
    QApplication::processEvents();
  }

  // The first normal column whose left edge is at or right of the frozen edge.
  int FirstShownCol() const {
    for (int c = grid_.store().FixedCols(); c < grid_.store().ColCount(); ++c) {
      if (grid_.columnViewportPosition(c) >= grid_.FrozenWidth()) return c;
    }
    return -1;
  }
  // The grid stands on a stop: a column starts exactly at the frozen edge, and the fixed rows
  // above are scrolled as far as the cells.
  void ExpectOnAStop() const {
    const int value = grid_.horizontalScrollBar()->value();
    const std::vector<int> stops = grid_.AcrossStops();
    EXPECT_TRUE(std::binary_search(stops.begin(), stops.end(), value)) << value;
    const int first = FirstShownCol();
    ASSERT_GE(first, 0);
    EXPECT_EQ(grid_.columnViewportPosition(first), grid_.FrozenWidth());
    const auto* rows = grid_.findChild<QTableView*>(QStringLiteral("frozenRows"));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->columnViewportPosition(first), grid_.columnViewportPosition(first));
  }

  QtGrid grid_;
};

TEST_F(QtGridAcross, ScrollBarLandsOnlyWhereAColumnMeetsTheFixedOnes) {
  QScrollBar* across = grid_.horizontalScrollBar();
  ASSERT_GT(across->maximum(), 0);
  ExpectOnAStop();
  // A step goes one whole column each way.
  across->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  ExpectOnAStop();
  EXPECT_EQ(FirstShownCol(), 3);
  across->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(FirstShownCol(), 4);
  across->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(FirstShownCol(), 3);
  ExpectOnAStop();
  // A value between stops moves on to the next one its way.
  const std::vector<int> stops = grid_.AcrossStops();
  across->setValue(stops[4] + 3);
  ExpectOnAStop();
  EXPECT_EQ(across->value(), stops[5]);
  across->setValue(stops[5] - 3);
  EXPECT_EQ(across->value(), stops[4]);
  // The end shows the last column whole, right of the frozen ones.
  across->triggerAction(QAbstractSlider::SliderToMaximum);
  QApplication::processEvents();
  ExpectOnAStop();
  const int last = grid_.store().ColCount() - 1;
  EXPECT_GE(grid_.columnViewportPosition(last), grid_.FrozenWidth());
  EXPECT_LE(grid_.columnViewportPosition(last) + grid_.columnWidth(last), grid_.viewport()->width());
  // A layout (new rows) keeps the place.
  const int end = across->value();
  grid_.store().SetRowCount(30);
  QApplication::processEvents();
  EXPECT_EQ(across->value(), end);
  ExpectOnAStop();
}

TEST_F(QtGridAcross, KeysAndScrollToBringWholeColumnsIntoView) {
  grid_.setFocus();
  grid_.SetCurrentCell(2, 5);
  for (int c = 3; c < grid_.store().ColCount(); ++c) {
    SCOPED_TRACE(c);
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&grid_, &right);
    QApplication::processEvents();
    ASSERT_EQ(grid_.Col(), c);
    ExpectOnAStop();
    EXPECT_GE(grid_.columnViewportPosition(c), grid_.FrozenWidth());
    EXPECT_LE(grid_.columnViewportPosition(c) + grid_.columnWidth(c), grid_.viewport()->width());
  }
  grid_.scrollTo(grid_.model()->index(5, 3));
  ExpectOnAStop();
  EXPECT_EQ(FirstShownCol(), 3);
  // A fixed column's cell leaves the scrolling alone.
  const int value = grid_.horizontalScrollBar()->value();
  grid_.scrollTo(grid_.model()->index(5, 0));
  EXPECT_EQ(grid_.horizontalScrollBar()->value(), value);
}

}  // namespace
