// The texts an automatic run writes about its bets: every fixed text and layout, row by row, and
// the two report files as the user finds them in the run folder.
#include "autobet/ClassAutoHandleReport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "voting/ClassTohyoKaime.h"
#include "voting/UnitIpatUtility.h"
#include "core/ClassConfig.h"
#include "platform/CodePage.h"
#include "platform/AtomicFile.h"
#include "tests/support/TempDir.h"

namespace {

using R = TAutoHandleReport;

// The course decides how a type number is read. Under 05 and 10 type 7 is an unordered trio; under
// 42 and 11 it is a pair, and under 42 the trio follows at type 8. A dash joins horses in no fixed
// order, > those in finishing order, and a number without a meaning in its coding gives an empty
// text.
TEST(AutoHandleReportText, FormatKaimeNumbersByCoding) {
  struct Case {
    const char* course;
    int type;
    const char* text;
  };
  // Horses 3, 11 and 14 (frames 3 and 11 read as "%.1d").
  const Case cases[] = {
      {"05", 1, "03"},    {"05", 2, "03"},       {"05", 3, "3-11"},     {"05", 4, "03-11"},
      {"05", 5, "03-11"}, {"05", 6, "03>11"},    {"05", 7, "03-11-14"}, {"05", 8, "03>11>14"},
      {"05", 9, ""},      {"42", 1, "03"},       {"42", 2, "03"},       {"42", 3, "3-11"},
      {"42", 4, "3>11"},  {"42", 5, "03-11"},    {"42", 6, "03>11"},    {"42", 7, "03-11"},
      {"42", 8, "03-11-14"}, {"42", 9, "03>11>14"}, {"42", 0, ""},      {"10", 7, "03-11-14"},
      {"11", 7, "03-11"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(R::FormatKaimeNumbers(static_cast<std::uint8_t>(c.type), 3, 11, 14, c.course), c.text)
        << c.course << " type " << c.type;
  }
}

TEST(AutoHandleReportText, FormatKaimeLineHeads) {
  // Without a label the numbers head the line; with one, they are left out altogether. The label
  // width is counted in double-byte code: 投票計 takes six bytes, so two blanks fill it to eight and
  // a third separates the amount.
  EXPECT_EQ(R::FormatKaimeLine("", 4, 3, 11, 0, 300, "05"), "03-11 (300)円");
  // The total line of a mail: the label filled to eight bytes.
  EXPECT_EQ(R::FormatKaimeLine("投票計", 4, 3, 11, 0, 12'300, "05"), "投票計   (12300)円");
  EXPECT_EQ(R::FormatKaimeLine("ABCDEFGHIJ", 1, 3, 0, 0, 100, "05"), "ABCDEFGH (100)円");
  // A double-byte character across the eighth byte is left out whole; a blank fills its place.
  EXPECT_EQ(R::FormatKaimeLine("A投票合計", 1, 3, 0, 0, 100, "05"), "A投票合  (100)円");
  // This amount does not fit in 32 bits, so a narrower type on its way to the text would show
  // here.
  EXPECT_EQ(R::FormatKaimeLine("", 1, 3, 0, 0, 5'000'000'000LL, "05"), "03 (5000000000)円");
}

// The second axis (09) prints for the trio types alone, 7 and 8 for IPAT, 8 and 9 for Rakuten. It
// is passed for the other types too and has to be ignored there; types 1 and 2 drop the partners
// as well.
TEST(AutoHandleReportText, FormatNagashiByCoding) {
  struct Case {
    bool nar;
    int type;
    const char* text;
  };
  const Case cases[] = {
      {false, 1, "05 (200)円"},          {false, 2, "05 (200)円"},       {false, 3, "05-03,08 (200)円"},
      {false, 4, "05-03,08 (200)円"},    {false, 5, "05-03,08 (200)円"}, {false, 6, "05>03,08 (200)円"},
      {false, 7, "05-09-03,08 (200)円"}, {false, 8, "05>09>03,08 (200)円"},
      {true, 1, "05 (200)円"},           {true, 2, "05 (200)円"},        {true, 3, "05-03,08 (200)円"},
      {true, 4, "05>03,08 (200)円"},     {true, 5, "05-03,08 (200)円"},  {true, 6, "05>03,08 (200)円"},
      {true, 7, "05-03,08 (200)円"},     {true, 8, "05-09-03,08 (200)円"}, {true, 9, "05>09>03,08 (200)円"},
  };
  for (const Case& c : cases) {
    const auto type = static_cast<std::uint8_t>(c.type);
    EXPECT_EQ(c.nar ? R::FormatNagashiNar("", "05", "09", "03,08", type, 200)
                    : R::FormatNagashiIpat("", "05", "09", "03,08", type, 200),
              c.text)
        << (c.nar ? "Rakuten " : "IPAT ") << c.type;
  }
  EXPECT_EQ(R::FormatNagashiIpat("投票計", "05", "", "03", 4, 400), "投票計   (400)円");
}

// The mark for an index sits at character index % 50 of message index / 50: index 49 reads the
// closing 1 of the first message, index 50 the first character of the second. A 0 gives the
// circle. A message that is too short gives the cross, while a missing message (100 / 50 = 2, with
// two results) throws.
TEST(AutoHandleReportText, TohyoMarkOfEachLine) {
  std::vector<_TohyoKekkaWork> kekka(2);
  kekka[0].Message = std::string(49, '0') + "1";
  kekka[1].Message = "0";
  EXPECT_EQ(R::GetTohyoMark(kekka, 0), "○");
  EXPECT_EQ(R::GetTohyoMark(kekka, 49), "×");
  // Line 51 reads character 1 of the second call; line 52 finds that message too short.
  EXPECT_EQ(R::GetTohyoMark(kekka, 50), "○");
  EXPECT_EQ(R::GetTohyoMark(kekka, 51), "×");
  kekka[1].Message.clear();
  EXPECT_EQ(R::GetTohyoMark(kekka, 50), "×");
  EXPECT_THROW(R::GetTohyoMark(kekka, 100), std::out_of_range);
}

// Horse h owns character h - 1, so horses must lie between 1 and width.
std::string Flags(std::initializer_list<int> horses, std::size_t width) {
  std::string flags(width, '0');
  for (int h : horses) flags[static_cast<std::size_t>(h - 1)] = '1';
  return flags;
}

// Lays out an IPAT line by position: nine characters of head, method, type, three bitmaps of 18,
// five digits of units and two closing zeros, 72 in all. The second bitmap holds a second horse or
// axis; the partners of a wheel are in the third, even when there is no second axis.
std::string IpatLine(char method, char type, std::initializer_list<int> a, std::initializer_list<int> b,
                     std::initializer_list<int> c, int units) {
  char u[8];
  std::snprintf(u, sizeof u, "%05d", units);
  return std::string("0052605") + "11" + method + type + Flags(a, 18) + Flags(b, 18) + Flags(c, 18) + u + "00";
}

// Differs from the IPAT line in two ways that are easy to mix up: the type comes before the
// method, and the bitmaps are 24 wide. For a pair wheel the partners are in the second bitmap;
// with two axes they are in the third.
std::string NarLine(char type, char method, std::initializer_list<int> a, std::initializer_list<int> b,
                    std::initializer_list<int> c, int units) {
  char u[8];
  std::snprintf(u, sizeof u, "%05d", units);
  return std::string("0052642") + "03" + type + method + Flags(a, 24) + Flags(b, 24) + Flags(c, 24) + u + "00";
}

TEST(AutoHandleReportText, BetListOfAnIpatVote) {
  const std::vector<std::string> lines{
      IpatLine('0', '4', {3}, {11}, {}, 3),          // 馬連 3-11, 300 yen
      IpatLine('3', '4', {5}, {}, {3, 8}, 2),        // 馬連 流し 5 - 3,8
      IpatLine('3', '7', {5}, {9}, {1, 3, 8}, 1),    // ３連複 流し 5-9 - 1,3,8
      IpatLine('0', '8', {1}, {2}, {3}, 1),          // ３連単 1>2>3
      IpatLine('5', '4', {1, 2}, {}, {}, 1),         // another method: no line, yet it counts a place
      "",                                             // a blank line ends the list
      IpatLine('0', '1', {7}, {}, {}, 1),
  };
  std::vector<_TohyoKekkaWork> kekka(1);
  // The 1 belongs to the second line, hence the single cross. The amounts in the list are for one
  // combination: two units on 5-3,8 read 200 yen, not the 400 the wheel costs.
  kekka[0].Message = "01000";
  EXPECT_EQ(R::MakeKaimeListIpat(lines, kekka),
            "馬連　03-11 (300)円 ○\r\n"
            "馬連　流し05-03,08 (200)円 ×\r\n"
            "３連複流し05-09-01,03,08 (100)円 ○\r\n"
            "３連単01>02>03 (100)円 ○\r\n");
  // No vote result for the lines: the list cannot be made.
  EXPECT_EQ(R::MakeKaimeListIpat(lines, {}), "（買い目リストを作成できない）");
  // Fifty-one lines: the last takes its mark from the second call.
  std::vector<std::string> many(51, IpatLine('0', '1', {7}, {}, {}, 1));
  kekka = std::vector<_TohyoKekkaWork>(2);
  kekka[0].Message = std::string(50, '0');
  kekka[1].Message = "1";
  const std::string list = R::MakeKaimeListIpat(many, kekka);
  EXPECT_EQ(list.substr(list.size() - std::string("単勝　07 (100)円 ×\r\n").size()), "単勝　07 (100)円 ×\r\n");
}

TEST(AutoHandleReportText, BetListOfARakutenVote) {
  // The last line starts with a blank in place of its first digit. That ends the list like an
  // empty line, so four lines come out and four marks are enough.
  const std::vector<std::string> lines{
      NarLine('5', '0', {2}, {5}, {}, 1),             // 馬連 2-5
      NarLine('5', '1', {2}, {5, 7}, {}, 3),          // 馬連 流し 2 - 5,7
      NarLine('9', '6', {1}, {4}, {6, 16}, 1),        // ３連単 流し 1>4 - 6,16
      NarLine('3', '0', {2}, {6}, {}, 1),             // 枠連 2-6
      std::string(" ") + NarLine('1', '0', {1}, {}, {}, 1).substr(1),
  };
  std::vector<_TohyoKekkaWork> kekka(1);
  kekka[0].Message = "0000";
  EXPECT_EQ(R::MakeKaimeListNar(lines, kekka),
            "馬連　02-05 (100)円 ○\r\n"
            "馬連　流し02-05,07 (300)円 ○\r\n"
            "３連単流し01>04>06,16 (100)円 ○\r\n"
            "枠連　2-6 (100)円 ○\r\n");
}

TEST(AutoHandleReportText, RaceHeading) {
  // A fixed clock is needed since the heading carries the current time; the 40 seconds are cut
  // off, not rounded up to 15:33.
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 26, 15, 32, 40));
  EXPECT_EQ(R::MakeRaceHeading("05", 11, 11, 2400), "東京11R芝2400m\r\n(15:32)");
  EXPECT_EQ(R::MakeRaceHeading("42", 3, 24, 1400), "浦和03Rダ1400m\r\n(15:32)");
  EXPECT_EQ(R::MakeRaceHeading("06", 4, 0, 0), "中山04R\r\n(15:32)");
  platform::Clock::ReleaseForTest();
}

// Fixture for the written reports. The report gets the log at construction, so log_ is declared
// before report_ and outlives it.
class AutoHandleReportFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = std::make_unique<TConfig>(tmp_.path(), tmp_.path() / "user");
    Config = config_.get();
    Config->IpatAccounts[2].Name = "メイン口座";
    report_.RunDay = platform::Date{std::chrono::year{2024}, std::chrono::month{5}, std::chrono::day{26}};
    // The folder is not created here, so the reports have to make it, with its parents, before
    // they write.
    report_.Folder = tmp_.path() / "Auto" / "2024" / "05" / "26";
  }
  // Members are destroyed after TearDown; clearing the global here keeps it from pointing at the
  // freed settings.
  void TearDown() override { Config = nullptr; }

  std::string ReadReport(const std::string& name) const {
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(report_.Folder / name, bytes)) << name;
    return platform::SjisToUtf8(bytes);
  }
  std::vector<std::string> Screen() const {
    std::vector<std::string> lines;
    for (const auto& l : log_.Lines) lines.push_back(l.Text);
    return lines;
  }

  TempDir tmp_;
  std::unique_ptr<TConfig> config_;
  TAutoHandleLog log_;
  TAutoHandleReport report_{log_};
};

TEST_F(AutoHandleReportFiles, ConditionReportFileMailAndScreen) {
  TTohyoKaime table;
  table.Clear();
  // An entry holds type, three horses, units and yen. Entry 1 has no units, so three bets count:
  // 300 + 1200 + 100 = 1600.
  table.Kaime[0] = {4, 1, 3, 0, 3, 300};
  table.Kaime[1] = {4, 2, 5, 0, 0, 0};   // no units: not reported, not counted
  table.Kaime[2] = {5, 1, 3, 0, 12, 1200};  // another bet type than the condition's
  table.Kaime[3] = {8, 11, 2, 14, 1, 100};
  table.KaimeCount = 4;
  report_.WriteKaimeReport("05", 11, 4, 3, table);
  EXPECT_EQ(ReadReport("Auto240526_東京11R_3.txt"),
            "================================\r\n"
            "東京11Rの買い目\r\n"
            "================================\r\n"
            "\r\n"
            "条件No. = 3\r\n"
            "賭式 = 馬連\r\n"
            "\r\n"
            "馬連   1-3           300円\r\n"
            "ワイド 1-3          1200円[*]\r\n"
            "３連単 11>2>14       100円[*]\r\n"
            "\r\n"
            "合計件数：3    購入金額：1600円\r\n");
  // The mail lines have a shorter rule than the file and leave out its condition block and the
  // total. A bet of another type than the condition's is marked [*] here and [代] on the screen.
  EXPECT_EQ(report_.MailLines, (std::vector<std::string>{"========================", "東京11Rの買い目",
                                                         "========================", "", "馬連   1-3           300円",
                                                         "ワイド 1-3          1200円[*]", "３連単 11>2>14       100円[*]"}));
  EXPECT_EQ(Screen(), (std::vector<std::string>{std::string(40, '='), "東京11Rの買い目", std::string(40, '='),
                                                " 賭式   買い目         金額", std::string(28, '-'),
                                                " 馬連   1-3           300円 ", " ワイド 1-3          1200円 [代]",
                                                " ３連単 11>2>14       100円 [代]"}));
  EXPECT_TRUE(log_.Lines[0].Time);
  EXPECT_TRUE(log_.Lines[5].Indent);
  EXPECT_EQ(report_.KaimeKensu, 3);
  EXPECT_EQ(report_.TotalKingaku, 1600);

  // A second condition of the same race: its own file; the mail lines go on.
  table.KaimeCount = 1;
  // KaimeCount 1 hides the later entries, so the 300 yen bet alone is added: 3 + 1 bets, 1600 +
  // 300 yen. The mail grows from seven lines to eight because the heading is not repeated.
  report_.WriteKaimeReport("05", 11, 4, 5, table);
  EXPECT_TRUE(std::filesystem::exists(report_.Folder / "Auto240526_東京11R_5.txt"));
  EXPECT_EQ(report_.MailLines.size(), 8u);
  EXPECT_EQ(report_.KaimeKensu, 4);
  EXPECT_EQ(report_.TotalKingaku, 1900);

  // An empty table writes nothing.
  table.KaimeCount = 0;
  report_.WriteKaimeReport("05", 11, 4, 7, table);
  EXPECT_FALSE(std::filesystem::exists(report_.Folder / "Auto240526_東京11R_7.txt"));
}

TEST_F(AutoHandleReportFiles, PreCheckTellsTheAmount) {
  report_.PreCheck = true;
  TTohyoKaime table;
  table.Clear();
  table.Kaime[0] = {1, 3, 0, 0, 2, 200};
  table.KaimeCount = 1;
  report_.WriteKaimeReport("05", 1, 1, 1, table);
  const auto screen = Screen();
  // Asserted, since with fewer than two lines size() - 2 would wrap around or miss the pair.
  ASSERT_GE(screen.size(), 2u);
  EXPECT_EQ(screen[screen.size() - 2], "投票結果 …… 正常");
  EXPECT_EQ(screen.back(), "投票金額 = 200円");
}

TEST_F(AutoHandleReportFiles, AccountReportOfMergedLines) {
  std::vector<std::string> mails;
  report_.TestMode = report_.MailEnabled = true;
  report_.SendMail = [&](int kind, const std::string& subject, const std::string& body) {
    mails.push_back(std::to_string(kind) + "|" + subject + "|" + body);
  };
  // Local 馬連 2 - 5,7 of three units, a 単勝 and a ３連複 1-4 - 6,9,12; then the end.
  const std::vector<std::string> merged{NarLine('5', '1', {2}, {5, 7}, {}, 3), NarLine('1', '0', {8}, {}, {}, 2),
                                        NarLine('8', '1', {1}, {4}, {6, 9, 12}, 1), "",
                                        NarLine('1', '0', {3}, {}, {}, 9)};
  // The amount column is for one combination, while the total multiplies by the partners: 300 * 2
  // + 200 + 100 * 3 = 1100 yen. The count is of merged lines, three, not of combinations, and the
  // win bet behind the blank line enters neither.
  report_.WriteNagashiReport("42", 3, 1, merged);
  const std::string expected =
      "================================\r\n"
      "浦和3Rの買い目\r\n"
      "================================\r\n"
      "\r\n"
      " 馬連  流し   300円 2-5,7  \r\n"
      " 単勝   8            200円  \r\n"
      " ３連複流し   100円 1-4-6,9,12  \r\n"
      "\r\n"
      "合計件数：3    購入金額：1100円\r\n";
  EXPECT_EQ(ReadReport("Auto240526_浦和03R_PatNo1_Nagashi.txt"), expected);
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0], "2|浦和03R_1|" + expected);
  const auto screen = Screen();
  EXPECT_EQ(screen[1], "浦和3Rの買い目　投票口座 楽天銀行");
  EXPECT_EQ(screen[5], " 馬連  流し   300円 2-5,7  ");

  // A central account: its name from the settings, the partners in the third bitmap.
  log_.Clear();
  // The log was emptied so that index 1 of the screen is this report's heading. The mail list is
  // kept, so its size of one shows that no second mail went out.
  report_.TestMode = false;
  report_.WriteNagashiReport("05", 11, 2, {IpatLine('3', '4', {5}, {}, {3, 8}, 2), ""});
  EXPECT_EQ(ReadReport("Auto240526_東京11R_PatNo2_Nagashi.txt"),
            "================================\r\n東京11Rの買い目\r\n================================\r\n\r\n"
            " 馬連  流し   200円 5-3,8  \r\n\r\n合計件数：1    購入金額：400円\r\n");
  EXPECT_EQ(Screen()[1], "東京11Rの買い目　投票口座 メイン口座");
  EXPECT_EQ(mails.size(), 1u) << "no preview mail outside the test mode";

  // Nothing merged: no file.
  report_.WriteNagashiReport("05", 12, 2, {""});
  EXPECT_FALSE(std::filesystem::exists(report_.Folder / "Auto240526_東京12R_PatNo2_Nagashi.txt"));
}

TEST_F(AutoHandleReportFiles, UnwritableFolderRaises) {
  // A plain file stands where the folder should be, so creating the folder fails whatever rights
  // the test runs with. The stream is a temporary and closes at the end of its statement, before
  // the report is written.
  report_.Folder = tmp_.path() / "file";
  {
    std::ofstream(report_.Folder) << "x";
  }
  TTohyoKaime table;
  table.Clear();
  table.Kaime[0] = {1, 3, 0, 0, 1, 100};
  table.KaimeCount = 1;
  EXPECT_THROW(report_.WriteKaimeReport("05", 1, 1, 1, table), std::runtime_error);
}

}  // namespace
