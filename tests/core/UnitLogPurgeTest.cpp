// The purge of old logs and live-data day folders by the dates in their names.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/UnitLogPurge.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
}

TEST(UnitLogPurge, DeletesOnlyWhatIsOlderThanItsRetention) {
  TempDir dir;
  const fs::path home = dir.path();
  struct Row {
    const char* path;
    bool kept;
  };
  // Today 2024-12-17; logs are kept 7 days, live data 14.
  const Row rows[] = {
      {"Log/Log20241210.txt", true},   // exactly 7 days old
      {"Log/Log20241209.txt", false},  // 8 days
      {"Log/Log20241209_2.txt", false},
      {"Log/Log20241209.log", true},   // not a text file
      {"Log/Note20241101.txt", true},  // not a log
      {"Log/Log20241301.txt", true},   // no valid date
      {"Log/LogABCDEFGH.txt", true},
      {"IpatLog/Ipat20241209.txt", false},
      {"IpatLog/Ipat20241210a.txt", true},
      {"Sokuho/20241203/a.txt", true},  // 14 days
      {"Sokuho/20241202/a.txt", false},
      {"Sokuho/2024120/a.txt", true},    // name not 8 characters
      {"Sokuho/20241130x/a.txt", true},
      {"Sokuho/20241231/a.txt", true},   // in the future
      {"Sokuho/20241101/sub/a.txt", true},  // a day folder that holds a folder stays
  };
  for (const Row& r : rows) Touch(home / r.path);

  PurgeOldLogs(home, platform::Date{std::chrono::year(2024), std::chrono::month(12), std::chrono::day(17)}, 7, 14);

  for (const Row& r : rows) EXPECT_EQ(fs::exists(home / r.path), r.kept) << r.path;
  EXPECT_FALSE(fs::exists(home / "Sokuho" / "20241202"));
  EXPECT_TRUE(fs::exists(home / "Sokuho" / "20241101"));
  EXPECT_FALSE(fs::exists(home / "Sokuho" / "20241101" / "a.txt"));
}

TEST(UnitLogPurge, FollowsNoLinkOutOfItsFolders) {
  TempDir dir;
  const fs::path home = dir.path();
  Touch(home / "elsewhere" / "keep.txt");
  fs::create_directories(home / "Sokuho");
  fs::create_directory_symlink(home / "elsewhere", home / "Sokuho" / "20200101");
  fs::create_directories(home / "Log");
  fs::create_symlink(home / "elsewhere" / "keep.txt", home / "Log" / "Log20200101.txt");

  PurgeOldLogs(home, platform::Date{std::chrono::year(2024), std::chrono::month(12), std::chrono::day(17)}, 7, 14);

  EXPECT_TRUE(fs::exists(home / "elsewhere" / "keep.txt"));
}

}  // namespace
