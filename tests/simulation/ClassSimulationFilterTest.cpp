/*
 * Checks which runners a record of betting conditions lets through for each of the three slots of
 * a bet, and whether a race meets the conditions on the favourite's odds and the going. The
 * fixture supplies four runners and a blank record; a test changes either, builds a filter over
 * both and calls FilterRunners() before asking IsPassed(). Breeder conditions also need
 * SplitSelectBRCodes() ahead of that. The bet type in the record decides which slots are in use,
 * so many tests set it first.
 */
#include "simulation/ClassSimulationFilter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

class SimFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    race_ = std::make_unique<TRace>(0, 0);
    race_->TorokuTosu = 4;
    race_->Kyori = 1800;
    for (int h = 1; h <= 4; ++h) {
      _MemberInfo& m = race_->Member[h];
      m.Wakuban = static_cast<std::uint8_t>(h);
      m.SeibetsuCode = 1;
      m.Barei = 4;
      // One blank last run has to exist, because the tests write to Kako[0] directly.
      m.Kako.assign(1, _SeisekiCell{});
      race_->OddsTansho(h).Ninki = h;
      race_->OddsTansho(h).Odds = 20 * h;
    }
    joken_.SimJokenKakeshikiIndex = 7;  // ３連単: every slot in use
  }
  // The reference points into the current race_. SetUp() replaces that race, so it must not be
  // held across such a call.
  _MemberInfo& Uma(int h) { return race_->Member[h]; }
  // Each call builds and runs a new filter, so changes made to the record or the race since the
  // last call count. It does not split the breeder record; the breeder tests build their own
  // filter.
  bool Passed(int slot, int h) {
    TSimulationFilter filter(joken_, *race_);
    filter.FilterRunners();
    return filter.IsPassed(slot, h);
  }

  _SimJokenRec joken_;
  std::unique_ptr<TRace> race_;
};

// A blank condition means that nothing is tested, so missing data cannot drop a runner either: no
// sex code, no last run and a scratching all pass.
TEST_F(SimFilterTest, EmptyConditionsPassEveryEntry) {
  Uma(2).SeibetsuCode = 3;
  Uma(3).SeibetsuCode = 0;  // no sex code: not tested
  Uma(4).Torikeshi = 1;     // scratched ones too; the builders drop them
  Uma(4).Kako.clear();      // no last run
  TSimulationFilter filter(joken_, *race_);
  filter.FilterRunners();
  for (int slot = 1; slot <= 3; ++slot)
    for (int h = 1; h <= 4; ++h) EXPECT_TRUE(filter.IsPassed(slot, h)) << slot << "/" << h;
  // Numbers out of range answer false: horse 5 is beyond the four entries, and there is no slot 4.
  EXPECT_FALSE(filter.IsPassed(1, 5));   // not an entry
  EXPECT_FALSE(filter.IsPassed(1, 25));  // out of every table
  EXPECT_FALSE(filter.IsPassed(4, 1));
}

// Horse 1 would pass blank conditions under the fixture's bet type 7; under index 2 even it gets
// no flag.
TEST_F(SimFilterTest, BracketQuinellaSetsNoFlag) {
  joken_.SimJokenKakeshikiIndex = 2;
  EXPECT_FALSE(Passed(1, 1));
}

// Rates and return rates are compared after rounding both sides to one decimal, and equal passes:
// 9.96 becomes 10.0 and meets "10", 9.94 becomes 9.9 and fails, and a box of "29.95" asks for
// 30.0. The mean box is a percentage of the race's mean run count, so 80 with a mean of 40 asks
// for 32 runs.
TEST_F(SimFilterTest, SireResults) {
  struct Case {
    const char* name;
    bool damSire;
    std::function<void(_SimJokenRec&)> box;
    std::function<void(_KettoSeiseki&)> block;
    double avgRuns;
    bool pass;
  };
  // The 50 runs are only a filler. A case about run counts must set Runs after this call, or its
  // value would be overwritten.
  const auto found = [](_KettoSeiseki& s) { s.Found = 1, s.Runs = 50; };
  const Case cases[] = {
      {"win 10 vs 9.96", false, [](auto& j) { j.SimJokenUma1Ritsu1F = "10"; },
       [&](auto& s) { found(s), s.ShoRitsu = 9.96; }, 0, true},
      {"win 10 vs 9.94", false, [](auto& j) { j.SimJokenUma1Ritsu1F = "10"; },
       [&](auto& s) { found(s), s.ShoRitsu = 9.94; }, 0, false},
      {"win 29.95 vs 30.0", false, [](auto& j) { j.SimJokenUma1Ritsu1F = "29.95"; },
       [&](auto& s) { found(s), s.ShoRitsu = 30.0; }, 0, true},
      {"top-2 over", false, [](auto& j) { j.SimJokenUma1Ritsu2F = "25"; },
       [&](auto& s) { found(s), s.RentaiRitsu = 24.9; }, 0, false},
      {"top-3 equal", false, [](auto& j) { j.SimJokenUma1Ritsu3F = "45"; },
       [&](auto& s) { found(s), s.FukushoRitsu = 45.0; }, 0, true},
      {"win return", false, [](auto& j) { j.SimJokenUma1TanKaiRitsuF = "61.5"; },
       [&](auto& s) { found(s), s.TanKaishu = 61.46; }, 0, true},
      {"place return", false, [](auto& j) { j.SimJokenUma1FukuKaiRitsuF = "100.6"; },
       [&](auto& s) { found(s), s.FukuKaishu = 100.5; }, 0, false},
      {"runs 20 vs 19", false, [](auto& j) { j.SimJokenUma1RCountF = "20"; },
       [&](auto& s) { found(s), s.Runs = 19; }, 0, false},
      {"runs 20 vs 20", false, [](auto& j) { j.SimJokenUma1RCountF = "20"; },
       [&](auto& s) { found(s), s.Runs = 20; }, 0, true},
      {"mean x100 of 37.5: 38", false, [](auto& j) { j.SimJokenUma1RCountKeisuF = "100"; },
       [&](auto& s) { found(s), s.Runs = 38; }, 37.5, true},
      {"mean x100 of 37.5: 37", false, [](auto& j) { j.SimJokenUma1RCountKeisuF = "100"; },
       [&](auto& s) { found(s), s.Runs = 37; }, 37.5, false},
      {"mean x100 of 37.22: 37", false, [](auto& j) { j.SimJokenUma1RCountKeisuF = "100"; },
       [&](auto& s) { found(s), s.Runs = 37; }, 37.22, false},
      {"mean x80 of 40: 32", false, [](auto& j) { j.SimJokenUma1RCountKeisuF = "80"; },
       [&](auto& s) { found(s), s.Runs = 32; }, 40, true},
      {"not found", false, [](auto& j) { j.SimJokenUma1Ritsu1F = "1"; }, [](auto&) {}, 0, false},
      {"no box: not found passes", false, [](auto&) {}, [](auto&) {}, 0, true},
      {"malformed box is 0", false, [](auto& j) { j.SimJokenUma1Ritsu1F = "x"; }, [](auto&) {}, 0, true},
      {"dam-sire win", true, [](auto& j) { j.SimJokenUma1Ritsu1MF = "10"; },
       [&](auto& s) { found(s), s.ShoRitsu = 9.94; }, 0, false},
      {"dam-sire mean", true, [](auto& j) { j.SimJokenUma1RCountKeisuMF = "100"; },
       [&](auto& s) { found(s), s.Runs = 38; }, 37.5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    joken_ = _SimJokenRec{};
    joken_.SimJokenKakeshikiIndex = 0;
    c.box(joken_);
    // The race is kept from case to case here, so both blocks are emptied; otherwise "not found"
    // would meet the results of the case before it.
    Uma(1).ChichiSeiseki = {};
    Uma(1).HahaChichiSeiseki = {};
    // Only the side under test gets results and a mean. The other side stays blank with a mean of
    // 0, so reading the wrong side does not find the values of the case.
    c.block(c.damSire ? Uma(1).HahaChichiSeiseki : Uma(1).ChichiSeiseki);
    (c.damSire ? race_->BoKettoAvgRuns : race_->KettoAvgRuns) = c.avgRuns;
    (c.damSire ? race_->KettoAvgRuns : race_->BoKettoAvgRuns) = 0;
    EXPECT_EQ(Passed(1, 1), c.pass);
  }
}

// Whether a slot's sire, dam-sire and previous-run conditions count depends on the bet type.
TEST_F(SimFilterTest, SlotsInUseByBetType) {
  // Indices 0, 1 and -1 use slot 1 alone, 3 to 5 add slot 2, and 6 and 7 use all three.
  struct Case {
    int index;  // bet-type list item
    bool slot2, slot3;
  };
  const Case cases[] = {{0, false, false}, {1, false, false}, {3, true, false}, {4, true, false},
                        {5, true, false},  {6, true, true},   {7, true, true},  {-1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    joken_ = _SimJokenRec{};
    joken_.SimJokenKakeshikiIndex = c.index;
    joken_.SimJokenUma2Ritsu1F = "5";
    joken_.SimJokenUma3FukuKaiRitsuMF = "5";
    // The filter is built once and the record is changed under it. UsesZensoJoken() follows each
    // change, so it reads the caller's record at the time of the call, and that record must
    // outlive the filter.
    TSimulationFilter filter(joken_, *race_);
    EXPECT_FALSE(filter.UsesKettoJoken1F());
    EXPECT_EQ(filter.UsesKettoJoken2F(), c.slot2);
    EXPECT_EQ(filter.UsesKettoJoken3MF(), c.slot3);
    // Slot 3 has a dam-sire box only; the two sides are reported apart.
    EXPECT_FALSE(filter.UsesKettoJoken3F());
    EXPECT_FALSE(filter.UsesZensoJoken());
    joken_.SimJokenUma2ZensoChakujun2 = "3";
    EXPECT_EQ(filter.UsesZensoJoken(), c.slot2);
    // The slot-2 box is cleared so that slot 3 alone answers the next question. Slot 1 comes last
    // because it counts for every bet type here and would hide the others.
    joken_.SimJokenUma2ZensoChakujun2.clear();
    joken_.SimJokenUma3ZensoKyoriJoken = true;
    EXPECT_EQ(filter.UsesZensoJoken(), c.slot3);
    joken_.SimJokenUma1ZensoDirt = true;
    EXPECT_TRUE(filter.UsesZensoJoken());
  }
  // A slot-2 sire condition under 単勝 is not tested, so an entry without results passes.
  joken_ = _SimJokenRec{};
  joken_.SimJokenKakeshikiIndex = 0;
  joken_.SimJokenUma2Ritsu1F = "50";
  EXPECT_TRUE(Passed(2, 1));
}

// Each condition reads its own value of the entry: set in slot 2, it keeps horse 1 and drops
// horse 2, and slot 1 stays open.
TEST_F(SimFilterTest, EachTestReadsItsValue) {
  // In the range boxes the ending 1 is a lower and 2 an upper bound, both inclusive: last
  // popularity up to "3" keeps 3 and drops 4, last position from "2" keeps 2 and drops 1. An empty
  // values function relies on the fixture's numbers. Unlike the sire rates, scores and indices are
  // not rounded: 50.4999 fails a lower bound of 50.5, and 60.0001 an upper bound of 60.
  struct Case {
    const char* name;
    std::function<void(_SimJokenRec&)> box;
    std::function<void(_MemberInfo&, _MemberInfo&)> values;
  };
  const Case cases[] = {
      {"win popularity", [](auto& j) { j.SimJokenUma2TanshoNinki2 = "1"; }, [](auto&, auto&) {}},
      {"win odds", [](auto& j) { j.SimJokenUma2TanshoOdds2 = "2.0"; }, [](auto&, auto&) {}},
      {"sex", [](auto& j) { j.SimJokenUma2Sex2 = false; }, [](auto&, auto& b) { b.SeibetsuCode = 2; }},
      {"age", [](auto& j) { j.SimJokenUma2Barei1 = "4"; }, [](auto&, auto& b) { b.Barei = 3; }},
      {"bracket", [](auto& j) { j.SimJokenUma2Wakuban2 = "1"; }, [](auto&, auto&) {}},
      {"horse number", [](auto& j) { j.SimJokenUma2Umaban2 = "1"; }, [](auto&, auto&) {}},
      {"last popularity", [](auto& j) { j.SimJokenUma2ZensoNinki2 = "3"; },
       [](auto& a, auto& b) { a.Kako[0].Ninki = 3, b.Kako[0].Ninki = 4; }},
      {"last position", [](auto& j) { j.SimJokenUma2ZensoChakujun1 = "2"; },
       [](auto& a, auto& b) { a.Kako[0].Chakujun = 2, b.Kako[0].Chakujun = 1; }},
      {"last corner", [](auto& j) { j.SimJokenUma2Zenso4Corner2 = "5"; },
       [](auto& a, auto&) { a.Kako[0].Corner4 = 5; }},
      {"last on turf", [](auto& j) { j.SimJokenUma2ZensoShiba = true; },
       [](auto& a, auto& b) { a.Kako[0].TrackType = 1, b.Kako[0].TrackType = 2; }},
      {"last on dirt", [](auto& j) { j.SimJokenUma2ZensoDirt = true; },
       [](auto& a, auto& b) { a.Kako[0].TrackType = 2, b.Kako[0].TrackType = 1; }},
      {"time rank", [](auto& j) { j.SimJokenUma2MingTIMRank2 = "1"; },
       [](auto& a, auto& b) { a.DmRank = 1, b.DmRank = 2; }},
      {"match rank", [](auto& j) { j.SimJokenUma2MingOPPRank1 = "3"; },
       [](auto& a, auto& b) { a.TmRank = 3, b.TmRank = 2; }},
      {"match score", [](auto& j) { j.SimJokenUma2MingOPPScore1 = "50.5"; },
       [](auto& a, auto& b) { a.TmValue = 50.5, b.TmValue = 50.4999; }},
      {"custom index", [](auto& j) { j.SimJokenUma2CustomSisuSisu2 = "60"; },
       [](auto& a, auto& b) { a.MatomeSisu = 60, b.MatomeSisu = 60.0001; }},
      {"custom rank", [](auto& j) { j.SimJokenUma2CustomSisuRank2 = "2"; },
       [](auto& a, auto& b) { a.MatomeSisuRank = 2, b.MatomeSisuRank = 3; }},
      {"outside index 6", [](auto& j) { j.SimJokenUma2GaibuSisu6Sisu1 = "10"; },
       [](auto& a, auto& b) { a.GaibuSisu[6] = 10, b.GaibuSisu[6] = 9; }},
      {"outside rank 3", [](auto& j) { j.SimJokenUma2GaibuSisu3Rank2 = "1"; },
       [](auto& a, auto& b) { a.GaibuSisuRank[3] = 1, b.GaibuSisuRank[3] = 2; }},
      {"distance change", [](auto& j) { j.SimJokenUma2ZensoKyoriJoken = true, j.SimJokenUma2ZensoKyori1 = "200"; },
       [](auto& a, auto& b) {
         // Today's race is 1800 m, so horse 1 comes down by 200 m and meets the box, while horse 2
         // comes down by only 100 m.
         a.Kako[0].Chakujun = 1, a.Kako[0].Kyori = 2000;
         b.Kako[0].Chakujun = 1, b.Kako[0].Kyori = 1900;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    joken_ = _SimJokenRec{};
    // The record is cleared before this call because SetUp() writes bet type 7 into it; the other
    // way round the bet type would fall back to its default.
    SetUp();
    c.box(joken_);
    c.values(Uma(1), Uma(2));
    TSimulationFilter filter(joken_, *race_);
    filter.FilterRunners();
    EXPECT_TRUE(filter.IsPassed(2, 1));
    EXPECT_FALSE(filter.IsPassed(2, 2));
    // Slots 1 and 3 must still keep the horse that slot 2 dropped, which shows that the condition
    // did not reach beyond its own slot.
    EXPECT_TRUE(filter.IsPassed(1, 2));
    EXPECT_TRUE(filter.IsPassed(3, 2));
  }
}

// Direction 1 asks that today's race be longer than the last by at least the box. From 1600 m,
// 1800 m gives 200 and passes, 1700 m gives 100 and fails. A debut runner fails even at 2000 m.
TEST_F(SimFilterTest, DistanceChangeLonger) {
  joken_.SimJokenUma1ZensoKyoriJoken = true;
  joken_.SimJokenUma1ZensoKyoriKubun = 1;
  joken_.SimJokenUma1ZensoKyori1 = "200";
  const struct {
    int raceKyori;
    bool debut;
    bool pass;
  } cases[] = {{1800, false, true}, {2000, false, true}, {1700, false, false}, {2000, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raceKyori);
    race_->Kyori = c.raceKyori;
    // A new blank cell removes the run written by the case before, which the debut case depends
    // on.
    Uma(1).Kako.assign(1, _SeisekiCell{});
    if (!c.debut) Uma(1).Kako[0].Chakujun = 4, Uma(1).Kako[0].Kyori = 1600;
    EXPECT_EQ(Passed(1, 1), c.pass);
  }
}

// Names must match as a whole: the box "ディープ" does not take the longer name that begins with it.
TEST_F(SimFilterTest, SireNamesOfSlotOne) {
  Uma(1).ChichiName = "ディープ";
  Uma(2).ChichiName = "ディープインパクト";
  Uma(3).HahaChichiName = "キング";
  joken_.SimJokenUma1BameiF = "ディープ";
  EXPECT_TRUE(Passed(1, 1));
  EXPECT_FALSE(Passed(1, 2));
  EXPECT_TRUE(Passed(2, 2));  // only slot 1 has name boxes
  // The sire box is emptied so that the dam-sire box is judged alone; horse 3 has no sire name to
  // meet it with.
  joken_.SimJokenUma1BameiF.clear();
  joken_.SimJokenUma1BameiMF = "キング";
  EXPECT_TRUE(Passed(1, 3));
  EXPECT_FALSE(Passed(1, 1));
}

// The record holds the codes end to end, eight characters each. Pattern 0 ignores them, 1 keeps
// only listed breeders and 2 drops them. Horse 4 has no code and counts as not listed, so it fails
// under 1 and passes under 2. The first value of each pass array is a filler, as horses count from
// 1.
TEST_F(SimFilterTest, BreederPatterns) {
  Uma(1).SeisanshaCode = "00001111";
  Uma(2).SeisanshaCode = "00002222";
  Uma(3).SeisanshaCode = "00003333";
  Uma(4).SeisanshaCode = "";
  joken_.SimJokenUma1SelectBRRecord = "0000111100002222";
  const struct {
    int pattern;
    bool pass[5];
  } cases[] = {{0, {false, true, true, true, true}}, {1, {false, true, true, false, false}},
               {2, {false, false, false, true, true}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    joken_.SimJokenUma1SelectBRPatternIndex = c.pattern;
    TSimulationFilter filter(joken_, *race_);
    // The codes are split before the runners are filtered, so that the patterns have a list to
    // compare with.
    filter.SplitSelectBRCodes();
    filter.FilterRunners();
    for (int h = 1; h <= 4; ++h) {
      EXPECT_EQ(filter.IsPassed(1, h), c.pass[h]) << h;
      EXPECT_TRUE(filter.IsPassed(2, h)) << h;  // breeders are a slot-1 condition
    }
  }
}

TEST_F(SimFilterTest, BreederCodesSplit) {
  struct Case {
    std::string record;
    int count;
  };
  std::string many;
  // Builds 25 codes of which only ten differ. The expected 20 shows both the upper limit and that
  // repeated codes are not merged.
  for (int i = 0; i < 25; ++i) many += "1234567" + std::to_string(i % 10);
  const Case cases[] = {{"", 0}, {"1234567", 0}, {"12345678", 1}, {"12345678ABCDEFGH123", 2}, {many, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    joken_.SimJokenUma1SelectBRRecord = c.record;
    TSimulationFilter filter(joken_, *race_);
    filter.SplitSelectBRCodes();
    int filled = 0;
    for (const std::string& code : filter.SelectBRCodes()) filled += code.empty() ? 0 : 1;
    EXPECT_EQ(filled, c.count);
    // An empty code must not match, even though entries of the list may themselves be empty; a
    // runner without a breeder code would otherwise count as listed.
    EXPECT_FALSE(filter.IsSelectedBreeder(""));
    if (c.count > 0) {
      EXPECT_TRUE(filter.IsSelectedBreeder(c.record.substr(0, 8)));
    }
  }
}

// The band is inclusive of neither missing data nor a second favourite: without a runner of
// popularity 1 a filled band fails, and with two the lower number decides. In the last case horse
// 1 at 2.0 fails "3.5", although horse 4 at 8.0 would meet it.
TEST_F(SimFilterTest, FavouriteOdds) {
  struct Case {
    const char* lower;
    const char* upper;
    int twoFavourites;  // 0: horse 1 alone; else also this horse has popularity 1
    bool noFavourite;
    bool pass;
  };
  const Case cases[] = {
      {"", "", 0, true, true},         // no band: every race
      {"1.5", "2.5", 0, false, true},  // horse 1 at 2.0
      {"2.1", "", 0, false, false},
      {"1.0", "", 0, true, false},     // no favourite in the table
      {"3.5", "", 4, false, false},    // the lower horse number counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lower) + " .. " + c.upper);
    joken_ = _SimJokenRec{};
    SetUp();
    if (c.twoFavourites) race_->OddsTansho(c.twoFavourites).Ninki = 1;
    // The other runners hold popularity 2 to 4, so moving horse 1 to 9 leaves the table without a
    // favourite.
    if (c.noFavourite) race_->OddsTansho(1).Ninki = 9;
    joken_.SimJokenOdds1banNinki1 = c.lower;
    joken_.SimJokenOdds1banNinki2 = c.upper;
    EXPECT_EQ(TSimulationFilter(joken_, *race_).CheckFavouriteOdds(), c.pass);
  }
}

// Codes 1 to 4 follow their boxes, which are ticked by default; 0, 5 and 6 have no box and answer
// false.
TEST_F(SimFilterTest, GoingBoxes) {
  joken_.SimJokenBabaJotai2 = false;
  TSimulationFilter filter(joken_, *race_);
  const bool expected[] = {false, true, false, true, true, false, false};
  for (std::uint8_t code = 0; code <= 6; ++code) EXPECT_EQ(filter.IsBabaChecked(code), expected[code]) << int(code);
}

// A pattern outside 0 to 2 gives an empty caption. The key check returns the key itself or 0 to
// refuse it; backspace has to be let through, or typed text could not be deleted.
TEST_F(SimFilterTest, CaptionsAndKeys) {
  EXPECT_EQ(TSimulationFilter::SelectBRPatternCaption(0), "指定なし（全ての生産者を選択）");
  EXPECT_EQ(TSimulationFilter::SelectBRPatternCaption(1), "チェックをした生産者だけを買う");
  EXPECT_EQ(TSimulationFilter::SelectBRPatternCaption(2), "チェックをした生産者は買わない");
  EXPECT_EQ(TSimulationFilter::SelectBRPatternCaption(3), "");
  for (char key : {'0', '9', '.', '-', '\b'}) EXPECT_EQ(TSimulationFilter::PermitFloatOnlyAndMinus(key), key);
  for (char key : {'a', ',', '+', ' '}) EXPECT_EQ(TSimulationFilter::PermitFloatOnlyAndMinus(key), 0);
}

}  // namespace
