#pragma once
// The statistics of the simulation's 集計 tab, in plain C++: the runners of the first slot
// collected during a run, the rows grouped by two chosen keys, the display conditions, the
// rows written into the statistics grid, the period caption of the chosen aggregation file and
// the check of that period against the simulation period with its warning texts, and the
// operator's CSV export of the grid.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Grid.h"

class TRace;
class TConfigShukei;

// One collected runner.
struct _SimTaishoRec {
  std::string KeibajoCode;
  std::int32_t TrackCode = 0;
  std::int32_t Kyori = 0;
  std::int32_t SyubetuCode = 0;
  std::int32_t JuryoCode = 0;
  std::int32_t JokenCode = 0;
  std::string NARClass;
  std::int32_t ShussoTosu = 0;
  std::int32_t BabaCode = 0;
  std::uint8_t Wakuban = 0;
  std::uint8_t Umaban = 0;
  std::string Bamei;
  std::int32_t SexCode = 0;
  std::int32_t Barei = 0;
  std::int32_t TanshoNinki = 0;
  std::int64_t FHanshokuNum = 0;
  std::int64_t MFHanshokuNum = 0;
  std::string FBamei;
  std::string MFBamei;
  std::int32_t MingTimeRank = 0;
  std::int32_t MingTaisenScore = 0;
  std::int32_t MingTaisenRank = 0;
  // 馬王Ｚ（得点）, 馬王Ｚ（タイム指数）, MORVENA2指数, ゾラン指数, ＰＬＸ指数, ＱＸＩ指数.
  std::array<std::int32_t, 6> Sisu{};
  std::array<std::int32_t, 6> SisuRank{};
  std::int32_t CustomSisu = 0;
  std::int32_t CustomSisuRank = 0;
  std::int32_t ZensoChakujun = 0;
  std::int32_t Zenso4Corner = 0;
  std::string BreederCode;
  std::string BreederName;
  std::uint8_t Chakujun = 0;
  std::int32_t TanHaraimodoshi = 0;
  std::int32_t FukuHaraimodoshi = 0;
};

// One row of the table: the runners of one pair of key codes.
struct _SimShukeiRec {
  std::string Key1Code, Key1Name, Key2Code, Key2Name;
  std::int32_t RaceCount = 0;
  std::array<std::int32_t, 19> Chakusu{};  // final positions 1 .. 18 (element 0 unused)
  std::int32_t Chakugai = 0;                // positions 4 and later
  double ChakujunSum = 0;
  std::int64_t TanSum = 0;
  std::int64_t FukuSum = 0;
};

// The items of the two key lists, in list order.
const std::vector<std::string>& ShukeiKey1Items();
const std::vector<std::string>& ShukeiKey2Items();
// The 29 names of the key-name table: the two areas, the central and local courses, the tracks.
const std::vector<std::string>& ShukeiKeyNameTable();

// A runner of the race loaded into `race` as a target (past-run values only when `zenso`).
_SimTaishoRec MakeShukeiTaisho(const TRace& race, int umaban, int chakujun, bool zenso, std::int32_t tan,
                               std::int32_t fuku);

// The targets grouped by the two key items (texts of the lists); an unknown item counts as
// "指定なし".
std::vector<_SimShukeiRec> SummarizeShukei(const std::vector<_SimTaishoRec>& targets, const std::string& key1,
                                           const std::string& key2);

// The rates of a row, percent; all 0 for a row without runs.
struct TShukeiRates {
  double Ritsu1 = 0, Ritsu2 = 0, Ritsu3 = 0, TanKaishu = 0, FukuKaishu = 0, AvgChakujun = 0;
};
TShukeiRates ShukeiRatesOf(const _SimShukeiRec& row);

// The display conditions as typed: 1st, 2nd, 3rd counts, runs, win, top-2 and top-3 rates,
// win and place returns, and the key-2 name.
struct TShukeiDispJoken {
  std::array<std::string, 9> Boxes;
  std::string Bamei;
};
// False when a condition leaves the row out. Boxes are whole numbers; anything else never
// excludes a row.
bool PassesShukeiDisp(const _SimShukeiRec& row, const TShukeiDispJoken& joken);

// Grid columns of the statistics grid.
enum ShukeiGridCol : int {
  kShukeiColKey1Code, kShukeiColKey1Name, kShukeiColKey2Code, kShukeiColKey2Name,
  kShukeiColChaku1, kShukeiColChaku2, kShukeiColChaku3, kShukeiColChakugai, kShukeiColRaceCount,
  kShukeiColRitsu1, kShukeiColRitsu2, kShukeiColRitsu3, kShukeiColTanKaishu, kShukeiColFukuKaishu,
  kShukeiColAvg, kShukeiColSisu, kShukeiColSort1, kShukeiColSort2, kShukeiColSelect, kShukeiColCount
};
// Headers and shown columns for the chosen items (empty: nothing chosen); keeps the rows.
void SetupShukeiGrid(platform::Grid& grid, const std::string& key1, const std::string& key2);
// Appends the row's grid line.
void AppendShukeiGridRow(platform::Grid& grid, const _SimShukeiRec& row);
// Key-1 code ascending, then the place figure descending.
void SortShukeiGrid(platform::Grid& grid);

// The six period texts of an aggregation file.
struct TShukeiKikan {
  std::string YYYY1, MM1, DD1, YYYY2, MM2, DD2;
};
// The period of the aggregation file for the area text and the method (0 .. 2); none for another
// method.
std::optional<TShukeiKikan> ShukeiKikanOf(const TConfigShukei& config, const std::string& areaText, int level);
std::string FormatKikanPart(const std::string& year, const std::string& month, const std::string& day,
                            const std::string& suffix);
// "集計期間：…" or empty.
std::string ShukeiKikanText(const TShukeiKikan& kikan);
// 0 no conflict, -1 the file is after the simulation, -2 the periods overlap.
int CheckShukeiKikan(const TShukeiKikan& kikan, platform::Date from, platform::Date to);
std::string MakeShukeiKikanWarning(int result, const std::string& caption);

// The export: the file name and the lines (header first) of the grid's columns 0 .. 15.
struct TShukeiExportName {
  std::string Area, Course, Track, Key1, Key2, Method, Sire;
  bool Ketto = false;
  platform::Date From{}, To{};
};
std::string ShukeiExportFileName(const TShukeiExportName& n);
std::vector<std::string> SimShukeiExportLines(const platform::Grid& grid);
