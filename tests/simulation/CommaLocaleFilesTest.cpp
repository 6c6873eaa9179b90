// The files keep "." as their decimal point when the process runs under a locale whose decimal
// point is a comma: written and read back, their bytes are those of any other machine.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ClassConfigMakeSisu.h"
#include "core/ProcessFormats.h"
#include "platform/AtomicFile.h"
#include "race/UnitSisuLine.h"
#include "simulation/ClassSimulationJoken.h"
#include "statistics/ClassShukeiFile.h"
#include "tests/support/TempDir.h"

namespace {

class CommaLocaleFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // make test generates this locale (scripts/install-deps.sh).
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
        << "the locale de_DE.UTF-8 is missing: scripts/install-deps.sh generates it";
    // The locale really takes effect: the C library now writes a comma.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", 2.0);
    ASSERT_STREQ(probe, "2,00");
  }
  void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }

  std::string Bytes(const std::filesystem::path& p) {
    std::string b;
    platform::ReadWholeFile(p, b);
    return b;
  }

  TempDir tmp_{"fenlow-comma-locale"};
};

TEST_F(CommaLocaleFilesTest, AggregationRowKeepsItsPointAndItsTwentyEightFields) {
  _ShukeiKetto row;
  row.CourseKey = "05";
  row.TrackKey = 11;
  row.KyoriKey = 1600;
  row.HanshokuNo = 1234567890;
  row.Name = "Sire";
  row.BabaKey = 6;
  row.Chaku[0] = 1;
  row.Chaku[4] = 1;
  row.RaceCount = 2;
  row.ChakuSum = 6.5;
  row.TanHaraimodoshi = 450;
  row.FukuHaraimodoshi = 380;
  const auto file = tmp_ / "ShukeiKettoJRAF0.csv";
  SaveShukeiKetto(file, {row});
  EXPECT_EQ(Bytes(file), "05,11,1600,1234567890,Sire,6,1,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,2,6.50,450,380\r\n");

  std::vector<_ShukeiKetto> read;
  EXPECT_EQ(LoadShukeiKetto(file, read), 0);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].ChakuSum, 6.5);
  EXPECT_EQ(read[0].TanHaraimodoshi, 450);
  EXPECT_EQ(read[0].FukuHaraimodoshi, 380);
}

TEST_F(CommaLocaleFilesTest, SimulationConditionFileRoundTrips) {
  TSimulationJoken saved;
  saved.Joken.SimJokenUma1TanshoOdds1 = "1.5";
  saved.Joken.SimJokenJomeiIndex = 3;
  const auto file = tmp_ / "a.sim";
  ASSERT_EQ(saved.SaveToFile(file), kSimJokenOk);
  const std::string bytes = Bytes(file);
  EXPECT_NE(bytes.find("SimJokenUma1TanshoOdds1=1.5\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("SimJokenJomeiIndex=3\r\n"), std::string::npos);

  TSimulationJoken loaded;
  ASSERT_EQ(loaded.LoadFromFile(file), kSimJokenOk);
  EXPECT_EQ(loaded.Joken.SimJokenUma1TanshoOdds1, "1.5");
  EXPECT_EQ(loaded.Joken.SimJokenJomeiIndex, 3);
}

TEST_F(CommaLocaleFilesTest, IndexDayLineFieldsWriteAndReadWithAPoint) {
  // An index day line: date, course and race, then one "%5.1f" value per horse.
  std::string line = "2024030905" "11";
  for (double v : {3.25, 12.0, -0.5}) line += FormatFixed(v, 1, 5);
  EXPECT_EQ(line, "202403090511  3.2 12.0 -0.5");
  EXPECT_EQ(SisuHorseValue(line, kSisuLayoutA, 1), 3.2);
  EXPECT_EQ(SisuHorseValue(line, kSisuLayoutA, 2), 12.0);
  EXPECT_EQ(SisuHorseValue(line, kSisuLayoutA, 3), -0.5);
  // A comma from another tool's locale is no number.
  EXPECT_EQ(SisuValueOf("  3,2"), 0);
}

TEST_F(CommaLocaleFilesTest, DecimalSettingRoundTrips) {
  TConfigMakeSisu saved(tmp_.path());
  saved.KakoHoseiSuibunKeisuBanei = 12500;  // 1.25
  ASSERT_TRUE(saved.SaveSettings());
  EXPECT_NE(Bytes(tmp_ / "configMS.ini").find("KakoHoseiSuibunKeisuBanei=1.25\r\n"), std::string::npos);

  TConfigMakeSisu loaded(tmp_.path());
  ASSERT_TRUE(loaded.LoadSettings());
  EXPECT_EQ(loaded.KakoHoseiSuibunKeisuBanei, 12500);
}

}  // namespace
