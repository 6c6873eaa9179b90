/*
 * Checks the automatic-betting condition list from a single line up to a whole file. A
 * comma-joined line is loaded into a TAutoHandleJoken and comes back as a row of column texts;
 * such rows then decide which columns are hidden and whether a Rakuten login is needed. Lines also
 * go to disk as Shift-JIS and are read back. The other tests cover from/to pairs, the lookup of
 * fields by name, the finishing-order text and the stop limit.
 */
#include "autobet/UnitAutoHandleJokenList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "autobet/ClassAutoHandleJoken.h"
#include "core/ClassConfig.h"
#include "tests/autobet/JokenLineSupport.h"
#include "tests/support/TempDir.h"

namespace {

TEST(JokenListRowTest, TextsOfTheColumns) {
  TAutoHandleJoken joken;
  // Four goings ticked, central, no account.
  const std::string line = JokenLine({{1, "1"}, {2, "0"}, {15, "1"}, {16, "1"}, {17, "1"}, {18, "1"}, {23, "1"},
                                      {133, "100"}, {135, "0"}});
  // The same joken is loaded twice in this test, so a load has to overwrite what the line before
  // left: items 16 and 18 go from ticked to empty, and column 7 changes from the star to two
  // names.
  JokenListRow row = LoadJokenRow(joken, line);
  EXPECT_EQ(row[1], "1");
  EXPECT_EQ(row[2], "中央");
  EXPECT_EQ(row[7], "*");
  EXPECT_EQ(row[20], "未設定");
  EXPECT_EQ(row[kJokenListLineCol], line);

  // Only 良 and 重; a local area shows the Rakuten account whatever its number.
  row = LoadJokenRow(joken, JokenLine({{2, "1"}, {15, "1"}, {17, "1"}, {23, "2"}, {133, "100"}, {135, "3"}}));
  EXPECT_EQ(row[1], "0");
  EXPECT_EQ(row[7], "良,重");
  EXPECT_EQ(row[20], "楽天銀行");
}

TEST(JokenListFileTest, WrittenWholeAsShiftJisAndDeletedWhenEmpty) {
  TempDir dir;
  const auto file = dir.path() / kJokenListFileName;
  ASSERT_TRUE(WriteJokenLines(file, {"a,中央", "b"}));
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "a,\x92\x86\x89\x9b\r\nb\r\n");
  in.close();
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadJokenLines(file, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"a,中央", "b"}));

  // A line the file cannot hold leaves the old file.
  std::string error;
  // A four-byte UTF-8 character has no Shift-JIS code, so the whole write is refused, and the two
  // lines written earlier still read back.
  EXPECT_FALSE(WriteJokenLines(file, {"\xF0\x9F\x90\x8E"}, &error));
  ASSERT_TRUE(ReadJokenLines(file, lines));
  EXPECT_EQ(lines.size(), 2u);

  // An empty list removes the file instead of leaving one of zero bytes. Reading the missing file
  // succeeds and clears `lines`, which still held two entries.
  ASSERT_TRUE(WriteJokenLines(file, {}));
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_TRUE(ReadJokenLines(file, lines));
  EXPECT_TRUE(lines.empty());
}

TEST(JokenListColumnsTest, HiddenWhileEveryRowShowsAStar) {
  // With no rows nothing is hidden. "Every row shows a star" would be true of an empty list, so
  // that case has to be handled apart.
  EXPECT_EQ(CheckHideColumns({}), (std::array<bool, 11>{}));
  JokenListRow stars;
  for (int col : kJokenListHideCols) stars[static_cast<std::size_t>(col)] = "*";
  std::array<bool, 11> all;
  all.fill(true);
  EXPECT_EQ(CheckHideColumns({stars, stars}), all);
  JokenListRow withRace = stars;
  withRace[4] = "1～5";
  // One row with a real value keeps the column visible for the whole list. Result k belongs to
  // entry k of kJokenListHideCols, not to column k: the text is in column 4 and hide[1] turns
  // false.
  std::array<bool, 11> hide = CheckHideColumns({stars, withRace});
  EXPECT_FALSE(hide[1]);
  EXPECT_TRUE(hide[0]);
  EXPECT_TRUE(hide[10]);
  // Widths when shown.
  const std::array<int, 11> widths = {48, 48, 48, 72, 64, 64, 64, 48, 40, 64, 56};
  for (std::size_t k = 0; k < kJokenListHideCols.size(); ++k)
    EXPECT_EQ(JokenListColumns()[static_cast<std::size_t>(kJokenListHideCols[k])].width, widths[k]) << k;
}

TEST(JokenListLoginTest, TickedLocalRowNeedsRakuten) {
  JokenListRow central, local;
  central[1] = "1";
  central[2] = "中央";
  local[1] = "0";
  local[2] = "地方";
  EXPECT_FALSE(NeedRakutenLogin({central, local}));
  local[1] = "1";
  EXPECT_TRUE(NeedRakutenLogin({central, local}));
}

TEST(JokenListKikanTest, FormatKikanDate) {
  // Without a year the text is empty even if month and day are given; otherwise the suffix follows
  // the last part present.
  EXPECT_EQ(FormatKikanDate("", "1", "2", "から"), "");
  EXPECT_EQ(FormatKikanDate("2020", "", "", "から"), "2020年から");
  EXPECT_EQ(FormatKikanDate("2020", "3", "", "まで"), "2020年3月まで");
  EXPECT_EQ(FormatKikanDate("2020", "3", "9", "まで"), "2020年3月9日まで");
}

TEST(JokenPairRulesTest, DefaultsOfEachPair) {
  struct Row {
    const char* base;
    double from, to;
  };
  const Row rows[] = {{"TanshoNinki", 1, 18},     {"TanshoOdds", 1.0, 999.9}, {"Barei", 1, 50},
                      {"Wakuban", 1, 8},          {"Umaban", 1, 18},          {"ZensoNinki", 1, 18},
                      {"ZensoChakujun", 1, 18},   {"Zenso4Corner", 1, 18},    {"MingTIMRank", 1, 99},
                      {"MingOPPRank", 1, 99},     {"MingOPPScore", 1, 999},   {"CustomSisuSisu", 1.0, 999.0},
                      {"CustomSisuRank", 1, 99},  {"GaibuSisu1Sisu", 1.0, 999.0}, {"GaibuSisu6Sisu", 1.0, 999.0},
                      {"GaibuSisu1Rank", 1, 99},  {"GaibuSisu6Rank", 1, 99}};
  for (const Row& row : rows) {
    const JokenPairRule* rule = nullptr;
    for (const JokenPairRule& r : JokenPairRules())
      if (std::string(r.base) == row.base) rule = &r;
    ASSERT_NE(rule, nullptr) << row.base;
    EXPECT_EQ(rule->from, row.from) << row.base;
    EXPECT_EQ(rule->to, row.to) << row.base;
  }
  EXPECT_EQ(JokenPairRules().size(), 25u);
}

TEST(JokenPairRulesTest, Order) {
  const auto rule = [](const char* base) {
    for (const JokenPairRule& r : JokenPairRules())
      if (std::string(r.base) == base) return r;
    return JokenPairRule{};
  };
  // A bound that is empty or no number counts as the pair's default. With the default 18, "10" to
  // "" is in order and "20" to "abc" is not; "x" to "y" becomes 1 to 8.
  EXPECT_FALSE(JokenPairInOrder(rule("TanshoNinki"), "10", "3"));
  EXPECT_TRUE(JokenPairInOrder(rule("TanshoNinki"), "10", ""));
  EXPECT_FALSE(JokenPairInOrder(rule("TanshoNinki"), "20", "abc"));
  // The bounds are 0.03 the wrong way round. The odds rule lets that pass and the index rule does
  // not, so the precision of the comparison belongs to the rule.
  EXPECT_TRUE(JokenPairInOrder(rule("TanshoOdds"), "5.04", "5.01"));
  EXPECT_FALSE(JokenPairInOrder(rule("CustomSisuSisu"), "5.04", "5.01"));
  EXPECT_TRUE(JokenPairInOrder(rule("Wakuban"), "x", "y"));
}

TEST(JokenFieldsTest, ByName) {
  TAutoHandleJoken joken;
  // The lookups return pointers into the given joken, so a write changes the field itself. A name
  // of another type gives null, just like an unknown one.
  ASSERT_NE(JokenTextField(joken, "Uma2Barei1"), nullptr);
  *JokenTextField(joken, "Uma2Barei1") = "3";
  EXPECT_EQ(joken.Uma2Barei1, "3");
  EXPECT_EQ(JokenFlagField(joken, "Uma3ZensoDirt"), &joken.Uma3ZensoDirt);
  EXPECT_EQ(JokenIntField(joken, "Uma1ZensoKyoriKubun"), &joken.Uma1ZensoKyoriKubun);
  EXPECT_EQ(JokenTextField(joken, "Uma3ZensoDirt"), nullptr);
  EXPECT_EQ(JokenTextField(joken, "Nothing"), nullptr);
}

}  // namespace

namespace {

TEST(JokenListChakujunTest, PendingAndConfirmedPlaces) {
  EXPECT_EQ(ChakujunText(4, {}), "[着順]\r\n1着 未確定\r\n2着 未確定\r\n3着 未確定\r\n4着 未確定");
  // Two horses share second place, so third is left out and the pending places go on at 4. Twelve
  // runners still get five places.
  EXPECT_EQ(ChakujunText(12, {{1, "アオ"}, {2, "アカ"}, {2, "キイロ"}}),
            "[着順]\r\n1着 アオ\r\n2着 アカ\r\n2着 キイロ\r\n4着 未確定\r\n5着 未確定");
  std::vector<std::pair<int, std::string>> many(12, {1, "同着"});
  const std::string text = ChakujunText(18, many);
  // Ten line breaks mean the heading and ten names: two of the twelve tied horses are left out.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 10);
}

}  // namespace

namespace {

// A file is read whole before it replaces anything: the first line that fails names itself and
// why, and no row of the file is handed out; blank lines are no conditions.
TEST(JokenListFileTest, ReadWholeOrNotAtAll) {
  TempDir dir;
  const std::string good = TickedCentralJoken(1, 1);
  const std::string crlf = "\r\n";
  // Lines are counted from 1. In "out of range" two good lines come first, so the failure is at 3
  // and those two are dropped as well.
  struct Case {
    const char* name;
    std::string bytes;
    int rows;          // rows handed out when read whole
    int failedLine;    // 0: read whole
    const char* reason;  // the start of the reason
  } cases[] = {
      {"whole", good + crlf + good + crlf, 2, 0, ""},
      {"blank lines", good + crlf + crlf + "  " + crlf + good, 2, 0, ""},
      {"short line", good + crlf + "x,1,9" + crlf + good + crlf, 0, 2, "項目の数（3）が条件の形式に合いません"},
      {"out of range", good + crlf + good + crlf + JokenLine({{4, "256"}}) + crlf, 0, 3, "範囲を超えた値の項目があります"},
      {"not Shift-JIS", good + crlf + "ab\x81" + crlf + good, 0, 2, "Shift-JIS として読めない文字があります（"},
  };
  for (const Case& c : cases) {
    const auto file = dir.path() / (std::string(c.name) + ".dat");
    std::ofstream(file, std::ios::binary) << c.bytes;
    TAutoHandleJoken joken;
    const JokenFileRead read = ReadJokenFile(joken, file);
    EXPECT_EQ(read.Ok(), c.failedLine == 0) << c.name;
    EXPECT_EQ(static_cast<int>(read.rows.size()), c.rows) << c.name;
    EXPECT_EQ(read.failedLine, c.failedLine) << c.name;
    EXPECT_TRUE(read.reason.starts_with(c.reason)) << c.name << ": " << read.reason;
  }
  // A missing file is an empty list; a folder is no file.
  TAutoHandleJoken joken;
  EXPECT_TRUE(ReadJokenFile(joken, dir.path() / "missing.dat").Ok());
  // No line is at fault here, so failedLine is 0 as after a good read; Ok() has to be asked to
  // tell the two apart.
  const JokenFileRead folder = ReadJokenFile(joken, dir.path());
  EXPECT_FALSE(folder.Ok());
  EXPECT_EQ(folder.failedLine, 0);
  EXPECT_EQ(folder.reason, "ファイルを開けないか、読み込めません");
}

// A stop limit is an amount or nothing: what the box shows as a number is read as that number,
// anything else is refused rather than read as "no limit".
TEST(StopLimitTest, WholeAmountsOrRefused) {
  // Blank text, the full-width space included, is 0, which the optional keeps apart from a
  // refusal. Commas must part groups of three after a first group of one to three digits:
  // "1,000,000" is read, "1234,567" is not. The largest amount is 2147483647, although the type
  // has 64 bits.
  struct Case {
    const char* text;
    std::optional<std::int64_t> amount;
  } cases[] = {
      {"", 0},
      {"  ", 0},
      {"\u3000", 0},
      {"0", 0},
      {"5000", 5000},
      {" 5000 ", 5000},
      {"+100", 100},
      {"5,000", 5000},
      {"1,000,000", 1000000},
      {"５０００", 5000},
      {"５，０００", 5000},
      {"５,000", 5000},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"5000円", std::nullopt},
      {"-5000", std::nullopt},
      {"1.5", std::nullopt},
      {"abc", std::nullopt},
      {"5 000", std::nullopt},
      {"50,00", std::nullopt},
      {"5,0000", std::nullopt},
      {",500", std::nullopt},
      {"1234,567", std::nullopt},
      {"1,234,5,6", std::nullopt},
      {"5,000,", std::nullopt},
      {"+", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadStopLimit(c.text), c.amount) << c.text;
}

}  // namespace
