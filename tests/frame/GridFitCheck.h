#pragma once
// Every grid of a window, opened on the fixtures' data as the windows' own tests open them:
// no value may be cut. For each shown column, the widest text present (at its cell's own font)
// and the column's declared sample (the widest value of its field) must fit the cell's width
// inside its grid line and margins, in the program's font and in what a machine without it
// shows; a cut text is named with its window, grid and column.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMdiArea>
#include <QStyle>

#include <algorithm>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ProgramFolder.h"
#include "platform/QtGrid.h"
#include "platform/QtUiFont.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tests/support/QtApp.h"
#include "tests/support/TestMainFrame.h"

namespace grid_fit {

using race_test::Ymd;

// Columns whose texts are names or free text of any length: they end in "…" where they do not
// fit, by design.
struct ElidedByDesign {
  const char* grid;
  int col;  // -1: every column of the grid
  const char* reason;
};
inline constexpr ElidedByDesign kElided[] = {
    {"grdZenso", -1, "a past run is one line of free text (date, course, race name)"},
};

inline bool Elides(const std::string& grid, int col) {
  for (const ElidedByDesign& e : kElided) {
    if (grid == e.grid && (e.col < 0 || e.col == col)) return true;
  }
  return false;
}

// The widest line of the text in the font, as the cells lay it out (in fractions of a pixel).
inline double WidestLine(const QFont& font, const QString& text) {
  const QFontMetricsF metrics(font);
  double widest = 0;
  for (const QString& line : text.split(QChar::LineFeed)) widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}

// The texts of the window's grids that would be cut, one line each.
inline std::vector<std::string> CutTexts(QWidget& window, const std::string& windowName) {
  std::vector<std::string> cuts;
  for (platform::QtGrid* grid : window.findChildren<platform::QtGrid*>()) {
    grid->BeforeFrame();
    const platform::Grid& g = grid->store();
    const std::string name = grid->objectName().toStdString();
    // A cell's text has its column's width less the grid line and a margin on each side.
    const int border = grid->GridLineWidth() + 2 * grid->CellMargin();
    const int indicator =
        grid->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, grid) + 2 * grid->CellMargin();
    auto cut = [&](int col, const QString& text, double width, int room) {
      cuts.push_back(windowName + " / " + name + " / column " + std::to_string(col) + " (" +
                     (g.RowCount() > 0 ? g.Cells(col, 0) : std::string()) + "): \"" + text.toStdString() +
                     "\" needs " + std::to_string(width) + " px, has " + std::to_string(room));
    };
    for (int c = 0; c < g.ColCount(); ++c) {
      if (grid->isColumnHidden(c) || grid->columnWidth(c) <= 0 || Elides(name, c)) continue;
      const int room = grid->columnWidth(c) - border;
      const QString sample = QString::fromStdString(g.ColSample(c));
      if (!sample.isEmpty()) {
        QFont bold = grid->font();
        bold.setBold(true);
        const double width = std::max(WidestLine(grid->font(), sample), WidestLine(bold, sample));
        if (width > room) cut(c, sample, width, room);
      }
      for (int r = 0; r < g.RowCount(); ++r) {
        if (grid->isRowHidden(r)) continue;
        const QString text = grid->gridModel().DisplayText(c, r);
        if (text.isEmpty()) continue;
        int cellRoom = room;
        if (const platform::GridMerge* merge = g.MergeAt(c, r)) {
          if (merge->col != c || merge->row != r) continue;  // shown by the merge's first cell
          cellRoom = -border;
          for (int m = c; m < c + merge->colSpan && m < g.ColCount(); ++m) {
            if (!grid->isColumnHidden(m)) cellRoom += grid->columnWidth(m);
          }
        }
        if (g.HasCheckBox(c, r)) cellRoom -= indicator;
        const platform::GridCellStyle style = g.CellStyle(c, r);
        QFont font = grid->font();
        if (style.fontSize > 0) font.setPointSize(style.fontSize);
        font.setBold(style.bold);
        const double width = WidestLine(font, text);
        if (width > cellRoom) cut(c, text, width, cellRoom);
      }
    }
  }
  return cuts;
}

// The fonts the windows are checked in: the program's own, and what a machine without it sets
// the same texts in (its sans serif, whose digits are wider against the kanji the widths were
// made for).
struct UiFont {
  const char* name;    // the test's name
  const char* family;  // nullptr: the program's font as it is
};
inline constexpr UiFont kUiFonts[] = {{"ProgramFont", nullptr}, {"WithoutTheJapaneseFont", "Sans Serif"}};
inline std::string UiFontName(const ::testing::TestParamInfo<UiFont>& info) { return info.param.name; }
inline void PrintTo(const UiFont& font, std::ostream* out) { *out << font.name; }

class EveryGridFits : public race_test::RaceDbFixture, public ::testing::WithParamInterface<UiFont> {
 protected:
  void SetUp() override {
    EnsureQApplication();
    // The font as the program sets it on starting, before any window is made.
    savedFont_ = QApplication::font();
    QFont font = platform::JapaneseUiFont();
    if (GetParam().family != nullptr) font.setFamily(QString::fromUtf8(GetParam().family));
    QApplication::setFont(font);
    race_test::RaceDbFixture::SetUp();
    // What the windows keep beside the program goes into the test's folder.
    platform::SetProgramFolder(tmp_.path());
    // Saturday 1 June: 東京 1R of four runners, 2R with a scratch; Sunday: 大井 1R.
    const platform::Date sat = Ymd(2024, 6, 1), sun = Ymd(2024, 6, 2);
    AddRaceOn(sat, "05", 1, 4, {{"発走時刻", "1000"}, {"競走名略称10文字", "未勝利"}});
    for (int h = 1; h <= 4; ++h)
      AddRunnerOn(sat, "05", 1, h, {{"枠番", (h + 1) / 2}, {"負担重量", 55.0}, {"馬体重", h == 3 ? "999" : "480"}});
    AddRaceOn(sat, "05", 2, 3, {{"発走時刻", "1030"}, {"グレードコード", "A"}, {"競走名略称10文字", "重賞レース"}});
    for (int h = 1; h <= 3; ++h)
      AddRunnerOn(sat, "05", 2, h, {{"枠番", h}, {"確定着順", h == 2 ? 0 : h}, {"異常区分コード", h == 2 ? 1 : 0}});
    AddRaceOn(sun, "44", 1, 3, {{"発走時刻", "1500"}, {"トラックコード", 24}});
    for (int h = 1; h <= 3; ++h) AddRunnerOn(sun, "44", 1, h, {{"枠番", h}});
  }
  void TearDown() override {
    windows_.clear();
    // The windows the frame holds go while the settings they save on closing still stand.
    frame_.FrameMdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    race_test::RaceDbFixture::TearDown();
    platform::SetProgramFolder({});
    QApplication::setFont(savedFont_);
  }
  void AddRaceOn(platform::Date date, const std::string& course, int number, int entries, race_test::Row extra) {
    extra["開催年月日"] = date;
    AddRace(course, number, entries, extra);
  }
  void AddRunnerOn(platform::Date date, const std::string& course, int number, int umaban, race_test::Row extra) {
    extra["開催年月日"] = date;
    AddRunner(course, number, umaban, extra);
  }
  // Shows the window at the size of the demo's screen and lists what it would cut. `own`: the
  // test deletes the window (not one the frame or another window holds).
  void Check(QWidget* window, const std::string& name, bool own = true) {
    ASSERT_NE(window, nullptr) << name;
    if (own && windows_.find(window) == windows_.end()) {
      window->setAttribute(Qt::WA_DeleteOnClose, false);
      windows_[window].reset(window);
    }
    window->resize(1600, 1000);
    window->show();
    QApplication::processEvents();
    for (const std::string& c : CutTexts(*window, name)) ADD_FAILURE() << c;
  }

  QFont savedFont_;
  TestMainFrame frame_;
  // Made after the frame: the windows go first.
  std::map<QWidget*, std::unique_ptr<QWidget>> windows_;
};

}  // namespace grid_fit
