// The demo set: its span and its horses' repeated runs, its index day files, and the set-up
// that imports it and makes the aggregation files before the first start.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "platform/AtomicFile.h"
#include "tests/support/TempDir.h"
#include "tools/DemoSetup.h"
#include "tools/Generator.h"
#include "tools/GeneratorIndexFiles.h"
#include "tools/GeneratorWorld.h"

namespace {

namespace fs = std::filesystem;

// Of the runners of `area`'s finished races in the week before today: how many, and how many of
// them ran in an earlier race of the set.
std::pair<int, int> LastWeekRunners(const gen::AreaData& area) {
  const auto weekStart = gen::AddDays(area.today, -7);
  std::map<int, gen::Date> firstRun;
  for (const gen::Race& race : area.races) {
    if (race.extra || race.today) continue;
    for (const gen::Runner& r : race.runners) firstRun.try_emplace(r.horse, race.date);
  }
  int runners = 0, ranBefore = 0;
  for (const gen::Race& race : area.races) {
    if (race.extra || race.today || race.date < weekStart) continue;
    for (const gen::Runner& r : race.runners) {
      ++runners;
      if (firstRun.at(r.horse) < race.date) ++ranBefore;
    }
  }
  return {runners, ranBefore};
}

TEST(DemoSet, SpansFiveWeeksOfRacingWhoseLaterRunnersMostlyRanBefore) {
  const gen::World world = gen::BuildWorld(gen::GeneratorOptions::Demo());
  for (const gen::AreaData* area : {&world.central, &world.local}) {
    SCOPED_TRACE(area->side == gen::Side::Central ? "central" : "local");
    ASSERT_FALSE(area->raceDays.empty());
    // At least a month back: the first race day lies in the fifth week before today.
    EXPECT_LE(area->raceDays.front(), gen::AddDays(area->today, -29));
    EXPECT_GE(area->raceDays.front(), gen::AddDays(area->today, -35));
    const auto [runners, ranBefore] = LastWeekRunners(*area);
    ASSERT_GT(runners, 0);
    EXPECT_GE(ranBefore * 100, runners * 70) << ranBefore << " of " << runners;
  }
}

// Every race of the live day has its line, also those not yet run, and the folders both areas
// share hold the races of both.
TEST(DemoSet, IndexDayFilesCoverTheLiveDayOfBothAreas) {
  TempDir dir("fenlow-demo-index");
  gen::GeneratorOptions o;
  o.days = 1;
  o.centralCourses = 1;
  o.localCourses = 1;
  o.banei = false;
  o.variations = false;
  o.indexUpcoming = true;
  const gen::World world = gen::BuildWorld(o);
  gen::WriteIndexDayFiles({&world.central, &world.local}, dir.path(), true);
  const std::string today = gen::DateText(o.today);
  const auto dayFile = [&](const char* folder) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(dir.path() / folder / today.substr(0, 4) / (today.substr(4) + ".DAT"), bytes))
        << folder;
    return bytes;
  };
  const std::string zrnJra = dayFile("ZRNJRA"), zrnNar = dayFile("ZRNNAR"), bao = dayFile("BAOTOK");
  int todayRaces = 0;
  for (const gen::AreaData* area : {&world.central, &world.local}) {
    for (const gen::Race& race : area->races) {
      if (!race.today || race.extra) continue;
      ++todayRaces;
      EXPECT_NE((area == &world.central ? zrnJra : zrnNar).find(race.Key()), std::string::npos) << race.Key();
      EXPECT_NE(bao.find(race.Key()), std::string::npos) << race.Key();
    }
  }
  EXPECT_GT(todayRaces, 0);
}

// A small set made ready as run-demo.sh does: the databases hold its races, the aggregation
// files are there with rows, the from-times are past the imported files, the index columns are
// set.
TEST(DemoSetup, ImportsTheLinksAndMakesTheAggregationFiles) {
  TempDir home("fenlow-demo-setup");
  gen::GeneratorOptions o = gen::GeneratorOptions::Demo();
  o.spanDays = 9;
  o.centralCourses = 1;
  o.localCourses = 1;
  o.oddsDays = 0;
  o.root = home.path() / "links";
  o.indexDataDir = home.path() / "Data";
  gen::Generator(o).Run();
  const fs::path shipped = fs::path(FENLOW_TEST_DATA) / ".." / ".." / "data";
  fs::create_directories(home.path() / "db");
  fs::copy_file(shipped / "db" / "Course.txt", home.path() / "db" / "Course.txt");
  fs::copy_file(shipped / "Data" / "item.dat", home.path() / "Data" / "item.dat", fs::copy_options::overwrite_existing);
  ASSERT_TRUE(platform::WriteFileAtomically(home.path() / "platform.ini",
                                            "[JVLink]\r\nRoot=links/jv\r\n[NVLink]\r\nRoot=links/nv\r\n"));

  demo_setup::Summary summary;
  std::string error;
  ASSERT_TRUE(demo_setup::SetUpDemoHome(home.path(), summary, error)) << error;

  EXPECT_GT(summary.races, 0);
  EXPECT_GT(summary.runnersRanBefore, 0);
  for (const char* name : {"JRAF0", "JRAMF2", "NARF1", "NARMF0", "BANF0", "BANMF0"}) {
    const fs::path file = home.path() / "Data" / (std::string("ShukeiKetto") + name + ".csv");
    EXPECT_TRUE(fs::exists(file) && fs::file_size(file) > 0) << file;
  }
  EXPECT_GE(summary.aggregationFiles, 6 * 2 + 3 + 2);  // F and MF of six sets, central sire lines, Ban'ei
  std::string ini;
  ASSERT_TRUE(platform::ReadWholeFile(home.path() / "fenloW.ini", ini));
  EXPECT_NE(ini.find("GaibuSisu4SisuKubun=ZRN"), std::string::npos);
  EXPECT_NE(ini.find("FirstTimeFlag=0"), std::string::npos);
  EXPECT_EQ(ini.find("RACE=1990"), std::string::npos);
  std::string items;
  ASSERT_TRUE(platform::ReadWholeFile(home.path() / "Data" / "item.dat", items));
  EXPECT_NE(items.find(",ZRNNAR,"), std::string::npos);
}

}  // namespace
