#pragma once
// The condition list of the automatic-betting window without the window: the list file
// (`AutoHandleJoken.dat`, one condition line per row, Shift-JIS, CR LF), the texts of a list row,
// the columns that are hidden while every row shows "*" in them, and the small questions the run
// asks of the list (the courses of the day's race query, whether a Rakuten login is needed).

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Clock.h"

class TAutoHandleJoken;
namespace platform {
class Database;
}

// Columns of the list: 0 the row header, 1 対象 (check box), 2 .. 20 the texts, 21 the line.
inline constexpr int kJokenListCols = 22;
inline constexpr int kJokenListLineCol = 21;
inline constexpr const char* kJokenListFileName = "AutoHandleJoken.dat";

// One list row's cells, indexed by column; cell 1 is "1" for a ticked row, "0" otherwise.
using JokenListRow = std::array<std::string, kJokenListCols>;

// Column headers and widths in pixels as the window sets them when it opens.
struct JokenListColumn {
  const char* header;
  int width;
  enum Align { Left, Centre, Right } align;
};
const std::array<JokenListColumn, kJokenListCols>& JokenListColumns();

// The eleven columns narrowed to width 0 while every row shows "*" in them.
inline constexpr std::array<int, 11> kJokenListHideCols = {3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 19};

// Reads the line into `joken` (`TAutoHandleJoken::LoadFromLine`, which throws for a line it
// refuses) and answers the row that shows it.
JokenListRow LoadJokenRow(TAutoHandleJoken& joken, std::string_view line);

// The lines of a list or condition file; a missing file gives none. False when the file exists
// but cannot be read (throws platform::ConversionError for bytes that are not Shift-JIS).
bool ReadJokenLines(const std::filesystem::path& file, std::vector<std::string>& lines);
// A list or condition file read whole: every line converted and made into its row before
// anything uses one, so that a file that fails anywhere replaces nothing.
struct JokenFileRead {
  std::vector<JokenListRow> rows;  // one per condition line, in file order
  int failedLine = 0;              // the line (from 1) that failed; 0 when the file as a whole did
  std::string reason;              // why, in words for the user; empty when every line was read
  bool Ok() const { return reason.empty(); }
};
// Reads the file with `joken` (it holds the last line read afterwards). A missing file gives no
// row; a line without any item (blank) is no condition and is passed over. Never throws.
JokenFileRead ReadJokenFile(TAutoHandleJoken& joken, const std::filesystem::path& file);

// The amount of a stop-limit box: empty (blanks only) is 0, no limit; otherwise a whole number
// of yen from 0 to 2,147,483,647, full-width digits read as their digits and commas allowed
// between groups of three ("5,000", "５，０００"). Nothing for any other text ("5000円", "-5000",
// "1.5", "50,00"): a limit the user typed is never read as no limit.
std::optional<std::int64_t> ReadStopLimit(std::string_view text);

// Writes the lines whole (a temporary file renamed over the old one); no line deletes the file.
// False, with the reason in `error`, when the file cannot be written or deleted, or a line does
// not fit Shift-JIS.
bool WriteJokenLines(const std::filesystem::path& file, const std::vector<std::string>& lines,
                     std::string* error = nullptr);

// For each of kJokenListHideCols whether it is hidden: every row shows "*" there, and there is
// at least one row.
std::array<bool, 11> CheckHideColumns(const std::vector<JokenListRow>& rows);

// True when a ticked row votes outside central racing.
bool NeedRakutenLogin(const std::vector<JokenListRow>& rows);

// The date of an aggregation period as text: Year empty gives empty; then year only, year and
// month, or the whole date, each followed by `suffix`.
std::string FormatKikanDate(std::string_view year, std::string_view month, std::string_view day,
                            std::string_view suffix);

// The field of a condition by its name (the editor's control name without its kind prefix);
// nullptr when the condition has no field of that name and kind.
std::string* JokenTextField(TAutoHandleJoken& joken, std::string_view name);
bool* JokenFlagField(TAutoHandleJoken& joken, std::string_view name);
std::int32_t* JokenIntField(TAutoHandleJoken& joken, std::string_view name);

// A from/to pair of a runner page: the field base name (the fields are `Uma`N + base + "1"/"2"),
// the values an empty or unreadable box stands for, and whether the numbers are decimals (the
// odds rounded to one decimal place first).
struct JokenPairRule {
  const char* base;
  double from;
  double to;
  enum Kind { Integer, Decimal, Rounded } kind;
};
// The pairs of the runner pages in the order the editor checks them.
const std::vector<JokenPairRule>& JokenPairRules();
// Whether the pair is in order (to >= from), each text counting as its default when it is no
// number of the pair's kind.
bool JokenPairInOrder(const JokenPairRule& rule, std::string_view fromText, std::string_view toText);

// The finishing order of a race's result mail: "[着順]", then one line "<place>着 <name>" per
// place: (i, "未確定") for the first min(starters, 5) places until a result is known, replaced
// from the first by the confirmed (place, name) rows (dead heats on lines of their own); at most
// ten lines.
std::string ChakujunText(int starters, const std::vector<std::pair<int, std::string>>& confirmed);
// The same text of a race from its confirmed places 1 .. 5 in the race database; each step of
// the reading is handed to `log`. Empty (with the failure logged) when the reading fails.
std::string ReadChakujunText(platform::Database& db, const std::string& keibajoCode, int raceNo,
                             platform::Date raceDate, int starters, const std::function<void(const std::string&)>& log);
