#pragma once
// The race card's result, payout, index and account rules without a window: the results of a
// race read from 馬毎レース情報 with their sort keys and texts, the finishing order, the payout
// view's blocks read from 払戻, the winning combinations, the index and mining cell texts, the
// highlight rule across the views, the account line, the phase report and the vote lines of a
// vote by hand. The window (FormDenma.h) calls these and writes the results into its grids.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Grid.h"

namespace platform {
class Database;
}
struct _MemberInfo;

// ---- Results --------------------------------------------------------------------------------

// The result of one horse number.
struct _SeisekiInfo {
  std::uint8_t Chakujun = 0;
  std::uint8_t SortKey = 0;
  std::string ResultText;
  std::uint8_t Wakuban = 0;
  std::uint8_t Umaban = 0;
  std::int64_t KettoTorokuBango = 0;
  std::string Bamei;
  std::int32_t KishuCode = 0;
  std::string KishuName;
  std::string ChokyoshiName;
  double Futan = 0;
  std::uint8_t IjoCode = 0;
  std::int32_t SohaTime = 0;
  std::string Ato3F;
  std::string MarginText;
  std::string NinkiText;
};
// Horse numbers 1 .. 24; element 0 unused.
using SeisekiTable = std::array<_SeisekiInfo, 25>;

// The sort key and result text of an abnormal-result code and a finishing place.
void SetSeisekiResult(_SeisekiInfo& info, std::uint8_t ijoCode, std::uint8_t chakujun);

// Reads the result rows of a race into `table` (only the horses found are written): the number
// of rows read, or nullopt when the table holds no row of the race. `member` gives the entries'
// win popularity for a row without one. Throws on a read failure.
std::optional<int> QuerySeiseki(platform::Database& db, platform::Date date, const std::string& keibajoCode,
                                int raceNo, const std::array<_MemberInfo, 25>& member, SeisekiTable& table);

// Horse numbers 1 .. n in results order: by sort key, equal keys by horse number.
std::vector<int> SeisekiOrder(const SeisekiTable& table, int n);

// The 14 cells of a results row.
std::array<std::string, 14> SeisekiRowCells(const _SeisekiInfo& info, const _MemberInfo& entry, bool banei);

// ---- Payouts --------------------------------------------------------------------------------

inline constexpr int kHaitoRows = 39;

// One block of the payout view.
struct HaitoBlock {
  int BetType;            // 1 .. 8, 0 for the 枠単 rows
  int FirstRow;
  int Slots;
  const char* ComboField;  // column family of 払戻 (the slot number follows); nullptr: none
  const char* PayField;
  const char* Marker;      // the not-sold combination
  bool NotSoldEverySlot;  // "発売なし" in every marked slot (else in slot 1 only)
  platform::GridColor Row;
  platform::GridColor Text;
};
extern const std::array<HaitoBlock, 9> kHaitoBlocks;

// One payout slot as the row stores it.
struct HaitoSlot {
  std::string Combination;
  std::int64_t Amount = 0;
};
// The payout row of a race: per block of kHaitoBlocks its slots; nullopt when the race has none.
using HaitoRow = std::array<std::vector<HaitoSlot>, 9>;
std::optional<HaitoRow> QueryHaito(platform::Database& db, platform::Date date, const std::string& keibajoCode,
                                   int raceNo);

// The combination as the payout view shows it ("3-5" 枠連, "03-05", "03>05", "07").
std::string HaitoDisplayText(int betType, std::string_view stored);
// The combination as the navigator writes it ("03-05" for every pair, 枠連 included).
std::string HaitoKaimeText(int betType, std::string_view stored);

// Writes the payout view's 39 rows from the row and fills `kaime` (bet types 1 .. 8). Row
// heights: 21 for a row whose flag is "1", 0 otherwise.
void FillHaito(platform::Grid& grid, const HaitoRow& row, std::array<std::vector<std::string>, 9>& kaime);
// Hides every row of the payout view (no payout row: nothing of another race stays).
void HideHaito(platform::Grid& grid);

// ---- Index views ----------------------------------------------------------------------------

// "%4.1f".
std::string SisuText(double value);
// The predicted time "MSSff" as the mining view shows it.
std::string MingTimeText(std::string_view time);

// Whether the race switch fetches live mining: no time-type division, or a loaded type whose
// division reads 2 or less.
bool NeedsSokuhoMining(std::string_view dmKubun, bool dmLoaded, std::string_view tmKubun, bool tmLoaded);
// Whether the race switch may still fetch a race's live mining and odds: the live service brings
// them for the days being raced (today and ahead). A race of a past day has its last prediction
// and its final odds in the stored data, or none there is to get, so a fetch would only hold
// the window.
bool SokuhoServed(platform::Date raceDate, platform::Date today);

// ---- Highlight ------------------------------------------------------------------------------

inline constexpr platform::GridColor kSyncRowColor = platform::GridRgb(192, 220, 192);
// Whether row i of a horse-ordered grid shows the chosen horse (mode 1 from the results grid).
bool SyncHorseRow(int mode, int row, int umaban, int i);
// Whether row i of the results grid shows it; `horseInRow` is the horse number in its column 2.
bool SyncSeisekiRow(int mode, int row, int umaban, int i, std::int64_t horseInRow);

// ---- Account line and phase report ----------------------------------------------------------

// "当日購入額：1,234円　当日払戻額：..円　購入限度額：..円".
std::string AccountInfoText(std::int64_t konyu, std::int64_t haraimodoshi, std::int64_t gendogaku);
// "nn:ss.zzz" (whole hours left out).
std::string PhaseTimeText(std::chrono::milliseconds span);
// The report's 14 lines.
std::vector<std::string> PhaseReportLines(std::chrono::milliseconds total,
                                          const std::array<std::chrono::milliseconds, 100>& times);

// ---- Votes by hand --------------------------------------------------------------------------

inline constexpr int kIpatVoteLines = 2700;
inline constexpr int kRakutenVoteLines = 3000;

// One navigator row as a bet.
struct NaviBet {
  bool Selected = false;
  std::int64_t Kingaku = 0;
  std::uint8_t Uma1 = 0, Uma2 = 0, Uma3 = 0;
  std::uint8_t BetType = 0;
};
// The bets of the navigator rows 1 onward (up to the first row without a combination).
std::vector<NaviBet> NaviBets(const platform::Grid& navi);

// The refusal of a vote request before the area handler, or nothing.
struct TohyoRefusal {
  std::string Message;
  int StakeRow = 0;  // the navigator row whose stake cell is selected (0: none)
};
std::optional<TohyoRefusal> CheckTohyoRequest(platform::Date today, platform::Date raceDate,
                                              const std::string& keibajoCode, int raceNo, std::int64_t total,
                                              std::int64_t count, const std::vector<NaviBet>& bets);
// The limit warning of the area, or nothing when the selected bets fit.
std::optional<std::string> CheckTohyoLimit(bool central, const std::vector<NaviBet>& bets);
// The vote lines (2,700 central, 3,000 local; unused lines empty): one per selected bet of at
// least one 100-yen unit, in navigator order.
std::vector<std::string> MakeTohyoLines(bool central, platform::Date raceDate, const std::string& keibajoCode,
                                        int raceNo, const std::vector<NaviBet>& bets);
