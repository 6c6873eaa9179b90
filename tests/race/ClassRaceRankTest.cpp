// Index rankings: worked fields with dead heats and scratches, every ranking's value and rank
// field, and the failures of a bad index or slot.

#include <string>
#include <vector>

#include "tests/race/RaceTestSupport.h"

namespace {

// The three vectors use two numberings: values and ranks are parallel, with horse 1 at index 0,
// while scratched holds horse numbers counted from 1. An expected rank of 0 belongs to a scratched
// horse.
struct RankCase {
  const char* name;
  std::vector<double> values;  // horse 1 first
  std::vector<int> scratched;
  std::vector<int> ranks;
};

// Equal values are split by horse number, not shared: in DeadHeat the two 95s of horses 2 and 3
// give ranks 1 and 2. A scratched horse shows 0 but still takes a place. In BelowScratchKey the
// order is 30, 20, 10, then scratched horse 4, then -150, so horse 3 is ranked 5 although only
// four horses run.
const RankCase kRankCases[] = {
    {"DeadHeat", {80, 95, 95, 70}, {}, {3, 1, 2, 4}},
    {"Scratched", {50, 99, 60, 70}, {2}, {3, 0, 2, 1}},
    {"AllZero", {0, 0, 0, 0}, {}, {1, 2, 3, 4}},
    {"BelowScratchKey", {10, 20, -150, 5, 30}, {4}, {3, 2, 5, 0, 1}},
    {"ThreeWayTie", {7, 7, 9, 7}, {}, {2, 3, 1, 4}},
};

// WithParamInterface adds GetParam() to the existing fixture without bringing in a second Test
// base class.
class RankTest : public RaceFixture, public ::testing::WithParamInterface<RankCase> {};

// Every ranking orders its own value into its own rank field.
struct Ranking {
  const char* name;
  // Plain function pointers are enough because the lambdas in the table capture nothing. A row
  // whose set, rank and run do not belong to the same index makes the test compare unrelated
  // fields.
  void (*set)(_MemberInfo&, double);
  int (*rank)(const _MemberInfo&);
  void (*run)(TRace&);
};

// Gaibu6 uses slot 6, the highest one RankGaibuSisu accepts; RankBadIndexLogged has 7 refused.
const Ranking kRankings[] = {
    {"Sisu1", [](_MemberInfo& m, double v) { m.SisuValue[1] = v; },
     [](const _MemberInfo& m) { return int{m.SisuRank[1]}; }, [](TRace& r) { r.RankSisu(1); }},
    {"Ketto", [](_MemberInfo& m, double v) { m.KettoSisu = v; }, [](const _MemberInfo& m) { return m.KettoSisuRank; },
     [](TRace& r) { r.RankKettoSisu(); }},
    {"Taisen", [](_MemberInfo& m, double v) { m.TmValue = v; }, [](const _MemberInfo& m) { return m.TmRank; },
     [](TRace& r) { r.RankTaisenGata(); }},
    {"Gaibu6", [](_MemberInfo& m, double v) { m.GaibuSisu[6] = v; },
     [](const _MemberInfo& m) { return m.GaibuSisuRank[6]; }, [](TRace& r) { r.RankGaibuSisu(6); }},
    {"BaoTok", [](_MemberInfo& m, double v) { m.BaoTok = v; }, [](const _MemberInfo& m) { return m.BaoTokRank; },
     [](TRace& r) { r.RankSisuBAOTOK(); }},
    {"BaoYts", [](_MemberInfo& m, double v) { m.BaoYts = v; }, [](const _MemberInfo& m) { return m.BaoYtsRank; },
     [](TRace& r) { r.RankSisuBAOYTS(); }},
    {"Mvn", [](_MemberInfo& m, double v) { m.Mvn = v; }, [](const _MemberInfo& m) { return m.MvnRank; },
     [](TRace& r) { r.RankSisuMVN(); }},
    {"Zrn", [](_MemberInfo& m, double v) { m.Zrn = v; }, [](const _MemberInfo& m) { return m.ZrnRank; },
     [](TRace& r) { r.RankSisuZRN(); }},
    {"Plx", [](_MemberInfo& m, double v) { m.Plx = v; }, [](const _MemberInfo& m) { return m.PlxRank; },
     [](TRace& r) { r.RankSisuPLX(); }},
    {"Qxi", [](_MemberInfo& m, double v) { m.Qxi = v; }, [](const _MemberInfo& m) { return m.QxiRank; },
     [](TRace& r) { r.RankSisuQXI(); }},
    {"Yoso", [](_MemberInfo& m, double v) { m.YosoSisu = v; }, [](const _MemberInfo& m) { return m.YosoSisuRank; },
     [](TRace& r) { r.RankYosoSisu(); }},
    {"Matome", [](_MemberInfo& m, double v) { m.MatomeSisu = v; },
     [](const _MemberInfo& m) { return m.MatomeSisuRank; }, [](TRace& r) { r.RankMatomeSisu(); }},
};

// The rankings run one after another on the same race and share the expected ranks, so one that
// wrote into another's field would leave its own without the expected places.
TEST_P(RankTest, EveryRanking) {
  const RankCase& c = GetParam();
  race_->TorokuTosu = static_cast<std::uint8_t>(c.values.size());
  // Member is indexed by horse number, which is why values[i] belongs to Member[i + 1] below.
  for (int h : c.scratched) race_->Member[static_cast<std::size_t>(h)].Torikeshi = 1;
  for (const Ranking& k : kRankings) {
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      k.set(race_->Member[i + 1], c.values[i]);
      // The subtraction turns the order round for a ranking that puts the smallest first: 95
      // becomes 405 and 80 becomes 420, so the same expected ranks hold.
      race_->Member[i + 1].DmTimeValue = 500 - c.values[i];  // the time ranks by 500 minus it
    }
    k.run(*race_);
    race_->RankTimeGata();
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      EXPECT_EQ(k.rank(race_->Member[i + 1]), c.ranks[i]) << k.name << " horse " << i + 1;
      EXPECT_EQ(race_->Member[i + 1].DmRank, c.ranks[i]) << "time, horse " << i + 1;
    }
  }
  EXPECT_EQ(Count(LogText(), "エラー"), 0u);
}

// The case name becomes part of the test name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, RankTest, ::testing::ValuesIn(kRankCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The smallest time ranks first, a time of 0 before all.
TEST_F(RaceFixture, RankTimeSmallestFirst) {
  race_->TorokuTosu = 4;
  // Horse 4's 0 is ranked as an ordinary smallest number, which moves 82.9 to rank 2, 83.4 to 3
  // and 84.0 to 4.
  const double times[] = {83.4, 82.9, 84.0, 0};
  for (int h = 1; h <= 4; ++h) race_->Member[static_cast<std::size_t>(h)].DmTimeValue = times[h - 1];
  race_->RankTimeGata();
  const int expected[] = {3, 2, 4, 1};
  for (int h = 1; h <= 4; ++h) EXPECT_EQ(race_->Member[static_cast<std::size_t>(h)].DmRank, expected[h - 1]) << h;
}

// A race of 24 entries: every place is taken once, entries beyond TorokuTosu are left alone.
TEST_F(RaceFixture, RankTwentyFour) {
  race_->TorokuTosu = kMaxUma;
  for (int h = 1; h <= kMaxUma; ++h) race_->Member[static_cast<std::size_t>(h)].Zrn = h % 5;
  race_->RankSisuZRN();
  // Values 1,2,3,4,0 repeating: the 4s first in horse-number order, then the 3s, ...
  std::vector<int> order;
  // Builds the expected finishing order independently of the ranking: horses 4, 9, 14, 19, 24 take
  // ranks 1 to 5, and horses 5, 10, 15, 20 with value 0 take 21 to 24.
  for (int v : {4, 3, 2, 1, 0})
    for (int h = 1; h <= kMaxUma; ++h)
      if (h % 5 == v) order.push_back(h);
  for (std::size_t p = 0; p < order.size(); ++p)
    EXPECT_EQ(race_->Member[static_cast<std::size_t>(order[p])].ZrnRank, static_cast<int>(p + 1)) << order[p];
  race_->TorokuTosu = 3;
  // 77 cannot be a place in a field of 24, so any write to horse 4 while only three are entered
  // would show.
  race_->Member[4].ZrnRank = 77;
  race_->RankSisuZRN();
  EXPECT_EQ(race_->Member[4].ZrnRank, 77);
}

// A slot or index outside its array: logged with the number, no rank changes.
TEST_F(RaceFixture, RankBadIndexLogged) {
  race_->TorokuTosu = 2;
  for (int h = 1; h <= 2; ++h) {
    // A rank of 9 is impossible with two horses, so it marks a field as untouched.
    race_->Member[static_cast<std::size_t>(h)].GaibuSisuRank.fill(9);
    // Three elements make 0 to 2 the valid indexes, so the 3 passed below is the first one past
    // the end.
    race_->Member[static_cast<std::size_t>(h)].SisuRank.assign(3, 9);
  }
  race_->RankGaibuSisu(7);
  // Slot 0 exists in the array, as the loop below reads it, yet the ranking refuses it; the usable
  // slots start at 1.
  race_->RankGaibuSisu(0);
  race_->RankSisu(3);
  race_->RankSisu(-1);
  for (int h = 1; h <= 2; ++h) {
    for (int s = 0; s <= 6; ++s) EXPECT_EQ(race_->Member[static_cast<std::size_t>(h)].GaibuSisuRank[static_cast<std::size_t>(s)], 9);
    EXPECT_EQ(race_->Member[static_cast<std::size_t>(h)].SisuRank, (std::vector<std::uint8_t>{9, 9, 9}));
  }
  const std::string log = LogText();
  EXPECT_EQ(Count(log, "処理 : RaceClass - 各外部指数の順位計算"), 2u);
  EXPECT_EQ(Count(log, "処理 : RaceClass - 指数ランキング計算"), 2u);
  // This pattern also pins the layout of the entry, with the race number directly before the
  // index. The number is 0 because no race key was set.
  EXPECT_EQ(Count(log, "レース番号 = 0\r\nインデックス = 7"), 1u);
  EXPECT_EQ(Count(log, "インデックス = 0"), 1u);
  EXPECT_EQ(Count(log, "インデックス = 3"), 1u);
  EXPECT_EQ(Count(log, "インデックス = -1"), 1u);
}

}  // namespace
