#pragma once
// The other program's two scores per runner (得点 and 予想タイム指数), read from its Access
// database, written as TARGET's race-unit outside-index CSV files, one per meeting day:
// SISU/得点/GAIBUyyyymmdd.CSV ("%.0f") and SISU/予想タイム指数/GAIBUyyyymmdd.CSV ("%.1f").
// Central races only; a line is the 12-character race ID and the values in horse-number order.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/AccessDatabase.h"
#include "platform/Clock.h"

// ---- Shared with the outside-index window's import of the same database -----------------------
// The date as the database's 年月日 column reads ("yyyy/mm/dd 00:00:00").
std::string BaoZDateText(platform::Date date);
// A value read as text; Null or one that does not read as a number counts 0.
double BaoZNumber(const std::optional<std::string>& text);
// Opens BaoZ.mdb of the folder, or BaoZ.ex.mdb beside it when the first lacks the runners'
// table; the error boxes of a missing or unreadable file. 0, or -900. `log` gets the line naming
// the file read.
int OpenBaoZFile(platform::AccessDatabase& db, const std::filesystem::path& folder,
                 const std::function<void(const std::string&)>& log);
// The error box of a file that is no database the reader can read; -900.
int RefuseBaoZFile(const std::string& file);
// A file whose rows could not be read at all: its error-log entry and RefuseBaoZFile; -900.
int BaoZUnreadable(const platform::AccessDatabase& db, const platform::AccessDatabaseUnreadable& e);
// After a read that left damaged rows out: the line for `log` and the error-log entry.
void NoteBaoZDamagedRows(const platform::AccessDatabase& db, const std::function<void(const std::string&)>& log);

class TBaoExport {
 public:
  explicit TBaoExport(std::filesystem::path programDir) : programDir_(std::move(programDir)) {}

  std::string DBFolder;
  platform::Date StartDate{};
  platform::Date EndDate{};
  // Where AddLog lines go (the window's log).
  std::function<void(const std::string&)> LogSink;

  int OpenBaoDatabase(platform::AccessDatabase& db);
  // 0, -902 (no record in the period), -900 (the file could not be read; its box shown) or -999
  // (logged).
  int ImportBaoGaibuSisu(platform::AccessDatabase& db);
  // 4 another day than the previous race ID, 3 another race, 1 horse number 1, else 2.
  static int ClassifyRecord(const std::string& raceId, const std::string& previous, int umaban);

  std::filesystem::path TokutenPath(const std::string& yyyymmdd) const;
  std::filesystem::path TimeSisuPath(const std::string& yyyymmdd) const;

 private:
  void AddLog(const std::string& text) const {
    if (LogSink) LogSink(text);
  }
  void WriteDay(const std::string& yyyymmdd);

  std::filesystem::path programDir_;
  std::vector<std::string> tokuten_, timeSisu_;
};
