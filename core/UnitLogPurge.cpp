/*
 * Deletes aged log files and live-data day folders below the program folder, judging age by the
 * date in the name and not by file times. PurgeOldLogs hands its folders to two walkers, which go
 * on to delete only when DateInName finds a real calendar date and OlderThan puts it past the
 * retention. Errors are swallowed: a folder that cannot be opened ends its walk at once, and a
 * failed removal leaves the entry for a later run.
 */
#include "core/UnitLogPurge.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/UnitGeneral.h"

namespace fs = std::filesystem;

namespace {

// The date written as yyyymmdd at `at` of the name; none when it is not a valid date.
std::optional<platform::Date> DateInName(std::string_view name, std::size_t at) {
  if (name.size() < at + 8) return std::nullopt;
  int value[3] = {0, 0, 0};
  const std::size_t widths[3] = {4, 2, 2};
  std::size_t pos = at;
  for (int part = 0; part < 3; ++part) {
    for (std::size_t i = 0; i < widths[part]; ++i, ++pos) {
      const char c = name[pos];
      if (c < '0' || c > '9') return std::nullopt;
      value[part] = value[part] * 10 + (c - '0');
    }
  }
  const platform::Date date{std::chrono::year(value[0]), std::chrono::month(static_cast<unsigned>(value[1])),
                            std::chrono::day(static_cast<unsigned>(value[2]))};
  // Eight digits are not enough: 20230230 reads as 2023, 2 and 30 and is refused here.
  if (!date.ok()) return std::nullopt;
  return date;
}

// With days at 30, a date 30 days back stays and one 31 days back goes; a future date has a
// negative age.
bool OlderThan(platform::Date date, platform::Date today, int days) {
  const auto age = std::chrono::sys_days(today) - std::chrono::sys_days(date);
  return age.count() > days;
}

// Deletes the aged "<prefix><yyyymmdd>*.txt" files of a folder.
void PurgeDatedFiles(const fs::path& folder, std::string_view prefix, platform::Date today, int days) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0 || name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0) continue;
    // is_regular_file looks through a link at its target, so links need a test of their own.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    const auto date = DateInName(name, prefix.size());
    if (!date || !OlderThan(*date, today, days)) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

void PurgeLiveDays(const fs::path& folder, platform::Date today, int days) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != 8 || it->is_symlink(ec) || !it->is_directory(ec)) continue;
    const auto date = DateInName(name, 0);
    if (!date || !OlderThan(*date, today, days)) continue;
    DeleteFilesInFolder(it->path());
    // Only an empty folder goes: one that still holds sub-folders stays.
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

}  // namespace

void PurgeOldLogs(const fs::path& programDir, platform::Date today, int logDays, int sokuhoDays) {
  PurgeDatedFiles(programDir / "Log", "Log", today, logDays);
  PurgeDatedFiles(programDir / "IpatLog", "Ipat", today, logDays);
  PurgeLiveDays(programDir / "Sokuho", today, sokuhoDays);
}
