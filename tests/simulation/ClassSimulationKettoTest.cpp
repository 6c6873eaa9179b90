/*
 * Checks how aggregated results per sire are loaded from CSV and attached to the runners of a
 * race. Each file-based test writes a small table into a temporary Data folder, loads it for a
 * course and level, then runs a lookup that fills the runners' result blocks and the race's
 * average run count. The load has to come before the lookup, because the lookup reads the rows the
 * reader currently holds. Other cases cover the rate arithmetic, missing or malformed files, and
 * when a cached table is read again.
 */
#include "simulation/ClassSimulationKetto.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "platform/AtomicFile.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/SettingKeyValues.h"
#include "tests/support/TempDir.h"

namespace {

// One aggregation line: key columns, then 1st, 2nd, 3rd places, runs and the payout totals.
std::string Line(const std::string& course, int track, int kyori, long long hno, const std::string& name, int baba,
                 int c1, int c2, int c3, int runs, int tan, int fuku) {
  // The row has 28 fields: 6 key columns, 18 finishing places, then runs, a fixed 0.00, and the
  // two payout sums.
  std::string s = course + "," + std::to_string(track) + "," + std::to_string(kyori) + "," + std::to_string(hno) +
                  "," + name + "," + std::to_string(baba) + "," + std::to_string(c1) + "," + std::to_string(c2) +
                  "," + std::to_string(c3);
  for (int i = 4; i <= 18; ++i) s += ",0";
  return s + "," + std::to_string(runs) + ",0.00," + std::to_string(tan) + "," + std::to_string(fuku) + "\r\n";
}

class SimKettoTest : public ::testing::Test {
 protected:
  // Config must point at a live object before the reader is built. Runners 1 and 2 share sire 1001
  // and runner 3 has 2002, so one race shows both a shared row and a separate one.
  void SetUp() override {
    std::filesystem::create_directories(dir_.path() / "Data");
    config_ = std::make_unique<TConfig>(dir_.path(), dir_.path() / "user");
    Config = config_.get();
    race_ = std::make_unique<TRace>(0, 0);
    race_->KeibajoCode = "05";
    race_->TrackCode = 11;
    race_->Kyori = 1600;
    race_->BabaCode = 1;
    race_->TorokuTosu = 3;
    race_->Member[1].ChichiHanshoku = 1001;
    race_->Member[2].ChichiHanshoku = 1001;
    race_->Member[3].ChichiHanshoku = 2002;
    ketto_ = std::make_unique<TSimulationKetto>(*config_);
  }
  // Runs before the fixture's members are destroyed, so the global never points at a deleted
  // config.
  void TearDown() override { Config = nullptr; }
  void Write(const std::string& name, const std::string& lines) { WriteBytes(dir_.path() / "Data" / name, lines); }

  // Members are destroyed in reverse order: the reader goes before the config it was built from,
  // and the folder goes last.
  TempDir dir_{"fenlow-simketto"};
  platform::ScopedScriptedDialogs dialogs_;
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TRace> race_;
  std::unique_ptr<TSimulationKetto> ketto_;
};

TEST_F(SimKettoTest, Level0UsesTheCourseTrackAndDistance) {
  Write("ShukeiKettoJRAF0.csv", Line("05", 11, 1600, 1001, "A", 5, 3, 2, 4, 20, 1230, 2010) +
                                    Line("05", 11, 1800, 2002, "B", 5, 9, 9, 9, 10, 0, 0) +
                                    Line("06", 11, 1600, 2002, "B", 5, 9, 9, 9, 10, 0, 0));
  ketto_->LoadKettoShukeiF("05", 0);
  EXPECT_EQ(ketto_->RaceKey(*race_, 0), "05111600");
  ketto_->LookupKettoSeisekiF(*race_, 0);
  const _KettoSeiseki& s = race_->Member[1].ChichiSeiseki;
  EXPECT_TRUE(s.Found);
  EXPECT_EQ(s.Chaku1, 3);
  EXPECT_EQ(s.Runs, 20);
  // The place rates are cumulative: 3/20 is 15%, (3+2)/20 is 25% and (3+2+4)/20 is 45%. The
  // returns divide the payout sums by runs: 1230/20 is 61.5 and 2010/20 is 100.5.
  EXPECT_DOUBLE_EQ(s.ShoRitsu, 15.0);
  EXPECT_DOUBLE_EQ(s.RentaiRitsu, 25.0);
  EXPECT_DOUBLE_EQ(s.FukushoRitsu, 45.0);
  EXPECT_DOUBLE_EQ(s.TanKaishu, 61.5);
  EXPECT_DOUBLE_EQ(s.FukuKaishu, 100.5);
  EXPECT_TRUE(race_->Member[2].ChichiSeiseki.Found);  // same sire: same block
  EXPECT_FALSE(race_->Member[3].ChichiSeiseki.Found);  // other distance and course only
  // Runner 3 has no row and stays out of the divisor: (20+20)/2 is 20, whereas counting it as zero
  // would give 13.3.
  EXPECT_DOUBLE_EQ(race_->KettoAvgRuns, 20.0);          // the row counted for both entries
}

TEST_F(SimKettoTest, Level2UsesAreaTrackGroupAndDistanceClass) {
  Write("ShukeiKettoJRAF2.csv", Line("71", 71, 7200, 1001, "A", 5, 1, 0, 0, 10, 0, 0) +
                                    Line("71", 71, 7200, 2002, "B", 5, 0, 0, 0, 30, 0, 0) +
                                    Line("71", 72, 7200, 1001, "A", 5, 5, 0, 0, 5, 0, 0));
  ketto_->LoadKettoShukeiF("05", 2);
  EXPECT_EQ(ketto_->RaceKey(*race_, 2), "71717200");
  ketto_->LookupKettoSeisekiF(*race_, 2);
  EXPECT_EQ(race_->Member[1].ChichiSeiseki.Runs, 10);
  EXPECT_EQ(race_->Member[3].ChichiSeiseki.Runs, 30);
  // The average is per runner, not per row: sire 1001's 10 runs count twice. The track 72 row has
  // a different key, so its 5 runs don't enter.
  EXPECT_DOUBLE_EQ(race_->KettoAvgRuns, (10 + 10 + 30) / 3.0);
}

TEST_F(SimKettoTest, ShortDistanceRowsAreFound) {
  race_->KeibajoCode = "42";
  race_->TrackCode = 23;
  race_->Kyori = 800;
  Write("ShukeiKettoNARF0.csv", Line("42", 23, 800, 1001, "A", 5, 2, 0, 0, 8, 0, 0) +
                                    Line("42", 23, 1000, 1001, "A", 5, 0, 0, 0, 4, 0, 0) +
                                    Line("42", 23, 2600, 2002, "B", 5, 0, 0, 0, 4, 0, 0));
  ketto_->LoadKettoShukeiF("42", 0);
  // The load reorders the rows, since 800 was written first. As text, "1000" < "2600" < "800", yet
  // the search key pads the distance to "0800"; a search that assumed padded order would look at
  // the wrong end.
  EXPECT_EQ(ketto_->RowsF().front().KyoriKey, 1000);  // text order: 800 m comes last
  EXPECT_EQ(ketto_->FindShukeiKeyF("42230800"), 2);
  ketto_->LookupKettoSeisekiF(*race_, 0);
  EXPECT_EQ(race_->Member[1].ChichiSeiseki.Runs, 8);
  EXPECT_FALSE(race_->Member[3].ChichiSeiseki.Found);
}

TEST_F(SimKettoTest, NoRunsGiveZeroRates) {
  _ShukeiKetto row;
  // A win and a payout with no runs set make the numerators nonzero, so an unguarded division
  // would give infinity instead of 0.
  row.Chaku[0] = 1;
  row.TanHaraimodoshi = 500;
  _KettoSeiseki s;
  FillKettoSeiseki(row, s);
  EXPECT_TRUE(s.Found);
  for (double v : {s.ShoRitsu, s.RentaiRitsu, s.FukushoRitsu, s.TanKaishu, s.FukuKaishu}) EXPECT_EQ(v, 0.0);
}

TEST_F(SimKettoTest, GoingAndNoMatchKeepTheAverage) {
  // A preset value shows that a lookup without matches leaves the average alone rather than
  // resetting it to 0.
  race_->KettoAvgRuns = 12.5;
  race_->BabaCode = 4;  // 不良: key 6 (良 or 稍重) does not fit
  Write("ShukeiKettoJRAF0.csv", Line("05", 11, 1600, 1001, "A", 6, 3, 2, 4, 20, 0, 0));
  ketto_->LoadKettoShukeiF("05", 0);
  ketto_->LookupKettoSeisekiF(*race_, 0);
  EXPECT_FALSE(race_->Member[1].ChichiSeiseki.Found);
  EXPECT_DOUBLE_EQ(race_->KettoAvgRuns, 12.5);
}

TEST_F(SimKettoTest, MissingFileAndShortLine) {
  ketto_->LoadKettoShukeiMF("05", 1);
  EXPECT_TRUE(ketto_->RowsMF().empty());
  // This line stops after the six key columns. A missing file counts as an empty table, but a
  // truncated row is an error.
  Write("ShukeiKettoJRAMF1.csv", "05,11,1600,1001,A,5\r\n");
  EXPECT_THROW(ketto_->LoadKettoShukeiMF("05", 1), std::runtime_error);
}

// The tables are kept between readers while a file is unchanged: a file saved again (a new file
// renamed over it, as the aggregation window saves) or rewritten in place to another size is
// read again by the next load, and a file removed leaves the table empty. Files are dated back:
// one changed within the last second is read at every load.
TEST_F(SimKettoTest, ChangedFileIsReadAgain) {
  const auto file = dir_.path() / "Data" / "ShukeiKettoJRAF0.csv";
  int minutes = 60;
  const auto age = [&] {
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(minutes));
    // Successive versions are dated 60, 50 and 40 minutes back, so each has its own timestamp and
    // all are older than the one-second window.
    minutes -= 10;
  };
  Write("ShukeiKettoJRAF0.csv", Line("05", 11, 1600, 1001, "A", 5, 1, 0, 0, 10, 0, 0));
  age();
  ketto_->LoadKettoShukeiF("05", 0);
  TSimulationKetto other(*config_);
  other.LoadKettoShukeiF("05", 0);
  ASSERT_EQ(other.RowsF().size(), 1u);
  EXPECT_EQ(&other.RowsF(), &ketto_->RowsF());  // one table for both readers

  // The new row has the same byte length as the old one, so file size alone can't reveal this
  // change.
  platform::WriteFileAtomically(file, Line("05", 11, 1600, 1001, "A", 5, 2, 0, 0, 20, 0, 0));
  age();
  ketto_->LoadKettoShukeiF("05", 0);
  ASSERT_EQ(ketto_->RowsF().size(), 1u);
  EXPECT_EQ(ketto_->RowsF()[0].RaceCount, 20);
  // The reload must not alter or free the shared table while another reader still refers to it.
  EXPECT_EQ(other.RowsF()[0].RaceCount, 10);  // a loaded reader keeps what it loaded

  Write("ShukeiKettoJRAF0.csv", Line("05", 11, 1600, 1001, "A", 5, 3, 0, 0, 300, 0, 0) +
                                    Line("05", 11, 1600, 2002, "B", 5, 0, 0, 0, 4, 0, 0));
  age();
  ketto_->LoadKettoShukeiF("05", 0);
  ASSERT_EQ(ketto_->RowsF().size(), 2u);
  ketto_->LookupKettoSeisekiF(*race_, 0);
  EXPECT_EQ(race_->Member[1].ChichiSeiseki.Runs, 300);
  EXPECT_EQ(race_->Member[3].ChichiSeiseki.Runs, 4);

  std::filesystem::remove(file);
  ketto_->LoadKettoShukeiF("05", 0);
  EXPECT_TRUE(ketto_->RowsF().empty());
}

TEST_F(SimKettoTest, BaneiByNameAndMoisture) {
  race_->KeibajoCode = "83";
  // The moisture class selects the row here: 2 picks the row with 4 runs, not the one with 9.
  race_->SuibunKubun = 2;
  race_->Member[1].HahaChichiName = "Kintaro";
  race_->Member[2].HahaChichiName = "Kintar0";  // one character off
  Write("ShukeiKettoBANMF0.csv", Line("83", 90, 200, 1, "Kintaro", 2, 1, 1, 0, 4, 100, 200) +
                                     Line("83", 90, 200, 1, "Kintaro", 3, 9, 0, 0, 9, 0, 0));
  // Level 2 is requested, yet the rows come from the file ending in 0.
  ketto_->LoadKettoShukeiMF("83", 2);  // Ban'ei has the one file
  ketto_->LookupKettoSeisekiBanMF(*race_);
  EXPECT_EQ(race_->Member[1].HahaChichiSeiseki.Runs, 4);
  // (1+1)/4 is 50%. The average stays 4.0 because the runners without a match are not counted.
  EXPECT_DOUBLE_EQ(race_->Member[1].HahaChichiSeiseki.RentaiRitsu, 50.0);
  EXPECT_FALSE(race_->Member[2].HahaChichiSeiseki.Found);
  EXPECT_DOUBLE_EQ(race_->BoKettoAvgRuns, 4.0);
}

}  // namespace
