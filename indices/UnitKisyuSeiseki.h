#pragma once
// Jockey statistics over the last 100 days for every race day of a period, one file a day:
// past use (the race day and the 99 days before it) and current use (the 100 days before it).

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/Database.h"

enum class TKisyuSeisekiMode { Kako = 0, Konkai = 1 };

// The first and last day of the window counted for the day.
std::pair<platform::Date, platform::Date> KisyuSeisekiWindow(TKisyuSeisekiMode mode, platform::Date day);

// Tokei/KisyuSeiseki/<yyyy>/<mm>/<dd>/Kako.csv for past use, Tokei/KisyuSeiseki/<yyyy>/<mm>/<dd>Konkai.csv
// for current use.
std::filesystem::path GetKisyuSeisekiPath(const std::filesystem::path& programDir, TKisyuSeisekiMode mode,
                                          platform::Date day);

// The distinct days with final results in the period, ascending.
std::vector<platform::Date> GetKaisaiDates(platform::Database& db, platform::Date from, platform::Date to);
// The distinct jockey codes with final results on the day, ascending.
std::vector<std::int32_t> GetKisyuCodes(platform::Database& db, platform::Date day);
// "code,short name,mean position,runs" over the window; empty when the jockey has no run in it.
std::string MakeKisyuSeisekiLine(platform::Database& db, std::int32_t kisyuCode, TKisyuSeisekiMode mode,
                                 platform::Date day);

// One file per race day of the period that has at least one line, replacing an earlier one.
// `fail` is called with the step's text and the exception when a query fails; the run goes on.
// Answers the number of files written; throws std::filesystem::filesystem_error or
// std::runtime_error when a file cannot be written.
template <class Fail>
int MakeKisyuSeiseki(platform::Database& db, const std::filesystem::path& programDir, TKisyuSeisekiMode mode,
                     platform::Date from, platform::Date to, Fail&& fail);

void WriteKisyuSeisekiFile(const std::filesystem::path& file, const std::vector<std::string>& lines);

template <class Fail>
int MakeKisyuSeiseki(platform::Database& db, const std::filesystem::path& programDir, TKisyuSeisekiMode mode,
                     platform::Date from, platform::Date to, Fail&& fail) {
  std::vector<platform::Date> days;
  try {
    days = GetKaisaiDates(db, from, to);
  } catch (const std::exception& e) {
    fail(std::string(), e);
  }
  int written = 0;
  for (const platform::Date day : days) {
    std::vector<std::int32_t> codes;
    try {
      codes = GetKisyuCodes(db, day);
    } catch (const std::exception& e) {
      fail(std::string(), e);
    }
    std::vector<std::string> lines;
    for (const std::int32_t code : codes) {
      try {
        if (std::string line = MakeKisyuSeisekiLine(db, code, mode, day); !line.empty()) lines.push_back(std::move(line));
      } catch (const std::exception& e) {
        fail(std::to_string(code), e);
      }
    }
    if (lines.empty()) continue;
    WriteKisyuSeisekiFile(GetKisyuSeisekiPath(programDir, mode, day), lines);
    ++written;
  }
  return written;
}
