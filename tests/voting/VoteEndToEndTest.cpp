// The race card's votes and the balance calls against the practice betting service itself: a
// small race database of the real schema, the service's ledger and fault script, the test clock.

#include "tests/voting/PracticeVoteTest.h"

// Sends votes through the practice service, mostly with a scripted fault, and checks that the
// result slots in TohyoKekka, the service's ledger and the raw vote logs agree. Loops that reuse
// the same bets first delete ledger, logs and journal, so that a case does not meet the purchases
// of the one before. The fault script is written before the vote that should meet it. Ledger and
// logs are compared as multisets of bet keys, so a bet bought or logged twice fails as surely as a
// missing one. The last test needs no vote: it builds or merges lines and reads them back with the
// practice reader.
TEST_F(VoteE2E, LostReplyIsBoughtOnce) {
  struct Row {
    bool ipat;
    int lines;
    int noUnits;  // a line of 0 units, which no service buys (-1: none)
  };
  // Three lines fit in one block of 50; 53 make a full block and one of three, so those rows also
  // show that voting goes on after the lost reply. The last two rows put a line of 0 units at
  // index 1.
  const Row rows[] = {{true, 3, -1}, {true, 53, -1}, {false, 53, -1}, {true, 3, 1}, {false, 3, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(Name(r.ipat)) + " " + std::to_string(r.lines) + " " + std::to_string(r.noUnits));
    std::filesystem::remove(Betting() / "ledger.csv");
    for (const auto& f : VoteLogs()) std::filesystem::remove(f);
    std::filesystem::remove(tmp_.path() / "TohyoJournal.txt");
    Config->AutoZandakaKanri = true;
    // The two services count different days: IPAT by racing day, Rakuten by calendar day. Both
    // dates are set to the current one and the totals to 0, so the sums checked below come from
    // this vote alone.
    Config->IpatLatestKanriDate = RacingDayOf(platform::Clock::Now());
    Config->NARLatestKanriDate = platform::Clock::Today();
    Config->IpatLatestKonyuKingaku = Config->NARLatestKonyuKingaku = 0;
    Faults("LoseReply=1\r\n");
    auto lines = Lines(r.ipat, r.lines);
    const auto n = static_cast<std::size_t>(r.lines);
    // Message has one character for each line of the block, '0' for bought and '1' for not bought.
    // With 53 lines the first block's message is 50 long, not 53.
    std::string message(std::min<std::size_t>(n, 50), '0');
    auto bought = BetKeys(lines, 0, n);
    if (r.noUnits >= 0) {
      const auto k = static_cast<std::size_t>(r.noUnits);
      // The key must be taken out before lines[k] is overwritten, as it is found through the old
      // line. Erasing by iterator removes one entry, where erasing by key would drop every equal
      // one.
      bought.erase(bought.find(BetKey(lines[k])));
      lines[k] = r.ipat ? MakeIpatKaimeLine(kRaceDay, "05", 11, 1, 9, 0, 0, 0)
                        : MakeRakutenKaimeLine(kRaceDay, "42", 3, 1, 9, 0, 0, 0);
      message[k] = '1';
    }
    Vote(r.ipat, lines);
    // The lost block counts as bought; the next block went as usual.
    const _TohyoKekkaWork& first = t_.TohyoKekka[0];
    // The block keeps its no-reply code although it was bought. The same code stands for a block
    // that was never booked (see RefusedBlockAndRetry), so the amount, not the code, tells the two
    // apart.
    EXPECT_EQ(first.Code, Code(17, 898));
    EXPECT_EQ(first.KonyuKingaku, Amount(lines, 0, std::min<std::size_t>(n, 50)));
    EXPECT_EQ(first.Message, message);
    EXPECT_EQ(LedgerKeys(), bought);
    EXPECT_EQ(LogKeys(), bought);
    // The day's bookkeeping holds each purchase once as well.
    EXPECT_EQ(r.ipat ? Config->IpatLatestKonyuKingaku : Config->NARLatestKonyuKingaku, Amount(lines, 0, n));
    EXPECT_NE(ProgramLog().find("応答なし 残高で購入を確認"), std::string::npos);
  }
}

TEST_F(VoteE2E, LostReplyBoughtInPartStops) {
  // The third line names the scratched horse: the service takes the others and the reply is
  // lost. The vote stops and says so; nothing is sent again.
  auto lines = Lines(true, 53);
  // A 馬連 1-16 of one unit, so it accounts for 100 yen of the block's amount; that is the 100 taken
  // off the expected purchase below.
  lines[2] = MakeIpatKaimeLine(kRaceDay, "05", 11, 4, 1, 16, 0, 1);
  Faults("LoseReply=1\r\n");
  t_.ExecIpatTohyo(lines, kRaceDay);
  auto bought = BetKeys(lines, 0, 50);
  bought.erase(bought.find(BetKey(lines[2])));
  EXPECT_EQ(LedgerKeys(), bought);
  for (const auto& f : Ledger()) EXPECT_EQ(f.at(10), "1");  // one call only
  EXPECT_EQ(t_.TohyoKekka[0].KonyuKingaku, Amount(lines, 0, 50) - 100);
  // The second block was never sent and its slot still reads 0. A code of 0 alone is therefore no
  // proof of a purchase.
  EXPECT_EQ(t_.TohyoKekka[1].Code, 0);
  // Even the 49 bets that were bought get no raw vote log here, unlike a block whose purchase is
  // confirmed in full.
  EXPECT_TRUE(LogRecords().empty());
  EXPECT_NE(ProgramLog().find("一部の買い目だけが購入されました"), std::string::npos);
  EXPECT_TRUE(dialogs_->boxes().empty());
}

TEST_F(VoteE2E, LostReplyOfMergedLines) {
  for (bool ipat : {true, false}) {
    SCOPED_TRACE(Name(ipat));
    std::filesystem::remove(Betting() / "ledger.csv");
    for (const auto& f : VoteLogs()) std::filesystem::remove(f);
    std::filesystem::remove(tmp_.path() / "TohyoJournal.txt");
    // 馬連 1-2, 1-3, 1-5 and ３連単 1>2>3, 1>2>4 merge into two formation lines of three and two
    // bets; a 単勝 stays as it is.
    const std::array<std::uint8_t, 4> singles[] = {{4, 1, 2, 0}, {4, 1, 3, 0}, {4, 1, 5, 0},
                                                   {8, 1, 2, 3}, {8, 1, 2, 4}, {1, 7, 0, 0}};
    // Sets up the merge slots for this service's list size, 2700 or 3000, and has to come before
    // the first merge. Calling it on each pass also keeps the IPAT lines out of the Rakuten pass.
    t_.InitMergeKaime(ipat ? 2700 : 3000);
    for (const auto& s : singles) {
      const std::string line = ipat ? MakeIpatKaimeLine(kRaceDay, "05", 11, s[0], s[1], s[2], s[3], 3)
                                    : MakeRakutenKaimeLine(kRaceDay, "42", 3, s[0], s[1], s[2], s[3], 3);
      ASSERT_EQ(ipat ? t_.MergeKaimeJRA(line) : t_.MergeKaimeNAR(line), 0);
    }
    const std::vector<std::string> lines = t_.MergeKaime;
    // Slots 0 to 2 hold the 馬連 formation, the ３連単 formation and the 単勝; an empty slot 3 shows that
    // the six bets really became three lines.
    ASSERT_TRUE(lines[3].empty());
    Faults("LoseReply=1\r\n");
    Vote(ipat, lines);
    // The amount counts bets, not lines: 3 + 2 + 1 = 6 bets of 3 units, 300 yen each, make 1800
    // yen. The message, the ledger and the logs count lines, hence three of each below.
    EXPECT_EQ(t_.TohyoKekka[0].KonyuKingaku, 6 * 300);
    EXPECT_EQ(t_.TohyoKekka[0].Message, "000");
    EXPECT_EQ(Ledger().size(), 3u);
    const auto records = LogRecords();
    ASSERT_EQ(records.size(), 3u);
    // Field 9 of a log record tells how the line was formed: "3" for the merged 馬連, "6" for the
    // merged ３連単, "0" for the single bet.
    const char* methods[] = {"3", "6", "0"};
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].at(9), methods[i]) << i;
  }
}

TEST_F(VoteE2E, RefusedBlockAndRetry) {
  struct Row {
    bool ipat;
    const char* faults;
    int lines;
    std::int32_t code;
    // Counted from 0 as an index into TohyoKekka, while RefuseBlock in the fault script counts
    // from 1: RefuseBlock=2 goes with 1 here.
    std::size_t refusedBlock;
  };
  const Row rows[] = {
      {true, "RefuseBlock=1\r\nRefuseCode=-15999\r\n", 3, -15999, 0},
      {true, "NoReply=1\r\n", 3, Code(17, 898), 0},
      {true, "RefuseBlock=2\r\nRefuseCode=-15799\r\n", 51, -15799, 1},
      {false, "RefuseBlock=1\r\nRefuseCode=-15999\r\n", 3, -15999, 0},
      {false, "NoReply=1\r\n", 51, Code(17, 898), 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(Name(r.ipat)) + " " + r.faults);
    std::filesystem::remove(Betting() / "ledger.csv");
    for (const auto& f : VoteLogs()) std::filesystem::remove(f);
    std::filesystem::remove(tmp_.path() / "TohyoJournal.txt");
    Faults(r.faults);
    const auto lines = Lines(r.ipat, r.lines);
    const auto n = static_cast<std::size_t>(r.lines);
    // Only blocks before the refused one are bought. For 51 lines with the second block refused
    // this is 1 * 50 = 50, which leaves one line for the retry.
    const std::size_t boughtFirst = r.refusedBlock * TTohyoKaime::kBlockLines;
    Vote(r.ipat, lines);
    EXPECT_EQ(t_.TohyoKekka[r.refusedBlock].Code, r.code);
    EXPECT_EQ(t_.TohyoKekka[r.refusedBlock].KonyuKingaku, 0);
    EXPECT_EQ(LedgerKeys(), BetKeys(lines, 0, boughtFirst));
    EXPECT_EQ(LogKeys(), BetKeys(lines, 0, boughtFirst));
    // The user sends what was not bought once more: every bet is bought once.
    Vote(r.ipat, From(lines, boughtFirst));
    // Nothing rewrites the fault script between the two votes, so the retry succeeds only if the
    // fault does not strike again.
    EXPECT_EQ(t_.TohyoKekka[0].Code, 0);
    EXPECT_EQ(LedgerKeys(), BetKeys(lines, 0, n));
    EXPECT_EQ(LogKeys(), BetKeys(lines, 0, n));
  }
  // Bets that were refused or never booked go out again without a question; the box about bets
  // already bought must not appear for them.
  EXPECT_TRUE(dialogs_->boxes().empty());
}

TEST_F(VoteE2E, PartlyAcceptedBlock) {
  for (bool ipat : {true, false}) {
    SCOPED_TRACE(Name(ipat));
    std::filesystem::remove(Betting() / "ledger.csv");
    for (const auto& f : VoteLogs()) std::filesystem::remove(f);
    std::filesystem::remove(tmp_.path() / "TohyoJournal.txt");
    Faults("AcceptLines=30\r\n");
    const auto lines = Lines(ipat, 60);
    Vote(ipat, lines);
    const _TohyoKekkaWork& first = t_.TohyoKekka[0];
    EXPECT_EQ(first.Code, Code(15, 804));
    EXPECT_EQ(first.KonyuKingaku, Amount(lines, 0, 30));
    // The answer names the fate of each line, 30 taken and 20 refused. That is why the vote can go
    // on to the next block here, while a partial purchase behind a lost reply stops it.
    EXPECT_EQ(first.Message, std::string(30, '0') + std::string(20, '1'));
    // The refused twenty are neither bought nor logged; the next block is sent as usual.
    auto bought = BetKeys(lines, 0, 30);
    bought.merge(BetKeys(lines, 50, 60));
    EXPECT_EQ(LedgerKeys(), bought);
    EXPECT_EQ(LogKeys(), bought);
    EXPECT_EQ(t_.TohyoKekka[1].Code, 0);
  }
}

TEST_F(VoteE2E, RakutenWrongPinKeepsLogin) {
  const auto lines = Lines(false, 3);
  Config->SelectedRakutenPin = "7391";
  t_.ExecRakutenTohyo(lines, kRaceDay);
  EXPECT_EQ(t_.TohyoKekka[0].Code, Code(15, 807));
  // The PIN is refused at the purchase, not at the login, so the session stays open and is still
  // counted as logged in.
  EXPECT_TRUE(Config->RakutenLoginDone);
  EXPECT_EQ(practice_->RakutenLoggedIn(), 1);
  EXPECT_TRUE(Ledger().empty());
  // The wrong PIN reaches no log.
  EXPECT_EQ(ProgramLog().find("7391"), std::string::npos);
  // Mended, the next vote logs in again with the new PIN and buys each bet once.
  Config->SelectedRakutenPin = "4321";
  t_.ExecRakutenTohyo(lines, kRaceDay);
  EXPECT_EQ(t_.TohyoKekka[0].Code, 0);
  EXPECT_EQ(LedgerKeys(), BetKeys(lines, 0, 3));
  // LoginRakutenPin changing to the new value shows that the second vote did not simply carry on
  // with the login made under the wrong PIN.
  EXPECT_EQ(Config->LoginRakutenPin, "4321");
}

TEST_F(VoteE2E, RakutenLoginAnswers) {
  struct Row {
    const char* faults;
    std::int32_t login;  // what the vote's login ends with
    std::size_t bought;
  };
  const Row rows[] = {
      {"LoginCode=-202\r\n", 0, 3},      // logged out and in once more
      {"LoginCode=-12005\r\n", -12005, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.faults);
    std::filesystem::remove(Betting() / "ledger.csv");
    for (const auto& f : VoteLogs()) std::filesystem::remove(f);
    std::filesystem::remove(tmp_.path() / "TohyoJournal.txt");
    // Both halves are needed: the logout ends the service's session, and clearing the flag makes
    // the next vote log in again. Otherwise the scripted login code might never be met.
    rakuten::RakutenLogout();
    Config->RakutenLoginDone = false;
    Faults(r.faults);
    t_.ExecRakutenTohyo(Lines(false, 3), kRaceDay);
    EXPECT_EQ(Ledger().size(), r.bought);
    EXPECT_EQ(practice_->RakutenLoggedIn(), r.login == 0 ? 1 : 0);
    platform::IniFile faults(Betting() / "faults.ini");
    ASSERT_TRUE(faults.Load());
    // The service removes LoginCode from the script once it has answered with it, so the second
    // login after -202 can succeed.
    EXPECT_FALSE(faults.ValueExists("Faults", "LoginCode"));
  }
  EXPECT_NE(ProgramLog().find("zivoravuz - 楽天ログイン"), std::string::npos);
  // A login while one is open is answered -202 by the service and made after one logout.
  EXPECT_EQ(rakuten::RakutenLogin(), 0);
  EXPECT_EQ(rakuten::RakutenLogin(), 0);
  EXPECT_EQ(practice_->RakutenLoggedIn(), 1);
}

TEST_F(VoteE2E, BalanceAfterSettledHit) {
  for (bool ipat : {true, false}) {
    SCOPED_TRACE(Name(ipat));
    const char* course = ipat ? "05" : "42";
    const int race = ipat ? 11 : 3;
    const std::int64_t limit = ipat ? kIpatLimit : kRakutenLimit;
    // Reads the balance and books it in Config as one step. The setters take bought, paid, limit,
    // count, while the balance calls fill limit, bought, paid, count, hence the order v[1], v[2],
    // v[0], v[3].
    const auto balance = [&](std::int32_t (&v)[4]) {
      std::int32_t extra = 0;
      const std::int32_t code = ipat ? IpatGetZandaka(v[0], v[1], v[2], v[3], extra)
                                     : rakuten::RakutenGetZandaka(v[0], v[1], v[2], v[3]);
      if (ipat) {
        Config->SetIpatZandaka(v[1], v[2], v[0], v[3]);
      } else {
        Config->SetNARZandaka(v[1], v[2], v[0], v[3]);
      }
      return code;
    };
    std::int32_t v[4] = {};  // limit, bought, paid, purchasable count
    ASSERT_EQ(balance(v), 0);
    EXPECT_EQ(v[0], limit);
    // 単勝 3 for 200 yen, 馬連 1-3 for 100 yen, 馬連 2-4 for 100 yen.
    std::vector<std::string> lines = ipat ? std::vector{MakeIpatKaimeLine(kRaceDay, course, race, 1, 3, 0, 0, 2),
                                                        MakeIpatKaimeLine(kRaceDay, course, race, 4, 1, 3, 0, 1),
                                                        MakeIpatKaimeLine(kRaceDay, course, race, 4, 2, 4, 0, 1)}
                                          : std::vector{MakeRakutenKaimeLine(kRaceDay, course, race, 1, 3, 0, 0, 2),
                                                        MakeRakutenKaimeLine(kRaceDay, course, race, 4, 1, 3, 0, 1),
                                                        MakeRakutenKaimeLine(kRaceDay, course, race, 4, 2, 4, 0, 1)};
    lines.resize(ipat ? 2700 : 3000);
    Vote(ipat, lines);
    ASSERT_EQ(t_.TohyoKekka[0].KonyuKingaku, 400);
    // The vote's booking.
    EXPECT_EQ(ipat ? Config->IpatLatestKonyuKingaku : Config->NARLatestKonyuKingaku, 400);
    // No balance call lies between the vote and this check, so the vote itself must have lowered
    // the stored limit by the 400 yen spent.
    EXPECT_EQ(ipat ? Config->IpatLatestGendogaku : Config->NARLatestGendogaku, limit - 400);

    // Payouts are per 100 yen: 350 on the 単勝 of 200 yen gives 700, 1200 on the 馬連 1-3 of 100 yen
    // gives 1200, and 2-4 loses. Together that is 1900.
    AddPayout(course, race, 350, 1200);
    ASSERT_EQ(balance(v), 0);
    EXPECT_EQ(v[0], limit - 400 + 700 + 1200);
    EXPECT_EQ(v[1], 400);
    EXPECT_EQ(v[2], 700 + 1200);
    // The count of possible purchases drops by one for each line bought, whatever its amount:
    // three lines, though 400 yen were spent.
    EXPECT_EQ(v[3], 1000 - 3);
    EXPECT_EQ(ipat ? Config->IpatLatestHaraimodoshiKingaku : Config->NARLatestHaraimodoshiKingaku, 1900);
    // The day's starting amount is unmoved by bets and payouts: (limit + 1500) + 400 bought - 1900
    // paid gives limit again.
    EXPECT_EQ(ipat ? Config->IpatLatestKaishiKingaku : Config->NARLatestKaishiKingaku, limit);
    EXPECT_EQ(ipat ? Config->IpatLatestGendogaku : Config->NARLatestGendogaku, limit + 1500);
    EXPECT_EQ(practice_->RakutenLoggedIn(), 0);  // the balance call ends with a logout
  }
}

TEST_F(VoteE2E, FiftyOneLinesTwoBlocks) {
  for (bool ipat : {true, false}) {
    SCOPED_TRACE(Name(ipat));
    std::filesystem::remove(Betting() / "ledger.csv");
    for (const auto& f : VoteLogs()) std::filesystem::remove(f);
    std::filesystem::remove(tmp_.path() / "TohyoJournal.txt");
    const auto lines = Lines(ipat, 51);
    Vote(ipat, lines);
    EXPECT_EQ(t_.TohyoKekka[0].KonyuKingaku, Amount(lines, 0, 50));
    EXPECT_EQ(t_.TohyoKekka[1].KonyuKingaku, Amount(lines, 50, 51));
    // Two calls: fifty bets under the first request number, one under the second.
    std::map<std::string, int> perRequest;
    // Field 10 is the request number, shared by the bets of one call. The map sorts it as text, so
    // begin() is the first call and rbegin() the second.
    for (const auto& f : Ledger()) ++perRequest[f.at(10)];
    ASSERT_EQ(perRequest.size(), 2u);
    EXPECT_EQ(perRequest.begin()->second, 50);
    EXPECT_EQ(perRequest.rbegin()->second, 1);
    EXPECT_EQ(LedgerKeys(), BetKeys(lines, 0, 51));
    const auto records = LogRecords();
    ASSERT_EQ(records.size(), 51u);
    for (const auto& f : records) {
      ASSERT_EQ(f.size(), 15u);
      EXPECT_EQ(f[0], ipat ? "OVBETLOG001" : "XRAKULOG001");
      EXPECT_EQ(f[5], "20240526");
      EXPECT_EQ(f[6], ipat ? "05" : "42");
      EXPECT_EQ(f[8], "4");
      EXPECT_EQ(f[9], "0");
      // The account is masked in the log: IPAT keeps the first three characters of its ID, Rakuten
      // none.
      EXPECT_EQ(f[13], ipat ? "AB1*****" : "********");
    }
    EXPECT_EQ(LogKeys(), BetKeys(lines, 0, 51));
  }
}

// Every line the vote code builds or merges reads back in the service as the bets it means.
TEST(VoteLayouts, ServiceReadsEveryBuiltLine) {
  using Combos = std::vector<std::array<int, 3>>;
  struct Row {
    const char* name;
    std::uint8_t type;
    std::vector<std::array<std::uint8_t, 3>> singles;  // merged when more than one
    // Compared in order with the expanded ticket. Bets without finishing order come out ascending,
    // so 馬連 5-2 is 2-5, while 馬単 5>2 stays as it is. Empty for 単勝 19: the line can be read but
    // stands for no bet.
    Combos combos;
  };
  const Row rows[] = {
      {"単勝 3", 1, {{3, 0, 0}}, {{3, 0, 0}}},
      {"複勝 3", 2, {{3, 0, 0}}, {{3, 0, 0}}},
      {"枠連 3-5", 3, {{3, 5, 0}}, {{3, 5, 0}}},
      {"枠連 5-5", 3, {{5, 5, 0}}, {{5, 5, 0}}},
      {"馬連 5-2", 4, {{5, 2, 0}}, {{2, 5, 0}}},
      {"ワイド 1-7", 5, {{1, 7, 0}}, {{1, 7, 0}}},
      {"馬単 5>2", 6, {{5, 2, 0}}, {{5, 2, 0}}},
      {"３連複 3-1-2", 7, {{3, 1, 2}}, {{1, 2, 3}}},
      {"３連単 3>1>2", 8, {{3, 1, 2}}, {{3, 1, 2}}},
      {"単勝 19", 1, {{19, 0, 0}}, {}},
      {"merged 枠連", 3, {{3, 5, 0}, {3, 3, 0}}, {{3, 3, 0}, {3, 5, 0}}},
      {"merged 馬連", 4, {{1, 2, 0}, {1, 3, 0}, {1, 5, 0}}, {{1, 2, 0}, {1, 3, 0}, {1, 5, 0}}},
      {"merged ワイド", 5, {{4, 2, 0}, {4, 9, 0}}, {{2, 4, 0}, {4, 9, 0}}},
      {"merged 馬単", 6, {{2, 1, 0}, {2, 4, 0}}, {{2, 1, 0}, {2, 4, 0}}},
      {"merged ３連複", 7, {{1, 2, 3}, {1, 2, 4}}, {{1, 2, 3}, {1, 2, 4}}},
      {"merged ３連単", 8, {{1, 2, 3}, {1, 2, 4}}, {{1, 2, 3}, {1, 2, 4}}},
  };
  const platform::Date today = kRaceDay;
  for (const Row& r : rows) {
    for (bool ipat : {true, false}) {
      SCOPED_TRACE(std::string(r.name) + " " + Name(ipat));
      if (!ipat && r.singles[0][0] > 16) continue;  // local bitmaps stop at 16
      // A new object for each case, so a line left from the case before cannot take part in the
      // merge.
      TTohyoKaime t;
      t.InitMergeKaime(10);
      std::string line;
      for (const auto& s : r.singles) {
        line = ipat ? MakeIpatKaimeLine(today, "05", 11, r.type, s[0], s[1], s[2], 2)
                    : MakeRakutenKaimeLine(today, "42", 3, r.type, s[0], s[1], s[2], 2);
        // Records have a fixed length, 72 characters for IPAT and 90 for Rakuten.
        ASSERT_EQ(line.size(), ipat ? 72u : 90u);
        if (r.singles.size() > 1) {
          ASSERT_EQ(ipat ? t.MergeKaimeJRA(line) : t.MergeKaimeNAR(line), 0);
        }
      }
      if (r.singles.size() > 1) {
        ASSERT_FALSE(t.MergeKaime[0].empty());
        EXPECT_TRUE(t.MergeKaime[1].empty()) << "merged into one line";
        line = t.MergeKaime[0];
      }
      const auto ticket = ipat ? platform::practice::ReadIpatLine(line, today)
                               : platform::practice::ReadRakutenLine(line, today);
      ASSERT_TRUE(ticket.has_value()) << line;
      EXPECT_EQ(ticket->betType, r.type);
      // Merging joins combinations and must not add up stakes: three 馬連 of 2 units become one line
      // that still says 2 units for each bet.
      EXPECT_EQ(ticket->units, 2);
      EXPECT_EQ(ticket->raceNo, ipat ? 11 : 3);
      EXPECT_EQ(platform::practice::ExpandTicket(*ticket), r.combos);
    }
  }
}
