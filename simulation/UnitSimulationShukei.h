#pragma once
// The statistics of the simulation's 集計 tab, in plain C++: the runners of the first slot
// collected during a run (with the values only the tab shows read afterwards, when a key first
// needs them), the rows grouped by two chosen keys, the display conditions, the
// rows written into the statistics grid, the period caption of the chosen aggregation file and
// the check of that period against the simulation period with its warning texts, and the
// operator's CSV export of the grid.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Clock.h"
#include "platform/Grid.h"

class TRace;
class TConfigShukei;
struct TSimLoadNeeds;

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
  std::int64_t KettoTorokuBango = 0;  // the horse, whose record gives the pedigree values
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

// The values of a target that only the statistics read, in the groups the race model loads
// them by. A run whose conditions do not read a group leaves it to the statistics
// (TSimulationRun::ShukeiReadsLater), which read it when a key first shows it.
enum : std::uint32_t {
  kShukeiPedigree = 1u << 0,  // sire, dam-sire and breeder: the horse records
  kShukeiMining = 1u << 1,    // the data-mining ranks and score (central races)
  kShukeiCustom = 1u << 2,    // the summary index (カスタム指数) and its rank
  kShukeiIndex0 = 1u << 3,    // 馬王Ｚ（得点）; the i-th of the six indices is kShukeiIndex0 << i
  kShukeiAllIndices = 0x3fu << 3,
  kShukeiAllValues = (1u << 9) - 1,
};
// The groups a key item of the second list reads; 0 for the values every run loads.
std::uint32_t ShukeiValuesOfKey(const std::string& key2);
// The groups a run with these loads held when its callbacks were called.
std::uint32_t ShukeiValuesLoadedBy(const TSimLoadNeeds& needs);

// The targets of a run, collected runner by runner. What every runner of a race shares is made
// once per race; the groups the run did not load are read by Complete when a key first needs
// them: the horse records once per horse, the index and mining files race by race.
class TSimShukeiTargets {
 public:
  // No targets; nothing left to read.
  void Clear();
  // A runner of the race loaded into `race`, as MakeShukeiTaisho makes it from the values the
  // race holds. The runners of one race come one after another.
  void Add(const TRace& race, int umaban, int chakujun, bool zenso, std::int32_t tan, std::int32_t fuku);
  // The groups whose values the races held when their runners were added (after the run).
  void SetHeld(std::uint32_t groups) { held_ = groups & kShukeiAllValues; }
  std::uint32_t Held() const { return held_; }
  // Reads the `groups` not held yet for every target, the values the run would have loaded,
  // with `step(done, count)` after each step of the reading (a race, or a batch of horse
  // records). The race model's loads may let window messages through: the caller keeps the
  // targets unchanged meanwhile.
  void Complete(std::uint32_t groups, const std::function<void(int done, int count)>& step = {});
  const std::vector<_SimTaishoRec>& Targets() const { return targets_; }

 private:
  // A race as the run had it when its runners were added: what the loads of Complete read.
  struct RaceStamp {
    platform::Date Date{};
    std::string Course;
    std::uint8_t RaceNo = 0;
    std::uint8_t TorokuTosu = 0;
    std::uint32_t Scratched = 0;  // bit h: entry h scratched
    bool Central = true;
    std::size_t First = 0, Count = 0;  // its targets
  };
  // Room for more targets, when the store is full.
  void Grow();
  std::vector<_SimTaishoRec> targets_;
  std::vector<RaceStamp> races_;
  _SimTaishoRec racePart_;
  std::unordered_map<std::string, std::string> narClasses_;  // class name -> local class
  std::uint32_t held_ = kShukeiAllValues;
};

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
