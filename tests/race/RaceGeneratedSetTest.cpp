// A generated central data set through the import, then its main race loaded and compared
// field by field with what the generator's manifest says it wrote.

#include <gtest/gtest.h>

#include <string>

#include "core/UnitGeneral.h"
#include "race/ClassRace.h"
#include "tests/race/RaceLoadTestSupport.h"

namespace {

// Runs the whole chain from generated record files through the import and the database to a loaded
// TRace, then holds the result against the generator's manifest. The fixture supplies the
// databases, the log and the race object. The manifest names the race to load, and its cells are
// text, so numeric fields are turned into text before they are compared.
class RaceGenerated : public race_test::RaceDbFixture {};

TEST_F(RaceGenerated, MainRaceAsManifest) {
  TempDir data{"fenlow-race-gen"};
  // Seed 7 and six days. The index day files go into the fixture's own Data folder, while the
  // record files stay in a separate temporary folder.
  const gen::Manifest m = race_test::GenerateAndImportCentral(data.path(), tmp_.path() / "Data", 7, 6);
  // The helper reports a failed import with EXPECT, which does not end this test, so it is ended
  // here before anything is loaded from a partial database.
  ASSERT_FALSE(HasFailure());
  const auto cell = [&](const char* name) { return m.Cell("central", name); };
  // Checked before the race number is parsed, because std::stoi throws on empty text.
  ASSERT_FALSE(cell("race.key").empty());
  platform::Date date;
  ASSERT_TRUE(YmdToDate(cell("race.date"), date)) << cell("race.date");
  race_->SetRaceReset(cell("race.course"), static_cast<std::uint8_t>(std::stoi(cell("race.number"))), date, 1);
  ASSERT_EQ(race_->LoadRaceInfo(), kRaceOk);
  ASSERT_EQ(race_->LoadDenma(), kRaceOk);
  ASSERT_EQ(race_->LoadUmaInfoJRA(), kRaceOk);
  ASSERT_EQ(race_->LoadHanshokuInfo(), kRaceOk);
  ASSERT_EQ(race_->LoadKakoSeiseki(5), kRaceOk);

  EXPECT_EQ(race_->KyosoName, cell("race.name"));
  EXPECT_EQ(race_->KyosoName10, cell("race.name10"));
  EXPECT_EQ(std::to_string(race_->Kyori), cell("race.distance"));
  EXPECT_EQ(std::to_string(race_->TrackCode), cell("race.track"));
  EXPECT_EQ(std::to_string(race_->TorokuTosu), cell("race.entries"));
  EXPECT_EQ(std::to_string(race_->ShussoTosu), cell("race.starters"));
  EXPECT_EQ(race_->HassoJikoku, cell("race.start"));
  EXPECT_EQ(std::to_string(race_->CountShusso()), cell("race.starters"));

  const int w = std::stoi(cell("race.winner.number"));
  ASSERT_GE(w, 1);
  // Member is indexed by horse number, counted from 1, so the winner's number must lie within the
  // entries before it is used.
  ASSERT_LE(w, race_->TorokuTosu);
  const _MemberInfo& winner = race_->Member[static_cast<std::size_t>(w)];
  EXPECT_EQ(std::to_string(winner.KettoTorokuBango), cell("race.winner.ketto"));
  EXPECT_EQ(winner.Bamei, cell("race.winner.name"));
  EXPECT_EQ(std::to_string(winner.KishuCode), cell("race.winner.jockey"));
  EXPECT_EQ(winner.Chakujun, 1);
  EXPECT_EQ(std::to_string(winner.SohaTime), cell("race.winner.time"));

  EXPECT_EQ(std::to_string(winner.ChichiHanshoku), cell("horse.sire"));
  EXPECT_EQ(std::to_string(winner.HahaHanshoku), cell("horse.dam"));
  EXPECT_EQ(std::to_string(winner.HahaChichiHanshoku), cell("horse.damSire"));
  EXPECT_EQ(winner.ChichiName, cell("horse.sireName"));
  EXPECT_EQ(winner.HahaChichiName, cell("horse.damSireName"));
  EXPECT_EQ(winner.ChichiSeiseki.Name, cell("horse.sireName"));
  // The sire line is found only because ImportCentralRoot stores the breeding data ahead of the
  // horses.
  EXPECT_EQ(winner.KeitoId, cell("horse.line.id"));
  EXPECT_EQ(winner.KeitoName, cell("horse.line.name"));

  // Every runner's past runs are earlier races of the set, newest first, each one whose race row
  // is there.
  int runs = 0;
  for (int h = 1; h <= race_->TorokuTosu; ++h) {
    const auto& kako = race_->Member[static_cast<std::size_t>(h)].Kako;
    // Starts at the race's own date, so the first past run must already be earlier; each later one
    // must be strictly older than the one before.
    platform::Date newer = date;
    for (const _SeisekiCell& c : kako) {
      // An empty date marks the end of the filled cells; a horse may have fewer than the five runs
      // asked for.
      if (c.KaisaiDate == platform::Date{}) break;
      ++runs;
      EXPECT_LT(c.KaisaiDate, newer);
      EXPECT_GT(c.Kyori, 0);
      newer = c.KaisaiDate;
    }
  }
  // Without this, the loop above would pass even if no past run had been loaded.
  EXPECT_GT(runs, 0);

  // The generated index day files are found for the race and give every runner a value.
  ASSERT_EQ(race_->LoadSisuBAOTOK(), kRaceOk);
  ASSERT_EQ(race_->LoadSisuMVN(), kRaceOk);
  ASSERT_EQ(race_->LoadSisuZRN(), kRaceOk);
  ASSERT_EQ(race_->LoadSisuFWS(), kRaceOk);
  EXPECT_EQ(race_->BaoTokLoaded, 1);
  EXPECT_EQ(race_->MvnLoaded, 1);
  EXPECT_EQ(race_->ZrnLoaded, 1);
  EXPECT_EQ(race_->MatomeSisuLoaded, 1);
  EXPECT_GE(winner.BaoTok, 20.0);
  EXPECT_LT(winner.BaoTok, 100.0);
  EXPECT_GE(winner.Mvn, 20.0);
  EXPECT_GE(winner.MatomeSisu, 20.0);
}

}  // namespace
