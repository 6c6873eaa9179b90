#pragma once
// The logic of the sire and dam-sire selection dialog (`TfrmSelectHorse`): the active horses of
// the horse tables, the sire (or dam-sire) counts, the four list files, the first-syllable
// filter and the grid order.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class Database;
}

struct _UmaMasterInfo {
  std::int64_t KettoNum = 0;
  std::int32_t MasshoKubun = 0;
  std::string Bamei;
  std::int64_t FNum = 0;
  std::string FBamei;
  std::int64_t MFNum = 0;
  std::string MFBamei;
};

struct _ShukeiInfo {
  std::int64_t HanshokuNum = 0;  // 0 for entries read from a list file
  std::string Bamei;
  std::int32_t Count = 0;
};

// The list file of a mode: <program>/Data/{JRA|NAR}{F|MF}List.csv (any kind but "F" is "MF").
std::filesystem::path HorseListPath(const std::filesystem::path& programDir, bool central, const std::string& kind);
// 0 read into `list` (replaced); -900 no file or no line (the list unchanged when there is no file).
// Each line splits at its first comma only: blanks belong to the name; a count that is not a
// number reads 0; an empty line is skipped.
int LoadHorseListFile(const std::filesystem::path& path, std::vector<_ShukeiInfo>& list);
// Writes "name,count" CR LF lines in Shift-JIS, only with two entries or more; answers false
// when the file could not be written (a shorter list is no failure).
bool SaveHorseListFile(const std::filesystem::path& path, const std::vector<_ShukeiInfo>& entries,
                       std::string* error = nullptr);

// The active horses of table "UM" or "NU": 競走馬抹消区分 must read 0 (not 1, not empty, not
// text) and the registration number must not begin with "21". `onRecord` (when set) is told of
// every record (its index and the record count) and of each taken horse's name.
std::vector<_UmaMasterInfo> SelectUMInfo(platform::Database& horse, const std::string& table, bool sire,
                                         const std::function<void(int index, int count, const std::string* name)>& onRecord = {});
// The sires (kind "F") or dam-sires of the horses counted into `list`, by breeding number; the
// last name counted wins.
void CountHorseList(const std::vector<_UmaMasterInfo>& horses, bool sire, std::vector<_ShukeiInfo>& list);

// The syllable buttons: 0 全て, 1 ア, 2 カ, 3 サ, 4 タ, 5 ナ, 6 ハ, 7 マ, 8 ヤ, 9 ラ, 10 ワ, 11 英字.
enum class HorseInitial { All, A, KA, SA, TA, NA, HA, MA, YA, RA, WA, Eiji };
bool MatchInitialFilter(const std::string& name, HorseInitial filter);

// The entries that pass, in grid order: count descending, then name ascending.
std::vector<_ShukeiInfo> HorseListRows(const std::vector<_ShukeiInfo>& list, HorseInitial filter);

// "nn:ss.zzz"
std::string FormatStageTime(std::int64_t milliseconds);
