// The prediction files: their lines in EUC-JP, marks, amounts, names, the dated copy, the purge
// and the late post-time shift.

#include "autobet/ClassYosoXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "autobet/ClassAutoHandleRaces.h"
#include "core/ClassErrorLog.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "race/ClassRace.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The files are EUC-JP as code page 932 has it.
std::string Euc(const std::string& utf8) {
  return platform::Convert(utf8, platform::Encoding::Utf8, platform::Encoding::EucJpMs);
}
std::string Utf8(const std::string& euc) {
  return platform::Convert(euc, platform::Encoding::EucJpMs, platform::Encoding::Utf8);
}

std::vector<std::string> Utf8Lines(const TYosoXml& xml) {
  std::vector<std::string> lines;
  for (const std::string& l : xml.YosoLines) lines.push_back(Utf8(l));
  return lines;
}

void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

class YosoXmlTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 15, 20)); }
  void TearDown() override { platform::Clock::ReleaseForTest(); }

  // A race of `runners` entries at course 05 on 1 June 2024, race 11; every sire with 30 runs.
  std::unique_ptr<TRace> Race(int runners) {
    auto race = std::make_unique<TRace>(0, 0);
    race->KaisaiDate = platform::Date{std::chrono::year(2024), std::chrono::month(6), std::chrono::day(1)};
    race->KeibajoCode = "05";
    race->RaceNo = 11;
    race->TorokuTosu = static_cast<std::uint8_t>(runners);
    for (int h = 1; h <= runners; ++h) {
      _MemberInfo& m = race->Member[static_cast<std::size_t>(h)];
      m.ChichiName = "サイアー" + std::to_string(h);
      m.ChichiSeiseki.Runs = 30;
      m.ChichiSeiseki.FukushoRitsu = 10.0 * h;  // the higher the number, the better
      m.ChichiSeiseki.TanKaishu = 100.0 + h;
      m.ChichiSeiseki.FukuKaishu = 80.0 + h;
    }
    return race;
  }
  static YosoUmaFlags AllLegs() {
    YosoUmaFlags f{};
    f.fill(true);
    return f;
  }
  static std::vector<int> Marks(const TRace& race) {
    std::vector<int> marks;
    for (int h = 1; h <= race.TorokuTosu; ++h) marks.push_back(race.Member[static_cast<std::size_t>(h)].YosoMark);
    return marks;
  }

  TempDir dir_;
};

// The whole file of one race, as the partner receives it (EUC-JP, CR LF).
TEST_F(YosoXmlTest, OneRaceFileInEucJp) {
  auto race = Race(2);
  race->Member[1].ChichiName = "ディープインパクト産駒名前長い";  // 30 bytes: cut to 18
  race->Member[2].KeitoName = "サンデーサイレンス";
  TYosoXml xml(dir_.path());
  const std::vector<YosoKaime> kaime{{1, 2, 0, 0, 1, 0}};
  xml.BeginYosoXml();
  xml.AddYosoRace(*race, YosoUmaOfRace(*race), kaime, AllLegs(), 1);
  xml.AddYosoLine("<kaime>");
  xml.AddYosoKaime(kaime);
  xml.AddYosoLine("</kaime>");
  xml.AddYosoLine("<jikoku>" + TYosoXml::JikokuText(platform::Clock::Now(), false) + "</jikoku>");
  xml.AddYosoRaceEnd(*race);
  // A short list (here 26 lines) is what a real run writes with more than 20.
  const TYosoXml::WriteResult written = xml.WriteYosoXml(20);
  ASSERT_TRUE(written.Saved);
  EXPECT_EQ(written.File, dir_.path() / "Yoso" / "FLW+20240601+001.xml");
  std::string price;
  race->GetPointKakaku(1, price);
  const std::string expected =
      "<?xml version='1.0' encoding=\"EUC-JP\" ?>\r\n<miradelkaime>\r\n<raceid202406010511>\r\n"
      "<pointkakaku>" + price + "</pointkakaku>\r\n"
      "<sirusi>\r\n<umaban01>2</umaban01>\r\n<umaban02>1</umaban02>\r\n</sirusi>\r\n"
      "<syoubuflag>1</syoubuflag>\r\n<kitailevel>4</kitailevel>\r\n<kenkai>\r\n<[COMTXT[\r\n"
      "====================<br />馬 父               <br />出走数 複率 複回率  <br />====================<br />"
      "01 ディープインパクト  <br />   30 10.0   81.0<br />"
      "02 サイアー2           <br />   30 20.0   82.0<br />"
      "====================<br />\r\n特選血統：サイアー2（サンデーサイレンス系）<br />\r\n\r\n\r\n"
      "]]>\r\n</kenkai>\r\n<kaime>\r\n<set01>s1+h0+2</set01>\r\n<kingaku01>10000</kingaku01>\r\n</kaime>\r\n"
      "<jikoku>06011520</jikoku>\r\n</raceid202406010511>\r\n</miradelkaime>\r\n";
  std::ifstream in(written.File, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, Euc(expected));
  // The dated copy holds the same bytes.
  ASSERT_TRUE(written.CopySaved);
  EXPECT_EQ(written.Copy, dir_.path() / "Yoso" / "2024" / "06" / "01" / "FLW+20240601+001.xml");
  std::ifstream copy(written.Copy, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>()), bytes);
  EXPECT_TRUE(xml.YosoWritten);
  // Runner 2 is index 100 x 20 / 30 = 66.7 and gets mark 1: level from its sire's win return 102.
  EXPECT_NEAR(race->Member[2].YosoSisu, 66.666, 0.001);
}

// Marks: mark 1 to the best-ranked first-leg horse in a bet, then 2.. to the best of the rest.
TEST_F(YosoXmlTest, MarksFollowRanksAndSelection) {
  struct Case {
    const char* what;
    std::vector<YosoKaime> kaime;
    std::vector<int> legs;  // horses that passed the first leg
    std::vector<int> marks;
    double kitai;           // the expectation value afterwards (was 150)
  };
  const std::vector<Case> cases{
      {"best-ranked in a bet", {{4, 3, 6, 0, 1, 0}}, {1, 2, 3, 4, 5, 6}, {0, 5, 4, 3, 2, 1}, 106},
      {"the first leg decides", {{4, 3, 6, 0, 1, 0}}, {3}, {0, 5, 1, 4, 3, 2}, 103},
      // No horse both a candidate and in a bet: 1 to 5 to the best five, the value stays.
      {"nobody qualifies", {{1, 6, 0, 0, 1, 0}}, {2}, {0, 5, 4, 3, 2, 1}, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto race = Race(6);
    TYosoXml xml(dir_.path());
    xml.YosoKitaiValue = 150;
    YosoUmaFlags legs{};
    for (const int h : c.legs) legs[static_cast<std::size_t>(h)] = true;
    xml.AddYosoSirusi(*race, YosoUmaOfRace(*race), c.kaime, legs);
    EXPECT_EQ(Marks(*race), c.marks);
    EXPECT_EQ(xml.YosoKitaiValue, c.kitai);
  }
}

// Without outside-index values the weights are 100, 0, 0; with both they are 50, 10, 40. A
// runner with an abnormality or a sire of 24 runs or fewer counts 0.
TEST_F(YosoXmlTest, PredictionIndexWeights) {
  auto race = Race(3);
  race->Member[3].ChichiSeiseki.Runs = 24;
  TYosoXml xml(dir_.path());
  xml.AddYosoSirusi(*race, YosoUmaOfRace(*race), {}, AllLegs());
  EXPECT_NEAR(race->Member[1].YosoSisu, 100.0 / 3, 1e-9);
  EXPECT_NEAR(race->Member[2].YosoSisu, 200.0 / 3, 1e-9);
  EXPECT_EQ(race->Member[3].YosoSisu, 0);

  race->Member[3].ChichiSeiseki.Runs = 30;
  race->Member[3].IjoCode = 1;
  race->Member[1].GaibuSisu = {0, 30, 10};
  race->Member[2].GaibuSisu = {0, 10, 30};
  xml.AddYosoSirusi(*race, YosoUmaOfRace(*race), {}, AllLegs());
  EXPECT_NEAR(race->Member[1].YosoSisu, 100.0 / 3 * 0.5 + 75 * 0.1 + 25 * 0.4, 1e-9);
  EXPECT_NEAR(race->Member[2].YosoSisu, 200.0 / 3 * 0.5 + 25 * 0.1 + 75 * 0.4, 1e-9);
  EXPECT_EQ(race->Member[3].YosoSisu, 0);
}

// The amounts of 単勝, 馬連 and ワイド by the number of bet types used; others 0.
TEST_F(YosoXmlTest, AmountsByBetTypesUsed) {
  struct Case {
    const char* what;
    std::vector<YosoKaime> kaime;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases{
      {"K=1, three 馬連 bets share 10,000",
       {{4, 1, 2, 0, 1, 0}, {4, 1, 3, 0, 1, 0}, {4, 2, 3, 0, 1, 0}},
       {"<set01>s4+h0+1+2</set01>", "<kingaku01>3300</kingaku01>", "<set02>s4+h0+1+3</set02>",
        "<kingaku02>3300</kingaku02>", "<set03>s4+h0+2+3</set03>", "<kingaku03>3300</kingaku03>"}},
      {"K=2, 馬連 and ワイド 5,000 each, a 馬単 bet of no units 0",
       {{4, 1, 2, 0, 1, 0}, {4, 1, 3, 0, 2, 0}, {5, 1, 2, 0, 1, 0}, {6, 2, 1, 0, 0, 0}},
       {"<set01>s4+h0+1+2</set01>", "<kingaku01>2500</kingaku01>", "<set02>s4+h0+1+3</set02>",
        "<kingaku02>2500</kingaku02>", "<set03>s5+h0+1+2</set03>", "<kingaku03>5000</kingaku03>",
        "<set04>s6+h0+2+1</set04>", "<kingaku04>0</kingaku04>"}},
      {"K=3, 単勝 4,000 and 馬連, ワイド 3,000",
       {{1, 7, 0, 0, 1, 0}, {4, 1, 7, 0, 1, 0}, {5, 1, 7, 0, 1, 0}},
       {"<set01>s1+h0+7</set01>", "<kingaku01>4000</kingaku01>", "<set02>s4+h0+1+7</set02>",
        "<kingaku02>3000</kingaku02>", "<set03>s5+h0+1+7</set03>", "<kingaku03>3000</kingaku03>"}},
      {"K=4, no totals; ３連単 with three horses",
       {{1, 7, 0, 0, 1, 0}, {2, 7, 0, 0, 1, 0}, {4, 1, 7, 0, 1, 0}, {8, 7, 1, 12, 1, 0}},
       {"<set01>s1+h0+7</set01>", "<kingaku01>0</kingaku01>", "<set02>s2+h0+7</set02>", "<kingaku02>0</kingaku02>",
        "<set03>s4+h0+1+7</set03>", "<kingaku03>0</kingaku03>", "<set04>s8+h0+7+1+12</set04>",
        "<kingaku04>0</kingaku04>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TYosoXml xml(dir_.path());
    xml.AddYosoKaime(c.kaime);
    EXPECT_EQ(Utf8Lines(xml), c.lines);
    EXPECT_EQ(xml.YosoSetNo, static_cast<int>(c.kaime.size()) + 1);
  }
}

// The race card's bet lines carry their stakes; a total outside 1 .. 10,000 yen gives none.
TEST_F(YosoXmlTest, StakeTotalFromOneToTenThousandYen) {
  struct Row {
    std::vector<std::int32_t> stakes;  // 馬連 1-2, 1-3, ... in yen
    bool written;
  };
  const Row rows[] = {{{0}, false},          {{0, 0}, false},       {{1}, true},
                      {{0, 1}, true},        {{10000}, true},       {{9900, 100}, true},
                      {{10001}, false},      {{9901, 100}, false},  {{5000, 5000, 1}, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.stakes));
    std::vector<YosoKaime> kaime;
    for (std::size_t i = 0; i < r.stakes.size(); ++i)
      kaime.push_back({4, 1, static_cast<std::uint8_t>(2 + i), 0, r.stakes[i] / 100, r.stakes[i]});
    TYosoXml xml(dir_.path());
    xml.AddYosoKaimeStakes(kaime);
    std::vector<std::string> expected;
    int nn = 0;
    for (const YosoKaime& k : kaime) {
      if (!r.written || k.Kingaku < 1) continue;
      const std::string n = "0" + std::to_string(++nn);
      expected.push_back("<set" + n + ">s4+h0+1+" + std::to_string(k.Uma2) + "</set" + n + ">");
      expected.push_back("<kingaku" + n + ">" + std::to_string(k.Kingaku) + "</kingaku" + n + ">");
    }
    EXPECT_EQ(Utf8Lines(xml), expected);
  }
}

TEST_F(YosoXmlTest, StakeLinesOfTheRaceCard) {
  TYosoXml xml(dir_.path());
  xml.YosoSetNo = 7;
  xml.AddYosoKaimeStakes({{4, 1, 2, 0, 12, 1200}, {4, 1, 3, 0, 0, 0}, {8, 3, 1, 2, 1, 100}});
  EXPECT_EQ(Utf8Lines(xml), (std::vector<std::string>{"<set01>s4+h0+1+2</set01>", "<kingaku01>1200</kingaku01>",
                                                      "<set02>s8+h0+3+1+2</set02>", "<kingaku02>100</kingaku02>"}));
  TYosoXml over(dir_.path());
  over.AddYosoKaimeStakes({{4, 1, 2, 0, 60, 6000}, {5, 1, 2, 0, 60, 6000}});
  EXPECT_TRUE(over.YosoLines.empty());
}

// Every character of code page 932 goes out: the NEC and IBM extensions in their EUC-JP codes
// for Windows. What no EUC-JP table holds (never a character of the race data) becomes 〓 and
// is told in the error log; the line, the race and its vote go on.
TEST_F(YosoXmlTest, EveryCharacterOfTheRaceDataConverts) {
  struct Row {
    const char* utf8;
    std::string euc;
  };
  const Row rows[] = {
      {"あ馬", "\xA4\xA2\xC7\xCF"},       {"ｱ", "\x8E\xB1"},
      {"Ⅱ", "\xAD\xB6"},                 {"①", "\xAD\xA1"},
      {"㈱", "\xAD\xEA"},                 {"髙", "\x8F\xF4\xFB"},
      {"﨑", "\x8F\xF4\xBD"},             {"～〜", "\xA1\xC1\xA1\xC1"},
      {"\\~<a>", "\\~<a>"},
      {"a😀b", "a\xA2\xAE" "b"},          {"a\xFF" "b", "a\xA2\xAE" "b"},
      {"€\xE3\x81", "\xA2\xAE\xA2\xAE\xA2\xAE"},
  };
  fs::create_directories(dir_.path() / "Log");
  TErrorLog log(dir_.path());
  struct Installed {
    explicit Installed(TErrorLog& log) { ErrorLog = &log; }
    ~Installed() { ErrorLog = nullptr; }
  } installed(log);
  TYosoXml xml(dir_.path());
  for (const Row& r : rows) {
    xml.YosoLines.clear();
    EXPECT_NO_THROW(xml.AddYosoLine(r.utf8));
    EXPECT_EQ(xml.YosoLines, std::vector<std::string>{r.euc}) << r.utf8;
  }

  // A sire named with them makes the race's element whole.
  auto race = Race(2);
  race->Member[1].ChichiName = "ダイワⅡ世①㈱";
  race->Member[2].ChichiName = "髙﨑";
  xml.YosoLines.clear();
  xml.AddYosoRace(*race, YosoUmaOfRace(*race), {{4, 1, 2, 0, 1, 0}}, AllLegs(), 1);
  ASSERT_EQ(xml.YosoLines.size(), 13u);
  const std::string kenkai = Utf8(xml.YosoLines[10]);
  EXPECT_NE(kenkai.find("01 ダイワⅡ世①㈱"), std::string::npos);
  EXPECT_NE(kenkai.find("特選血統：髙﨑"), std::string::npos);

  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(log.GetLogFileName(), bytes));
  const std::string text = platform::SjisToUtf8(bytes);
  EXPECT_NE(text.find("EUC-JPにない文字を〓にしました：U+1F600"), std::string::npos);
  EXPECT_NE(text.find("EUC-JPにない文字を〓にしました：0xFF"), std::string::npos);
  EXPECT_NE(text.find("EUC-JPにない文字を〓にしました：U+20AC 0xE3 0x81"), std::string::npos);
  EXPECT_EQ(text.find("ダイワ"), std::string::npos) << "a line that converted is no error";
}

TEST_F(YosoXmlTest, ExpectationLevels) {
  const std::vector<std::pair<double, int>> table{{0, 3},    {99.9, 3},  {100, 4},  {119.9, 4}, {120, 5},
                                                  {140, 6},  {160, 7},   {180, 8},  {199.9, 8}, {200, 9},
                                                  {219.9, 9}, {220, 10}, {500, 10}, {-5, 3}, {std::nan(""), 3}};
  for (const auto& [value, level] : table) EXPECT_EQ(TYosoXml::KitaiLevel(value), level) << value;
}

TEST_F(YosoXmlTest, PublicationTime) {
  const auto at = [](int h, int m) { return platform::MakeDateTime(2024, 6, 1, h, m); };
  struct Case {
    int h, m;
    const char* head;  // "mmddhh" of a band, or the whole "mmddhhnn"
  };
  const std::vector<Case> bands{{8, 59, "06010859"}, {9, 0, "060108"},   {10, 30, "060108"},  {12, 59, "060108"},
                                {13, 0, "06011300"}, {13, 30, "06011330"}, {14, 0, "060113"}, {17, 59, "060113"},
                                {18, 0, "060118"},   {18, 29, "060118"},   {18, 30, "06011830"}};
  for (const Case& c : bands) {
    SCOPED_TRACE(std::to_string(c.h) + ":" + std::to_string(c.m));
    for (int draw = 0; draw < 20; ++draw) {
      const std::string text = TYosoXml::JikokuText(at(c.h, c.m), true);
      ASSERT_EQ(text.size(), 8u);
      EXPECT_EQ(text.substr(0, std::string(c.head).size()), c.head);
      if (std::string(c.head).size() == 6) {
        const int minute = std::stoi(text.substr(6));
        EXPECT_GE(minute, 10);
        EXPECT_LE(minute, 59);
      }
    }
  }
  // The real run writes the time of writing whatever the band.
  EXPECT_EQ(TYosoXml::JikokuText(at(10, 30), false), "06011030");
}

// Three files on one day take 001, 002 and 003 whether the earlier ones were uploaded (".done")
// or not; a short list leaves Yoso alone but still gets its dated copy.
TEST_F(YosoXmlTest, NumberingSkipsDoneAndShortListsKeepOnlyTheCopy) {
  TYosoXml xml(dir_.path());
  const auto write = [&xml](int lines) {
    xml.BeginYosoXml();
    for (int i = 0; i < lines; ++i) xml.AddYosoLine("<l>");
    return xml.WriteYosoXml(20);
  };
  const fs::path yoso = dir_.path() / "Yoso";
  EXPECT_EQ(write(30).File.filename(), "FLW+20240601+001.xml");
  fs::rename(yoso / "FLW+20240601+001.xml", yoso / "FLW+20240601+001.xml.done");
  EXPECT_EQ(write(30).File.filename(), "FLW+20240601+002.xml");
  EXPECT_EQ(write(30).File.filename(), "FLW+20240601+003.xml");

  xml.YosoWritten = false;
  const TYosoXml::WriteResult shortOne = write(17);  // 2 + 17 + 1 = 20 lines: too short
  EXPECT_FALSE(shortOne.Saved);
  EXPECT_FALSE(xml.YosoWritten);
  EXPECT_FALSE(fs::exists(yoso / "FLW+20240601+004.xml"));
  ASSERT_TRUE(shortOne.CopySaved);
  EXPECT_EQ(shortOne.Copy.filename(), "FLW+20240601+004.xml");
  EXPECT_TRUE(write(18).Saved);  // 21 lines
  // The pre-check needs more than 50.
  EXPECT_FALSE([&] { xml.BeginYosoXml(); for (int i = 0; i < 47; ++i) xml.AddYosoLine("<l>"); return xml.WriteYosoXml(50); }().Saved);
}

// On 3 June: the .done file of 2 June goes, the plain file of 2 June stays, the plain file of
// 1 June goes; a name without a valid date and the dated folders are left alone.
TEST_F(YosoXmlTest, PurgeOnThirdOfJune) {
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 3, 9, 0));
  const fs::path yoso = dir_.path() / "Yoso";
  fs::create_directories(yoso / "2024" / "06" / "01");
  const std::vector<std::pair<std::string, bool>> files{
      {"FLW+20240602+001.xml.done", false}, {"FLW+20240602+002.xml", true},  {"FLW+20240601+001.xml", false},
      {"FLW+20240603+001.xml.done", true},  {"FLW+20240603+002.xml", true},  {"FLW+2024x601+001.xml", true},
      {"FLW+20240231+001.xml", true},       {"ABC+20240501+001.xml", true},  {"FLW+20240501+001.txt", true},
      {"2024/06/01/FLW+20240601+001.xml", true}};
  for (const auto& f : files) Touch(yoso / f.first);
  TYosoXml xml(dir_.path());
  xml.PurgeYosoFiles();
  for (const auto& [name, kept] : files) EXPECT_EQ(fs::exists(yoso / name), kept) << name;
}

TEST_F(YosoXmlTest, IsYosoFileUploadedComparesWholeNames) {
  TYosoXml xml(dir_.path());
  xml.UploadedYosoFiles = {"FLW+20240601+001.xml"};
  EXPECT_TRUE(xml.IsYosoFileUploaded("FLW+20240601+001.xml"));
  EXPECT_FALSE(xml.IsYosoFileUploaded("FLW+20240601+001.xml.done"));
  EXPECT_FALSE(xml.IsYosoFileUploaded("flw+20240601+001.xml"));
}

// Evening races from 17:00 on move to 17:00, 17:01, ... in list order; earlier ones keep
// their time; the minute goes back to 0 after 59.
TEST_F(YosoXmlTest, LatePostTimesShiftFromFiveOClock) {
  std::vector<_RaceKanriWork> races(4);
  const std::vector<std::pair<int, int>> times{{16, 59}, {17, 30}, {18, 0}, {18, 30}};
  for (std::size_t i = 0; i < races.size(); ++i) {
    races[i].KeibajoCode = "05";
    races[i].RaceNo = static_cast<std::uint8_t>(9 + i);
    races[i].HassoJi = static_cast<std::uint16_t>(times[i].first);
    races[i].HassoFun = static_cast<std::uint16_t>(times[i].second);
  }
  const std::vector<std::string> lines = ChangeHassoJikoku(races);
  EXPECT_EQ(lines, (std::vector<std::string>{"東京10Ｒの発走時刻が17:30から17:00に変わりました。",
                                             "東京11Ｒの発走時刻が18:00から17:01に変わりました。",
                                             "東京12Ｒの発走時刻が18:30から17:02に変わりました。"}));
  EXPECT_EQ(races[0].HassoJi * 100 + races[0].HassoFun, 1659);
  EXPECT_EQ(races[1].HassoJi * 100 + races[1].HassoFun, 1700);
  EXPECT_EQ(races[2].HassoJi * 100 + races[2].HassoFun, 1701);
  EXPECT_EQ(races[3].HassoJi * 100 + races[3].HassoFun, 1702);

  std::vector<_RaceKanriWork> many(61);
  for (_RaceKanriWork& r : many) {
    r.KeibajoCode = "05";
    r.HassoJi = 20;
  }
  ChangeHassoJikoku(many);
  EXPECT_EQ(many[59].HassoFun, 59);
  EXPECT_EQ(many[60].HassoFun, 0);
}

}  // namespace
