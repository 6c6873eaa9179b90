/*
 * Checks a bet table with running totals and the joining of single bets into fewer vote lines. The
 * merge tests size the list with InitMergeKaime, feed one-bet lines from Ipat or Nar to
 * MergeKaimeJRA or MergeKaimeNAR, and compare the slots with text built from Flag bitmaps. The
 * order of feeding matters, because a bet joins an earlier slot if it can and otherwise takes the
 * next free one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "voting/ClassTohyoKaime.h"
#include "voting/UnitIpatUtility.h"
#include "tests/voting/VoteTestSupport.h"

namespace {

const platform::Date kRaceDay{std::chrono::year{2024}, std::chrono::May, std::chrono::day{26}};

// Race and day are fixed, so lines differ only in bet type, horses and units, the values that
// decide a merge. An unused horse is 0.
std::string Ipat(int type, int u1, int u2, int u3, int units) {
  return MakeIpatKaimeLine(kRaceDay, "05", 11, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(u1),
                           static_cast<std::uint8_t>(u2), static_cast<std::uint8_t>(u3), units);
}
std::string Nar(int type, int u1, int u2, int u3, int units) {
  return MakeRakutenKaimeLine(kRaceDay, "42", 3, static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(u1),
                              static_cast<std::uint8_t>(u2), static_cast<std::uint8_t>(u3), units);
}

// Horse numbers count from 1 and must lie within length: Flag(18, {2, 3, 5}) sets indexes 1, 2 and
// 4 and gives 011010000000000000.
std::string Flag(std::size_t length, std::initializer_list<int> horses) {
  std::string f(length, '0');
  for (int h : horses) f[static_cast<std::size_t>(h - 1)] = '1';
  return f;
}

}  // namespace

TEST(TohyoKaime, FullTableAndUnits) {
  auto t = std::make_unique<TTohyoKaime>();
  t->Clear();
  std::int64_t sum = 0;
  for (int i = 0; i < 5000; ++i) {
    const std::int32_t amount = 2'000'000'000 - i;  // 5,000 large stakes overflow 32 bits
    // Each stake fits 32 bits, but the second already brings the total to 3,999,999,999, above
    // 2,147,483,647.
    ASSERT_EQ(t->AddKaime(4, 1, 2, 0, amount, 0.5), 0);
    sum += amount;
  }
  EXPECT_EQ(t->AddKaime(1, 1, 0, 0, 100, 1.0), TTohyoKaime::kTableFull);
  EXPECT_EQ(t->KaimeCount, 5000);
  EXPECT_EQ(t->TotalKingaku, sum);
  // The row behind the last bet is still zero, so the refused bet was not written there.
  EXPECT_EQ(t->Kaime[5000].BakenShubetsu, 0);

  t->Clear();
  // Kuchisu counts whole hundreds, so 150 gives 1 and 99 gives 0, while the total keeps the full
  // amounts: 150 + 99 = 249.
  EXPECT_EQ(t->AddKaime(1, 3, 0, 0, 150, 10.0), 0);
  EXPECT_EQ(t->AddKaime(2, 4, 0, 0, 99, 5.0), 0);
  EXPECT_EQ(t->Kaime[0].Kuchisu, 1);
  EXPECT_EQ(t->Kaime[0].Kingaku, 150);
  EXPECT_EQ(t->Kaime[1].Kuchisu, 0);
  EXPECT_EQ(t->TotalKingaku, 249);
  EXPECT_DOUBLE_EQ(t->TotalTekichuRitsu, 15.0);
}

TEST(TohyoKaime, KitaichiAndClear) {
  auto t = std::make_unique<TTohyoKaime>();
  t->AddKitaichi(1000, 0.0, 55.0);
  EXPECT_DOUBLE_EQ(t->TotalKitaichi, 0.0);
  // The three arguments are multiplied: 1000 x 20 x 3 = 60000. The zero in the call before adds
  // nothing.
  t->AddKitaichi(1000, 20.0, 3.0);
  EXPECT_DOUBLE_EQ(t->TotalKitaichi, 60000.0);
  t->InitMergeKaime(3);
  t->MergeKaime[0] = "kept";
  t->SetResultCount(2);
  t->TohyoKekka[1].Code = 7;
  t->AddKaime(1, 1, 0, 0, 100, 1);
  // Clear empties the bet table and its totals only; merged lines and results last until
  // InitMergeKaime and SetResultCount reset them.
  t->Clear();
  EXPECT_EQ(t->KaimeCount, 0);
  EXPECT_EQ(t->TotalKingaku, 0);
  EXPECT_DOUBLE_EQ(t->TotalKitaichi, 0.0);
  EXPECT_EQ(t->Kaime[0].BakenShubetsu, 0);
  EXPECT_EQ(t->MergeKaime[0], "kept");
  EXPECT_EQ(t->TohyoKekka[1].Code, 7);
  t->InitMergeKaime(3);
  EXPECT_EQ(t->MergeKaime, std::vector<std::string>(3));
  // Growing from 2 to 54 must also blank the old entries; a plain resize would keep the 7 in entry
  // 1.
  t->SetResultCount(54);
  EXPECT_EQ(t->TohyoKekka.size(), 54u);
  EXPECT_EQ(t->TohyoKekka[1].Code, 0);
}

TEST(MergeKaime, IpatTwoHorseLinesBecomeNagashi) {
  auto t = std::make_unique<TTohyoKaime>();
  t->InitMergeKaime(10);
  for (const std::string& line : {Ipat(4, 1, 2, 0, 2), Ipat(4, 1, 3, 0, 2), Ipat(4, 1, 5, 0, 2),
                                  Ipat(4, 1, 3, 0, 2), Ipat(4, 1, 4, 0, 7)}) {
    EXPECT_EQ(t->MergeKaimeJRA(line), 0);
  }
  const std::string none(18, '0');
  // The first three in one line: method 3, horse 1 first, 2, 3, 5 in the third place.
  EXPECT_EQ(t->MergeKaime[0], "005260511" "34" + Flag(18, {1}) + none + Flag(18, {2, 3, 5}) + "00002" "00");
  // 1-3 again: a second line; other units: a line of its own.
  EXPECT_EQ(t->MergeKaime[1], "005260511" "34" + Flag(18, {1}) + none + Flag(18, {3}) + "00002" "00");
  EXPECT_EQ(t->MergeKaime[2], "005260511" "34" + Flag(18, {1}) + none + Flag(18, {4}) + "00007" "00");
  EXPECT_EQ(t->MergeKaime[3], "");
  // 9 characters for day, course and race, 2 for method and type, 3 x 18 flags, 5 for units and 2
  // closing zeros make 72.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(t->MergeKaime[static_cast<std::size_t>(i)].size(), 72u);
}

TEST(MergeKaime, IpatThreeHorseAndSingleLines) {
  auto t = std::make_unique<TTohyoKaime>();
  t->InitMergeKaime(10);
  for (const std::string& line : {Ipat(8, 1, 2, 3, 1), Ipat(8, 1, 2, 4, 1), Ipat(8, 1, 3, 2, 1), Ipat(1, 5, 0, 0, 1),
                                  Ipat(1, 5, 0, 0, 1)}) {
    EXPECT_EQ(t->MergeKaimeJRA(line), 0);
  }
  EXPECT_EQ(t->MergeKaime[0], "005260511" "68" + Flag(18, {1}) + Flag(18, {2}) + Flag(18, {3, 4}) + "00001" "00");
  // 1-3-2 has the same horses as 1-2-3 but another second horse, so it cannot join: only the last
  // place may vary.
  EXPECT_EQ(t->MergeKaime[1], "005260511" "68" + Flag(18, {1}) + Flag(18, {3}) + Flag(18, {2}) + "00001" "00");
  // 単勝 never merges, even repeated.
  EXPECT_EQ(t->MergeKaime[2], Ipat(1, 5, 0, 0, 1));
  EXPECT_EQ(t->MergeKaime[3], Ipat(1, 5, 0, 0, 1));
}

TEST(MergeKaime, RakutenLayout) {
  auto t = std::make_unique<TTohyoKaime>();
  t->InitMergeKaime(10);
  // 馬連 (local code 5): partners into the second place, method 1. ３連単 (9): method 6.
  for (const std::string& line : {Nar(4, 1, 2, 0, 1), Nar(4, 1, 6, 0, 1), Nar(8, 1, 2, 3, 1), Nar(8, 1, 2, 16, 1)}) {
    EXPECT_EQ(t->MergeKaimeNAR(line), 0);
  }
  const std::string none(24, '0');
  // Here the bet type comes before the method, the reverse of the JRA lines, and each place has 24
  // flags.
  EXPECT_EQ(t->MergeKaime[0], "005264203" "51" + Flag(24, {1}) + Flag(24, {2, 6}) + none + "00001" "00");
  EXPECT_EQ(t->MergeKaime[1], "005264203" "96" + Flag(24, {1}) + Flag(24, {2}) + Flag(24, {3, 16}) + "00001" "00");
}

TEST_F(VoteTest, MergeDropsWhenFullAreCountedAndLogged) {
  auto t = std::make_unique<TTohyoKaime>();
  t->InitMergeKaime(2);
  EXPECT_EQ(t->MergeKaimeJRA(Ipat(1, 1, 0, 0, 1)), 0);
  EXPECT_EQ(t->MergeKaimeJRA(Ipat(4, 1, 2, 0, 1)), 0);
  EXPECT_EQ(t->MergeKaimeJRA(Ipat(4, 1, 3, 0, 1)), 0);  // joins the second line
  // Both slots are taken, so only a bet that joins a line still fits. This one has another type
  // and the next another first horse, which makes two drops.
  EXPECT_EQ(t->MergeKaimeJRA(Ipat(2, 1, 0, 0, 1)), TTohyoKaime::kTableFull);
  EXPECT_EQ(t->MergeKaimeJRA(Ipat(4, 2, 3, 0, 1)), TTohyoKaime::kTableFull);
  EXPECT_EQ(t->MergeDropCount, 2);
  EXPECT_NE(ProgramLog().find("統合領域が一杯"), std::string::npos);
  t->InitMergeKaime(2);
  EXPECT_EQ(t->MergeDropCount, 0);
}
