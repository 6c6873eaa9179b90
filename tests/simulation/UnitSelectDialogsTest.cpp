// The logic behind the two selection dialogs: breeder records and thresholds, the choice text,
// the sire list files, the counting and the syllable filter.

#include <gtest/gtest.h>

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "simulation/UnitSelectBRJRA.h"
#include "simulation/UnitSelectHorse.h"
#include "tests/support/TempDir.h"

namespace {

// Six counts of six digits each, all zero, in the layout the start texts use.
const std::string kNoStarts = "000000000000000000000000000000000000";

// The start text is cut into six-digit counts, and a short text is allowed: "00000x000003" yields
// 0 and 3, and the counts it lacks add nothing to the total.
TEST(SelectBR, RecordFromRow) {
  // 1st 2, 2nd 1, 3rd 0, 4th 1, 5th 0, unplaced 4: 8 starts.
  const auto br = MakeBRMasterInfo("20240101", "00001234", "牧場", "ﾎﾞｸｼﾞｮｳ", 2024, 12'345'650, "000002000001000000000001000000000004",
                                   1'000'000'000, kNoStarts);
  // The prize is passed in units of 100 yen and kept in units of 10,000 yen, rounded: 12,345,650 /
  // 100 = 123,456.5, which becomes 123,457.
  EXPECT_EQ(br.HonSyokin, 123'457);
  EXPECT_EQ(br.HonChakukei, 8);
  EXPECT_EQ(br.HonChaku[5], 4);
  // 123,457 over 8 starts is 15,432.1, rounded to a whole number.
  EXPECT_EQ(br.HonSyokin1So, 15'432);
  // The rates add up from place to place: 2 of 8 is 25 %, then 2 + 1 of 8 is 37.5 %, and no third
  // places leave the last rate unchanged.
  EXPECT_DOUBLE_EQ(br.HonRitsu[0], 25.0);
  EXPECT_DOUBLE_EQ(br.HonRitsu[1], 37.5);
  EXPECT_DOUBLE_EQ(br.HonRitsu[2], 37.5);
  // No starts in total: rates and the prize per start are 0.
  EXPECT_EQ(br.RuiSyokin1So, 0);
  EXPECT_EQ(br.RuiRitsu, (std::array<double, 3>{0, 0, 0}));
  // A piece that is not a number counts 0.
  EXPECT_EQ(MakeBRMasterInfo("", "", "", "", 0, 0, "00000x000003", 0, "").HonChakukei, 3);
}

TEST(SelectBR, Thresholds) {
  const auto none = MakeBRMasterInfo("", "A", "", "", 0, 0, kNoStarts, 2'000'000'000, kNoStarts);
  const auto some = MakeBRMasterInfo("", "B", "", "", 0, 50'000'000, "000003000001000000000000000000000006", 20'000'000,
                                     "000003000001000000000000000000000006");
  // Boxes left empty set no limit, so only the two filled ones can exclude a breeder.
  TSelectBRThresholds defaults{};
  defaults[1] = "1";
  defaults[5] = "1";
  EXPECT_FALSE(PassesBRThresholds(none, defaults));
  EXPECT_TRUE(PassesBRThresholds(some, defaults));
  struct Case {
    std::size_t box;
    const char* text;
    bool passes;
  };
  // some: this-year prize 500,000 (10,000 yen), 10 starts, 3 wins, win rate 30 %; total 20 oku.
  const Case cases[] = {{0, "500", true},  {0, "501", false}, {2, "3", true},   {2, "4", false}, {6, "30", true},
                        {6, "30.5", false}, {6, "x", true},   {9, "20", true},  {9, "21", false}, {14, "11", false}};
  for (const Case& c : cases) {
    // A fresh set for each case keeps one box filled at a time, so the result belongs to that box
    // alone. Box 0 counts in thousands of the stored unit: 500 asks for 500,000. Box 6 keeps its
    // decimals, since 30.5 cut to 30 would let a rate of 30 % through.
    TSelectBRThresholds b{};
    b[c.box] = c.text;
    EXPECT_EQ(PassesBRThresholds(some, b), c.passes) << c.box << " " << c.text;
  }
}

TEST(SelectBR, ChoiceText) {
  // The choice is a run of eight-character codes without separators. Whatever is left at the end
  // and too short for a code is dropped, here 901.
  EXPECT_EQ(SplitSelectBRChoice("12345678901"), (std::vector<std::string>{"12345678"}));
  EXPECT_EQ(SplitSelectBRChoice("1234567"), std::vector<std::string>{});
  std::string many;
  for (int i = 0; i < 22; ++i) many += "0000000" + std::to_string(i % 10);
  // At most 20 codes are taken from the 22. They hold only ten different values, so repeated codes
  // are kept and count towards the limit.
  EXPECT_EQ(SplitSelectBRChoice(many).size(), 20u);
}

TEST(SelectHorse, ListFileRead) {
  TempDir dir{"fenlow-horse-list"};
  const auto path = HorseListPath(dir.path(), true, "F");
  EXPECT_EQ(path, dir.path() / "Data" / "JRAFList.csv");
  EXPECT_EQ(HorseListPath(dir.path(), false, "MF"), dir.path() / "Data" / "NARMFList.csv");
  // The entry put in beforehand shows that a failed load leaves the caller's list alone, while a
  // successful one replaces its contents.
  std::vector<_ShukeiInfo> list{{5, "X", 1}};
  EXPECT_EQ(LoadHorseListFile(path, list), -900);
  EXPECT_EQ(list.size(), 1u);
  std::filesystem::create_directories(path.parent_path());
  // The file is Shift-JIS with one name and count per line. A count that is no number reads as 0,
  // a blank line is skipped, and a name without a comma is still accepted.
  ASSERT_TRUE(platform::WriteFileAtomically(path, platform::Utf8ToSjis("Deep Impact Two,12\r\nサンデー,x\r\n\r\nナシ\r\n")));
  ASSERT_EQ(LoadHorseListFile(path, list), 0);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Bamei, "Deep Impact Two");
  EXPECT_EQ(list[0].Count, 12);
  // The file has no column for this number, so loaded entries carry 0 and saving a list then
  // loading it loses the numbers.
  EXPECT_EQ(list[0].HanshokuNum, 0);
  EXPECT_EQ(list[1].Count, 0);
  EXPECT_EQ(list[2].Bamei, "ナシ");
  // An existing but empty file gives the same code as a missing one.
  ASSERT_TRUE(platform::WriteFileAtomically(path, ""));
  EXPECT_EQ(LoadHorseListFile(path, list), -900);
}

TEST(SelectHorse, ListFileWrittenWithTwo) {
  TempDir dir{"fenlow-horse-save"};
  const auto path = HorseListPath(dir.path(), false, "F");
  // A list of fewer than two entries is not written, yet the call returns true, so the result
  // alone does not tell whether a file exists.
  EXPECT_TRUE(SaveHorseListFile(path, {{1, "ひとつ", 3}}));
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(SaveHorseListFile(path, {{1, "サンデー", 3}, {2, "Big Red", 1}}));
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(path, bytes));
  EXPECT_EQ(bytes, platform::Utf8ToSjis("サンデー,3\r\nBig Red,1\r\n"));
  // One entry later leaves the file as it was.
  EXPECT_TRUE(SaveHorseListFile(path, {{1, "X", 9}}));
  std::string again;
  ASSERT_TRUE(platform::ReadWholeFile(path, again));
  EXPECT_EQ(again, bytes);
}

TEST(SelectHorse, CountAndOrder) {
  // Horses are grouped by the parent's number, not by name, which lets 10 carry two spellings and
  // still form one entry.
  std::vector<_UmaMasterInfo> horses = {{1, 0, "a", 10, "ビー", 20, "ケー"}, {2, 0, "b", 11, "エー", 20, "ケー2"},
                                        {3, 0, "c", 10, "ビー新", 0, ""},   {4, 0, "d", 11, "エー", 0, ""}};
  std::vector<_ShukeiInfo> sires;
  CountHorseList(horses, true, sires);
  ASSERT_EQ(sires.size(), 2u);
  EXPECT_EQ(sires[0].Bamei, "ビー新");  // the last name counted wins
  EXPECT_EQ(sires[0].Count, 2);
  // The counted list keeps the order in which numbers were first met; sorting happens only when
  // the rows are made. Both sires have 2, so the name decides.
  const auto rows = HorseListRows(sires, HorseInitial::All);
  EXPECT_EQ(rows[0].Bamei, "エー");  // equal counts in name order
  std::vector<_ShukeiInfo> dams;
  CountHorseList(horses, false, dams);
  ASSERT_EQ(dams.size(), 2u);
  EXPECT_EQ(dams[0].Bamei, "ケー2");
  // Number 0 is grouped like any other, so the two horses without a dam share one entry instead of
  // being dropped.
  EXPECT_EQ(dams[1].HanshokuNum, 0);
  EXPECT_EQ(dams[1].Count, 2);
}

TEST(SelectHorse, InitialFilter) {
  struct Case {
    const char* name;
    HorseInitial filter;
    bool passes;
  };
  // Eiji takes Latin letters and half-width katakana but not full-width forms of either. In the
  // syllable rows a voiced or half-voiced initial goes with its plain one, as ザ with SA and パ with
  // HA, ヴ belongs to A and ン to WA. An empty name passes All but has no initial for A.
  const Case cases[] = {{"Sunday Silence", HorseInitial::Eiji, true}, {"ｻﾝﾃﾞｰ", HorseInitial::Eiji, true},
                        {"サンデー", HorseInitial::Eiji, false},      {"Ｓｕｎ", HorseInitial::Eiji, false},
                        {"サンデー", HorseInitial::SA, true},         {"ザッツ", HorseInitial::SA, true},
                        {"シンボリ", HorseInitial::SA, true},         {"Sunday", HorseInitial::SA, false},
                        {"ヴィクトワール", HorseInitial::A, true},    {"パイロ", HorseInitial::HA, true},
                        {"ンドゥ", HorseInitial::WA, true},           {"アドマイヤ", HorseInitial::KA, false},
                        {"", HorseInitial::All, true},                {"", HorseInitial::A, false}};
  for (const Case& c : cases) EXPECT_EQ(MatchInitialFilter(c.name, c.filter), c.passes) << c.name;
}

TEST(SelectHorse, StageTime) {
  EXPECT_EQ(FormatStageTime(0), "00:00.000");
  // The argument is in milliseconds: 125,007 is 2 minutes, 5 seconds and 7 thousandths, each part
  // padded with zeros.
  EXPECT_EQ(FormatStageTime(125'007), "02:05.007");
}

}  // namespace
