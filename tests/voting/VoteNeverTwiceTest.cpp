// A bet is bought at most once, whatever stops a vote: the program killed between the service's
// booking and the raw vote log, a reply that is lost and cannot be confirmed or crosses
// midnight, a list changed after a stop, a full disk under the ledger or under the journal.
// Each case ends with the ledger holding every bet once, the raw vote logs agreeing with the
// ledger, and the outcome telling the user what happened.

#include "tests/voting/PracticeVoteTest.h"

namespace {

// The program dying at a named point of a block.
struct Killed {};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A bet set with no bet twice in it.
bool Once(const std::multiset<std::string>& keys) {
  return std::set<std::string>(keys.begin(), keys.end()).size() == keys.size();
}

class VoteNeverTwice : public VoteE2E {
 protected:
  // A machine where nothing was voted yet.
  void Fresh() {
    std::filesystem::remove(Betting() / "ledger.csv");
    for (const auto& f : VoteLogs()) std::filesystem::remove(f);
    std::filesystem::remove(tmp_.path() / "TohyoJournal.txt");
    Restart();
    dialogs_->ClearBoxes();
  }
  void ExpectOnceAndLogged(const std::multiset<std::string>& bought) {
    EXPECT_EQ(LedgerKeys(), bought);
    EXPECT_TRUE(Once(LedgerKeys()));
    EXPECT_EQ(LogKeys(), LedgerKeys());
  }
};

}  // namespace

TEST_F(VoteNeverTwice, KilledAfterTheServiceBookedABlock) {
  struct Row {
    bool ipat;
    const char* point;  // "sent": no answer recorded; "answered": no raw vote log yet;
                        // "logged": the raw vote log written, the journal not told
  };
  for (const Row r : {Row{true, "sent"}, Row{true, "answered"}, Row{true, "logged"}, Row{false, "sent"},
                      Row{false, "answered"}, Row{false, "logged"}}) {
    SCOPED_TRACE(std::string(Name(r.ipat)) + " " + r.point);
    Fresh();
    const auto lines = Lines(r.ipat, 91);
    t_.StopAt = [&](const std::string& point) {
      if (point == r.point) throw Killed{};
    };
    EXPECT_THROW(Vote(r.ipat, lines), Killed);
    EXPECT_EQ(LedgerKeys(), BetKeys(lines, 0, 50));  // the service booked the first block
    const bool logged = std::string(r.point) == "logged";
    EXPECT_EQ(LogKeys(), logged ? LedgerKeys() : std::multiset<std::string>{});

    // The next start settles the broken-off block from the balance and logs it.
    Restart();
    const std::string settled = SettleTohyoJournal();
    EXPECT_TRUE(Has(settled, "購入した買い目：50点")) << settled;
    ExpectOnceAndLogged(BetKeys(lines, 0, 50));
    EXPECT_TRUE(SettleTohyoJournal().empty());  // settled once

    // One more press of 投票 with the same list: the 50 bought are left out (the question's
    // default), the other 41 are bought.
    dialogs_->ClearBoxes();
    Vote(r.ipat, lines);
    ASSERT_EQ(dialogs_->boxes().size(), 1u);
    EXPECT_TRUE(Has(dialogs_->boxes()[0].text, "すでに購入した買い目が50点"));
    EXPECT_EQ(dialogs_->boxes()[0].answer, platform::MsgResult::No);
    EXPECT_TRUE(Has(t_.TohyoOutcome, "購入した買い目：41点"));
    EXPECT_TRUE(Has(t_.TohyoOutcome, "購入済み（または購入未確認）のため送信しなかった買い目：50点"));
    EXPECT_TRUE(t_.TohyoOutcomeAllBought);
    ExpectOnceAndLogged(BetKeys(lines, 0, 91));
  }
}

TEST_F(VoteNeverTwice, UnconfirmedReplyStaysPossiblyBought) {
  struct Row {
    bool ipat;
    const char* faults;
    bool acrossMidnight;  // the vote at 23:59:59, its balance check after midnight
    bool confirmed;       // the balance tells the block was bought
  };
  const Row rows[] = {
      // The balance call fails once after the lost reply; the next vote's balance tells.
      {true, "LoseReply=1\r\n", false, false},
      {false, "LoseReply=1\r\n", false, false},
      // IPAT counts its day from 18:00: midnight changes nothing.
      {true, "LoseReply=1\r\n", true, true},
      // Rakuten counts the calendar day: across midnight the balance cannot tell.
      {false, "LoseReply=1\r\n", true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(Name(r.ipat)) + " " + r.faults + (r.acrossMidnight ? " midnight" : ""));
    Fresh();
    // The race of the next day, on sale the evening before.
    const platform::DateTime eve = platform::MakeDateTime(2024, 5, 25, 23, 59, 59);
    platform::Clock::SetNowForTest(r.acrossMidnight ? eve : platform::MakeDateTime(2024, 5, 26, 14, 30, 15));
    if (r.acrossMidnight) {
      // The reply comes after midnight.
      dialogs_->SetOnProcessMessages([] { platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 26, 0, 0, 1)); });
    }
    Faults(r.faults);
    if (!r.acrossMidnight) {
      t_.StopAt = [&](const std::string& point) {
        if (point == "sent") Faults("BalanceCode=-22999\r\n");
      };
    }
    const auto lines = Lines(r.ipat, 3);
    Vote(r.ipat, lines);
    dialogs_->SetOnProcessMessages({});
    EXPECT_EQ(LedgerKeys(), BetKeys(lines, 0, 3));  // the service took the block
    if (r.confirmed) {
      EXPECT_EQ(LogKeys(), LedgerKeys());
      EXPECT_TRUE(Has(t_.TohyoOutcome, "購入した買い目：3点")) << t_.TohyoOutcome;
    } else {
      EXPECT_TRUE(LogKeys().empty());
      EXPECT_TRUE(Has(t_.TohyoOutcome, "購入されたか確認できない買い目：3点")) << t_.TohyoOutcome;
      EXPECT_FALSE(t_.TohyoOutcomeAllBought);
    }
    // The next press settles what the balance can tell now and asks before anything of the
    // block goes again; the default (no) sends nothing.
    const bool settlesLater = !r.confirmed && !r.acrossMidnight;
    if (!r.acrossMidnight) platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 26, 14, 35, 0));
    Restart();
    dialogs_->ClearBoxes();
    Vote(r.ipat, lines);
    ASSERT_FALSE(dialogs_->boxes().empty());
    if (settlesLater) {
      EXPECT_TRUE(Has(dialogs_->boxes().front().text, "中断した投票の結果\r\n購入した買い目：3点"));
    }
    const bool bought = r.confirmed || settlesLater;
    EXPECT_TRUE(Has(dialogs_->boxes().back().text, bought ? "すでに購入した買い目が3点" : "購入されたか確認できなかった買い目が3点"));
    EXPECT_TRUE(Has(t_.TohyoOutcome, "送信する買い目がありません"));
    EXPECT_EQ(LedgerKeys(), BetKeys(lines, 0, 3));
    EXPECT_TRUE(Once(LedgerKeys()));
    if (bought) {
      EXPECT_EQ(LogKeys(), LedgerKeys());
    } else {
      EXPECT_TRUE(LogKeys().empty());  // left to the user, who was told to check the balance
    }
  }
}

TEST_F(VoteNeverTwice, ChangedListSendsOnlyWhatWasNotBought) {
  for (bool ipat : {true, false}) {
    SCOPED_TRACE(Name(ipat));
    Fresh();
    // The first block is taken in part (30 of 50), the second refused: the vote stops there.
    Faults("RefuseBlock=2\r\nRefuseCode=-15799\r\nAcceptLines=30\r\n");
    const auto first = Lines(ipat, 91);
    Vote(ipat, first);
    ExpectOnceAndLogged(BetKeys(first, 0, 30));
    EXPECT_TRUE(Has(t_.TohyoOutcome, "購入した買い目：30点")) << t_.TohyoOutcome;
    EXPECT_TRUE(Has(t_.TohyoOutcome, "購入できなかった買い目：61点"));
    EXPECT_TRUE(Has(t_.TohyoOutcome, "一部投票申込が受け付けられませんでした"));
    EXPECT_TRUE(Has(t_.TohyoOutcome, "該当レース締切済み"));
    EXPECT_FALSE(t_.TohyoOutcomeAllBought);
    // The user unticks a bought bet (5) and a refused one (40) and presses again: the list
    // differs, the bought bets stay out, the refused ones are bought now.
    auto lines = first;
    lines.erase(lines.begin() + 40);
    lines.erase(lines.begin() + 5);
    Vote(ipat, lines);
    EXPECT_TRUE(Has(dialogs_->boxes().back().text, "すでに購入した買い目が29点"));
    EXPECT_TRUE(Has(t_.TohyoOutcome, "購入した買い目：60点")) << t_.TohyoOutcome;
    auto expected = BetKeys(first, 0, 91);
    expected.erase(expected.find(BetKey(first[40])));
    ExpectOnceAndLogged(expected);
  }
}

TEST_F(VoteNeverTwice, FullDiskUnderTheLedgerIsNotBought) {
  for (bool ipat : {true, false}) {
    SCOPED_TRACE(Name(ipat));
    Fresh();
    // The first block is booked; the disk fills up in the middle of the second block's lines.
    const auto lines = Lines(ipat, 91);
    bool once = false;
    t_.StopAt = [&](const std::string& point) {
      if (point == "sent" && !once) Faults("LedgerFull=2000\r\n");
      once = true;
    };
    Vote(ipat, lines);
    t_.StopAt = nullptr;
    // The torn lines are gone again; the answer said nothing was bought, and it was not.
    EXPECT_EQ(LedgerKeys(), BetKeys(lines, 0, 50));
    EXPECT_EQ(Ledger().size(), 50u);
    EXPECT_EQ(t_.TohyoKekka[1].KonyuKingaku, 0);
    EXPECT_TRUE(Has(t_.TohyoOutcome, "予期せぬエラー")) << t_.TohyoOutcome;
    ExpectOnceAndLogged(BetKeys(lines, 0, 50));
    // Sent again, the rest is bought once and the ledger reads on.
    Vote(ipat, lines);
    ExpectOnceAndLogged(BetKeys(lines, 0, 91));
    EXPECT_EQ(Ledger().size(), 91u);
  }
}

TEST_F(VoteNeverTwice, ATornLedgerLineDoesNotSpoilTheNext) {
  // What a cut that failed too would leave: a line without its end.
  WriteFile(Betting() / "ledger.csv", "2024-05-26 14:00:00,IPAT,1,202405260511,4,0,0001");
  const auto lines = Lines(true, 2);
  Vote(true, lines);
  const auto rows = Ledger();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].size(), 7u);  // the torn line stays alone on its line
  EXPECT_EQ(rows[1].size(), 11u);
  EXPECT_EQ(rows[2].size(), 11u);
  EXPECT_EQ(LogKeys(), BetKeys(lines, 0, 2));
  platform::BetBalance balance;
  ASSERT_EQ(practice_->IPATDLLGetZandaka({"AB12CD34", "12345678", "9876", "5555"}, balance), 0);
  EXPECT_EQ(balance.KonyuKingaku, Amount(lines, 0, 2));
}

TEST_F(VoteNeverTwice, AnotherAccountsPurchasesNeverSettleABlock) {
  // A second Rakuten account; the program dies after the first account's block was booked.
  WriteFile(Betting() / "accounts.ini", "[Rakuten1]\r\nId=raku\r\nPassword=secret-pass\r\nPin=4321\r\n"
                                        "[Rakuten2]\r\nId=raku2\r\nPassword=pass2\r\nPin=4321\r\n");
  const auto lines = Lines(false, 3);
  t_.StopAt = [](const std::string& point) {
    if (point == "sent") throw Killed{};
  };
  EXPECT_THROW(Vote(false, lines), Killed);
  // Started again with the other account, which buys as much elsewhere: its balance tells
  // nothing of the first account's block.
  Restart();
  Config->SelectedRakutenID = "raku2";
  Config->SelectedRakutenPass = "pass2";
  const std::string settled = SettleTohyoJournal();
  EXPECT_TRUE(Has(settled, "購入されたか確認できない買い目：3点")) << settled;
  // The other account buys the same bets: its own purchase, without a question.
  dialogs_->ClearBoxes();
  Vote(false, lines);
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_TRUE(Has(t_.TohyoOutcome, "購入した買い目：3点"));
  // With the first account again, its own balance settles the block as bought; the other
  // account's purchase of the same amount is not taken for it.
  Restart();
  Config->SelectedRakutenID = "raku";
  Config->SelectedRakutenPass = "secret-pass";
  const std::string again = SettleTohyoJournal();
  EXPECT_TRUE(Has(again, "購入した買い目：3点")) << again;
  EXPECT_EQ(Ledger().size(), 6u);  // each bet once per account
  EXPECT_EQ(LogKeys(), LedgerKeys());
}

TEST_F(VoteNeverTwice, NothingIsSentThatTheJournalCannotHold) {
  std::filesystem::create_directories(tmp_.path() / "TohyoJournal.txt");  // cannot be appended to
  Vote(true, Lines(true, 3));
  EXPECT_TRUE(Ledger().empty() || Ledger()[0].empty());
  EXPECT_TRUE(Has(t_.TohyoOutcome, "投票を中止しました。送信しなかった買い目：3点")) << t_.TohyoOutcome;
  EXPECT_NE(ProgramLog().find("投票記録を書き込めないため投票を中止しました"), std::string::npos);
}

// A vote with a named account set that is not the one marked in use (an automatic-betting
// condition's account), killed after the service took its block: the block is settled from that
// set's own balance while another set is marked. The race card, with the marked set, buys the
// same bets for its own account without a question; votes of that set again buy nothing more.
TEST_F(VoteNeverTwice, ABlockOfAnUnmarkedSetIsSettledFromItsOwnBalance) {
  SelectTestAccounts(*Config, 1);
  AddSecondIpatAccount(2);
  const auto lines = Lines(true, 3);
  t_.IpatSetNo = 2;
  t_.Unattended = true;
  t_.StopAt = [](const std::string& point) {
    if (point == "sent") throw Killed{};
  };
  EXPECT_THROW(Vote(true, lines), Killed);
  Restart();
  const std::string settled = SettleTohyoJournal();
  EXPECT_TRUE(Has(settled, "購入した買い目：3点")) << settled;
  ExpectOnceAndLogged(BetKeys(lines, 0, 3));
  for (const auto& f : Ledger()) EXPECT_EQ(f.at(2), "2");
  for (const auto& f : LogRecords()) {
    EXPECT_EQ(f.at(13), "EF5*****");
    EXPECT_EQ(f.at(14), "2");
  }

  // The race card with set 1 marked: another account's purchase, no question.
  dialogs_->ClearBoxes();
  Vote(true, lines);
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(Ledger().size(), 6u);

  // Set 1 named: its account has the three bets already, whatever is voted again.
  for (int vote = 0; vote < 2; ++vote) {
    Restart();
    t_.IpatSetNo = 1;
    t_.Unattended = true;
    Vote(true, lines);
  }
  std::multiset<std::string> accounts, logSets;
  for (const auto& f : Ledger()) accounts.insert(f.at(2));
  for (const auto& f : LogRecords()) logSets.insert(f.at(14));
  EXPECT_EQ(accounts, (std::multiset<std::string>{"1", "1", "1", "2", "2", "2"}));
  EXPECT_EQ(logSets, accounts);
  EXPECT_EQ(LogKeys(), LedgerKeys());
}
