#pragma once
// The IPAT calls (vote, balance, instant deposit) over the betting service, the horse bitmaps,
// the vote lines of the two services and the reading of their error codes.
//
// IPAT vote line, 72 characters: "0", race date "mmdd", racecourse code, race number "%.2d",
// method code, bet type 1..8, three bitmaps of 18, units "%.5d", "0", the マルチ flag.
// Rakuten vote line, 90 characters: "0", "mmdd", racecourse code, race number, bet type in the
// local nine-kind code, method code, three bitmaps of 24, units "%.5d", "0", the マルチ flag.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BettingService.h"
#include "platform/Clock.h"

// ---- Lengths and positions of the vote lines (0-based offsets) --------------------------------

inline constexpr std::size_t kIpatLineLength = 72;
inline constexpr std::size_t kRakutenLineLength = 90;
inline constexpr std::size_t kIpatFlagLength = 18;
inline constexpr std::size_t kRakutenFlagLength = 24;
// The answer of the IPAT calls when the account codes are missing and the user cancels.
inline constexpr std::int32_t kIpatNoCodes = -900;

// ---- Horse bitmaps ------------------------------------------------------------------------------

// Eighteen "0" with "1" at the horse's place for 1..18; all "0" otherwise.
std::string MakeUmabanFlagJRA(std::uint8_t uma);
// Twenty-four "0" with "1" at the horse's place for 1..16; all "0" otherwise.
std::string MakeUmabanFlagNAR(std::uint8_t uma);
// "1,2-3-4,5", "3>5,7": the horses of each bitmap joined by ",", places by ">" for 馬単 and
// ３連単 and "-" otherwise; empty places after the first are left out.
std::string UmaFlagsToKaimeText(std::uint8_t bakenShubetsu, const std::array<std::string, 3>& flags);
// "3" -> 3, "A" -> 10.
std::uint8_t HoshikiCodeToNumber(std::string_view code);

// ---- Vote lines -----------------------------------------------------------------------------------

// One vote line from its parts; the bitmaps are put in as given (18 or 24 characters). Throws
// std::invalid_argument when a part does not fit its positions (course code not two
// characters, race number outside 1..99, units outside 0..99999, a bitmap of another length),
// so that no line of a wrong length ever reaches a service.
std::string MakeIpatVoteLine(platform::Date raceDate, std::string_view jyoCode, int raceNo, char hoshiki,
                             std::uint8_t bakenShubetsu, const std::array<std::string, 3>& flags,
                             std::int32_t kuchisu);
std::string MakeRakutenVoteLine(platform::Date raceDate, std::string_view jyoCode, int raceNo, char hoshiki,
                                std::uint8_t bakenShubetsu, const std::array<std::string, 3>& flags,
                                std::int32_t kuchisu);
// A single-combination line (method "0") of one bet: horse 1 in the first place, horse 2 in
// the second, horse 3 in the third (0: the place is empty). The Rakuten line takes the bet type
// in the central eight-kind code and converts it.
std::string MakeIpatKaimeLine(platform::Date raceDate, std::string_view jyoCode, int raceNo,
                              std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2, std::uint8_t uma3,
                              std::int32_t kuchisu);
std::string MakeRakutenKaimeLine(platform::Date raceDate, std::string_view jyoCode, int raceNo,
                                 std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2,
                                 std::uint8_t uma3, std::int32_t kuchisu);
// Units of a vote line (positions 66-70 of IPAT, 84-88 of Rakuten); 0 for a line too short.
std::int32_t IpatLineKuchisu(std::string_view line);
std::int32_t RakutenLineKuchisu(std::string_view line);

// ---- Error codes ----------------------------------------------------------------------------------

// "%.5d" of the absolute value: digits 1-2 the step, 3-5 the reason.
std::string BetErrorCodeText(std::int32_t code);
// The reason is in the 800s (third digit "8"): the Rakuten login stays usable.
bool IsLoginKeptCode(std::int32_t code);

// ---- IPAT calls -------------------------------------------------------------------------------------

// Sends one block (up to 50 lines joined). Mode 0 is the race card's vote, which books a
// purchase into the day's balance when the balance is kept automatically and belongs to the
// current racing day; mode 1 (the automatic run) never books. A non-zero code is logged
// "IPAT投票エラー エラーコード=<code>"; the codes never are.
std::int32_t IpatTohyo(const std::string& inetId, const std::string& kanyushaNo, const std::string& anshoNo,
                       const std::string& parsNo, const std::string& voteData, std::int32_t mode,
                       std::int32_t& konyuKingaku, std::int32_t& konyuKanouKensu, std::int32_t& yobi,
                       std::int32_t& gendogaku, std::string& message);
// Books a purchase into the day's balance when the balance is kept automatically and belongs
// to the current racing day; a purchase of nothing is not booked.
void BookIpatKonyu(std::int32_t konyuKingaku, std::int32_t gendogaku, std::int32_t konyuKanouKensu);
// The balance of the selected account, its outputs taken by meaning. Without an INET-ID the
// account-code dialog is shown first; unless it is closed with OK the answer is kIpatNoCodes and
// the service is not called.
std::int32_t IpatGetZandaka(std::int32_t& gendogaku, std::int32_t& konyuKingaku, std::int32_t& haraimodoshiKingaku,
                            std::int32_t& konyuKanouKensu, std::int32_t& extra);
// The instant deposit of the selected account, with the same guard.
std::int32_t IpatSokuPatNyukin();
// The service's caption of an error code.
std::string IpatErrorCaption(std::int32_t code);

// The codes of IPAT account set `setNo`: 0 the set marked in use (the race card's), 1..5 the
// set of that number, marked or not (an automatic-betting condition's). Another number throws
// std::out_of_range; without settings all codes are empty.
platform::IpatCodes IpatCodesOfSet(int setNo);
// All four codes are there: the service can be asked with them.
bool HasIpatCodes(const platform::IpatCodes& codes);

// The account-code dialog, shown modally by the balance and deposit calls; answers true when it
// was closed with OK. The window layer sets it at start; without one the calls answer
// kIpatNoCodes when no INET-ID is held.
void SetIpatCodeDialog(std::function<bool()> showModal);
// Account codes are at hand: an INET-ID is held, or the account-code dialog was shown and
// closed with OK.
bool EnsureIpatCodes();

// ---- Vote-history files ---------------------------------------------------------------------------

// What the raw vote logs and the vote-history day files say was bought: their IPAT and Rakuten
// records (the first 15 fields, a race date with a one-digit month repaired), wherever the
// distribution has got to.
struct TohyoLogRecords {
  std::vector<std::vector<std::string>> Records;
  bool Complete = true;  // false: a file of them could not be read (logged), so some may lack
};
// The records of the raw vote logs of `folder` (the program folder's TohyoLog) and of its day
// files whose race date lies from `fromDay` to `toDay` (yyyymmdd, both included).
TohyoLogRecords ReadTohyoLogRecords(const std::filesystem::path& folder, const std::string& fromDay,
                                    const std::string& toDay);

// The lines of a text file: CR LF, LF and a lone CR end a line; no line for the end of the file.
std::vector<std::string> SplitTohyoLogLines(std::string_view bytes);

// Moves every record of the raw vote logs (ipat*, then nar*, in name order) of `folder` (the
// program folder's TohyoLog) into the day files <yyyy>/<mm>/sk{jra,nar,win5}<yyyymmdd>.txt of
// its race date and service, and removes the raw logs. A record whose race date is no valid
// date (after a one-digit month is repaired) or whose marker is unknown goes to the file
// "refused_<raw log's name>" beside it, and is logged. 0, or -999 after a failure (logged; the
// raw log in progress and those after it stay for the next call).
//
// No record is appended twice and none is lost: before a raw log's records are appended, the
// bytes for each day file and the file's size before are written durably to
// "distribute.journal" in `folder`. A later call that finds the journal completes the appends
// it lacks (cutting off a part-written one) and then removes the raw log; a call that fails
// takes its appends back out, so that the raw log goes over whole later. A raw log that cannot
// be removed once its records are in the day files is reported once (an error entry), listed
// with its size in "distribute.kept" so that it never goes over again, and the raw logs after
// it still go on.
std::int32_t DistributeTohyoLog(const std::string& folder);

// The distribution with a step that runs after a raw log's records are appended and before it
// is removed (tests end the process there), and a report of a raw log that cannot be removed.
struct TTohyoLogDistribution {
  std::function<void(const std::string& source)> AfterAppend;
  // Called once for a raw log whose records are in the day files but that cannot be removed,
  // with the text of its error entry.
  std::function<void(const std::string& source, const std::string& message)> Unremovable;
  std::int32_t Run(const std::string& folder) const;
};

// How many bytes at the start of the raw vote log `rawLogName` of `folder` already went over to
// the day files: those of a raw log that could not be removed after its records were
// distributed (listed in "distribute.kept"); 0 for any other. A reader that counts the records
// of the raw logs and the day files together skips them, or it counts them twice.
std::uintmax_t TohyoLogDistributedBytes(const std::string& folder, const std::string& rawLogName);

// Finishes or takes back a distribution left open in `folder` (by a kill or a failure), by a
// distribution. True when none is open afterwards: only then may a day file be rewritten whole,
// since an open distribution finds its appends by the day files' sizes.
bool SettleTohyoLogJournal(const std::string& folder);
