/*
 * Turns counted results into the rows of a grid and handles what surrounds them: period input,
 * display filter, colours, marking, export and settings. SetupShukeiGrid has to prepare the grid
 * first. ShowShukeiRows then wraps each result in a ShukeiDisplayRecord, and ShowRows computes its
 * rates, filters it, writes its texts and finally sorts by two key columns. Afterwards the cell
 * texts themselves are the data: colouring, marking and export read them back from the grid, so
 * column positions and formats must stay in step.
 */
#include "statistics/UnitShukeiDisplay.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include "core/ClassConfig.h"
#include "core/ClassConfigShukei.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "core/jString.h"
#include "platform/RunPace.h"
#include "statistics/ClassShukeiAll.h"

namespace {

// An asterisk counts as blank, like an empty box.
bool NotGiven(const std::string& text) { return text.empty() || text == "*"; }

// Pads but does not cut: 7 becomes "07", 1600 stays "1600".
std::string TwoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.2d", value);
  return buffer;
}

constexpr platform::GridColor kMoneyGreen = platform::GridRgb(192, 220, 192);
constexpr platform::GridColor kRed = platform::GridRgb(255, 0, 0);

bool IsBanei(ShukeiGridKind kind) { return kind == ShukeiGridKind::BaneiF || kind == ShukeiGridKind::BaneiMF; }

const char* ProgressHead(ShukeiGridKind kind) {
  switch (kind) {
    case ShukeiGridKind::KettoMF:
    case ShukeiGridKind::BaneiMF:
      return "表示準備中（母父）：";
    case ShukeiGridKind::KeitoF:
      return "表示準備中（父系統）：";
    default:
      return "表示準備中（父）：";
  }
}

// Shared by both row types; make supplies a record that points into the row instead of copying it,
// so the record is valid only while rows is unchanged.
template <class Row, class MakeRecord>
void ShowRows(platform::Grid& grid, ShukeiGridKind kind, const std::vector<Row>& rows, const ShukeiDisplayFilter& filter,
              TShukeiProgress& progress, MakeRecord make) {
  platform::GridUpdate guard(grid);
  grid.ClearToHeader();
  const int total = static_cast<int>(rows.size());
  progress.Start("", true, false);
  progress.SetMax(total);
  progress.SetPosition(0);
  // Counts the rows that passed the filter, whereas n counts all rows examined; the message shows
  // n.
  int shown = 0;
  std::string line2;
  const std::string head = ProgressHead(kind);
  const std::string of = "／" + std::to_string(total);
  int n = 0;
  {
    // The callback reads shown and line2 by reference, so both are updated before Tick() gives it
    // a chance to run.
    platform::RunPace pace([&] {
      progress.SetPosition(shown);
      progress.SetMessage2(line2);
    });
    for (const Row& row : rows) {
      ++n;
      const ShukeiDisplayRecord record = make(row);
      const ShukeiRates rates = ComputeShukeiRates(*record.counts);
      if (filter.active && !ShukeiRecordPasses(filter, record, rates)) continue;
      const auto texts = ShukeiRowTexts(kind, record, rates);
      const int r = grid.AddRow();
      // Stops before the mark column, so filling the grid marks no row.
      for (int c = 0; c < kColSelect; ++c) grid.SetCells(c, r, texts[static_cast<std::size_t>(c)]);
      ++shown;
      line2 = head + std::to_string(n) + of;
      pace.Tick();
    }
  }
  // Sorting waits until all rows are in. The first key groups equal course, track, distance and
  // going; within a group the second puts the best placings on top.
  grid.Sort({{kColSortKey1, platform::GridSortDirection::Ascending, platform::GridSortKind::Integer},
             {kColSortKey2, platform::GridSortDirection::Descending, platform::GridSortKind::Integer}});
  progress.Close();
}

}  // namespace

// ---- Period ------------------------------------------------------------------------------------

ShukeiPeriodCheck CheckShukeiPeriod(const ShukeiDateTexts& boxes) {
  ShukeiPeriodCheck result;
  std::array<int, 6> v{};
  // A value of 0 can mean a blank box or unusable text. The checks below tell them apart with
  // NotGiven, so a typed 0 is refused while a blank box is accepted.
  for (std::size_t i = 0; i < 6; ++i) v[i] = ShukeiNumber<int>(boxes[i]);
  const auto fail = [&](const char* message, int focus) {
    result.message = message;
    result.focus = focus;
    return result;
  };
  // The box each of the six checks names, for the first and the last date.
  static constexpr std::array<std::array<int, 6>, 2> kFocus{{
      {kBoxYYYY1, kBoxMM1, kBoxMM1, kBoxDD1, kBoxYYYY1, kBoxMM1},
      {kBoxYYYY2, kBoxMM2, kBoxYYYY2, kBoxDD2, kBoxYYYY2, kBoxMM2},
  }};
  // Boxes 0 to 2 hold the first date and 3 to 5 the last, so d = 1 gives y = 3, m = 4, dd = 5. The
  // first failed check ends the function, and its box gets the focus.
  for (std::size_t d = 0; d < 2; ++d) {
    const std::size_t y = d * 3, m = y + 1, dd = y + 2;
    const auto& focus = kFocus[d];
    if (v[y] == 0 && !NotGiven(boxes[y])) return fail("年を正しく指定して下さい", focus[0]);
    if (v[m] == 0 && !NotGiven(boxes[m])) return fail("月を正しく指定して下さい", focus[1]);
    if (v[m] != 0 && v[y] == 0) return fail("月を指定する場合は年の指定も必要です", focus[2]);
    if (v[dd] == 0 && !NotGiven(boxes[dd])) return fail("日を正しく指定して下さい", focus[3]);
    if (v[dd] != 0 && v[y] == 0) return fail("日を指定する場合は年の指定も必要です", focus[4]);
    if (v[dd] != 0 && v[m] == 0) return fail("日を指定する場合は月の指定も必要です", focus[5]);
  }
  // The checks above do not look at ranges: month 13 gets past them, and the date as a whole is
  // judged here. Blank parts arrive as 0.
  const auto from = MakeFromDate(v[kBoxYYYY1], v[kBoxMM1], v[kBoxDD1]);
  if (!from) return fail("日付の値が不正です", kBoxYYYY1);
  const auto to = MakeToDate(v[kBoxYYYY2], v[kBoxMM2], v[kBoxDD2]);
  if (!to) return fail("日付の値が不正です", kBoxYYYY2);
  result.ok = true;
  result.from = *from;
  result.to = *to;
  return result;
}

// ---- Display conditions ------------------------------------------------------------------------

ShukeiLimit ReadShukeiLimit(const std::string& text) {
  ShukeiLimit limit;
  // An empty box is no error and gives the default limit; only text that does not read as a number
  // clears valid.
  if (text.empty()) return limit;
  const std::optional<int> value = TryShukeiNumber<int>(text);
  if (!value) {
    limit.valid = false;
    return limit;
  }
  limit.value = *value;
  return limit;
}

void ShukeiDisplayFilter::SetBands(const TConfig& c) {
  // Copies the bounds, so a filter in use does not follow later changes of the configuration. Band
  // 1 is stored at index 0.
  kyoriBands = {{{c.KyoriKubun1_1, c.KyoriKubun1_2},
                 {c.KyoriKubun2_1, c.KyoriKubun2_2},
                 {c.KyoriKubun3_1, c.KyoriKubun3_2},
                 {c.KyoriKubun4_1, c.KyoriKubun4_2},
                 {c.KyoriKubun5_1, c.KyoriKubun5_2}}};
}

// Method 0 has track codes as keys, the other methods have the group keys 71, 72 and 73. With
// method 0, 22 is turf, 23 and 49 are dirt and 51 is a jump track; 50 matches none of the three
// tests.
bool IsShibaKey(int method, int trackKey) { return method == 0 ? trackKey < 23 : trackKey == 71; }
bool IsDirtKey(int method, int trackKey) { return method == 0 ? trackKey >= 23 && trackKey <= 49 : trackKey == 72; }
bool IsShogaiKey(int method, int trackKey) { return method == 0 ? trackKey > 50 : trackKey == 73; }

bool IsKyoriKubun(const ShukeiDisplayFilter& filter, int band, int kyoriKey) {
  if (band < 1 || band > 5) return false;
  // Outside method 0 the key already names the band: band 3 is 7300. With method 0 the key is
  // compared with the band's bounds, both inclusive.
  if (filter.method != 0) return kyoriKey == 7000 + 100 * band;
  const auto& [low, high] = filter.kyoriBands[static_cast<std::size_t>(band - 1)];
  return low <= kyoriKey && kyoriKey <= high;
}

bool ShukeiRecordPasses(const ShukeiDisplayFilter& f, const ShukeiDisplayRecord& r, const ShukeiRates& rates) {
  if (f.surfaceTests) {
    // An unticked box rejects the keys it matches, and a key that matches no box passes. The
    // distance bands below work the same way.
    if ((!f.shiba && IsShibaKey(f.method, r.track)) || (!f.dirt && IsDirtKey(f.method, r.track)) ||
        (!f.shogai && IsShogaiKey(f.method, r.track))) {
      return false;
    }
    for (int band = 1; band <= 5; ++band) {
      if (!f.kyori[static_cast<std::size_t>(band - 1)] && IsKyoriKubun(f, band, r.kyori)) return false;
    }
  }
  const _ShukeiCounts& c = *r.counts;
  // The limits are minimums and equality passes: with chaku1 = 3, a row with 3 wins stays and one
  // with 2 is dropped.
  if (c.Chaku[0] < f.chaku1 || c.Chaku[1] < f.chaku2 || c.Chaku[2] < f.chaku3 || c.RaceCount < f.raceCount) return false;
  if (rates.win < f.ritsu1 || rates.rentai < f.ritsu2 || rates.fukusho < f.ritsu3 || rates.tanKai < f.tanKai ||
      rates.fukuKai < f.fukuKai) {
    return false;
  }
  // A name made of blanks only switches the name test off. Otherwise the text may occur anywhere
  // in the row's name.
  if (TrimText(f.bamei).empty()) return true;
  return r.name->find(f.bamei) != std::string::npos;
}

// ---- Grid rows ---------------------------------------------------------------------------------

ShukeiRates ComputeShukeiRates(const _ShukeiCounts& c) {
  ShukeiRates r;
  // A row without runs comes only from an edited file: it shows zeros rather than dividing by 0.
  if (c.RaceCount <= 0) return r;
  // A double divisor keeps the fractions. With 40 runs, 4 wins, 6 seconds and 5 thirds, win is 10,
  // rentai 25 and fukusho 37.5; a tanKai total of 3200 gives 80.
  const double runs = c.RaceCount;
  r.win = c.Chaku[0] / runs * 100;
  // Counts of a file may be as large as their column holds: summed as doubles, never overflowing.
  const double c1 = c.Chaku[0], c2 = c.Chaku[1], c3 = c.Chaku[2];
  r.rentai = (c1 + c2) / runs * 100;
  r.fukusho = (c1 + c2 + c3) / runs * 100;
  r.tanKai = c.TanHaraimodoshi / runs;
  r.fukuKai = c.FukuHaraimodoshi / runs;
  r.avgPlace = c.ChakuSum / runs;
  return r;
}

std::array<std::string, kShukeiGridCols> ShukeiRowTexts(ShukeiGridKind kind, const ShukeiDisplayRecord& r,
                                                        const ShukeiRates& rates) {
  const _ShukeiCounts& c = *r.counts;
  // The positions must match the titles in SetupShukeiGrid. The last one, the mark, stays empty
  // here.
  std::array<std::string, kShukeiGridCols> t;
  t[0] = CourseCodeToName(*r.course);
  t[1] = TrackCodeToDetailName(static_cast<std::uint8_t>(r.track));
  t[2] = KyoriKeyToName(r.kyori);
  t[3] = *r.name;
  // The same field holds a moisture band in the two Banei kinds and a going group in the others,
  // so the kind picks the name table.
  t[4] = IsBanei(kind) ? SuibunBandToName(r.baba) : BabaGroupToName(r.baba);
  for (std::size_t i = 0; i < 3; ++i) t[5 + i] = std::to_string(c.Chaku[i]);
  t[8] = std::to_string(c.Chakugai);
  t[9] = std::to_string(c.RaceCount);
  t[10] = FormatFixed(rates.win, 1, 4);
  t[11] = FormatFixed(rates.rentai, 1, 4);
  t[12] = FormatFixed(rates.fukusho, 1, 4);
  t[13] = FormatFixed(rates.tanKai, 1, 4);
  t[14] = FormatFixed(rates.fukuKai, 1, 4);
  t[15] = FormatFixed(rates.avgPlace, 1, 3);
  // The index falls as the average place rises: an average of 4 gives 25. An average of 0, as in a
  // row without runs, is written as "0" to avoid the division.
  t[16] = rates.avgPlace == 0 ? std::string("0") : FormatFixed(100 / rates.avgPlace, 1, 3);
  // Course "05", track 11, distance 1600 and going 1 give "051116001", which the sort reads as an
  // integer.
  t[17] = *r.course + TwoDigits(r.track) + TwoDigits(r.kyori) + std::to_string(r.baba);
  char key2[32];
  // Wins weigh 1000, seconds 100 and thirds 10: 3 wins, 2 seconds and 1 third give "003210". Ten
  // seconds therefore weigh as much as one win.
  std::snprintf(key2, sizeof key2, "%.6d", c.Chaku[0] * 1000 + c.Chaku[1] * 100 + c.Chaku[2] * 10);
  t[18] = key2;
  return t;
}

void SetupShukeiGrid(platform::Grid& grid, ShukeiGridKind kind) {
  static const char* const kTitles[kShukeiGridCols] = {
      "競馬場", "トラック", "距離", "馬名", "馬場", "１着", "２着", "３着", "着外", "出走数",
      "勝率", "連対率", "複勝率", "単回率", "複回率", "平均着順", "指数", "ソートキー１", "ソートキー２", "選択"};
  grid.SetColCount(kShukeiGridCols);
  grid.SetFixedRows(1);
  grid.SetFixedCols(0);
  grid.ClearToHeader();
  grid.SetDefaultRowHeight(21);
  for (int c = 0; c < kShukeiGridCols; ++c) grid.SetCells(c, 0, kTitles[c]);
  // These two kinds of heading replace titles already written, so they have to come after the
  // loop.
  if (kind == ShukeiGridKind::KeitoF) grid.SetCells(3, 0, "系統");
  if (IsBanei(kind)) grid.SetCells(4, 0, "水分");
  const bool banei = IsBanei(kind);
  grid.OnGetAlignment = [banei](int col, int row, platform::GridAlign& align) {
    if (row == 0) {
      align = platform::GridAlign::Center;
    } else {
      // The first five columns hold names and go left. Column 2, the distance, is the exception
      // and goes right unless the grid is a Banei one.
      const bool left = col <= 4 && (banei || col != 2);
      align = left ? platform::GridAlign::Left : platform::GridAlign::Right;
    }
  };
  const bool marks = kind != ShukeiGridKind::KeitoF;
  // The function is stored in the grid and refers back to it by reference, so the grid must stay
  // at the same address for as long as it is used.
  grid.OnGetCellColor = [&grid, marks](int col, int row, platform::GridCellStyle& style) {
    if (row < grid.FixedRows()) return;
    if (col == kColTanKai || col == kColFukuKai) {
      double value = 0;
      const std::string& text = grid.Cells(col, row);
      const std::string trimmed = TrimText(text);
      // from_chars does not skip leading blanks, hence the trimmed copy. The whole text must be a
      // number, otherwise the cell stays black; 99.9 is black and 100.0 red.
      const auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
      const bool number = ec == std::errc{} && end == trimmed.data() + trimmed.size();
      style.font = number && value >= 100 ? kRed : platform::kGridBlack;
    }
    if (marks) style.background = grid.Cells(kColSelect, row) == "1" ? kMoneyGreen : platform::kGridWhite;
  };
}

void SetShukeiColWidths(platform::Grid& grid, ShukeiGridKind kind, int method) {
  // The last five columns get width 0: average place, index, both sort keys and the mark. Their
  // cells are still needed for sorting, row colour and export.
  std::array<int, kShukeiGridCols> widths{64, 64, 40, 144, 40, 32, 32, 32, 32, 56, 48, 48, 48, 64, 64, 0, 0, 0, 0, 0};
  if (IsBanei(kind)) {
    widths[2] = 64;
    widths[4] = 80;
  } else if (method != 0) {
    widths[1] = 48;
    widths[2] = 64;
  }
  for (int c = 0; c < kShukeiGridCols; ++c) grid.SetColWidths(c, widths[static_cast<std::size_t>(c)]);
}

void ShowShukeiRows(platform::Grid& grid, ShukeiGridKind kind, const std::vector<_ShukeiKetto>& rows,
                    const ShukeiDisplayFilter& filter, TShukeiProgress& progress) {
  // The last member takes the row's address as its _ShukeiCounts, so the rates are computed from
  // the row itself without a copy.
  ShowRows(grid, kind, rows, filter, progress, [](const _ShukeiKetto& r) {
    return ShukeiDisplayRecord{&r.CourseKey, r.TrackKey, r.KyoriKey, r.BabaKey, &r.Name, &r};
  });
}

void ShowShukeiRows(platform::Grid& grid, ShukeiGridKind kind, const std::vector<_ShukeiKeito>& rows,
                    const ShukeiDisplayFilter& filter, TShukeiProgress& progress) {
  // The surface and distance tests are for the sire and dam-sire grids only.
  ShukeiDisplayFilter lineFilter = filter;
  lineFilter.surfaceTests = false;
  ShowRows(grid, kind, rows, lineFilter, progress, [](const _ShukeiKeito& r) {
    return ShukeiDisplayRecord{&r.CourseKey, r.TrackKey, r.KyoriKey, r.BabaKey, &r.KeitoName, &r};
  });
}

// Keeps at most one row marked, which is why the search may stop at the first "1". A heading or
// out-of-range row is ignored and leaves the old mark in place; choosing the marked row again ends
// with it marked.
void MarkShukeiRow(platform::Grid& grid, int row) {
  if (row < grid.FixedRows() || row >= grid.RowCount()) return;
  for (int r = grid.FixedRows(); r < grid.RowCount(); ++r) {
    if (grid.Cells(kColSelect, r) == "1") {
      grid.SetCells(kColSelect, r, "0");
      break;
    }
  }
  grid.SetCells(kColSelect, row, "1");
}

// ---- Export and report --------------------------------------------------------------------------

std::vector<std::string> ShukeiExportLines(const platform::Grid& grid) {
  std::vector<std::string> lines;
  for (int r = 0; r < grid.RowCount(); ++r) {
    std::string line;
    // Column 16 is the last one exported, leaving out the two sort keys and the mark. The heading
    // row is included as the first line.
    for (int c = 0; c <= 16 && c < grid.ColCount(); ++c) {
      if (c > 0) line += ',';
      line += grid.Cells(c, r);
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

bool SaveShukeiExport(const std::filesystem::path& path, const platform::Grid& grid) {
  const std::vector<std::string> lines = ShukeiExportLines(grid);
  // Line one is the heading, so a grid with no row or a single row returns false and writes
  // nothing; two data rows are the least that get saved.
  if (lines.size() <= 2) return false;
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  SaveShukeiText(path, text);
  return true;
}

void WriteShukeiTimeReport(const std::filesystem::path& path, std::chrono::nanoseconds total,
                           const std::vector<std::pair<std::string, std::chrono::nanoseconds>>& stages) {
  std::string text = "トータル処理時間 = " + TShukeiStageTimer::Format(total) + "\r\n\r\n";
  // Label and time are joined directly, so a label has to bring its own separator, such as the " =
  // " in the total line.
  for (const auto& [label, time] : stages) text += label + TShukeiStageTimer::Format(time) + "\r\n";
  SaveShukeiText(path, text);
}

// ---- Per-set settings ---------------------------------------------------------------------------

ShukeiSetKeys ShukeiSetSettings(TConfigShukei& c, bool central, int method) {
// Pastes the set name onto each member name and collects the addresses. The caller thus reads and
// writes the configuration in place, and the pointers are valid only as long as c.
#define FENLOW_SHUKEI_SET(set) \
  ShukeiSetKeys{{&c.ShukeiYYYY1_##set, &c.ShukeiMM1_##set, &c.ShukeiDD1_##set, &c.ShukeiYYYY2_##set, \
                 &c.ShukeiMM2_##set, &c.ShukeiDD2_##set}, &c.ShukeiBabaBetsu##set}
  // Central sets take 0 to 2 and the others 3 to 5, with a method other than 0 or 1 treated as 2:
  // a local set with method 1 gives 4, which is NAR1.
  switch ((central ? 0 : 3) + (method == 0 || method == 1 ? method : 2)) {
    case 0: return FENLOW_SHUKEI_SET(JRA0);
    case 1: return FENLOW_SHUKEI_SET(JRA1);
    case 2: return FENLOW_SHUKEI_SET(JRA2);
    case 3: return FENLOW_SHUKEI_SET(NAR0);
    case 4: return FENLOW_SHUKEI_SET(NAR1);
    default: return FENLOW_SHUKEI_SET(NAR2);
  }
#undef FENLOW_SHUKEI_SET
}

ShukeiSetKeys ShukeiBaneiSettings(TConfigShukei& c) {
  // There is one set regardless of method, and its going pointer is null, so code that handles
  // both kinds of set must test it before use.
  return ShukeiSetKeys{{&c.ShukeiYYYY1_BAN0, &c.ShukeiMM1_BAN0, &c.ShukeiDD1_BAN0, &c.ShukeiYYYY2_BAN0,
                        &c.ShukeiMM2_BAN0, &c.ShukeiDD2_BAN0},
                       nullptr};
}

std::string ShukeiKikanCaption(const ShukeiDateTexts& p) {
  const auto part = [](const std::string& y, const std::string& m, const std::string& d, const char* suffix) {
    // A date without a year is dropped whole, and one without a month shows the year only, even if
    // a day is given. "2020", "4" and an empty day give 2020年4月 plus the suffix.
    if (y.empty()) return std::string();
    if (m.empty()) return y + "年" + suffix;
    if (!d.empty()) return y + "年" + m + "月" + d + "日" + suffix;
    return y + "年" + m + "月" + suffix;
  };
  const std::string from = part(p[kBoxYYYY1], p[kBoxMM1], p[kBoxDD1], "から");
  const std::string to = part(p[kBoxYYYY2], p[kBoxMM2], p[kBoxDD2], "まで");
  // With one date given, only its half follows the heading; with neither, the caption is empty.
  if (from.empty() && to.empty()) return {};
  return "現在選択されている条件の集計期間：" + from + to;
}
