#pragma once
// The betting history in plain code: a ticket of a vote-history line expanded into the single
// combinations it buys, the line judged against the race's payouts and refunds, the day files
// of a period read (judged lines written back only when a judgement changed), the lines and
// races summed, and the texts of the three grids. The window FormShushiKanri holds the
// controls and calls these.
//
// History line: the 15 fields of a raw vote log record, then once read: 15 points, 16
// purchase in yen, 17 judged mark "1"/"0", 18 hits, 19 payout in yen, 20 refunded
// combinations, 21 refund in yen, 22 and 23 "0".

#include <array>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "race/ClassHaito.h"

namespace platform {
class Database;
}

// ---- Ticket expansion ----------------------------------------------------------------------------

// The single combinations of one ticket: M[a][b][c] for numbers 0 .. 18, 0 where the bet type
// has fewer numbers. Unordered bet types hold their numbers ascending, ordered ones in finishing
// order.
class TKaimeMatrix {
 public:
  // Clears only the cells that were set: a ticket sets few of the 6,859.
  void Clear() {
    for (std::uint16_t i : set_) cells_[i] = 0;
    set_.clear();
  }
  void Set(int a, int b, int c) {
    const std::size_t i = Index(a, b, c);
    if (cells_[i] != 0) return;
    cells_[i] = 1;
    set_.push_back(static_cast<std::uint16_t>(i));
  }
  bool Get(int a, int b, int c) const { return a >= 0 && a <= 18 && b >= 0 && b <= 18 && c >= 0 && c <= 18 && cells_[Index(a, b, c)] != 0; }
  int Count() const { return static_cast<int>(set_.size()); }

 private:
  static std::size_t Index(int a, int b, int c) { return static_cast<std::size_t>((a * 19 + b) * 19 + c); }
  std::array<std::uint8_t, 19 * 19 * 19> cells_{};
  std::vector<std::uint16_t> set_;
};

// Fills the matrix with the combinations of a ticket: bet type 1 .. 8 (単勝 .. ３連単), the
// method code ("0" .. "9", "A"), the マルチ flag and the three place bitmaps (the first 18
// characters of each are read). A method or bet type it does not know (the local 枠単, 9) and
// places that do not fit the method add nothing.
void ExpandKaime(TKaimeMatrix& m, std::uint8_t bakenShubetsu, std::string_view hoshiki, std::uint8_t multi,
                 const std::array<std::string, 3>& flags);

// The fields of a history line as comma text (plain lines, which these always are, are cut at
// their commas without the quoting rules).
std::vector<std::string> SplitTohyoLine(const std::string& line);

// The fields of a plain history line cut in place: the first 24 of them and how many there are.
struct TTohyoLineFields {
  std::array<std::string_view, 24> F;
  std::size_t Count = 0;
};
// Cuts a plain line (no quote, no blank: the quoting rules change nothing in it) at its commas
// into views of `line`. False for a line that needs the quoting rules; `fields` is then unset.
// A search reads tens of thousands of lines, so they are looked at where they lie.
bool CutPlainTohyoLine(std::string_view line, TTohyoLineFields& fields);

// ---- Hit judging -----------------------------------------------------------------------------------

// Judges history lines against the payout table, one payout lookup shared by consecutive lines
// of the same race.
class TTohyoJudge {
 public:
  TTohyoJudge() = default;
  // Reads through `connection`, which must outlive the judge.
  explicit TTohyoJudge(platform::Database& connection) : haito_(connection) {}

  // The judged line; the padded line with points and purchase when the race has no payout row
  // yet (it is judged at a later read); the line unchanged when field 10 is empty or the line
  // cannot be read. Why it cannot goes to `unreadable` when given (the caller knows the file
  // and the line to tell), otherwise to the log, never to a box: a damaged file has many.
  std::string JudgeTohyoLine(const std::string& line, std::string* unreadable = nullptr);
  // Forgets the last lookup, so that the next line reads its race again.
  void ClearLastKey() { haveKey_ = false; }

 private:
  THaito haito_;
  TKaimeMatrix matrix_;
  bool haveKey_ = false;
  std::string lastKey_;
  int lastSeek_ = 0;
};

// ---- Names of a ticket -------------------------------------------------------------------------

// "単勝" .. "３連単" for 1 .. 8; empty otherwise.
std::string BakenShubetsuName(std::uint8_t bakenShubetsu);
// The name the history shows for a method of a bet type ("BOX", "1着流し", ...); empty when the
// bet type has none for it.
std::string GetHoshikiName(std::uint8_t bakenShubetsu, std::string_view hoshiki);
// Bet type name, " ", method name, " ", the horses of the places, and " マルチ" with マルチ:
// "３連単 1着流し 1>2,3,4".
std::string MakeKaimeText(std::uint8_t bakenShubetsu, std::string_view hoshiki, std::uint8_t multi,
                          const std::array<std::string, 3>& flags);

// ---- Reading a period ----------------------------------------------------------------------------

// One race of the result (in race-key order).
struct _RaceBetInfo {
  std::string KaisaiDate;  // yyyymmdd
  std::string JyoCode;
  std::uint8_t RaceNo = 0;
  std::uint8_t Tekichu = 0;  // 1 when any line paid
  std::int32_t Lines = 0;
  std::int64_t Tensu = 0;
  std::uint8_t Hantei = 0;  // 1 when any line is judged
  std::int64_t Konyu = 0;
  std::int64_t Henkan = 0;
  std::int64_t Haraimodoshi = 0;
};

// One line of the result.
struct _DetailBetInfo {
  std::string KaisaiDate;
  std::string JyoCode;
  std::uint8_t RaceNo = 0;
  std::string UketsukeNo;  // field 2
  std::string Time;        // field 3
  std::uint8_t BakenShubetsu = 0;
  std::string Hoshiki;
  // The place bitmaps of the ticket as field 10 holds them: 18 characters for each of the three
  // places (its first 54), kept in the record itself: a search makes one record per line.
  std::array<char, 54> FlagText{};
  std::uint8_t FlagSize = 0;
  std::uint8_t Multi = 0;
  std::int64_t Tanka = 0;  // units x 100
  std::int64_t Tensu = 0;
  std::uint8_t Hantei = 0;
  std::int64_t Konyu = 0;
  std::int64_t Haraimodoshi = 0;
  std::int64_t Henkan = 0;

  // Keeps the bitmaps of field 10 (its first 54 characters).
  void SetFlags(std::string_view field10) {
    FlagSize = static_cast<std::uint8_t>(field10.copy(FlagText.data(), FlagText.size()));
  }
  // The bitmap of place 0 .. 2; empty when field 10 is shorter.
  std::string_view Flag(std::size_t place) const {
    const std::string_view all(FlagText.data(), FlagSize);
    return place * 18 < all.size() ? all.substr(place * 18, 18) : std::string_view();
  }
};

// The totals of a search. Money counts judged races only; the race counts count every race.
struct TShushiKanriTotals {
  std::int32_t RaceCount = 0;
  std::int32_t KonyuRaceCount = 0;  // races whose purchase differs from their refund
  std::int32_t TekichuRaceCount = 0;
  std::int64_t Konyu = 0;
  std::int64_t Henkan = 0;
  std::int64_t Haraimodoshi = 0;
};

// A race of the "詳細" search: yyyymmdd + course code + two-digit race number.
using TRaceKeyText = std::string;

// A day file (or month folder) of a search that could not be read whole: the first line that
// could not be read and how many could not; line 0 when the file itself could not be read.
struct TUnreadableTohyoFile {
  std::filesystem::path File;
  int FirstLine = 0;
  int Lines = 0;
};

// Why a line of a day file cannot be shown, in the words of the log; empty when it can. A line
// of fewer than 11 fields, a race date that is no date, or a number too large to sum cannot;
// a blank line and a line without a ticket (field 10 empty) are no votes and can.
std::string TohyoLineFault(std::string_view line);

// The work of one search: the lines read (field 0 replaced by the race key), then the lines,
// races and totals of the result.
class TShushiKanriWork {
 public:
  // `tohyoLogFolder` is the program folder's TohyoLog.
  explicit TShushiKanriWork(std::filesystem::path tohyoLogFolder) : folder_(std::move(tohyoLogFolder)) {}
  TShushiKanriWork(std::filesystem::path tohyoLogFolder, platform::Database& connection)
      : folder_(std::move(tohyoLogFolder)), judge_(connection) {}

  // Empties the work list and the result.
  void Clear();
  // The day file of `day` (yyyymmdd) for kind 0 (central) or 1 (local): every line judged, the
  // file rewritten when a line changed, the lines added to the work list. A missing file adds
  // nothing. A line that cannot be read is left out (and left in the file as it is), a file
  // that cannot be read adds nothing: both are logged and kept for UnreadableMessage, never
  // shown one by one.
  void LoadTohyoLog(const std::string& day, int kind);
  // Every day file of the kind in the month folder whose day lies within from .. to
  // (yyyymmdd texts), in day order.
  void LoadTohyoMonth(int year, int month, int kind, const std::string& from, const std::string& to);
  // Every month of the period, central and then local files; the rewrites finished.
  void LoadPeriod(platform::Date from, platform::Date to);
  // Puts the rewritten day files in place. They are written beside their day files first and
  // replace them only after one flush of the disk for all of them, so that a crash leaves each
  // day file old or new and a long read does not wait for the disk once per file. Also run when
  // the work is destroyed.
  //
  // A day file is never rewritten while a distribution of the raw vote logs is open (it finds
  // its appends by the files' sizes): the first read of a search finishes or takes back an open
  // one, and a search that cannot leaves every file as it is (its lines are judged again at a
  // later read). A day file that grew after it was read is not replaced either.
  void FinishRewrites();
  ~TShushiKanriWork();
  // The line records of the work list, sorted by race key: every line with a ticket ("日付"),
  // or the lines of the given races, of bet type `bakenShubetsu` only when it is not 0 ("詳細").
  // 0, or -999 (logged, and a box in Japanese says the history could not be made).
  int MakeDetailByDate();
  int MakeDetailByRace(const std::vector<TRaceKeyText>& races, std::uint8_t bakenShubetsu);
  // The races and totals of the line records.
  void SumRace();

  // Views of the work list's text, which the work keeps until Clear.
  const std::vector<std::string_view>& WorkList() const { return work_; }
  const std::vector<_DetailBetInfo>& Details() const { return details_; }
  const std::vector<_RaceBetInfo>& Races() const { return races_; }
  const TShushiKanriTotals& Totals() const { return totals_; }
  // Day files rewritten since the last Clear.
  int RewrittenFiles() const { return rewritten_; }
  // The files read since the last Clear that had lines (or were) unreadable, in reading order.
  const std::vector<TUnreadableTohyoFile>& Unreadable() const { return unreadable_; }
  // The one box of a search about them: the files, each with its first unreadable line and how
  // many more, and what the user can do; empty when everything read.
  std::string UnreadableMessage() const;

 private:
  std::filesystem::path DayFile(const std::string& day, int kind) const;
  bool AddDetail(std::string_view workLine);
  // Adds a work line made of `parts` to the work list.
  void AddWorkLine(std::initializer_list<std::string_view> parts);
  // Sorts the work list as text: by race key, then by the rest of the line.
  void SortWork();
  // Keeps a file or folder that could not be read at all (logged with `detail`).
  void NoteUnreadableFile(const std::filesystem::path& file, const std::string& detail);

  std::filesystem::path folder_;
  TTohyoJudge judge_;
  std::vector<std::string_view> work_;
  // The text work_ views: blocks that never move once made, so that a search of many lines
  // neither makes a string for each nor copies them when the list grows or is sorted.
  std::vector<std::unique_ptr<char[]>> workText_;
  char* workTextNext_ = nullptr;  // the first free byte of the last block
  std::size_t workTextFree_ = 0;  // and how many are free
  // Where the lines of each day file read begin in work_ (each file's lines are in file order).
  std::vector<std::size_t> fileStarts_;
  std::vector<_DetailBetInfo> details_;
  std::vector<_RaceBetInfo> races_;
  TShushiKanriTotals totals_;
  int rewritten_ = 0;
  // Whether the distribution was settled for this search, and whether day files may be rewritten.
  bool settled_ = false;
  bool rewritable_ = false;
  struct Rewrite {
    std::filesystem::path written, file;
    std::uintmax_t size = 0;  // of the day file as it was read
  };
  std::vector<Rewrite> pending_;
  std::vector<TUnreadableTohyoFile> unreadable_;
};

// ---- Grid texts ------------------------------------------------------------------------------------

// "有"/"" for a hit race, "○"/"×"/"" for a judged line with and without a payout and an
// unjudged one.
std::vector<std::string> RaceRowTexts(const _RaceBetInfo& race);         // columns 1 .. 10
std::vector<std::string> DetailRowTexts(const _DetailBetInfo& detail);   // columns 1 .. 17
std::vector<std::string> GokeiRowTexts(const TShushiKanriTotals& totals);  // columns 0 .. 7

// ---- Races of the "詳細" search ------------------------------------------------------------------

// The race conditions of the "詳細" search; an empty text or an unset code sets no condition.
struct TShushiKanriJoken {
  std::string JyoCode;
  int Area = 0;  // 1 中央, 2 地方 (used when no racecourse is chosen)
  std::string GradeCode;
  std::optional<int> JuryoCode, ShubetsuCode, JokenCode;
  std::string KigoCode;
  std::optional<int> TrackCode;  // a track of the track table ("詳細指定")
  int Surface = 0;               // 1 芝, 2 ダート, 3 障害
  std::string Kyori1, Kyori2;
  bool KyoriRange = false;
  std::optional<int> WeatherCode;
  std::string Tosu1, Tosu2;
  bool TosuRange = false;
  int Baba = 0;  // 1 .. 4: only races of that going (Ban'ei races always)
};

struct TShushiKanriRaces {
  int Result = 0;       // 0; -900 a box holds no number (Message, Focus); -902 no race; -999 failure
  std::string Message;  // the warning of -900
  int Focus = 0;        // 0 distance box, 1 runner box
  std::vector<TRaceKeyText> Races;  // in date, course, race order
  std::vector<std::string> Days;    // the days of the races, yyyymmdd, each once
};

// The SQL of the race search with its parameters in order (every value bound); -900 with the
// message and box when a distance or runner box holds neither a number nor "*" nor nothing.
int BuildSearchRaceSql(const TShushiKanriJoken& joken, std::string& sql, std::vector<std::string>& params,
                       std::string& message, int& focus);
// The races of the period that meet the conditions, from レース詳細 of `race`. Logs a failure
// ("投票履歴 - レース検索") and says in a box that the search failed.
TShushiKanriRaces SearchRace(platform::Database& race, const TShushiKanriJoken& joken, platform::Date from,
                             platform::Date to);
