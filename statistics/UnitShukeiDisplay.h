#pragma once
// What the aggregation windows show and check, in plain code: the period check of the six date
// boxes, the display conditions, the rows of the 20-column statistics grids, the grid export
// and the stage-timing report. The windows (FormShukeiAll, FormShukeiBanei) hold the controls
// and call these; tests run them on a plain grid store.

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Grid.h"
#include "statistics/ClassShukeiFile.h"
#include "statistics/ClassShukeiProgress.h"

class TConfig;

// ---- Period ------------------------------------------------------------------------------------

// The six date boxes: first year, month, day, then last year, month, day.
enum ShukeiDateBox { kBoxYYYY1, kBoxMM1, kBoxDD1, kBoxYYYY2, kBoxMM2, kBoxDD2 };
using ShukeiDateTexts = std::array<std::string, 6>;

struct ShukeiPeriodCheck {
  bool ok = false;
  std::string message;  // the warning shown when the check fails
  int focus = kBoxYYYY1;  // the box the warning names
  platform::Date from{}, to{};
};
// The check of a period typed into the six boxes. A box that is empty or "*" is not given; a
// box that reads no whole number above 0 otherwise is refused. Missing parts are filled as
// MakeFromDate and MakeToDate fill them; the two dates are not compared.
ShukeiPeriodCheck CheckShukeiPeriod(const ShukeiDateTexts& boxes);

// ---- Display conditions ------------------------------------------------------------------------

// A limit box of the display conditions: empty, a whole number, or something else.
struct ShukeiLimit {
  bool valid = true;  // false: the box holds text that is no whole number
  int value = -1;     // -1: no limit
};
ShukeiLimit ReadShukeiLimit(const std::string& text);

struct ShukeiDisplayFilter {
  bool active = false;  // the display-filter mark: without it every row is shown
  // Surface and distance tests (sire and dam-sire grids of the central and local window).
  bool surfaceTests = false;
  int method = 0;
  bool shiba = true, dirt = true, shogai = true;
  std::array<bool, 5> kyori{true, true, true, true, true};
  std::array<std::pair<int, int>, 5> kyoriBands{};  // method 0: the bands of the settings
  int chaku1 = -1, chaku2 = -1, chaku3 = -1, raceCount = -1;
  int ritsu1 = -1, ritsu2 = -1, ritsu3 = -1, tanKai = -1, fukuKai = -1;
  std::string bamei;  // part of the name, as typed; blank: no condition

  // The distance bands of the settings (KyoriKubun1_1 .. KyoriKubun5_2).
  void SetBands(const TConfig& config);
};

// Surface and band tests of a track and distance key under an aggregation method.
bool IsShibaKey(int method, int trackKey);
bool IsDirtKey(int method, int trackKey);
bool IsShogaiKey(int method, int trackKey);
bool IsKyoriKubun(const ShukeiDisplayFilter& filter, int band, int kyoriKey);  // band 1 .. 5

// ---- Grid rows ---------------------------------------------------------------------------------

// Which grid a row goes to: it decides the titles, widths, alignment and the going column.
enum class ShukeiGridKind { KettoF, KettoMF, KeitoF, BaneiF, BaneiMF };

inline constexpr int kShukeiGridCols = 20;
inline constexpr int kColTanKai = 13, kColFukuKai = 14, kColSortKey1 = 17, kColSortKey2 = 18, kColSelect = 19;

// The rates of a row (0 for a row without runs).
struct ShukeiRates {
  double win = 0, rentai = 0, fukusho = 0, tanKai = 0, fukuKai = 0, avgPlace = 0;
};
ShukeiRates ComputeShukeiRates(const _ShukeiCounts& counts);

// One record as the grids see it.
struct ShukeiDisplayRecord {
  const std::string* course;
  int track, kyori, baba;
  const std::string* name;
  const _ShukeiCounts* counts;
};
bool ShukeiRecordPasses(const ShukeiDisplayFilter& filter, const ShukeiDisplayRecord& record, const ShukeiRates& rates);
// Columns 0 .. 18 of a record (column 19, the selection mark, stays empty).
std::array<std::string, kShukeiGridCols> ShukeiRowTexts(ShukeiGridKind kind, const ShukeiDisplayRecord& record,
                                                        const ShukeiRates& rates);

// The header row, alignment, row height and the colour event (return rates of 100 or more in
// red; the marked row money green in the grids that mark one) of an empty grid.
void SetupShukeiGrid(platform::Grid& grid, ShukeiGridKind kind);
// The widths of the columns (method: the checked aggregation method; Ban'ei grids ignore it).
void SetShukeiColWidths(platform::Grid& grid, ShukeiGridKind kind, int method);

// Fills the grid from the records: cut to the header, one row per record that passes the
// conditions, sorted by sort key 1 ascending and, within it, sort key 2 descending. The
// progress shows "表示準備中（父）：n／N" and friends on the clock of a long run.
void ShowShukeiRows(platform::Grid& grid, ShukeiGridKind kind, const std::vector<_ShukeiKetto>& rows,
                    const ShukeiDisplayFilter& filter, TShukeiProgress& progress);
void ShowShukeiRows(platform::Grid& grid, ShukeiGridKind kind, const std::vector<_ShukeiKeito>& rows,
                    const ShukeiDisplayFilter& filter, TShukeiProgress& progress);

// A click on a data row: the mark of column 19 moves from the first marked row to it.
void MarkShukeiRow(platform::Grid& grid, int row);

// ---- Export and report --------------------------------------------------------------------------

// The lines of a grid export: every row, the header first, columns 0 .. 16 joined by ",".
std::vector<std::string> ShukeiExportLines(const platform::Grid& grid);
// Writes the lines (Shift-JIS, CR LF) when there are more than two, the header and two data
// rows at least; answers whether it did.
// Throws std::runtime_error when the file cannot be written.
bool SaveShukeiExport(const std::filesystem::path& path, const platform::Grid& grid);

// The stage-timing report: "トータル処理時間 = " and the run's time, an empty line, then one
// line per stage, label and time ("nn:ss.zzz"). Replaces the file.
void WriteShukeiTimeReport(const std::filesystem::path& path, std::chrono::nanoseconds total,
                           const std::vector<std::pair<std::string, std::chrono::nanoseconds>>& stages);

// ---- Per-set settings ---------------------------------------------------------------------------

class TConfigShukei;
// The stored period (the six date-box texts) and going split of an aggregation set: area JRA
// (central) or NAR, method 0 .. 2; the Ban'ei set (BAN0) has no going split (nullptr).
struct ShukeiSetKeys {
  std::array<std::string*, 6> dates{};
  bool* babaBetsu = nullptr;
};
ShukeiSetKeys ShukeiSetSettings(TConfigShukei& config, bool central, int method);
ShukeiSetKeys ShukeiBaneiSettings(TConfigShukei& config);

// "現在選択されている条件の集計期間：" and the stored period ("2009年から2010年03月まで"), or an
// empty text when no year is stored.
std::string ShukeiKikanCaption(const ShukeiDateTexts& period);
