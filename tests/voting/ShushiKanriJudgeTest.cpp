// Ticket expansion and hit judging of history lines against payout rows of a real race database,
// and the sums of a period read from day files.

#include "voting/UnitShushiKanri.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "voting/UnitIpatUtility.h"
#include "core/ClassConfig.h"
#include "core/DatabaseSchema.h"
#include "platform/AtomicFile.h"
#include "platform/Database.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/TempDir.h"
#include "tests/voting/DistributionTestSupport.h"

namespace {

std::string Flag(const std::vector<int>& numbers) {
  std::string flag(18, '0');
  for (int n : numbers) flag[static_cast<std::size_t>(n - 1)] = '1';
  return flag;
}

struct ExpandCase {
  const char* name;
  int bet;
  const char* method;
  int multi;
  std::vector<int> p1, p2, p3;
  int points;
  std::vector<std::array<int, 3>> cells;  // some of the cells that must be set
};

// The examples of the history's ticket table, one row per bet type and method.
const std::vector<ExpandCase> kExpandCases = {
    {"SanrentanNagashi1", 8, "3", 0, {1}, {}, {2, 3, 4}, 6, {{1, 2, 3}, {1, 4, 3}}},
    {"SanrentanNagashi1Multi", 8, "3", 1, {1}, {}, {2, 3, 4}, 18, {{3, 4, 1}, {2, 1, 4}}},
    {"UmarenBox4", 4, "2", 0, {1, 2, 3, 4}, {}, {}, 6, {{1, 4, 0}, {3, 4, 0}}},
    {"SanrenpukuBox5", 7, "2", 0, {1, 2, 3, 4, 5}, {}, {}, 10, {{1, 2, 3}, {3, 4, 5}}},
    {"UmatanTsujoMulti", 6, "0", 1, {1}, {2}, {}, 2, {{1, 2, 0}, {2, 1, 0}}},
    {"UmatanTsujo", 6, "0", 0, {1}, {2}, {}, 1, {{1, 2, 0}}},
    {"WakurenTsujoSorted", 3, "0", 0, {6}, {2}, {}, 1, {{2, 6, 0}}},
    {"WakurenTsujoSameFrame", 3, "0", 0, {4}, {4}, {}, 1, {{4, 4, 0}}},
    {"WakurenFormationBothPartners", 3, "1", 0, {1}, {2}, {1, 3}, 3, {{1, 1, 0}, {1, 2, 0}, {1, 3, 0}}},
    {"WakurenBox", 3, "2", 0, {1, 2, 3}, {}, {}, 3, {{1, 3, 0}}},
    {"WakurenNagashiFirstAxisOnly", 3, "3", 0, {3, 5}, {}, {3, 4}, 2, {{3, 3, 0}, {3, 4, 0}}},
    {"WakurenBeyondEightFrames", 3, "2", 0, {7, 8, 9}, {}, {}, 1, {{7, 8, 0}}},
    {"WideFormationSkipsSameHorse", 5, "1", 0, {1, 2}, {2, 3}, {}, 3, {{1, 2, 0}, {1, 3, 0}, {2, 3, 0}}},
    {"UmarenNagashi", 4, "3", 0, {5}, {}, {1, 5, 9}, 2, {{1, 5, 0}, {5, 9, 0}}},
    {"UmarenTsujoTwoHorsesInFirstPlace", 4, "0", 0, {1, 2}, {3}, {}, 0, {}},
    {"UmatanFormation", 6, "1", 0, {1, 2}, {2, 3}, {}, 3, {{1, 2, 0}, {2, 3, 0}}},
    {"UmatanBox", 6, "2", 0, {1, 2, 3}, {}, {}, 6, {{3, 1, 0}}},
    {"UmatanNagashi1", 6, "3", 0, {5}, {}, {1, 2}, 2, {{5, 1, 0}}},
    {"UmatanNagashi2", 6, "4", 0, {5}, {}, {1, 2}, 2, {{1, 5, 0}, {2, 5, 0}}},
    {"UmatanNagashi2Multi", 6, "4", 1, {5}, {}, {1, 2}, 4, {{5, 2, 0}}},
    {"UmatanNagashiMulti", 6, "9", 0, {5}, {}, {1, 2}, 4, {{1, 5, 0}, {5, 1, 0}}},
    {"SanrenpukuTsujo", 7, "0", 0, {5}, {1}, {3}, 1, {{1, 3, 5}}},
    {"SanrenpukuFormation", 7, "1", 0, {1, 2}, {2, 3}, {3, 4}, 4, {{1, 2, 3}, {2, 3, 4}}},
    {"SanrenpukuNagashi1", 7, "3", 0, {1}, {}, {2, 3, 4}, 3, {{1, 3, 4}}},
    {"SanrenpukuNagashi2", 7, "6", 0, {4}, {1}, {2, 3, 4}, 2, {{1, 2, 4}, {1, 3, 4}}},
    {"SanrentanTsujoMulti", 8, "0", 1, {3}, {1}, {2}, 6, {{1, 2, 3}}},
    {"SanrentanFormation", 8, "1", 0, {1, 2}, {1, 2}, {3}, 2, {{1, 2, 3}, {2, 1, 3}}},
    {"SanrentanBox", 8, "2", 0, {1, 2, 3}, {}, {}, 6, {{3, 2, 1}}},
    {"SanrentanNagashi2", 8, "4", 0, {1}, {}, {2, 3}, 2, {{2, 1, 3}, {3, 1, 2}}},
    {"SanrentanNagashi3", 8, "5", 0, {1}, {}, {2, 3}, 2, {{2, 3, 1}, {3, 2, 1}}},
    {"SanrentanNagashi12", 8, "6", 0, {1}, {2}, {3, 4}, 2, {{1, 2, 3}, {1, 2, 4}}},
    {"SanrentanNagashi12Multi", 8, "6", 1, {1}, {2}, {3, 4}, 12, {{4, 1, 2}}},
    {"SanrentanNagashi13", 8, "7", 0, {1}, {2}, {3, 4}, 2, {{1, 3, 2}, {1, 4, 2}}},
    {"SanrentanNagashi23", 8, "8", 0, {1}, {2}, {3, 4}, 2, {{3, 1, 2}, {4, 1, 2}}},
    {"SanrentanAxis1Multi", 8, "9", 0, {1}, {}, {2, 3}, 6, {{3, 2, 1}}},
    {"SanrentanAxis2Multi", 8, "A", 0, {1}, {2}, {3, 4}, 12, {{4, 2, 1}}},
    {"SanrentanNagashiTooFewPartners", 8, "3", 0, {1}, {}, {2}, 0, {}},
    {"Tansho", 1, "0", 0, {5}, {}, {}, 1, {{5, 0, 0}}},
    {"FukushoTwoHorses", 2, "0", 0, {5, 6}, {}, {}, 0, {}},
    {"LocalWakutan", 9, "0", 0, {1}, {2}, {}, 0, {}},
};

class ExpandKaimeTable : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandKaimeTable, PointsAndCells) {
  const ExpandCase& c = GetParam();
  TKaimeMatrix m;
  m.Set(18, 18, 18);  // cleared by the expansion
  ExpandKaime(m, static_cast<std::uint8_t>(c.bet), c.method, static_cast<std::uint8_t>(c.multi),
              {Flag(c.p1), Flag(c.p2), Flag(c.p3)});
  EXPECT_EQ(m.Count(), c.points);
  for (const auto& [a, b, k] : c.cells) EXPECT_TRUE(m.Get(a, b, k)) << a << "," << b << "," << k;
}

INSTANTIATE_TEST_SUITE_P(Tickets, ExpandKaimeTable, ::testing::ValuesIn(kExpandCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShushiKanriNames, KaimeText) {
  EXPECT_EQ(MakeKaimeText(8, "3", 0, {Flag({1}), Flag({}), Flag({2, 3, 4})}), "３連単 1着流し 1>2,3,4");
  EXPECT_EQ(MakeKaimeText(1, "0", 0, {Flag({5}), Flag({}), Flag({})}), "単勝  5");
  EXPECT_EQ(MakeKaimeText(6, "0", 1, {Flag({1}), Flag({2}), Flag({})}), "馬単  1>2 マルチ");
  EXPECT_EQ(GetHoshikiName(7, "6"), "軸2頭流し");
  EXPECT_EQ(GetHoshikiName(4, "4"), "");
  EXPECT_EQ(GetHoshikiName(8, "A"), "軸2頭流しマルチ");
}

// ---- Judging against payout rows -----------------------------------------------------------------

// A raw record: IPAT marker, vote 2024-05-25 15:01, race 2024-05-26 Tokyo R11 unless given.
std::string Record(int bet, const char* method, const std::string& flags, int units, int multi = 0,
                   const char* course = "05", const char* race = "11", const char* marker = "OVBETLOG001",
                   const char* raceDate = "20240526") {
  char u[8];
  std::snprintf(u, sizeof u, "%05d", units);
  return JoinCommaText({marker, "20240525", "0000", "15:01", "00", raceDate, course, race, std::to_string(bet), method,
                        flags, std::to_string(multi), u, "AB1*****", "1"});
}

class JudgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_.Open(tmp_.path() / "race.mdb", platform::DbOpenMode::CreateIfMissing);
    for (const std::string& sql : CreateStatements(DatabaseKind::Race)) db_.Execute(sql);
  }
  // A payout row of Tokyo R11 (or the given race) on 2024-05-26 with 登録頭数 16.
  void Payout(const std::map<std::string, std::string>& columns, const char* course = "05", int race = 11) {
    std::string names = "\"開催年月日\", \"競馬場コード\", \"レース番号\", \"登録頭数\"";
    std::string marks = "?, ?, ?, ?";
    for (const auto& [name, value] : columns) {
      names += ", \"" + name + "\"";
      marks += ", ?";
    }
    platform::DbStatement s = db_.Prepare("INSERT INTO \"払戻\" (" + names + ") VALUES (" + marks + ")");
    s.Bind(1, "2024-05-26").Bind(2, course).Bind(3, race).Bind(4, 16);
    int i = 5;
    for (const auto& [name, value] : columns) s.Bind(i++, value);
    s.Run();
  }
  static std::vector<std::string> Judged(TTohyoJudge& judge, const std::string& line) {
    return SplitCommaText(judge.JudgeTohyoLine(line));
  }

  TempDir tmp_{"fenlow-judge"};
  platform::Database db_;
};

}  // namespace

TEST_F(JudgeTest, HitsPayoutsAndPoints) {
  Payout({{"枠連払戻組番1", "26"}, {"枠連払戻払戻金1", "1230"},
          {"ワイド払戻組番1", "0102"}, {"ワイド払戻払戻金1", "300"},
          {"ワイド払戻組番2", "0103"}, {"ワイド払戻払戻金2", "450"},
          {"ワイド払戻組番3", "0506"}, {"ワイド払戻払戻金3", "900"},
          {"3連単払戻組番1", "010203"}, {"3連単払戻払戻金1", "15000"}});
  TTohyoJudge judge(db_);
  struct Case {
    const char* name;
    std::string line;
    const char* points;
    const char* purchase;
    const char* hits;
    const char* payout;
  };
  const Case cases[] = {
      {"枠連 6/2 hits 26", Record(3, "0", Flag({6}) + Flag({2}) + Flag({}), 2), "1", "200", "1", "2460"},
      {"ワイド BOX hits two pairs", Record(5, "2", Flag({1, 2, 3}) + Flag({}) + Flag({}), 1), "3", "300", "2", "750"},
      {"３連単 1着流し", Record(8, "3", Flag({1}) + Flag({}) + Flag({2, 3, 4}), 1), "6", "600", "1", "15000"},
      {"３連単 2着流し misses", Record(8, "4", Flag({1}) + Flag({}) + Flag({2, 3}), 1), "2", "200", "0", "0"},
      {"local 枠単", Record(9, "0", Flag({2}) + Flag({6}) + Flag({}), 1, 0, "05", "11", "XRAKULOG001"), "1", "100", "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto f = Judged(judge, c.line);
    ASSERT_EQ(f.size(), 24u);
    EXPECT_EQ(f[15], c.points);
    EXPECT_EQ(f[16], c.purchase);
    EXPECT_EQ(f[17], "1");
    EXPECT_EQ(f[18], c.hits);
    EXPECT_EQ(f[19], c.payout);
    EXPECT_EQ(f[20], "0");
    EXPECT_EQ(f[21], "0");
    EXPECT_EQ(f[22], "0");
    EXPECT_EQ(f[23], "0");
  }
}

TEST_F(JudgeTest, RefundsByFlagsAndRunnerCount) {
  Payout({{"馬連払戻組番1", "0305"}, {"馬連払戻払戻金1", "2000"}, {"返還フラグ　馬連", "1"},
          {"返還フラグ　単勝", "1"}, {"返還フラグ　枠連", "1"}, {"返還フラグ　3連単", "1"},
          {"返還馬番情報5", "1"}, {"返還馬番情報17", "1"}, {"返還枠番情報7", "1"}, {"返還同枠情報4", "1"}});
  TTohyoJudge judge(db_);
  struct Case {
    const char* name;
    std::string line;
    const char* hits;
    const char* refunds;
    const char* refundYen;
  };
  const Case cases[] = {
      // The race paid 3-5, and horse 5 is refunded as well.
      {"馬連 3-5 hit and refunded", Record(4, "0", Flag({3}) + Flag({5}) + Flag({}), 3), "1", "1", "300"},
      {"馬連 BOX with horse 5", Record(4, "2", Flag({1, 2, 5}) + Flag({}) + Flag({}), 1), "0", "2", "200"},
      {"単勝 5 refunded", Record(1, "0", Flag({5}) + Flag({}) + Flag({}), 2), "0", "1", "200"},
      // Horse 17 is beyond the 16 registered runners.
      {"単勝 17 not counted", Record(1, "0", Flag({17}) + Flag({}) + Flag({}), 1), "0", "0", "0"},
      {"枠連 4-4 same frame", Record(3, "0", Flag({4}) + Flag({4}) + Flag({}), 1), "0", "1", "100"},
      {"枠連 3-7 frame 7", Record(3, "0", Flag({3}) + Flag({7}) + Flag({}), 1), "0", "1", "100"},
      {"枠連 4-5 not refunded", Record(3, "0", Flag({4}) + Flag({5}) + Flag({}), 1), "0", "0", "0"},
      {"３連単 1着流し with 5", Record(8, "3", Flag({1}) + Flag({}) + Flag({2, 5}), 1), "0", "2", "200"},
      // No refund mark for ワイド: horse 5 does not count.
      {"ワイド without mark", Record(5, "0", Flag({1}) + Flag({5}) + Flag({}), 1), "0", "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto f = Judged(judge, c.line);
    ASSERT_EQ(f.size(), 24u);
    EXPECT_EQ(f[17], "1");
    EXPECT_EQ(f[18], c.hits);
    EXPECT_EQ(f[20], c.refunds);
    EXPECT_EQ(f[21], c.refundYen);
  }
}

TEST_F(JudgeTest, LineWithoutPayoutRowStaysUnjudgedUntilItArrives) {
  const std::string raw = Record(4, "2", Flag({1, 2, 3}) + Flag({}) + Flag({}), 2);
  TTohyoJudge judge(db_);
  const std::string read = judge.JudgeTohyoLine(raw);
  auto f = SplitCommaText(read);
  ASSERT_EQ(f.size(), 24u);
  EXPECT_EQ(f[15], "3");
  EXPECT_EQ(f[16], "600");
  EXPECT_EQ(f[17], "0");
  EXPECT_EQ(judge.JudgeTohyoLine(read), read);  // still nothing to judge against

  Payout({{"馬連払戻組番1", "0102"}, {"馬連払戻払戻金1", "780"}});
  judge.ClearLastKey();
  const std::string judged = judge.JudgeTohyoLine(read);
  f = SplitCommaText(judged);
  EXPECT_EQ(f[17], "1");
  EXPECT_EQ(f[19], "1560");

  // A judged line is never judged again, even when the payouts change.
  db_.Execute("UPDATE \"払戻\" SET \"馬連払戻払戻金1\" = 999");
  judge.ClearLastKey();
  EXPECT_EQ(judge.JudgeTohyoLine(judged), judged);
}

TEST_F(JudgeTest, LinesWithoutTicketOrWithBadFieldsStayAsTheyAre) {
  Payout({{"単勝払戻馬番1", "05"}, {"単勝払戻払戻金1", "250"}});
  TTohyoJudge judge(db_);
  const auto with = [](std::size_t field, const char* value) {
    auto f = SplitCommaText(Record(1, "0", Flag({5}) + Flag({}) + Flag({}), 1));
    f[field] = value;
    return JoinCommaText(f);
  };
  for (const std::string& line : {std::string("OVBETLOG001,20240525"), with(10, ""), with(12, "1x"),
                                  with(5, "20241332"), with(8, "x")}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(judge.JudgeTohyoLine(line), line);
  }
}

// ---- A period of day files ----------------------------------------------------------------------

class WorkTest : public JudgeTest {
 protected:
  std::filesystem::path Folder() const { return tmp_.path() / "TohyoLog"; }
  void DayFile(const char* name, const std::vector<std::string>& lines) {
    const auto file = Folder() / "2024" / "05" / name;
    std::filesystem::create_directories(file.parent_path());
    std::string bytes;
    for (const auto& l : lines) bytes += l + "\r\n";
    ASSERT_TRUE(platform::WriteFileAtomically(file, bytes));
  }
};

TEST_F(WorkTest, FullyRefundedRaceIsNotARaceThatBought) {
  // R11 paid 単勝 3; R12 refunded horse 5 completely; R1 has no payouts yet.
  Payout({{"単勝払戻馬番1", "03"}, {"単勝払戻払戻金1", "400"}});
  Payout({{"単勝払戻馬番1", "01"}, {"単勝払戻払戻金1", "200"}, {"返還フラグ　単勝", "1"}, {"返還馬番情報5", "1"}},
         "05", 12);
  DayFile("skjra20240526.txt", {Record(1, "0", Flag({3}) + Flag({}) + Flag({}), 2),
                                Record(1, "0", Flag({4}) + Flag({}) + Flag({}), 1),
                                Record(1, "0", Flag({5}) + Flag({}) + Flag({}), 3, 0, "05", "12"),
                                Record(1, "0", Flag({5}) + Flag({}) + Flag({}), 1, 0, "05", "01")});
  // A local line of the same day, and a WIN5 file that is never read.
  DayFile("sknar20240526.txt", {Record(1, "0", Flag({2}) + Flag({}) + Flag({}), 1, 0, "42", "03", "XRAKULOG001")});
  DayFile("skwin520240526.txt", {Record(1, "0", Flag({2}) + Flag({}) + Flag({}), 1, 0, "05", "02", "OVBETWIN5LOG1")});

  TShushiKanriWork work(Folder(), db_);
  work.LoadPeriod(platform::Date{std::chrono::year{2024}, std::chrono::May, std::chrono::day{1}},
                  platform::Date{std::chrono::year{2024}, std::chrono::May, std::chrono::day{31}});
  ASSERT_EQ(work.MakeDetailByDate(), 0);
  work.SumRace();
  ASSERT_EQ(work.Races().size(), 4u);  // 05 R1, R11, R12, 42 R3
  const TShushiKanriTotals& t = work.Totals();
  EXPECT_EQ(t.RaceCount, 4);
  // R12 bought 300 and got 300 back: not a race that bought. The unjudged races count.
  EXPECT_EQ(t.KonyuRaceCount, 3);
  EXPECT_EQ(t.TekichuRaceCount, 1);
  // Money of judged races only: R11 (300) and R12 (300).
  EXPECT_EQ(t.Konyu, 600);
  EXPECT_EQ(t.Henkan, 300);
  EXPECT_EQ(t.Haraimodoshi, 800);
  EXPECT_EQ(GokeiRowTexts(t), (std::vector<std::string>{"4", "600", "300", "300", "800", "500", "33.3%", "183.3%"}));
  const auto r11 = RaceRowTexts(work.Races()[1]);
  EXPECT_EQ(r11, (std::vector<std::string>{"2024/05/26", "東京", "11", "2", "2", "300", "有", "800", "0", "500"}));
  // Sorted as text, the line on horse 4 comes before the one on horse 3.
  EXPECT_EQ(DetailRowTexts(work.Details()[1])[8], "×");
  EXPECT_EQ(DetailRowTexts(work.Details()[2])[8], "○");
  EXPECT_EQ(DetailRowTexts(work.Details()[0])[8], "");
  EXPECT_EQ(work.RewrittenFiles(), 2);

  // A second read judges nothing new: the unjudged lines still have no payouts, and no file
  // is written again.
  TShushiKanriWork again(Folder(), db_);
  again.LoadPeriod(platform::Date{std::chrono::year{2024}, std::chrono::May, std::chrono::day{26}},
                   platform::Date{std::chrono::year{2024}, std::chrono::May, std::chrono::day{26}});
  EXPECT_EQ(again.RewrittenFiles(), 0);
  EXPECT_EQ(again.WorkList().size(), 5u);

  // The "詳細" search keeps the races asked for and the bet type chosen.
  ASSERT_EQ(again.MakeDetailByRace({"202405260511", "202405260512"}, 1), 0);
  EXPECT_EQ(again.Details().size(), 3u);
  ASSERT_EQ(again.MakeDetailByRace({"202405260511"}, 4), 0);
  EXPECT_TRUE(again.Details().empty());
}

// Lines that cannot be read, judged before or not, are left out of the result and left in their
// file as they were; a file that cannot be read at all adds nothing. Nothing is shown while the
// files are read: the reader keeps them for the search's one box.
TEST_F(WorkTest, UnreadableLinesAndFilesAreLeftOutAndKeptForOneMessage) {
  platform::ScopedScriptedDialogs dialogs;
  Payout({{"単勝払戻馬番1", "03"}, {"単勝払戻払戻金1", "400"}});
  const std::string good3 = Record(1, "0", Flag({3}) + Flag({}) + Flag({}), 2);
  const std::string good4 = Record(1, "0", Flag({4}) + Flag({}) + Flag({}), 1);
  auto badDate = SplitCommaText(good3);
  badDate[5] = "4";
  // A line judged before whose payout grew past any sum: it would stop the whole search.
  auto huge = SplitCommaText(TTohyoJudge(db_).JudgeTohyoLine(good3));
  ASSERT_EQ(huge.size(), 24u);
  huge[19] = "9999999999999999999999";
  DayFile("skjra20240526.txt", {good3, JoinCommaText(badDate), "", JoinCommaText(huge), good4});
  // A folder where a day file should be.
  std::filesystem::create_directories(Folder() / "2024" / "05" / "sknar20240526.txt");

  TShushiKanriWork work(Folder(), db_);
  work.LoadPeriod(platform::Date{std::chrono::year{2024}, std::chrono::May, std::chrono::day{1}},
                  platform::Date{std::chrono::year{2024}, std::chrono::May, std::chrono::day{31}});
  ASSERT_EQ(work.MakeDetailByDate(), 0);
  work.SumRace();
  ASSERT_EQ(work.Details().size(), 2u);
  EXPECT_EQ(DetailRowTexts(work.Details()[0])[8], "×");  // horse 4, sorted first as text
  EXPECT_EQ(DetailRowTexts(work.Details()[1])[8], "○");
  EXPECT_EQ(work.Totals().Haraimodoshi, 800);
  EXPECT_TRUE(dialogs->boxes().empty());

  const auto dayFile = Folder() / "2024" / "05" / "skjra20240526.txt";
  const auto folderFile = Folder() / "2024" / "05" / "sknar20240526.txt";
  ASSERT_EQ(work.Unreadable().size(), 2u);
  EXPECT_EQ(work.Unreadable()[0].File, dayFile);
  EXPECT_EQ(work.Unreadable()[0].FirstLine, 2);
  EXPECT_EQ(work.Unreadable()[0].Lines, 2);
  EXPECT_EQ(work.Unreadable()[1].File, folderFile);
  EXPECT_EQ(work.Unreadable()[1].FirstLine, 0);
  EXPECT_EQ(work.UnreadableMessage(),
            "投票履歴ファイルに読めない行があります。その行の投票は表示されません。\r\n" + dayFile.string() +
                " の2行目（ほか1行）\r\n" + folderFile.string() +
                "（ファイル全体が読めません）\r\nファイルを確認してください。詳しい内容はエラーログに記録しました。");

  // The good lines were judged and written back; the damaged ones are there as they were.
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(dayFile, bytes));
  const auto lines = SplitTohyoLogLines(bytes);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(SplitCommaText(lines[0])[17], "1");
  EXPECT_EQ(lines[1], JoinCommaText(badDate));
  EXPECT_EQ(lines[3], JoinCommaText(huge));
  EXPECT_EQ(SplitCommaText(lines[4])[17], "1");

  // A new search starts with nothing to tell.
  work.Clear();
  EXPECT_TRUE(work.Unreadable().empty());
  EXPECT_EQ(work.UnreadableMessage(), "");
}

TEST(TohyoLineFault, WhatCannotBeShown) {
  const std::string good = Record(1, "0", Flag({3}) + Flag({}) + Flag({}), 2);
  const auto with = [&](std::size_t field, const char* value) {
    auto f = SplitCommaText(good);
    f.resize(24, "0");
    f[field] = value;
    return JoinCommaText(f);
  };
  EXPECT_EQ(TohyoLineFault(good), "");
  EXPECT_EQ(TohyoLineFault(""), "");
  EXPECT_EQ(TohyoLineFault("  "), "");
  EXPECT_EQ(TohyoLineFault(with(10, "")), "");  // no ticket: no vote to show
  EXPECT_EQ(TohyoLineFault("OVBETLOG001,20240525"), "only 2 fields");
  EXPECT_EQ(TohyoLineFault(with(5, "20241332")), "'20241332' is not a valid date");
  EXPECT_EQ(TohyoLineFault(with(16, "1234567890123456789012")), "'1234567890123456789012' is too large");
  // Leading zeros are no size, and text that is no number reads as 0 in the grids.
  EXPECT_EQ(TohyoLineFault(with(19, "0000000000000000000000001")), "");
  EXPECT_EQ(TohyoLineFault(with(21, "abc")), "");
  // Quoted lines are read by the quoting rules.
  auto quoted = SplitCommaText(good);
  quoted[13] = "A B";
  EXPECT_EQ(TohyoLineFault(JoinCommaText(quoted)), "");
  quoted[5] = "4";
  EXPECT_EQ(TohyoLineFault(JoinCommaText(quoted)), "'4' is not a valid date");
}

// ---- The history and the distribution of the raw vote logs ------------------------------------

// How the distribution of a raw log fails before the history is searched.
enum class DistributeFault { KilledAfterAppend, MonthFolderInTheWay };

class DistributeThenSearch : public WorkTest, public ::testing::WithParamInterface<DistributeFault> {
 protected:
  void Raw(const std::string& name, const std::vector<std::string>& records) {
    std::string bytes;
    for (const auto& r : records) bytes += r + "\r\n";
    ASSERT_TRUE(platform::WriteFileAtomically(Folder() / name, bytes));
  }
  // The raw records of a day file (each line's first 15 fields), in order.
  std::vector<std::string> Records(const char* relative) const {
    std::string bytes;
    platform::ReadWholeFile(Folder() / relative, bytes);
    std::vector<std::string> records;
    for (const std::string& line : SplitTohyoLogLines(bytes)) {
      auto f = SplitCommaText(line);
      f.resize(std::min<std::size_t>(f.size(), 15));
      records.push_back(JoinCommaText(f));
    }
    return records;
  }
  void Search() {
    TShushiKanriWork work(Folder(), db_);
    work.LoadPeriod(platform::Date{std::chrono::year{2024}, std::chrono::May, std::chrono::day{1}},
                    platform::Date{std::chrono::year{2024}, std::chrono::June, std::chrono::day{30}});
  }
};

// A distribution that failed part-way, then a search that judges and rewrites the day file, then
// later votes: every record reaches the history once.
TEST_P(DistributeThenSearch, LaterVotesReachTheHistoryOnce) {
  Payout({{"単勝払戻馬番1", "03"}, {"単勝払戻払戻金1", "400"}});
  const std::string earlier = Record(1, "0", Flag({3}) + Flag({}) + Flag({}), 1, 0, "05", "01");
  const std::string a1 = Record(1, "0", Flag({3}) + Flag({}) + Flag({}), 2);
  const std::string a2 = Record(1, "0", Flag({4}) + Flag({}) + Flag({}), 1, 0, "05", "11", "OVBETLOG001", "20240601");
  const std::string b1 = Record(1, "0", Flag({5}) + Flag({}) + Flag({}), 3);
  const std::string c1 = Record(1, "0", Flag({6}) + Flag({}) + Flag({}), 4);
  DayFile("skjra20240526.txt", {earlier});
  Raw("ipat240526100000.log", {a1, a2});
  const std::filesystem::path june = Folder() / "2024" / "06";
  if (GetParam() == DistributeFault::KilledAfterAppend) {
    KillDistributionAfterAppend(Folder());
    ASSERT_TRUE(std::filesystem::exists(Folder() / "distribute.journal"));
  } else {
    // a1 is in its day file when the second file's month folder cannot be made.
    ASSERT_TRUE(platform::WriteFileAtomically(june, "not a folder"));
    ASSERT_EQ(DistributeTohyoLog(Folder().string()), -999);
  }

  Search();
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(Folder() / "2024/05/skjra20240526.txt", bytes));
  for (const std::string& line : SplitTohyoLogLines(bytes)) EXPECT_EQ(SplitCommaText(line).size(), 24u) << line;

  if (GetParam() == DistributeFault::MonthFolderInTheWay) std::filesystem::remove(june);
  Raw("ipat240526110000.log", {b1});
  ASSERT_EQ(DistributeTohyoLog(Folder().string()), 0);
  EXPECT_EQ(Records("2024/05/skjra20240526.txt"), (std::vector<std::string>{earlier, a1, b1}));
  EXPECT_EQ(Records("2024/06/skjra20240601.txt"), std::vector<std::string>{a2});

  // A vote distributed while a search has read the day file but not yet put its rewrite in
  // place: the rewrite waits for a later read, and the vote's line stays.
  TShushiKanriWork work(Folder(), db_);
  work.LoadTohyoLog("20240526", 0);  // b1 is judged now
  Raw("ipat240526120000.log", {c1});
  ASSERT_EQ(DistributeTohyoLog(Folder().string()), 0);
  work.FinishRewrites();
  EXPECT_EQ(work.RewrittenFiles(), 0);
  Search();
  EXPECT_EQ(Records("2024/05/skjra20240526.txt"), (std::vector<std::string>{earlier, a1, b1, c1}));
  EXPECT_EQ(Records("2024/06/skjra20240601.txt"), std::vector<std::string>{a2});
  for (const auto& e : std::filesystem::directory_iterator(Folder())) EXPECT_TRUE(e.is_directory()) << e.path();
}

INSTANTIATE_TEST_SUITE_P(Faults, DistributeThenSearch,
                         ::testing::Values(DistributeFault::KilledAfterAppend, DistributeFault::MonthFolderInTheWay),
                         [](const auto& info) {
                           return info.param == DistributeFault::KilledAfterAppend ? "KilledAfterAppend"
                                                                                   : "MonthFolderInTheWay";
                         });
