#pragma once
// What the per-race task writes beyond single lines: the three fixed-width tables of the race
// (runners; sire and dam-sire results; indices), the bets the トリガミ avoidance removed, the
// text listing configured outside indices the race lacks. Widths are Shift-JIS bytes, as the run-log file is read.

#include <string>
#include <vector>

#include "autobet/ClassAutoHandleLog.h"
#include "platform/Clock.h"

class TRace;
class TTempKaime;

// The three tables with their titles, dashes, headers and one line per entry (scratched
// runners included); an empty line after the first and the second. `prefix` is the course
// name, race number "%.2d", "R" and a blank.
std::vector<std::string> MakeRaceTables(const TRace& race, const std::string& prefix);

// The removed bets between two lines of 40 dashes; nothing when none was removed.
void LogTorigamiReport(TAutoHandleLog& log, const TTempKaime& temp);

// "【指数存在チェック】" and one line per configured outside-index slot that the race has no
// data of; empty when none is missing.
std::string MakeSisuCheckText(const TRace& race);

// The blog pick text of a win-bet composition: an empty line and the race's heading before its
// first pick, then per pick its number and name, its sire and the sire's results, an empty line.
void AddBlogPickHeading(const TRace& race, std::vector<std::string>& list);
void AddBlogPick(const TRace& race, int umaban, std::vector<std::string>& list);

// The blog notice of the race's runners of the sire line "インリアリティ": six heading lines while
// the list is empty, then three lines per runner. The two addresses are the sire line's page and
// the horse database site (the horse's page is its address + "horse/" + number + "/").
void AddBlogKeito(const TRace& race, platform::Date runDay, const std::string& keitoUrl, const std::string& horseSiteUrl,
                  std::vector<std::string>& list);
