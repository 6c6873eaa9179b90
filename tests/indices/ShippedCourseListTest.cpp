// The course list the installation ships (data/db/Course.txt): its lines in the layout the
// standard-time tools read, a line for every course the data generator races on, and the
// standard and reference times of a generated set computed over it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "import/ClassTablesNV.h"
#include "indices/UnitKijunTime.h"
#include "platform/AtomicFile.h"
#include "race/UnitRaceFiles.h"
#include "tests/race/RaceLoadTestSupport.h"
#include "tools/GeneratorWorld.h"

namespace {

namespace fs = std::filesystem;

fs::path ShippedCourseList() { return fs::path(FENLOW_TEST_DATA).parent_path().parent_path() / "data" / "db" / "Course.txt"; }

std::vector<std::string> ShippedLines() {
  std::vector<std::string> lines;
  EXPECT_TRUE(ReadSjisLines(ShippedCourseList(), lines));
  return lines;
}

// The course line of a race: course code, track code as two digits, distance as four.
std::string LineOf(const gen::Race& race) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%04d", race.track, race.distance);
  return race.course + buf;
}

// Every line is eight ASCII digits ended by CR LF: racecourse code, track code, distance.
TEST(ShippedCourseList, LinesInTheCourseLayout) {
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(ShippedCourseList(), bytes));
  ASSERT_EQ(bytes.size() % 10, 0u);
  for (std::size_t at = 0; at < bytes.size(); at += 10) {
    for (std::size_t i = 0; i < 8; ++i) EXPECT_TRUE(bytes[at + i] >= '0' && bytes[at + i] <= '9') << at;
    EXPECT_EQ(bytes.substr(at + 8, 2), "\r\n") << at;
  }
  const std::vector<std::string> lines = ShippedLines();
  EXPECT_EQ(lines.size(), bytes.size() / 10);
  // Sorted and without a line twice.
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size());

  struct Row {
    const char* line;
    const char* course;
    int track;
    int kyori;
  };
  // Tokyo turf 1600 (left-handed), Niigata's straight 1000, Nakayama turf outer 1200, Ohi dirt
  // 1200, Urawa dirt 800, Morioka turf 1000, Ban'ei 200.
  for (const Row& r : {Row{"05111600", "05", 11, 1600}, Row{"04101000", "04", 10, 1000},
                       Row{"06181200", "06", 18, 1200}, Row{"44241200", "44", 24, 1200},
                       Row{"42230800", "42", 23, 800}, Row{"35111000", "35", 11, 1000},
                       Row{"83290200", "83", 29, 200}}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), r.line), lines.end()) << r.line;
    const TKijunCourseLine c = ParseKijunCourseLine(r.line);
    EXPECT_EQ(c.Course, r.course) << r.line;
    EXPECT_EQ(c.Track, r.track) << r.line;
    EXPECT_EQ(c.Kyori, r.kyori) << r.line;
  }
  // Every racecourse of central racing, the local ones the generator races on, and Ban'ei.
  std::set<std::string> courses;
  for (const std::string& l : lines) courses.insert(l.substr(0, 2));
  for (const char* c : {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "30", "35", "36", "42", "43",
                        "44", "45", "46", "47", "48", "50", "51", "54", "55", "83"}) {
    EXPECT_EQ(courses.count(c), 1u) << c;
  }
}

// Every race of a generated set, central, local and Ban'ei, runs on a course of the list. The
// extra races (a local race through the central link, an overseas race, a race under a wrong
// key) are no final results of a course.
TEST(ShippedCourseList, EveryGeneratedCourseHasItsLine) {
  const std::vector<std::string> lines = ShippedLines();
  const std::set<std::string> list(lines.begin(), lines.end());
  gen::GeneratorOptions o;
  o.seed = 5;
  o.days = 12;
  o.centralCourses = 10;
  o.localCourses = 14;
  const gen::World world = gen::BuildWorld(o);
  std::set<std::string> raced;
  for (const gen::AreaData* area : {&world.central, &world.local}) {
    for (const gen::Race& race : area->races) {
      if (race.extra) continue;
      raced.insert(LineOf(race));
      EXPECT_EQ(list.count(LineOf(race)), 1u) << LineOf(race);
    }
  }
  EXPECT_GT(raced.size(), 200u);
  EXPECT_EQ(raced.count("83290200"), 1u);
}

// The standard-time and reference-time runs over the shipped list and an imported generated set:
// exactly the course lines with races under each run's conditions get a time.
class ShippedCourseListTimes : public race_test::RaceDbFixture {};

TEST_F(ShippedCourseListTimes, GeneratedRacesGetTheirTimes) {
  TempDir data{"fenlow-course-gen"};
  gen::GeneratorOptions o;
  o.root = data.path();
  o.seed = 9;
  o.days = 4;
  o.centralCourses = 3;
  o.localCourses = 4;
  o.live = false;
  o.oddsDays = 0;
  o.variations = false;
  gen::Generator(o).Run();
  std::vector<std::string> failures = race_test::ImportCentralRoot(gen::Generator::CentralRoot(data.path()));
  {
    TNVTables local;
    for (std::string& f : race_test::ImportStored(local, gen::Generator::LocalRoot(data.path())))
      failures.push_back(std::move(f));
  }
  ASSERT_TRUE(failures.empty()) << failures.front();

  // The runs' conditions applied to the generated races: good going of the race's surface;
  // standard times also the first two meetings on turf, and by class (maidens over jumps,
  // the 1勝 class otherwise) in central racing, the prize in local racing.
  std::set<std::string> kijun, hyojun;
  const gen::World world = gen::BuildWorld(o);
  for (const gen::AreaData* area : {&world.central, &world.local}) {
    for (std::size_t k = 0; k < area->races.size(); ++k) {
      const gen::Race& race = area->races[k];
      if (race.extra || race.state != gen::RaceState::Finished || static_cast<int>(k) == area->storedARace) continue;
      const int course = std::stoi(race.course);
      const bool good = race.track <= 22 ? race.turfGoing == 1
                        : race.track <= 49 ? race.dirtGoing == 1
                        : race.track <= 80 ? race.turfGoing == 1
                                           : true;
      if (!good) continue;
      if (course < 11) hyojun.insert(LineOf(race));
      if (race.course == "83" || (race.track <= 22 && race.kai > 2)) continue;
      if (course > 10 ? race.prize[0] > 5000000 : race.joken != (race.track > 49 ? 703 : 5)) continue;
      kijun.insert(LineOf(race));
    }
  }
  ASSERT_FALSE(kijun.empty());
  ASSERT_FALSE(hyojun.empty());

  const std::vector<std::string> courses = ShippedLines();
  const auto noStep = [](int) {};
  const auto fail = [](const std::string& course, const std::exception& e) { ADD_FAILURE() << course << e.what(); };
  const platform::Date from = race_test::Ymd(1986, 1, 1), to = race_test::Ymd(2030, 12, 31);
  std::size_t banei = 0;
  for (const std::string& l : courses) banei += l.starts_with("83") ? 1 : 0;
  const std::vector<std::string> k = MakeKijunTimeLines(dmdKV->conRace, from, to, {}, courses, {}, noStep, fail);
  ASSERT_EQ(k.size(), courses.size() - banei);
  std::set<std::string> timed;
  for (const std::string& line : k) {
    ASSERT_EQ(line.size(), 12u) << line;
    if (line.substr(8) != "0000") timed.insert(line.substr(0, 8));
  }
  EXPECT_EQ(timed, kijun);

  const std::vector<std::string> h = MakeHyojunTimeLines(dmdKV->conRace, from, to, {}, courses, noStep, fail);
  timed.clear();
  std::size_t central = 0;
  for (const std::string& l : courses) central += std::stoi(l.substr(0, 2)) < 11 ? 1 : 0;
  ASSERT_EQ(h.size(), central);
  for (const std::string& line : h) {
    ASSERT_TRUE(line.size() == 8 || line.size() == 15) << line;
    if (line.size() == 15) timed.insert(line.substr(0, 8));
  }
  EXPECT_EQ(timed, hyojun);
}

}  // namespace
