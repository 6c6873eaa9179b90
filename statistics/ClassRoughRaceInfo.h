#pragma once
// The upset-race statistics ("荒れ荒れ情報"): for every past race that matches the conditions,
// the mean win popularity of the runners that finished within the first N places; the races
// grouped by one or two keys, each group scored against all groups (荒れ偏差値) and shown with
// its number of races and two payout ratios. The window keeps the race records of the last scan
// and regroups them when a key changes, without reading the races again.
//
//   TRoughRaceScan scan(joken, progress);
//   if (scan.Run() == 0) records = scan.Records();
//   groups = MakeRoughShukei(records, key1, key2);
//   CalcRoughHensachi(groups, deviation);
//   rows = RoughDisplayRows(groups, minRaces);

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/DatabaseValue.h"
#include "statistics/ClassDeviation.h"

class TRace;
class TShukeiProgress;

// The simulation's statistics unit has records of the same two names: each unit's own are kept
// apart by a namespace of the unit's name, so that the program, which links both, never takes
// one for the other.
namespace ClassRoughRaceInfo {

// One race that passed the scan.
struct _SimTaishoRec {
  std::string KeibajoCode;
  std::int32_t TrackCode = 0;
  std::int32_t Kyori = 0;
  std::int32_t KaisaiNichime = 0;
  std::int32_t ShubetsuCode = 0;
  std::int32_t JuryoCode = 0;
  std::int32_t JokenCode = 0;
  std::string JokenName;
  std::string GradeCode;
  std::string KyosoName10;
  std::uint8_t BabaCode = 0;   // 1 良 .. 4 不良, 0 when not set
  std::uint8_t BabaKubun = 0;  // 12 良・稍重, 34 重・不良, else 0
  double AvgNinki = 0;
  std::int64_t TanTotal = 0;
  std::int64_t FukuTotal = 0;
  std::int64_t Kingaku = 0;  // counted runners x 100
};

// One group of races.
struct _SimShukeiRec {
  std::string Key1Code, Key1Name, Key2Code, Key2Name;
  double NinkiSum = 0;
  double Hensachi = 0;
  std::int32_t RaceCount = 0;
  std::int64_t TanTotal = 0;
  std::int64_t FukuTotal = 0;
  std::int64_t Kingaku = 0;
};

}  // namespace ClassRoughRaceInfo

using ClassRoughRaceInfo::_SimShukeiRec;
using ClassRoughRaceInfo::_SimTaishoRec;

// The grouping keys as the radio buttons offer them.
enum class RoughKey1 { None, JoCode, JoCodeTrackKubun, Course0, Course2, SyubetuCD, JyokenCD, JuryoCD, Jusyo };
enum class RoughKey2 { None, Nichiji, BabaCD, BabaKubun };

// The stored index of key 1 (0 指定なし, 1 競馬場, 2 コースこまかく, 3 コースざっくり, 4 競走種別,
// 5 競走条件, 6 重量種別, 7 重賞); 競馬場トラック has none and answers -1.
int RoughKey1ToIndex(RoughKey1 key);
RoughKey1 RoughKey1FromIndex(int index);

// The going band of a going code: 12 for 1 and 2, 34 for 3 and 4, else 0.
std::uint8_t RoughBabaKubun(std::uint8_t babaCode);

// The race record of a loaded race (header and entries with places and popularities): the
// runners placed 1 .. n count; `pay(kind, umaban)` gives the payout per 100 yen (kind 1 単勝,
// 2 複勝). None when no runner counted (no average to take) or, with key 1 重賞, when the
// race has no grade or no short name.
std::optional<_SimTaishoRec> MakeRoughTaishoRace(const TRace& race, int n,
                                                 const std::function<std::int32_t(int, int)>& pay, bool jusyo);

// The groups of the records in the order their keys first occur.
std::vector<_SimShukeiRec> MakeRoughShukei(const std::vector<_SimTaishoRec>& records, RoughKey1 key1, RoughKey2 key2);
// The standard score of every group's mean popularity among all groups.
void CalcRoughHensachi(std::vector<_SimShukeiRec>& groups, TDeviation& deviation);

// The texts of one grid row: key-1 code, key-1 name, key-2 code, key-2 name, 平均人気,
// 荒れ偏差値, レース数, 単勝値, 複勝値, ソートキー１, ソートキー２.
using RoughRow = std::vector<std::string>;
// The rows shown, groups with fewer than `minRaces` races left out, sorted by the mean
// popularity descending, then the key-1 code.
std::vector<RoughRow> RoughDisplayRows(const std::vector<_SimShukeiRec>& groups, std::optional<int> minRaces);

// The race conditions of the window.
struct TRoughJoken {
  platform::Date From{}, To{};
  std::string AreaText;         // "中央", "地方", "南関東", "南関東以外の地方"
  int AreaIndex = 0;            // 0 .. 3, -1 none
  std::string KeibajoCode;      // empty: every racecourse
  int TrackIndex = 0;           // 0 any, 1 芝, 2 ダート, 3 障害
  std::int32_t ShubetsuCode = 0;
  std::int32_t JokenCode = 0;   // central class, 0 none
  std::string JokenText;        // the class list's text (local classes are compared by it)
  std::int32_t JuryoCode = 0;
  std::string Kyori1, Kyori2, Tosu1, Tosu2, RaceNo1, RaceNo2;  // box texts
  std::array<bool, 4> Baba{true, true, true, true};
  int Chakujun = 3;             // N
  bool Jusyo = false;           // key 1 is 重賞
};

// A refused condition: the warning and the box to focus (emptied first when ClearBox).
struct TRoughCheckFailure {
  std::string Message;
  std::string Control;
  bool ClearBox = false;
};
// The box checks before a scan, in the window's order.
std::optional<TRoughCheckFailure> CheckRoughJoken(const TRoughJoken& joken);
// N of "集計対象の着順": the number in the box, 3 when it is empty or no number.
int RoughChakujun(const std::string& box);

struct TRoughRaceQuery {
  std::string Sql;
  std::vector<std::pair<std::string, platform::DbValue>> Params;
};
TRoughRaceQuery BuildRoughRaceQuery(const TRoughJoken& joken);

// The scan of the races of the conditions through the race model and the payout table.
class TRoughRaceScan {
 public:
  static constexpr int kDone = 0;
  static constexpr int kNoRace = -902;  // "該当するレースがありません" shown

  TRoughRaceScan(const TRoughJoken& joken, TShukeiProgress& progress) : joken_(joken), progress_(progress) {}
  // Queries and scans; the records gathered are kept whatever stops the scan.
  int Run();
  const std::vector<_SimTaishoRec>& Records() const { return records_; }
  std::vector<_SimTaishoRec>& Records() { return records_; }
  int CountedRaces() const { return counted_; }

 private:
  TRoughJoken joken_;
  TShukeiProgress& progress_;
  std::vector<_SimTaishoRec> records_;
  int counted_ = 0;
};
