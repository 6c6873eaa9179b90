/*
 * Sends whole bet lists through TTohyoKaime to the scripted betting service and checks three
 * traces of each vote: the calls the service saw, the results per block in TohyoKekka, and the raw
 * log files with their records. A list is cut into blocks of 50 lines, each sent as one bet.
 * Answers are queued in service_.votes before the vote, one for each block in sending order, and a
 * block without a queued answer is accepted whole. Two tests call the log writers directly, so
 * they fill TohyoKekka by hand first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "voting/ClassTohyoKaime.h"
#include "voting/UnitIpatUtility.h"
#include "core/ClassConfig.h"
#include "tests/voting/VoteTestSupport.h"

namespace {

const platform::Date kRaceDay{std::chrono::year{2024}, std::chrono::May, std::chrono::day{26}};

// n single 単勝 lines of 1..n units (horses 1..18 in turn), then the empty end of the list.
std::vector<std::string> IpatLines(int n, int units = 0) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) {
    // With units left at 0, line i carries i + 1 units, so each line has its own amount and a
    // mixed-up line shows in the sums. Horse 19 does not exist, so i = 18 starts again at horse 1.
    lines.push_back(MakeIpatKaimeLine(kRaceDay, "05", 11, 1, static_cast<std::uint8_t>(i % 18 + 1), 0, 0,
                                      units > 0 ? units : i + 1));
  }
  // 2700 lines are 54 blocks of 50, the number of TohyoKekka entries expected after an IPAT vote.
  lines.resize(2700);
  return lines;
}
std::vector<std::string> NarLines(int n) {
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) {
    // Horses turn over at 16, because a local bitmap has no place for horse 17 and above.
    lines.push_back(MakeRakutenKaimeLine(kRaceDay, "42", 3, 1, static_cast<std::uint8_t>(i % 16 + 1), 0, 0, 2));
  }
  // 3000 lines make 60 blocks of 50, matching the 60 results of a local vote.
  lines.resize(3000);
  return lines;
}

std::int64_t Amount(const std::vector<std::string>& lines, std::size_t from, std::size_t count) {
  std::int64_t sum = 0;
  for (std::size_t i = from; i < from + count; ++i) sum += IpatLineKuchisu(lines[i]) * 100;
  return sum;
}

class TohyoSend : public VoteTest {
 protected:
  // GoogleTest builds a new fixture for each test, so results never carry over from one test to
  // the next. Inside a test the same object serves several votes.
  std::unique_ptr<TTohyoKaime> t_ = std::make_unique<TTohyoKaime>();
};

}  // namespace

TEST_F(TohyoSend, A51stLineGoesToTheSecondBlock) {
  const std::vector<std::string> lines = IpatLines(51);
  t_->ExecIpatTohyo(lines, kRaceDay);
  ASSERT_EQ(service_.Count("IPATBet"), 2);
  // The two bets are calls 1 and 2, as another call comes before them. Lines are joined without a
  // separator, so a full block is 50 times 72 characters.
  EXPECT_EQ(service_.calls[1].text.size(), 50u * 72);
  EXPECT_EQ(service_.calls[2].text, lines[50]);
  EXPECT_EQ(service_.calls[1].mode, 0);
  EXPECT_EQ(service_.calls[1].inetId, "AB12CD34");
  EXPECT_EQ(t_->TohyoKekka.size(), 54u);
  EXPECT_EQ(t_->TohyoKekka[0].KonyuKingaku, Amount(lines, 0, 50));
  EXPECT_EQ(t_->TohyoKekka[1].KonyuKingaku, Amount(lines, 50, 1));
  // Both blocks within the same second: one log holding the records of both.
  const auto logs = VoteLogs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].filename(), "ipat240526143015.log");
  EXPECT_EQ(Records(logs[0]).size(), 51u);
}

TEST_F(TohyoSend, FiftyLinesAreOneBlock) {
  t_->ExecIpatTohyo(IpatLines(50), kRaceDay);
  EXPECT_EQ(service_.Count("IPATBet"), 1);
  // The second result exists although no second block was sent; it must read as nothing bought.
  EXPECT_EQ(t_->TohyoKekka[1].KonyuKingaku, 0);
}

TEST_F(TohyoSend, RawIpatLogHasFifteenFields) {
  std::vector<std::string> lines;
  for (int u = 1; u <= 5; ++u) lines.push_back(MakeIpatKaimeLine(kRaceDay, "05", 11, 4, 3, static_cast<std::uint8_t>(5 + u), 0, u));
  lines.resize(2700);
  service_.votes.push_back({0, "00100", false});
  // The file name and the voting date and time in a record follow the clock, while the race date
  // comes from the argument. A vote on the day before keeps the two apart.
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 25, 9, 7, 8));  // voted the day before
  t_->ExecIpatTohyo(lines, kRaceDay);
  const auto logs = VoteLogs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].filename(), "ipat240525090708.log");
  const std::vector<std::string> records = Records(logs[0]);
  ASSERT_EQ(records.size(), 4u);  // lines 1, 2, 4 and 5
  const std::string first = std::string("001000000000000000") + "000001000000000000" + std::string(18, '0');
  const std::vector<std::string> expected = {"OVBETLOG001", "20240525", "0000", "09:07", "00", "20240526", "05", "11",
                                             "4",           "0",        first,  "0",     "00001", "AB1*****", "2"};
  EXPECT_EQ(Fields(records[0]), expected);
  const char* units[] = {"00001", "00002", "00004", "00005"};
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto f = Fields(records[i]);
    ASSERT_EQ(f.size(), 15u);
    EXPECT_EQ(f[12], units[i]);
  }
}

TEST_F(TohyoSend, LogReadsNoMoreAnswerCharactersThanLines) {
  const std::vector<std::string> lines = IpatLines(2);
  // WriteIpatLog is called without a vote, so the result entry it reads has to be made first.
  t_->SetResultCount(54);
  // Eight accepted characters for two bets: the six left over point at empty lines and must not
  // become records.
  t_->TohyoKekka[0].Message = "00000000";
  t_->WriteIpatLog(0, lines, kRaceDay);
  ASSERT_EQ(VoteLogs().size(), 1u);
  EXPECT_EQ(Records(VoteLogs()[0]).size(), 2u);
}

TEST_F(TohyoSend, ARefusedBlockEndsTheVoteQuietly) {
  const std::vector<std::string> lines = IpatLines(60);
  service_.votes.push_back({});
  service_.votes.push_back({-10123, std::string(10, '1'), false});
  t_->ExecIpatTohyo(lines, kRaceDay);
  EXPECT_EQ(service_.Count("IPATBet"), 2);
  EXPECT_EQ(t_->TohyoKekka[1].Code, -10123);
  EXPECT_EQ(t_->TohyoKekka[1].KonyuKingaku, 0);
  // Only the accepted first block is logged; the refused block adds nothing to the file.
  EXPECT_EQ(Records(VoteLogs().at(0)).size(), 50u);
  EXPECT_TRUE(dialogs_->boxes().empty());
  const std::string log = ProgramLog();
  EXPECT_NE(log.find("エラー : -10123"), std::string::npos);
  EXPECT_NE(log.find("zivoravuz - IPAT投票"), std::string::npos);
}

TEST_F(TohyoSend, ALostReplyIsBoughtOnce) {
  struct Row {
    int lines;
    int lostBlock;
    const char* accepted;  // what the service took of the lost block
    std::int64_t records;
    int sent;
  };
  const Row rows[] = {
      {3, 0, "", 3, 1},        // all taken, reply lost: bought, logged once
      {53, 1, "", 53, 2},      // the second block's reply lost
      {3, 0, "010", 0, 1},     // only part taken: the vote stops, nothing is resent
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.lines);
    service_ = ScriptedBettingService();
    // Logs and journal of the row before have to go. Otherwise old records would be counted again,
    // and the same bets would be held back as already bought.
    for (const auto& f : VoteLogs()) std::filesystem::remove(f);
    std::filesystem::remove(tmp_.path() / "TohyoJournal.txt");
    const std::vector<std::string> lines = IpatLines(r.lines);
    for (int b = 0; b < r.lostBlock; ++b) service_.votes.push_back({});
    // The true marks the reply as lost: the service has taken the bets, but the caller sees only
    // the error code.
    service_.votes.push_back({-10999, r.accepted, true});
    t_->ExecIpatTohyo(lines, kRaceDay);
    EXPECT_EQ(service_.Count("IPATBet"), r.sent);
    const std::int64_t bought = service_.Bought;
    EXPECT_EQ(t_->TohyoKekka[static_cast<std::size_t>(r.lostBlock)].KonyuKingaku,
              bought - Amount(lines, 0, static_cast<std::size_t>(50 * r.lostBlock)));
    if (r.accepted[0] == '\0') {
      EXPECT_EQ(bought, Amount(lines, 0, static_cast<std::size_t>(r.lines)));
    }
    std::int64_t logged = 0;
    for (const auto& f : VoteLogs()) logged += static_cast<std::int64_t>(Records(f).size());
    EXPECT_EQ(logged, r.records);
  }
}

TEST_F(TohyoSend, AnEmptyFirstBlockIsNeverSent) {
  // This line is filled in but has 0 units, which makes it as invalid as the empty list of the
  // second vote. Each vote shows its own message box.
  std::vector<std::string> lines = {MakeIpatKaimeLine(kRaceDay, "05", 11, 1, 1, 0, 0, 0)};
  lines.resize(2700);
  t_->ExecIpatTohyo(lines, kRaceDay);
  t_->ExecIpatTohyo(std::vector<std::string>(2700), kRaceDay);
  EXPECT_EQ(service_.Count("IPATBet"), 0);
  EXPECT_EQ(t_->TohyoKekka[0].Code, TTohyoKaime::kNoValidKaime);
  ASSERT_EQ(dialogs_->boxes().size(), 2u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "有効な買い目がありません");
  EXPECT_TRUE(VoteLogs().empty());
}

TEST_F(TohyoSend, RakutenLoginAfterAVoteError) {
  struct Row {
    std::int32_t code;
    bool kept;
  };
  const Row rows[] = {{12801, true}, {-10807, true}, {12901, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    service_ = ScriptedBettingService();
    // The login flag has to be cleared together with the service, or Config would claim a login
    // the new service does not know.
    Config->RakutenLoginDone = false;
    service_.votes.push_back({r.code, "1", false});
    // The same bet goes out in each row with the journal left in place, because a refused bet is
    // not held back as bought.
    t_->ExecRakutenTohyo(NarLines(1), kRaceDay);
    EXPECT_EQ(t_->TohyoKekka.size(), 60u);
    EXPECT_EQ(t_->TohyoKekka[0].Code, r.code);
    EXPECT_EQ(service_.Count("Vote"), 1);
    EXPECT_EQ(Config->RakutenLoginDone, r.kept);
    // A code that keeps the login leaves service and Config logged in; with 12901 the vote logs
    // out and clears the flag.
    EXPECT_EQ(service_.Count("LogOut"), r.kept ? 0 : 1);
    EXPECT_EQ(service_.LoggedIn, r.kept);
  }
  EXPECT_TRUE(VoteLogs().empty());
}

TEST_F(TohyoSend, RakutenBlocksLoginAndLog) {
  const std::vector<std::string> lines = NarLines(51);
  t_->ExecRakutenTohyo(lines, kRaceDay);
  EXPECT_EQ(service_.Count("Vote"), 2);
  // The login is called for both blocks, not just once for the vote.
  EXPECT_EQ(service_.Count("LogIn"), 2);
  EXPECT_EQ(service_.calls.back().pin, "4321");
  EXPECT_EQ(service_.calls.back().mode, 0);
  EXPECT_TRUE(Config->RakutenLoginDone);
  EXPECT_EQ(Config->LoginRakutenID, "raku");
  const auto logs = VoteLogs();
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].filename(), "nar240526143015.log");
  EXPECT_EQ(Records(logs[0]).size(), 51u);

  // Another account selected than the one logged in: log out first. (A bet of another race,
  // which the journal does not hold back as bought.)
  service_.calls.clear();
  Config->SelectedRakutenID = "other";
  std::vector<std::string> other{MakeRakutenKaimeLine(kRaceDay, "42", 4, 1, 1, 0, 0, 2)};
  other.resize(3000);
  t_->ExecRakutenTohyo(other, kRaceDay);
  ASSERT_GE(service_.calls.size(), 2u);
  EXPECT_EQ(service_.calls[0].op, "LogOut");
  EXPECT_EQ(service_.calls[1].op, "LogIn");
  EXPECT_EQ(service_.calls[1].text, "other");
}

TEST_F(TohyoSend, RakutenLoginFailureSendsNothing) {
  // The only queued login answer is a failure, so the vote must stop before its first block.
  service_.logins = {-12345};
  t_->ExecRakutenTohyo(NarLines(3), kRaceDay);
  EXPECT_EQ(service_.Count("Vote"), 0);
  EXPECT_NE(ProgramLog().find("zivoravuz - 楽天ログイン"), std::string::npos);
}

TEST_F(TohyoSend, RawRakutenLogTurnsCodes) {
  // Local bitmaps have 24 places, one horse in each: 1, 2 and 3. The record holds 18 places, so g1
  // to g3 below are the same horses cut to that length.
  const std::string f1 = std::string("1") + std::string(23, '0');
  const std::string f2 = std::string("01") + std::string(22, '0');
  const std::string f3 = std::string("001") + std::string(21, '0');
  std::vector<std::string> lines = {
      MakeRakutenVoteLine(kRaceDay, "42", 3, '1', 4, {f1, f2, f3}, 1),   // 馬連 formation
      MakeRakutenVoteLine(kRaceDay, "42", 3, '2', 5, {f1, f2, f3}, 2),   // ワイド
      MakeRakutenVoteLine(kRaceDay, "42", 3, '6', 8, {f1, f2, f3}, 3),   // ３連単
  };
  // 枠単 (local code 4) has no central type of its own: 9.
  lines.push_back(lines[0]);
  // Index 9 is position 10 of the line, the bet type code. The rest stays a copy of the first
  // line, so only the type may differ in its record.
  lines.back()[9] = '4';
  lines.resize(3000);
  t_->SetResultCount(60);
  t_->TohyoKekka[0].Message = "0000";
  t_->WriteNARLog(0, lines, kRaceDay);
  const auto records = Records(VoteLogs().at(0));
  ASSERT_EQ(records.size(), 4u);
  const std::string g1 = std::string("1") + std::string(17, '0');
  const std::string g2 = std::string("01") + std::string(16, '0');
  const std::string g3 = std::string("001") + std::string(15, '0');
  struct Row {
    const char* type;
    const char* method;
    std::string flags;
    const char* units;
  };
  // The expected type and method are the codes of the record, not those of the line. The second
  // and third bitmaps change places, except for ３連単, where the order of the horses is part of the
  // bet and must stay.
  const Row rows[] = {{"4", "3", g1 + g3 + g2, "00001"},
                      {"5", "4", g1 + g3 + g2, "00002"},
                      {"8", "6", g1 + g2 + g3, "00003"},
                      {"9", "3", g1 + g3 + g2, "00001"}};
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto f = Fields(records[i]);
    ASSERT_EQ(f.size(), 15u);
    EXPECT_EQ(f[0], "XRAKULOG001");
    EXPECT_EQ(f[6], "42");
    EXPECT_EQ(f[7], "03");
    EXPECT_EQ(f[8], rows[i].type) << i;
    EXPECT_EQ(f[9], rows[i].method) << i;
    EXPECT_EQ(f[10], rows[i].flags) << i;
    EXPECT_EQ(f[11], "0");
    EXPECT_EQ(f[12], rows[i].units);
    // No character of the account is shown here, while an IPAT record keeps the first three. The
    // last field is 1 for this service and 2 for IPAT.
    EXPECT_EQ(f[13], "********");
    EXPECT_EQ(f[14], "1");
  }
}
