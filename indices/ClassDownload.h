#pragma once
// The download object `Download` (one per run, made by the first outside-index window): the
// producers of the outside-index day files Data/<code>/<yyyy>/<mmdd>.DAT. It splits the CSV
// files fetched from the partner members' service into day files, imports the CSV folders of
// the two outside programs, and fetches the partner service's files (ClassDownloadMiradel.cpp).
// It also carries what a fetch shares with its callers: the cancel mark, the job and the last
// result.
//
// Source rows are taken as bytes (Shift-JIS); a race id becomes part of a path only after it was
// found to be sixteen characters whose first eight are the digits of a real date.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

// One line of a day file: the race key from a 16-character race id and the values of horses
// 1..18, each "%5.1f" cut to five characters, a horse without a value left blank.
// Layout A: key (12) + 18 values (90) + `tail` (21 characters). Layout B: the kind mark first.
std::string GaibuSisuLineA(std::string_view raceId, const std::vector<std::string>& values,
                           char tail = ' ');
std::string GaibuSisuLineB(char kindMark, std::string_view raceId, const std::vector<std::string>& values);
// Layout A from a 12-character race key (yyyymmdd, course code, race number).
std::string GaibuSisuKeyLine(std::string_view key, const std::vector<std::string>& values, char tail);
// "%5.1f" of the value, cut to its first five characters ("1234.5" gives "1234.").
std::string GaibuSisuValueText(double value);
// A field read as a decimal number (an optional sign, digits, a point); false for anything
// else, an empty field and a number that is not finite included.
bool ReadGaibuSisuNumber(std::string_view field, double& value);
// Writes the lines as the whole file (each ending CR LF) through a temporary file, the folders
// made when missing. Throws with the file's name when it cannot be written. Without `sync` the
// file is not flushed: for runs that write many files and sync the file system at their end.
void SaveDayLines(const std::filesystem::path& file, const std::vector<std::string>& lines, bool sync = true);
// True when the first eight characters are digits that make a real date (yyyymmdd).
bool IsGaibuSisuDate(std::string_view raceId);

class TDownload {
 public:
  // `programDir` is the program folder; its Temp folder is made when missing.
  explicit TDownload(std::filesystem::path programDir);

  // ---- State a fetch shares with its callers -------------------------------------------------
  bool CancelRequested = false;
  std::string JobCode;
  std::string JobName;
  bool SingleJob = false;
  std::int32_t LastResult = 0;

  // Where AddLog lines go: the outside-index window's log while that window is open; nowhere
  // otherwise.
  std::function<void(const std::string&)> LogSink;
  // The folder-browse dialog of the folder import: answers true and the chosen folder, or false
  // when the user cancels. Without it the choice counts as cancelled.
  std::function<bool(const std::string& caption, std::string& folder)> BrowseFolder;

  void AddLog(const std::string& text) const;

  // ---- Splitters: Temp/temp<JobCode>.csv into the day files of folder JobCode ---------------
  // 0 done, -902 no downloaded file, -901 cancelled, -999 failure.
  int SeparateFileMVN(const std::string& jobCode);
  int SeparateFileZRN(const std::string& jobCode);
  int SeparateFilePLX(const std::string& jobCode);
  int SeparateFileQXI(const std::string& jobCode);

  // ---- Folder import of the two outside programs ("ALG" or "KAT") ----------------------------
  // 0 done (also when the folder choice was cancelled or no file was found), -901 cancelled,
  // -999 failure.
  int ImportTargetGaibuSisu(const std::string& code);

  // Row validation of the checked sources; logs the reason of a refusal.
  bool CheckGaibuSisuRow(const std::vector<std::string>& fields) const;

  // ---- The partner members' service (ClassDownloadMiradel.cpp) -------------------------------
  // The stored member ID and password are both non-empty.
  bool HasMemberAccount() const;
  static std::string GetServiceValue(std::string_view jobCode);
  static std::string GetVenueCode(std::string_view jobCode);
  // The request of a job: real time, or past data for the days first..last. The member ID and
  // password are percent-encoded; the text is never logged.
  std::string MiradelUrl(std::string_view jobCode, bool past, platform::Date first = {},
                         platform::Date last = {}) const;
  // Every job of the list in order while the cancel mark is off; the last job's answer, -901
  // when the mark stopped the list before a job. A period that is not set (a date that is not
  // ok) means real-time data only.
  int DownloadJobs(const std::vector<std::string>& jobs, platform::Date first, platform::Date last);
  int DownloadJob(const std::string& jobCode, platform::Date first, platform::Date last);
  int DownloadMiradelReal(const std::string& jobCode);
  int DownloadMiradelKako(const std::string& jobCode, platform::Date first, platform::Date last);
  // GET of the URL into the file: 0 saved, -900 no reply, a status other than 200 or a failure,
  // -9000..-9009 refusals. With `rowsEndWithLineEnd` the bytes after the reply's last line end
  // are a cut row: dropped and logged.
  int DownloadToTemp(const std::string& jobName, const std::string& url, const std::filesystem::path& file,
                     bool rowsEndWithLineEnd = false);
  // The reply rows of the job code's index each end with a line end (MVN), so that a last line
  // without one is a cut row.
  static bool RowsEndWithLineEnd(std::string_view jobCode);
  // The splitter of the job code's index (MVN, ZRN, PLX, QXI); -999 for another index.
  int SeparateFile(const std::string& jobCode);

  const std::filesystem::path& ProgramDir() const { return programDir_; }
  std::filesystem::path TempFolder() const { return programDir_ / "Temp"; }
  std::filesystem::path TempFile(const std::string& jobCode) const;
  // Data/<code>/<yyyy>/<mmdd>.DAT under the program folder.
  std::filesystem::path DayFilePath(const std::string& code, std::string_view yyyy, std::string_view mmdd) const;

 // What tells the four splitters and the folder import apart.
  struct SplitKind;

 private:
  int Separate(const SplitKind& kind, const std::string& jobCode);
  // Turns the lines of one source into day-file lines grouped by the race date, then writes
  // every day's file whole. Throws on a failure (a 19th horse, a file that cannot be written).
  void SplitLines(const std::vector<std::string>& lines, const SplitKind& kind, const std::string& code,
                  bool logFiles);
  int DownloadMiradel(const std::string& jobCode, bool past, platform::Date first, platform::Date last);

  std::filesystem::path programDir_;
};

// The run's download object; nullptr until the first outside-index window makes it.
extern TDownload* Download;
// Makes the download object on first use; it lives until the end of the run.
TDownload& EnsureDownload(const std::filesystem::path& programDir);
