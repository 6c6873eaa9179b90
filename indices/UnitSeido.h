#pragma once
// Index accuracy: how well an index orders the runners of past races. Each race gives the rank
// error of its first three finishers and of its winner and whether the winner was the index's
// first or among its first three; the races are added up overall and by ten kinds of groups,
// and the groups that deviate from the overall result are marked.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One group row.
struct TSeidoRecord {
  std::string Key;
  int SortKey = 0;
  int Races = 0;
  double Err3 = 0;  // sum of (error of the first three) / 3
  double Err1 = 0;  // sum of the winner's error
  int Hit1 = 0;
  int Hit3 = 0;
};
using TSeidoTable = std::vector<TSeidoRecord>;

// Adds one race to the row with the key (exact text), appending the row when it is new.
void AddShukei(TSeidoTable& table, const std::string& key, int sortKey, int err3, int err1, bool hit1, bool hit3);
// Ascending and stable: by sort key, or by key bytes where `byKeyText`.
void SortShukei(TSeidoTable& table, bool byKeyText);

// What one race gives: from each runner's finishing position (0 for none) and index rank.
struct TRaceSeido {
  int Err3 = 0;
  int Err1 = 0;
  bool Hit1 = false;
  bool Hit3 = false;
};
TRaceSeido CalcRaceSeido(const std::vector<std::pair<int, int>>& chakujunAndRank);

// Whether a going code (1 良 .. 4 不良) is one of the ticked going boxes; 0 (unknown) never is.
bool IsTargetBaba(int babaCode, const std::array<bool, 4>& ticked);

// The race header fields that the groups are keyed on.
struct TSeidoRace {
  std::string Course;  // "83" is Ban'ei
  int TrackCode = 0;
  int Kyori = 0;
  int JokenCode = 0;       // 競走条件コード最若年条件
  std::string JokenName{};  // 競走条件名称 (Ban'ei groups)
  int JuryoCode = 0;
  int ShubetsuCode = 0;
  int BabaCode = 0;        // going by the track's surface
  double Suibun = 0;       // Ban'ei moisture in percent
  int Tosu = 0;            // 出走頭数
};

// The group kinds, in the order in which they are filled and shown.
enum TSeidoGroup {
  kGroupAll, kGroupTrack, kGroupSmile, kGroupJoken, kGroupJuryo, kGroupShubetsu, kGroupBaba, kGroupCourse,
  kGroupKyori, kGroupTosu, kGroupCourseKyori, kSeidoGroupCount
};

// The grid's header and the label of each group kind.
extern const std::array<const char*, 7> kSeidoColumns;
extern const std::array<const char*, kSeidoGroupCount> kSeidoGroupLabels;

struct TSeidoOptions {
  bool CourseChosen = false;  // one course searched: no course rows
  bool PerCourse = false;     // "コースごとの集計もする"
};

// Every group table of a run.
class TSeidoShukei {
 public:
  void Clear();
  void Add(const TSeidoRace& race, const TRaceSeido& seido, const TSeidoOptions& options);
  void Sort();
  // The grid rows after the header: the overall row, then the group rows in group order.
  // `lastBanei`: the last race loaded was Ban'ei (the condition and going texts follow it).
  std::vector<std::array<std::string, 7>> Rows(bool lastBanei) const;
  const TSeidoTable& Table(TSeidoGroup g) const { return tables_[g]; }
  int UsedRaces() const { return tables_[kGroupAll].empty() ? 0 : tables_[kGroupAll][0].Races; }

 private:
  std::array<TSeidoTable, kSeidoGroupCount> tables_;
};

// Deviation marks of a grid row against the overall row: Red better, Blue worse.
enum class TSeidoColor { None, Blue, Red };
// The deviation box as a fraction: 20 % when empty or not a number.
double SeidoKairi(std::string_view box);
// A cell read as a number ("%" removed; 0 when not a number).
double SeidoCellValue(std::string_view cell);
// The marks of columns 3 .. 6 of a row.
std::array<TSeidoColor, 4> SeidoColors(const TSeidoRecord& overall, const std::array<std::string, 7>& row, double k);

// ---- the CSV files -----------------------------------------------------------------------------

extern const char kSeidoCsvHeader[];
struct TSeidoCsvJoken {
  std::string SisuName;   // text of the index list
  std::string Area;       // text of the area list
  std::string FromDate;   // year/month/day boxes as typed
  std::string ToDate;
  std::string Today;      // yyyy/mm/dd
  std::string Comment;
};
std::string SeidoCsvLine(const TSeidoCsvJoken& joken, const std::array<std::string, 7>& row);
// "総合のみ" or "全部出力" + index name (empty for the own index) + area + yyyymmdd + comment + ".csv".
std::string SeidoCsvName(std::string_view kind, std::string_view sisuName, std::string_view area,
                         std::string_view yyyymmdd, std::string_view comment);
// Whether a file name made from typed texts names a file in the folder it is put in: no folder
// separators, no control characters, not "." or "..".
bool IsPlainFileName(std::string_view name);
