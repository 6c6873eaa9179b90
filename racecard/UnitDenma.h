#pragma once
// The race card's rules without a window: the meeting-date list and the race list read from the
// race database, which races the list shows, which date and race are chosen first, when the race
// switch fetches live data, the pick-column layout by bet type, the bracket colours and the texts
// of the card's cells. The window (FormDenma.h) calls these and writes the results into its grids.

#include <array>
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
struct _SeisekiCell;
class TConfig;

// One meeting date of the list.
struct KaisaiListItem {
  platform::Date KaisaiDate{};
  std::string KeibajoCodes;  // the course code of every race row of the date, run together
  std::string JushoNames;    // short names of the graded races (A, B, C), joined by " / "
};

// One race of the chosen date, as レース詳細 holds it.
struct RaceListItem {
  std::string DataKubun;
  platform::Date KaisaiDate{};
  std::string KeibajoCode;
  std::int32_t RaceNo = 0;
  std::string KyosoName10;
  std::string GradeCode;
  std::int32_t ShubetsuCode = 0;
  std::string KigoCode;
  std::int32_t JuryoCode = 0;
  std::int32_t JokenCode = 0;
  std::string JokenMeisho;
  std::int32_t Kyori = 0;
  std::uint8_t TrackCode = 0;
  std::string HassoJikoku;  // "hhmm"
  std::int32_t TorokuTosu = 0;
};

// The newest meeting date of the last 14 days; empty when the race database has none (an
// aggregate over no rows is one row of NULL, which counts as none).
std::optional<platform::Date> QueryLatestKaisaiDate(platform::Database& db, platform::Date today);
// The date the list counts back from: the newest date when today is later, else today.
platform::Date KaisaiBaseDate(platform::Date newest, platform::Date today);
// The meeting dates from base - fromDays to base + 2, newest first.
std::vector<KaisaiListItem> QueryKaisaiList(platform::Database& db, platform::Date base, int fromDays);
// "12月15日（火）".
std::string FormatKaisaiDate(platform::Date date);
// The item chosen first: today's, else the second (index 1) of two or more, else the first.
int SelectKaisaiIndex(const std::vector<KaisaiListItem>& list, platform::Date today);

// The races of a date, by course and race number (order 0) or by post time.
std::vector<RaceListItem> QueryRaceList(platform::Database& db, platform::Date date, int orderIndex);

// The four filter boxes of the race list and what the hiding of finished races compares with.
struct RaceListFilter {
  bool showJRA = true;      // 中央競馬のレースだけを表示
  bool showNAR = true;      // 地方競馬のレースだけを表示
  bool jushoOnly = false;   // 重賞だけを表示
  bool hideAfter = false;   // 発走後しばらくしたら非表示
  std::string jokenNN = "30";  // minutes after the post time
  platform::DateTime now{};
};
bool IsRaceListed(const RaceListItem& item, const RaceListFilter& filter);
inline constexpr int kRaceListCols = 13;
std::array<std::string, kRaceListCols> RaceListRow(const RaceListItem& item);
inline constexpr std::array<int, kRaceListCols> kRaceListWidths = {0, 0, 40, 24, 32, 112, 40, 32, 32, 80, 0, 0, 64};

// The race row chosen first, from the post times ("hh:mm") of grid rows 1 .. n: on a racing day
// (`today`) the first row whose post time is later than now ("hhnn"), else the last row; on
// another day row 1; 0 when the grid has no race.
int SelectRaceRowIndex(const std::vector<std::string>& postTimes, bool today, const std::string& nowHHNN);

// Whether the race switch fetches live data: automatic fetch on, at least the interval
// (minutes) since the last fetch in either direction, and the race's data division at most 5.
bool ShouldFetchSokuho(bool autoGet, int intervalMinutes, platform::DateTime last, platform::DateTime now,
                       std::string_view dataKubun);
// Whether the odds fetch runs: automatic fetch on and the loaded odds not final (division below 4).
bool ShouldFetchOdds(bool autoGet, std::string_view oddsDataKubun);
// A text read as a whole number; anything that is not one counts 0.
int TextToIntOr0(std::string_view text);
// Whether a course code is a local (NAR) course, 11 and above; central courses are 1 .. 10.
bool IsLocalCourse(std::string_view keibajoCode);

// The width of the card's page control: the stored width from 384 to 896, else 384.
int DenmaPageWidth(int stored);

// The pick columns of the card by bet type (1 .. 8).
struct SelectColumnsLayout {
  std::array<int, 5> widths{};           // columns 1 .. 5
  int col6Width = 0;                     // the bracket pick column
  std::array<const char*, 4> headers{};  // columns 3 .. 6; nullptr keeps the header
  std::array<int, 3> modes{-1, -1, -1};  // PickColumnMode of columns 3 .. 5; -1 keeps it
  bool zorome = false;                   // chkZorome shown
};
// Empty for a bet type outside 1 .. 8 (every pick column hidden).
std::optional<SelectColumnsLayout> SelectColumnsFor(int betType);

// The card's fixed bracket colours: background and text of bracket 1 .. 8; empty for others.
struct WakuLook {
  platform::GridColor background;
  platform::GridColor font;
};
std::optional<WakuLook> WakuColorsOf(std::int64_t waku);
// Finishing places 1, 2, 3 yellow, aqua, lime; others white.
platform::GridColor ChakujunColor(std::int64_t place);

// The first n characters of a UTF-8 text.
std::string FirstChars(std::string_view utf8, std::size_t n);
// One past run as the 前走 view shows it; empty when the run has no course.
std::string ZensoText(const _SeisekiCell& run);
// "%.1f" of a weight carried; empty for 0.
std::string FutanText(double futan);
// Odds in tenths as "%6.1f"; empty for 0.
std::string OddsText(std::int32_t oddsTimesTen);

// The outside horse-database page of a registration number under the configured base
// ("http(s)://host[:port][/path]"): "<base>/horse/<number>/", or the site's top page "<base>/"
// for number 0. Empty when the base is not such an address or the number is negative.
std::string HorsePageUrl(std::string_view base, std::int64_t number);

// The 42 extraction boxes in the order p = 1 .. 3, then the seven items, then side F and MF:
// the box's name (edtUma1Ritsu1F ...) and its TConfig field (DenmaUma1Ritsu1F ...).
std::string DenmaUmaBoxName(int i);
std::string TConfig::*DenmaUmaField(int i);
