// The win-rate estimate: worked fields with their expected rates, the adjustment's passes and
// plain steps, the floor, the settings that switch it, and values that are no numbers.

#include <cmath>
#include <string>
#include <vector>

#include "tests/race/RaceTestSupport.h"

namespace {

struct WinRateCase {
  const char* name;
  bool useSisu;
  std::int32_t keisu3;
  std::int32_t keisu4;
  std::vector<std::string> values;  // one per entry, horse 1 first
  std::vector<int> scratched;       // horse numbers
  int result;
  std::vector<double> rates;        // TanshoRitsu, horse 1 first
  double sum;                       // TanshoRitsuSum; -1: never set
  double floor;                     // TanshoRitsuLimit; -1: never set
};

constexpr double kUnchecked = -2;

std::vector<std::string> Same(int count, const std::string& value) { return std::vector<std::string>(count, value); }

const WinRateCase kCases[] = {
    {"AllBlankOrZero", false, 4, 10, {"", "0", "   ", "0.0"}, {}, kRaceNotFound, {0, 0, 0, 0}, -1, 2.5},
    {"ValuesAsWeights", true, 4, 10, {"30", "20", "10", "-5"}, {}, kRaceOk, {50.0, 33.3, 16.7, 0.0}, 100.0, 0.0},
    {"TwelveEqual", false, 4, 10, Same(12, "50"), {}, kRaceOk,
     {8.4, 8.4, 8.4, 8.4, 8.3, 8.3, 8.3, 8.3, 8.3, 8.3, 8.3, 8.3}, 99.6, 0.8},
    {"SevenAndScratch", false, 4, 10, {"60", "55", "50", "45", "40", "30", "20", "70"}, {8}, kRaceOk,
     {42.0, 27.9, 16.5, 8.2, 2.6, 1.4, 1.4, 1.4}, kUnchecked, 1.4},
    {"PowerZero", false, 0, 10, {"60", "50", "40"}, {}, kRaceOk, {0, 0, 0}, -1, 3.3},
    {"FloorAboveAll", false, 4, 200, Same(10, "50"), {}, kRaceOk, std::vector<double>(10, 10.0), 200.0, 20.0},
    {"NoRunner", false, 4, 10, {"50", "60"}, {1, 2}, kRaceNotFound, {0, 0}, -1, -1},
    {"NotNumbers", false, 4, 10, {"nan", "inf", "1e999", "12a", "x"}, {}, kRaceNotFound, {0, 0, 0, 0, 0}, -1, 2.0},
};

class WinRateTest : public RaceFixture, public ::testing::WithParamInterface<WinRateCase> {};

TEST_P(WinRateTest, Rates) {
  const WinRateCase& c = GetParam();
  Config->UseSisuAsTanshoritsu = c.useSisu;
  Config->TanshoRitsuKeisu3 = c.keisu3;
  Config->TanshoRitsuKeisu4 = c.keisu4;
  race_->TorokuTosu = static_cast<std::uint8_t>(c.values.size());
  race_->TanshoRitsuSum = -1;
  race_->TanshoRitsuLimit = -1;
  for (int h : c.scratched) race_->Member[static_cast<std::size_t>(h)].Torikeshi = 1;
  EXPECT_EQ(race_->CalcTanshoRitsu(c.values), c.result);
  ASSERT_EQ(race_->TanshoRitsu.size(), c.rates.size());
  for (std::size_t i = 0; i < c.rates.size(); ++i)
    EXPECT_DOUBLE_EQ(race_->TanshoRitsu[i], c.rates[i]) << "horse " << i + 1;
  if (c.sum != kUnchecked) {
    EXPECT_DOUBLE_EQ(race_->TanshoRitsuSum, c.sum);
  }
  EXPECT_DOUBLE_EQ(race_->TanshoRitsuLimit, c.floor);
  EXPECT_EQ(race_->ShussoTosu, c.values.size() - c.scratched.size());
  EXPECT_EQ(Count(LogText(), "エラー"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, WinRateTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The runners of a finished estimate sum to exactly 100 for fields of every size and spread.
TEST_F(RaceFixture, WinRateSumsTo100) {
  for (int runners = 1; runners <= kMaxUma; ++runners) {
    for (int spread : {0, 1, 7, 30}) {
      std::vector<std::string> values;
      for (int h = 1; h <= runners; ++h) values.push_back(std::to_string(40 + (h * spread) % 50));
      race_->TorokuTosu = static_cast<std::uint8_t>(runners);
      ASSERT_EQ(race_->CalcTanshoRitsu(values), kRaceOk) << runners << "/" << spread;
      long tenths = 0;
      for (double r : race_->TanshoRitsu) tenths += std::lround(r * 10);
      EXPECT_EQ(tenths, 1000) << runners << "/" << spread;
    }
  }
}

// A power outside a byte, or weights that overflow, are failures: logged, -999.
TEST_F(RaceFixture, WinRateFailuresLogged) {
  race_->TorokuTosu = 3;
  const std::vector<std::string> values = {"9999", "9000", "9500"};
  Config->TanshoRitsuKeisu3 = 256;
  EXPECT_EQ(race_->CalcTanshoRitsu(values), kRaceException);
  Config->TanshoRitsuKeisu3 = 255;
  EXPECT_EQ(race_->CalcTanshoRitsu(values), kRaceException);
  const std::string log = LogText();
  EXPECT_EQ(Count(log, "処理 : RaceClass - 単勝率自動計算"), 2u);
  EXPECT_EQ(Count(log, "詳細 : 開催日 = "), 2u);
}

// The line of an own index file: four characters per horse from position 14; horses past 18
// have no value there, and the text around the values is not read.
TEST_F(RaceFixture, WinRateFromLine) {
  std::string line = "X  200106" "01" "01";
  for (int h = 1; h <= 18; ++h) line += h <= 2 ? " 50 " : (h == 3 ? "abcd" : "   0");
  line += std::string(360 - line.size(), '9');
  race_->TorokuTosu = 20;
  EXPECT_EQ(race_->CalcTanshoRitsuFromLine(line), kRaceOk);
  ASSERT_EQ(race_->TanshoRitsu.size(), 20u);
  EXPECT_DOUBLE_EQ(race_->TanshoRitsu[0], race_->TanshoRitsu[1]);
  EXPECT_GT(race_->TanshoRitsu[0], 40.0);
  for (std::size_t i = 2; i < 20; ++i) EXPECT_DOUBLE_EQ(race_->TanshoRitsu[i], 0.5) << i + 1;
}

// Where the passes put their 0.1 steps: too much lowers each runner that stays at or above the
// next one and the floor, from the highest down (the first of two equal rates is passed over);
// too little raises each runner below the one before it, never the highest.
TEST_F(RaceFixture, AdjustPassesStepByStep) {
  const struct {
    const char* name;
    std::vector<double> rates;  // horse 1 first
    double sum;
    std::vector<double> adjusted;
  } cases[] = {
      {"too much", {30.0, 30.0, 20.3, 20.0}, 100.3, {30.0, 29.9, 20.2, 19.9}},
      {"too little", {40.0, 30.0, 29.8}, 99.8, {40.0, 30.1, 29.9}},
      // Horse order is not rate order: the steps follow the rates.
      {"too little unordered", {29.8, 40.0, 30.0}, 99.8, {29.9, 40.0, 30.1}},
  };
  for (const auto& c : cases) {
    race_->TorokuTosu = static_cast<std::uint8_t>(c.rates.size());
    race_->TanshoRitsu = c.rates;
    race_->TanshoRitsuSum = c.sum;
    race_->TanshoRitsuLimit = 1.0;
    ASSERT_EQ(race_->AdjustTanshoRitsu(), kRaceOk) << c.name;
    ASSERT_EQ(race_->TanshoRitsu.size(), c.adjusted.size()) << c.name;
    for (std::size_t i = 0; i < c.adjusted.size(); ++i)
      EXPECT_NEAR(race_->TanshoRitsu[i], c.adjusted[i], 1e-9) << c.name << " horse " << i + 1;
    EXPECT_DOUBLE_EQ(race_->TanshoRitsuSum, c.sum) << c.name;
  }
}

// Calling the adjustment on rates that already sum to 100 leaves them.
TEST_F(RaceFixture, AdjustNothingToDo) {
  race_->TorokuTosu = 2;
  race_->TanshoRitsu = {60.0, 40.0};
  race_->TanshoRitsuSum = 100.0;
  race_->TanshoRitsuLimit = 5.0;
  EXPECT_EQ(race_->AdjustTanshoRitsu(), kRaceOk);
  EXPECT_EQ(race_->TanshoRitsu, (std::vector<double>{60.0, 40.0}));
}

}  // namespace
