#pragma once
// The small shared helpers every subsystem uses: racing arithmetic (bet combinations, stake
// rounding, payouts, expected value), running styles, times and distances, numbers and the
// racing-day date rules, and the file, folder, drive and wait helpers. The code-to-text tables
// of the same unit live in UnitGeneralCodes.h, included here so that one include gives all.
//
// Nothing here keeps state. Money is whole yen in 32-bit integers unless a function says
// otherwise; rates and probabilities are percentages (50 means 50 %).

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/UnitGeneralCodes.h"
#include "platform/Clock.h"

// ---- Racing arithmetic ----------------------------------------------------------------------

// Number of combinations of a bet type (8-kind code) over n horses; 0 for an unknown type.
// 枠連 counts frames: n(n-1)/2 up to 8, one more per horse from 9 to 15, 36 from 16.
std::int32_t CountKaime(std::uint8_t kakeshiki, std::uint8_t horses);

// Mode 0: the amount. Mode 1: 100 x floor(amount x rate / 100), at least 100. Other modes 0.
// Throws std::out_of_range when the result does not fit 32 bits.
std::int32_t CalcKingakuByRate(std::uint8_t mode, std::int32_t amount, double rate);

// Stake kind 0: the amount rounded to a multiple of 100 (mode 0 up, mode 1 down, any other
// mode to the nearest hundred, halves away from zero). Other stake kinds 0.
// Throws std::out_of_range when the rounded amount does not fit 32 bits.
std::int32_t RoundKingaku(std::uint8_t stakeKind, std::int32_t amount, std::uint8_t mode);

// Payout of a stake at the given odds: stake x R div 10, R being odds x 10 rounded to the
// nearest integer (halves away from zero). Payout tables store odds x 10, so R must fit a
// signed 32-bit integer; throws std::out_of_range when it does not (or when the payout itself
// does not fit 64 bits).
std::int64_t CalcHaraimodoshi(double odds, std::int64_t stake);

// 100 / odds, the hit rate in percent that the odds stand for; 0 for odds 0.
double OddsToRate(double odds);

// Expected return in percent of a bet at the odds with the hit probability in percent;
// 0 when the probability is 0.
double CalcKitaiValue(double odds, double probability);

// One bet as text, horse numbers in two digits: "03" (単勝, 複勝), "03-11" (枠連, 馬連,
// ワイド), "03>11" (馬単), "03-11-14" (３連複), "03>11>14" (３連単); empty for other types.
std::string FormatKaime(std::uint8_t kakeshiki, std::uint8_t uma1, std::uint8_t uma2,
                        std::uint8_t uma3);

// Horse flags are texts of "0"/"1", one character per horse number from horse 1. Only the
// first 18 characters count; a shorter text counts what it has.
std::string UmaFlagsToList(std::string_view umaFlags);  // "1,5,12"; empty when none
int CountUmaFlags(std::string_view umaFlags);

// Horses in a frame (1 .. 8) by the central frame allocation for the number of runners; every
// frame holds one horse below 9 runners; other frame numbers 0.
int CountUmaInWaku(int waku, int runners);

// Finishing position scaled to a field of 16: position / (runners / 16); the position itself
// when runners is 0.
double NormalizeChakujun(int chakujun, int runners);

// The two or three values in ascending order.
std::pair<std::uint8_t, std::uint8_t> SortPair(std::uint8_t a, std::uint8_t b);
std::array<std::uint8_t, 3> SortTriple(std::uint8_t a, std::uint8_t b, std::uint8_t c);

// ---- Running style, times and distances -----------------------------------------------------

// Running style 1 逃げ, 2 先行, 3 差し, 4 追込 from the first recorded corner position (corners
// 1 .. 4, 0 = not recorded) relative to the runners; 0 when none is recorded or runners is 0.
std::uint8_t GetKyakushitsuByCorner(std::uint8_t runners, std::uint8_t corner1,
                                    std::uint8_t corner2, std::uint8_t corner3,
                                    std::uint8_t corner4);
// Running style from the last corner by thirds of the field; 1 whenever the horse led at
// corner 2, 3 or 4. Corner 1 is not consulted.
std::uint8_t GetKyakushitsuByLastCorner(std::uint8_t runners, std::uint8_t corner1,
                                        std::uint8_t corner2, std::uint8_t corner3,
                                        std::uint8_t corner4);

// Finishing times are integers MSSs (1345 = 1:34.5). "59:2" for 592, "1:34:5" for 1345; empty
// for any other number of digits.
std::string FormatSohaTime(int sohaTime);
// The MSSs time in tenths of a second (1345 -> 945).
int SohaTimeToTenths(int sohaTime);

// Mining times are five-character texts MSSff (minutes, seconds, hundredths).
double MiningTimeToSeconds(std::string_view miningTime);  // fields that are no number count 0
std::string FormatMinSecText(std::string_view miningTime);  // "1分34秒56"

// A time in tenths of a second (the product of the two values) as an MSSs text: 945.4 -> "1345".
// Throws std::out_of_range when the time is not a finite number of 32-bit minutes.
std::string FormatKijunTime(double value, double factor);

// Estimated time of the first 600 metres in tenths from the race time and the last-600-metre
// time. A race of exactly 600 metres has no first part: it gives 0.
// Throws std::out_of_range when the estimate does not fit 32 bits.
int EstimateZenhan3F(int kyori, int soha, int agari3F);

// Distance band letter "B", "S", "M", "I", "L", "E"; empty above 9999 metres.
std::string KyoriToSmile(int kyori);
std::string SmileToName(std::string_view smile);  // "S" -> "0800～1300（Sprint）"; else empty

// Ban'ei track moisture (percent) to its band 1 .. 4, and the band's name.
int SuibunToBand(double suibun);
std::string SuibunBandToName(int band);  // 2 -> "１％台（稍重）"; else empty

// The turf value on turf tracks, the dirt value on dirt tracks, 0 otherwise (sand included).
int PickBySurface(std::uint8_t trackCode, int turfValue, std::uint8_t dirtValue);

// Elapsed time in its largest whole unit: "59秒", "1分", "2時間".
std::string FormatElapsedMs(int milliseconds);

// A random minute "10" .. "59" (a uniform draw 0 .. 59, plus 10 when the draw is 10 or less).
std::string RandomMinuteText();

// ---- Numbers and dates ----------------------------------------------------------------------

// True when the whole text is a decimal signed 32-bit integer (optional sign, digits only).
bool IsNumeric(std::string_view text);

// The value with digits + 1 decimals and the last character cut off: 2.36 with 1 gives "2.3",
// with 0 gives "2.".
std::string FormatFloatCut(std::uint8_t digits, double value);

// An amount in units of 10,000 yen (its fraction dropped) as "1億2345万円", or "  85万円"
// (the ten-thousand part always right-aligned in four columns).
// Throws std::out_of_range for an amount that is not finite or beyond 64-bit integers.
std::string FormatManYen(double manYen);

// True when year, month and day are non-zero and the day exists in that month (Gregorian leap
// years).
bool IsValidYmd(std::uint16_t year, std::uint16_t month, std::uint16_t day);

// An eight-digit text yyyymmdd as a date. On failure false, and the date is set to date 0
// (Date{}).
bool YmdToDate(std::string_view yyyymmdd, platform::Date& date);

// Inclusive bounds of a period from year, month and day boxes, 0 meaning "any" (callers turn
// "*" and empty boxes into 0). Empty when the date does not exist.
// From: a year of 0 or up to 1985 starts at 1986-01-01; a month of 0 at 1 January; a day of 0
// at the first of the month.
std::optional<platform::Date> MakeFromDate(int year, int month, int day);
// To: a year of 0 ends on 31 December of the current year; a month of 0 on 31 December; a day
// of 0 on the last day of the month.
std::optional<platform::Date> MakeToDate(int year, int month, int day);

// The racing day of a moment: its calendar day, or the next day from 18:00 on (the betting
// account changes its day at 18:00).
platform::Date RacingDayOf(platform::DateTime moment);

// ---- Files, folders, drives and the process -------------------------------------------------
// Paths use "/"; a trailing "\" (from older settings values) counts as a trailing separator.

// Creates the missing folders of the path and, when the file does not exist, an empty file.
// Answers true; throws std::filesystem::filesystem_error when it cannot create them.
bool EnsureFileExists(const std::filesystem::path& file);

// Deletes the files directly in the folder. Hidden entries (names starting with "."),
// sub-folders, read-only files (no write permission for the owner) and files that cannot be
// deleted stay; nothing is reported.
void DeleteFilesInFolder(const std::filesystem::path& folder);

// Empties a folder: sub-folders are removed whole, files and symbolic links (the links, never
// their targets) deleted; nothing is reported. Refuses the root and the home folder.
void DeleteFolderContents(const std::filesystem::path& folder);

// Removes a folder with everything in it, permanently and silently; a trailing separator is
// ignored. For safety it only ever removes a folder strictly inside `within`, never the root,
// the home folder or a folder that holds the home folder, and never follows a symbolic link
// (a link to a folder is removed itself). Refusals and failures are swallowed.
void DeleteFolder(const std::filesystem::path& folder, const std::filesystem::path& within);

// The path without one trailing "\" or "/"; unchanged otherwise.
std::string StripTrailingBackslash(std::string_view path);

// Drive letters stand for the local file system: any letter a .. z / A .. Z answers whether
// the root file system's size can be read. Any other character shows the error box
// "<c>は無効なドライブです" and answers false.
bool CheckDrive(char drive);

// Returns after the time has passed, letting window messages through meanwhile (other windows'
// handlers may run). Under the test clock it advances the clock instead of waiting.
void WaitWithMessages(int milliseconds);

// Fixes the process-wide number, date and time formats (see core/ProcessFormats.h). Our
// formatting never depends on the system locale, so this only records that the formats are in
// force; calling it again changes nothing.
void SetFormatSettings();
