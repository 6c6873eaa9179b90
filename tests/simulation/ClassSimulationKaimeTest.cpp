/*
 * Checks how TSimulationKaime turns the horses marked in up to three slots into bets on a
 * TTempKaime work list, for five bet types numbered 4 to 8. The fixture builds a race where
 * everything can be bet on, and each test then changes one thing and looks at the bets or the
 * status. The Enum methods go through the combinations and pass over unsuitable ones with status
 * 0, while the Add and Test methods take given horse numbers and answer -928 for ones that can't
 * be built. A full list or a failure ends the building with its own code.
 */
#include "simulation/ClassSimulationKaime.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassErrorLog.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "tests/support/TempDir.h"

namespace {

// Members are public because the setup lambdas in SkippedCombinations reach them through a
// SimKaimeTest reference, which protected access would not allow from a derived test class.
class SimKaimeTest : public ::testing::Test {
 public:
  // Runs before each test and is also called again by tests that loop over cases, so it must reset
  // everything. The list is a plain member that outlives the call and has to be cleared, and
  // kaime_ is rebuilt because it works on the race object that was just replaced.
  void SetUp() override {
    list_.Clear();
    race_ = std::make_unique<TRace>(0, 0);
    race_->KeibajoCode = "05";
    race_->RaceNo = 11;
    race_->KaisaiDate = platform::Date{std::chrono::year{2024}, std::chrono::month{6}, std::chrono::day{2}};
    SetEntries(8);
    // Hatsubai is indexed by bet type; setting one entry to 0 takes that type off sale, as
    // SkippedCombinations does with 6.
    for (std::uint8_t b = 1; b <= 8; ++b) race_->Hatsubai[b] = 1;
    kaime_ = std::make_unique<TSimulationKaime>(*race_, list_);
    kaime_->Kingaku = 1000;
    // Goes up to kMaxUma, not just the 8 entries, so tests that raise the entry count need no
    // further setup.
    for (int h = 1; h <= kMaxUma; ++h) kaime_->Usable[h] = true;
    // Odds 10.0 on every combination, rate 1.2345 %.
    for (auto* cells : {&race_->OddsUmaren.cells(), &race_->OddsWide.cells()})
      for (auto& c : *cells) c = {100, 12345, 0};
    // Odds are held in tenths and rates in ten-thousandths of a percent: 100 is 10.0 and 12345 is
    // 1.2345.
    for (auto& c : race_->OddsUmatan.cells()) c = {100, 12345, 0};
    for (auto& c : race_->OddsSanrenpuku.cells()) c = {100, 12345, 0};
    for (auto& c : race_->OddsSanrentan.cells()) c = {100, 12345, 0};
  }
  void SetEntries(int n) { race_->TorokuTosu = static_cast<std::uint8_t>(n); }
  // Only adds marks and never removes any, so a loop over cases needs SetUp to get empty slots
  // again.
  void Slot(int slot, std::initializer_list<int> horses) {
    for (int h : horses) kaime_->Pass[slot][h] = true;
  }
  // The bets of the work list as "a-b" or "a-b-c", in list order.
  std::vector<std::string> Bets() const {
    std::vector<std::string> out;
    for (int i = 0; i < list_.KaimeCount(); ++i) {
      const _TempKaimeRec& k = list_.Kaime(i);
      std::string s = std::to_string(k.Uma1) + "-" + std::to_string(k.Uma2);
      // Uma3 is 0 for two-horse bets, which is how the pair types get the short form.
      if (k.Uma3) s += "-" + std::to_string(k.Uma3);
      out.push_back(s);
    }
    return out;
  }

  std::unique_ptr<TRace> race_;
  TTempKaime list_;
  // Declared last so that it is destroyed first, before the race and the list it works on.
  std::unique_ptr<TSimulationKaime> kaime_;
};

// For types 4, 5 and 7 order doesn't count: {3,5}x{3,5} meets 3-5 and 5-3 but gives one bet, lower
// number first. Types 6 and 8 keep the order, so {1,2}x{1,2} gives both 1-2 and 2-1. A horse is
// not paired with itself in either group.
TEST_F(SimKaimeTest, Enumerations) {
  struct Case {
    const char* name;
    int type;
    std::initializer_list<int> s1, s2, s3;
    std::vector<std::string> bets;
  };
  const Case cases[] = {
      {"馬連 {3,5}x{3,5}", 4, {3, 5}, {3, 5}, {}, {"3-5"}},
      {"馬連 {7}x{2}", 4, {7}, {2}, {}, {"2-7"}},
      {"ワイド {1,2}x{3}", 5, {1, 2}, {3}, {}, {"1-3", "2-3"}},
      {"馬単 {1,2}x{1,2}", 6, {1, 2}, {1, 2}, {}, {"1-2", "2-1"}},
      {"３連複 {1}x{2,3}x{2,3,4}", 7, {1}, {2, 3}, {2, 3, 4}, {"1-2-3", "1-2-4", "1-3-4"}},
      {"３連単 {1}x{1,2}x{2,3}", 8, {1}, {1, 2}, {2, 3}, {"1-2-3"}},
      {"３連単 {2,1}x{1}x{3}", 8, {1, 2}, {1}, {3}, {"2-1-3"}},
      {"no second slot", 4, {1, 2}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Slot(1, c.s1);
    Slot(2, c.s2);
    Slot(3, c.s3);
    // The last branch takes whatever is not 4 to 7, so a case with a new type number needs a
    // branch of its own here.
    const int status = c.type == 4   ? kaime_->EnumUmarenKaime()
                       : c.type == 5 ? kaime_->EnumWideKaime()
                       : c.type == 6 ? kaime_->EnumUmatanKaime()
                       : c.type == 7 ? kaime_->EnumSanrenpukuKaime()
                                     : kaime_->EnumSanrentanKaime();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Bets(), c.bets);
    for (int i = 0; i < list_.KaimeCount(); ++i) EXPECT_EQ(list_.Kaime(i).BakenShubetsu, c.type);
  }
}

TEST_F(SimKaimeTest, BetCarriesItsCell) {
  // The cell is set as (2, 7) while the slots pick 7 and then 2, so the bet finds its values only
  // if the pair is put in ascending order first.
  race_->OddsUmaren(2, 7) = {123, 45678, 0};
  Slot(1, {7});
  Slot(2, {2});
  ASSERT_EQ(kaime_->EnumUmarenKaime(), 0);
  ASSERT_EQ(list_.KaimeCount(), 1);
  const _TempKaimeRec& k = list_.Kaime(0);
  EXPECT_FALSE(k.Buy);
  EXPECT_EQ(k.Mark, 0);
  // The bet holds odds in a finer unit than the table: 123 tenths are 12.3, stored as 123000, that
  // is 12.3 x 10000.
  EXPECT_EQ(k.Odds.Raw, 123000);
  EXPECT_DOUBLE_EQ(k.Ritsu, 4.5678);
  EXPECT_EQ(k.Kingaku, 1000);
  EXPECT_EQ(k.Uma3, 0);
}

// Without a change the slots give 1-2 and 1-3, so each case shows which of the two drops out. The
// band includes its limits: odds of 4.9 fall below 5 and 20.1 above 20, but 10.0 passes a band
// from 10 to 10.0. Dropped bets are no error, hence status 0 throughout.
TEST_F(SimKaimeTest, SkippedCombinations) {
  struct Case {
    const char* name;
    std::function<void(SimKaimeTest&)> setup;
    std::vector<std::string> bets;
  };
  const Case cases[] = {
      {"scratched horse", [](auto& t) { t.race_->Member[2].Torikeshi = 1; }, {"1-3"}},
      {"horse not usable", [](auto& t) { t.kaime_->Usable[3] = false; }, {"1-2"}},
      {"odds 0 not sold", [](auto& t) { t.race_->OddsUmatan(1, 3).Odds = 0; }, {"1-2"}},
      {"below the band", [](auto& t) { t.race_->OddsUmatan(1, 2).Odds = 49, t.kaime_->OddsLower = "5"; }, {"1-3"}},
      {"above the band", [](auto& t) { t.race_->OddsUmatan(1, 3).Odds = 201, t.kaime_->OddsUpper = "20"; }, {"1-2"}},
      {"band edges", [](auto& t) { t.kaime_->OddsLower = "10", t.kaime_->OddsUpper = "10.0"; }, {"1-2", "1-3"}},
      {"bet type not sold", [](auto& t) { t.race_->Hatsubai[6] = 0; }, {}},
      {"one entry", [](auto& t) { t.SetEntries(1); }, {}},
      {"horse beyond the entries", [](auto& t) { t.SetEntries(2); }, {"1-2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Slot(1, {1});
    Slot(2, {2, 3});
    // Has to come after SetUp, which would otherwise replace the changed race and settings.
    c.setup(*this);
    EXPECT_EQ(kaime_->EnumUmatanKaime(), 0);
    EXPECT_EQ(Bets(), c.bets);
  }
}

TEST_F(SimKaimeTest, FewerEntriesThanTheTypeNeeds) {
  SetEntries(2);
  Slot(1, {1, 2});
  Slot(2, {1, 2});
  Slot(3, {1, 2});
  EXPECT_EQ(kaime_->EnumSanrenpukuKaime(), 0);
  EXPECT_EQ(kaime_->EnumSanrentanKaime(), 0);
  EXPECT_EQ(list_.KaimeCount(), 0);
}

// Numbers outside 1 .. 24 never index a table: they are refused as not buildable.
TEST_F(SimKaimeTest, HorseNumbersOutsideTheTables) {
  SetEntries(24);
  struct Case {
    int a, b, c;
    int status;
  };
  const Case pairs[] = {{0, 3, 0, -928}, {3, 25, 0, -928}, {-1, 2, 0, -928}, {3, 300, 0, -928},
                        {3, 3, 0, -928}, {19, 24, 0, 0},     {20, 1, 0, 0}};
  for (const Case& c : pairs) EXPECT_EQ(kaime_->AddUmarenKaime(c.a, c.b), c.status) << c.a << "-" << c.b;
  const Case triples[] = {{1, 2, 25, -928}, {0, 1, 2, -928}, {22, 23, 24, 0}, {24, 23, 22, 0}, {1, 1, 2, -928}};
  for (const Case& c : triples) {
    EXPECT_EQ(kaime_->AddSanrenpukuKaime(c.a, c.b, c.c), c.status) << c.a << "-" << c.b << "-" << c.c;
    // Both three-horse types are added for each triple, so the list below alternates between them:
    // 24, 23, 22 is stored as 22-23-24 by the first and as 24-23-22 by the second.
    EXPECT_EQ(kaime_->AddSanrentanKaime(c.a, c.b, c.c), c.status) << c.a << ">" << c.b << ">" << c.c;
  }
  EXPECT_EQ(kaime_->AddUmatanKaime(24, 19), 0);
  EXPECT_EQ(kaime_->AddWideKaime(30, 1), -928);
  EXPECT_EQ(Bets(), (std::vector<std::string>{"19-24", "1-20", "22-23-24", "22-23-24", "22-23-24", "24-23-22",
                                               "24-19"}));
  // The limit is the race's entry count as well as the table size: 20 was accepted with 24 entries
  // and is refused with 18.
  SetEntries(18);  // a central field: 20 is no entry
  EXPECT_EQ(kaime_->AddUmarenKaime(1, 20), -928);
}

// In mode 0 the amount is brought to a multiple of 100: kubun 0 rounds up, 1 rounds down and 2
// rounds to the nearest, with 1050 going up to 1100 and 1049 down to 1000. In mode 1 the bet is
// added with stake 0.
TEST_F(SimKaimeTest, Stakes) {
  struct Case {
    std::uint8_t mode, kubun;
    std::int64_t amount;
    std::int32_t stake;
  };
  const Case cases[] = {{0, 0, 1050, 1100}, {0, 1, 1050, 1000}, {0, 2, 1050, 1100}, {0, 2, 1049, 1000},
                        {1, 2, 1050, 0}};
  for (const Case& c : cases) {
    // Empties the list so that index 0 is the bet of this case. The three settings are all
    // assigned again, so SetUp isn't needed.
    list_.Clear();
    kaime_->KingakuMode = c.mode;
    kaime_->HaibunTekichuRitsuKubun = c.kubun;
    kaime_->Kingaku = c.amount;
    ASSERT_EQ(kaime_->AddUmatanKaime(1, 2), 0);
    EXPECT_EQ(list_.Kaime(0).Kingaku, c.stake) << int(c.mode) << " " << int(c.kubun) << " " << c.amount;
  }
}

TEST_F(SimKaimeTest, FullListEndsTheBuildingKeepingEarlierBets) {
  // Leaves exactly one free place: 1-2 takes it, and 2-1 then finds the list full.
  for (int i = 0; i < TTempKaime::kMaxKaime - 1; ++i) ASSERT_EQ(list_.AddKaime(0, 6, 5, 6, 0, 1.0, 50, 100), 0);
  Slot(1, {1, 2});
  Slot(2, {1, 2});
  EXPECT_EQ(kaime_->EnumUmatanKaime(), -906);
  EXPECT_EQ(list_.KaimeCount(), TTempKaime::kMaxKaime);
  EXPECT_EQ(list_.Kaime(0).Uma1, 5);
  const _TempKaimeRec& last = list_.Kaime(TTempKaime::kMaxKaime - 1);
  EXPECT_EQ(last.Uma1, 1);
  EXPECT_EQ(last.Uma2, 2);
  EXPECT_EQ(kaime_->AddUmarenKaime(3, 4), -906);
  EXPECT_EQ(kaime_->AddUmarenKaime(3, 30), -928);  // refused before the list is asked
}

// The Test and Add methods differ for odds outside the band: with 3.0 against a lower limit of 5,
// TestUmarenKaime answers -928 but AddUmarenKaime returns 0 and adds nothing. A 0 from an Add
// method is therefore no proof that a bet was stored.
TEST_F(SimKaimeTest, CheckOnlyVariantsAddNothing) {
  race_->OddsUmaren(1, 2).Odds = 30;
  race_->OddsWide(1, 2).Odds = 80;
  kaime_->OddsLower = "5";
  EXPECT_EQ(kaime_->TestUmarenKaime(2, 1), -928);  // odds outside the band
  EXPECT_EQ(kaime_->TestWideKaime(2, 1), 0);
  EXPECT_EQ(kaime_->TestWideKaime(2, 2), -928);
  EXPECT_EQ(kaime_->TestWideKaime(2, 25), -928);
  EXPECT_EQ(kaime_->AddUmarenKaime(1, 2), 0);  // the adder drops it quietly
  EXPECT_EQ(list_.KaimeCount(), 0);
}

TEST_F(SimKaimeTest, FailureIsLoggedAndEndsTheBuilding) {
  TempDir dir("fenlow-simkaime");
  std::filesystem::create_directories(dir.path() / "Log");
  // Fixes the date, which decides both the log file's name and the date line inside it.
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 2, 10, 0, 0));
  {
    TErrorLog log(dir.path());
    log.SetShowDialog(0);
    ErrorLog = &log;
    kaime_->Kingaku = 3'000'000'000;  // no stake of a bet is that large
    Slot(1, {1});
    Slot(2, {2, 3});
    EXPECT_EQ(kaime_->EnumUmarenKaime(), -999);
    EXPECT_EQ(list_.KaimeCount(), 0);
    // The global must be cleared before the local log goes out of scope at the end of this block,
    // or it would point to a destroyed object.
    ErrorLog = nullptr;
  }
  // Released before the first ASSERT that follows, since a failing ASSERT leaves the test at once
  // and later tests would keep the fixed time.
  platform::Clock::ReleaseForTest();
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(dir.path() / "Log" / "Log20240602.txt", bytes));
  // The log is written in Shift_JIS and the expected texts here are UTF-8, so the bytes are
  // converted before searching.
  const std::string text = platform::SjisToUtf8(bytes);
  // The entry names the race from SetUp, with code 05 shown as 東京 and race number 11 as 11R, and
  // then the bet that failed.
  EXPECT_NE(text.find("馬券シミュレーション - 馬連買い目検証\r\n24/06/02\r\n東京\r\n11R\r\n1-2"), std::string::npos) << text;
  EXPECT_EQ(text.find("1-3"), std::string::npos);  // the first failure ends the building
}

}  // namespace
