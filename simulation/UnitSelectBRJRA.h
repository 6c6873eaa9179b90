#pragma once
// The logic of the breeder selection dialog (`TfrmSelectBRJRA`): the breeders of the breeder
// table with their results of this year and in total, the threshold test of the list, and the
// choice text (the concatenated 8-character codes) read back into a list.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class Database;
}

struct _BRMasterInfo {
  std::string DataDate;  // "yyyymmdd"
  std::string BreederCode;
  std::string Name;
  std::string Kana;
  std::int32_t Year = 0;
  // Prizes in 10,000-yen units; places 1st .. 5th and unplaced; rates in percent.
  double HonSyokin = 0;
  std::int64_t HonSyokin1So = 0;
  std::array<std::int32_t, 6> HonChaku{};
  std::int32_t HonChakukei = 0;
  std::array<double, 3> HonRitsu{};
  double RuiSyokin = 0;
  std::int64_t RuiSyokin1So = 0;
  std::array<std::int32_t, 6> RuiChaku{};
  std::int32_t RuiChakukei = 0;
  std::array<double, 3> RuiRitsu{};
};

inline constexpr int kSelectBRMax = 20;
inline constexpr std::int64_t kSelectBRMinRuiSyokin = 10'000'000;  // 累計本賞金 in 100-yen units

// One breeder from a row's texts and amounts (prizes in 100-yen units, places as stored: six
// pieces of 6 characters).
_BRMasterInfo MakeBRMasterInfo(const std::string& dataDate, const std::string& code, const std::string& name,
                               const std::string& kana, std::int32_t year, double honSyokin,
                               const std::string& honChaku, double ruiSyokin, const std::string& ruiChaku);

// The breeders whose 累計本賞金 reaches 1 billion yen, in table order. A failure is logged
// ("RaceClass - LoadBR") and the breeders read so far stay.
std::vector<_BRMasterInfo> LoadBRMasterInfo(platform::Database& master);

// The eighteen threshold boxes as typed: this year prize (10 million yen), prize per start,
// 1st, 2nd, 3rd, starts, three rates; then the same in total with the prize in 100 million yen.
using TSelectBRThresholds = std::array<std::string, 18>;
// All thresholds met (an empty or unreadable box counts 0).
bool PassesBRThresholds(const _BRMasterInfo& br, const TSelectBRThresholds& boxes);

// The codes of a choice text: 8-character pieces from its start, at most 20, up to the first
// shorter piece.
std::vector<std::string> SplitSelectBRChoice(const std::string& choice);
