// The grid under the load the simulation's and the betting history's screens put on it: a
// 1,000 x 20 fill of the store alone and of the store behind its shown view (offscreen), and a
// sort by two columns. The raw side does the same with a plain vector of strings.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Grid.h"
#include "platform/QtGrid.h"

namespace {

constexpr int kRows = 1000;
constexpr int kCols = 20;

// The cells: numbers in most columns, names in some, as the result grids hold them.
const std::vector<std::string>& Cells() {
  static const std::vector<std::string> cells = [] {
    const std::array<const char*, 5> names = {"サクラバクシンオー", "トウカイテイオー", "ディープインパクト",
                                              "オルフェーヴル", "キタサンブラック"};
    std::vector<std::string> out;
    out.reserve(kRows * kCols);
    unsigned seed = 12345;
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kCols; ++c) {
        seed = seed * 1103515245u + 12345u;
        const unsigned v = (seed >> 8) % 1000;
        if (c == 3 || c == 18) out.emplace_back(names[v % names.size()]);
        else if (c == 1) out.push_back(std::to_string(v % 10));  // many ties for the second key
        else out.push_back(std::to_string(v));
      }
    }
    return out;
  }();
  return cells;
}

void Fill(platform::Grid& grid) {
  const auto& cells = Cells();
  platform::GridUpdate update(grid);
  grid.SetColCount(kCols);
  grid.SetRowCount(kRows + 1);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) grid.SetCells(c, r + 1, cells[r * kCols + c]);
  }
}

void BM_GridFill_Store(benchmark::State& state) {
  for (auto _ : state) {
    platform::Grid grid(kCols, 1);
    Fill(grid);
    benchmark::DoNotOptimize(grid.Cells(5, 500).data());
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_GridFill_Store)->Unit(benchmark::kMicrosecond);

void BM_GridFill_Raw(benchmark::State& state) {
  const auto& cells = Cells();
  for (auto _ : state) {
    std::vector<std::string> grid(kRows * kCols);
    for (int i = 0; i < kRows * kCols; ++i) grid[i] = cells[i];
    benchmark::DoNotOptimize(grid[5].data());
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_GridFill_Raw)->Unit(benchmark::kMicrosecond);

// The store behind a shown view: the fill, the one model reset and the repaint that follows.
void BM_GridFill_View(benchmark::State& state) {
  platform::QtGrid view;
  view.resize(1200, 800);
  view.show();
  QApplication::processEvents();
  for (auto _ : state) {
    view.store().SetRowCount(1);
    Fill(view.store());
    view.viewport()->repaint();
    QApplication::processEvents();
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_GridFill_View)->Unit(benchmark::kMicrosecond);

// Sort by column 1 (integer, ascending; many ties) then column 0 (integer, descending).
void BM_GridSort_Store(benchmark::State& state) {
  platform::Grid grid(kCols, 1);
  for (auto _ : state) {
    state.PauseTiming();
    Fill(grid);
    state.ResumeTiming();
    grid.Sort({{1, platform::GridSortDirection::Ascending, platform::GridSortKind::Integer},
               {0, platform::GridSortDirection::Descending, platform::GridSortKind::Integer}});
    benchmark::DoNotOptimize(grid.Cells(0, 1).data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GridSort_Store)->Unit(benchmark::kMicrosecond);

long ToLong(std::string_view s) {
  long v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

void BM_GridSort_Raw(benchmark::State& state) {
  const auto& cells = Cells();
  std::vector<std::vector<std::string>> rows(kRows);
  std::vector<std::vector<std::string>> sorted;
  for (auto _ : state) {
    state.PauseTiming();
    sorted.clear();  // freeing the last round's cells is not the sort's work
    for (int r = 0; r < kRows; ++r) rows[r].assign(cells.begin() + r * kCols, cells.begin() + (r + 1) * kCols);
    state.ResumeTiming();
    std::vector<std::pair<long, long>> keys(kRows);
    for (int r = 0; r < kRows; ++r) keys[r] = {ToLong(rows[r][1]), ToLong(rows[r][0])};
    std::vector<int> order(kRows);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
      if (keys[a].first != keys[b].first) return keys[a].first < keys[b].first;
      return keys[a].second > keys[b].second;
    });
    sorted.reserve(kRows);
    for (int i : order) sorted.push_back(std::move(rows[i]));
    benchmark::DoNotOptimize(sorted[0][0].data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GridSort_Raw)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");  // as the program does
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
