// What was bought is remembered by the vote journal, the raw vote logs and the vote history
// together: a journal deleted, cut or damaged never makes a bought bet sendable, the memory is
// per account, and a block's raw vote log reaches the history once, whatever order the start's
// settlement and the distribution run in.

#include "tests/voting/PracticeVoteTest.h"

namespace {

struct Killed {};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class VoteMemory : public VoteE2E {
 protected:
  // A machine where nothing was voted yet; the service too starts from its empty ledger.
  void Fresh() {
    std::filesystem::remove(Betting() / "ledger.csv");
    std::filesystem::remove_all(tmp_.path() / "TohyoLog");
    std::filesystem::remove(Journal());
    platform::SetBettingService(nullptr);
    practice_ = std::make_unique<platform::PracticeBetting>(Betting(), std::vector{RaceDb()}, tmp_.path() / "key");
    platform::SetBettingService(practice_.get());
    Restart();
    dialogs_->ClearBoxes();
  }
  std::filesystem::path Journal() const { return tmp_.path() / "TohyoJournal.txt"; }
  std::string JournalBytes() const {
    std::string bytes;
    platform::ReadWholeFile(Journal(), bytes);
    return bytes;
  }
  // The bets of the day file of the race day, as LogKeys reads the raw vote logs.
  std::multiset<std::string> HistoryKeys(bool ipat) const {
    std::multiset<std::string> keys;
    const auto file = tmp_.path() / "TohyoLog/2024/05" / (std::string(ipat ? "skjra" : "sknar") + "20240526.txt");
    if (!std::filesystem::exists(file)) return keys;
    for (const std::string& r : Records(file)) {
      const auto f = Fields(r);
      keys.insert(f.at(10) + "/" + f.at(12));
    }
    return keys;
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& b : dialogs_->boxes()) texts.push_back(b.text);
    return texts;
  }
};

}  // namespace

// The journal of a vote of 85 bets (two blocks, all bought and logged) deleted, cut or with
// one byte changed: the start says once what it found and read again, and the next press of
// the same bets plus five new ones asks before anything of the race goes: nothing is bought
// twice, and the new bets, which the lost journal might have held, wait for the user's yes.
TEST_F(VoteMemory, ADamagedJournalNeverMakesABoughtBetSendable) {
  struct Row {
    std::string name;
    bool ipat;
    std::function<std::string(std::string)> damage;  // the journal's bytes to what is left; "-": deleted
  };
  const auto flipAt = [](const std::string& anchor, std::size_t offset) {
    return [anchor, offset](std::string bytes) {
      const std::size_t at = bytes.find(anchor);
      EXPECT_NE(at, std::string::npos) << anchor;
      if (at != std::string::npos) bytes[at + offset] ^= 0x01;
      return bytes;
    };
  };
  const auto cutAtLine = [](std::size_t lines) {
    return [lines](std::string bytes) {
      std::size_t at = 0;
      for (std::size_t n = 0; n < lines; ++n) at = bytes.find('\n', at) + 1;
      return bytes.substr(0, at);
    };
  };
  std::vector<Row> rows = {
      {"deleted", true, [](std::string) { return std::string("-"); }},
      {"deleted", false, [](std::string) { return std::string("-"); }},
      {"cut in a line of the first block", true, [](std::string b) { return b.substr(0, b.size() / 3); }},
      {"cut after the first block", true, cutAtLine(3)},
      {"cut in the last line", true, [](std::string b) { return b.substr(0, b.size() - 4); }},
      {"an answer's bought line read as refused", true, flipAt("\nA,2,", 5)},
      {"a block's opening record", true, flipAt("\nO,2,", 1)},
      {"the record of a written log", true, flipAt("\nL,1#", 3)},
      {"two lines run together", true, flipAt("\nA,2,", 0)},
      {"an answer's bought line read as refused", false, flipAt("\nA,1,", 5)},
  };
  // One byte changed anywhere: thirty places through the file.
  for (int k = 1; k <= 30; ++k) {
    rows.push_back({"byte " + std::to_string(k) + "/30", k % 2 == 1, [k](std::string b) {
                      b[b.size() * static_cast<std::size_t>(k) / 31] ^= 0x01;
                      return b;
                    }});
  }
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name + " " + Name(r.ipat));
    Fresh();
    const auto lines = Lines(r.ipat, 90);
    std::vector<std::string> first(lines.begin(), lines.begin() + 85);
    first.resize(lines.size());
    Vote(r.ipat, first);
    ASSERT_EQ(LedgerKeys(), BetKeys(lines, 0, 85));
    const std::string damaged = r.damage(JournalBytes());
    if (damaged == "-") {
      std::filesystem::remove(Journal());
    } else {
      std::ofstream(Journal(), std::ios::binary | std::ios::trunc) << damaged;
    }

    Restart();
    const std::string start = SettleTohyoJournal();
    EXPECT_TRUE(Has(start, "投票記録（TohyoJournal.txt）")) << start;
    EXPECT_TRUE(Has(start, "2024/05/26 " + std::string(r.ipat ? "東京 11R" : "浦和 3R")) || Has(start, "2024/05/26 の全レース"))
        << start;
    EXPECT_FALSE(Has(SettleTohyoJournal(), "投票記録（TohyoJournal.txt）"));  // said once

    // The same 85 and five new: asked about both, the defaults send nothing.
    dialogs_->ClearBoxes();
    Vote(r.ipat, lines);
    const auto boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 2u) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_TRUE(Has(boxes[0], "すでに購入した買い目が85点")) << boxes[0];
    EXPECT_TRUE(Has(boxes[1], "投票記録（TohyoJournal.txt）が壊れていたため、購入済みか確認できない買い目が5点")) << boxes[1];
    EXPECT_EQ(LedgerKeys(), BetKeys(lines, 0, 85));
    EXPECT_EQ(LogKeys(), LedgerKeys());  // no log written twice, none lost
    // A yes to the new five buys them, once.
    dialogs_->ClearBoxes();
    dialogs_->QueueAnswer(platform::MsgResult::No);
    dialogs_->QueueAnswer(platform::MsgResult::Yes);
    Vote(r.ipat, lines);
    EXPECT_EQ(LedgerKeys(), BetKeys(lines, 0, 90));
    EXPECT_EQ(LogKeys(), LedgerKeys());
  }
}

// The program killed after a block's raw vote log was written and before the journal said so;
// then the betting history distributes the raw vote logs, before or after the start's
// settlement: the history holds each bet once.
TEST_F(VoteMemory, ABlockLogReachesTheHistoryOnce) {
  for (bool ipat : {true, false}) {
    for (bool distributeFirst : {true, false}) {
      SCOPED_TRACE(std::string(Name(ipat)) + (distributeFirst ? " distributed, then settled" : " settled, then distributed"));
      Fresh();
      const auto lines = Lines(ipat, 60);
      t_.StopAt = [](const std::string& point) {
        if (point == "logged") throw Killed{};
      };
      EXPECT_THROW(Vote(ipat, lines), Killed);
      const std::string folder = (tmp_.path() / "TohyoLog").string();
      Restart();
      if (distributeFirst) ASSERT_EQ(DistributeTohyoLog(folder), 0);
      const std::string settled = SettleTohyoJournal();
      EXPECT_TRUE(Has(settled, "購入した買い目：50点")) << settled;
      EXPECT_FALSE(Has(settled, "投票記録（TohyoJournal.txt）")) << settled;  // nothing was lost
      ASSERT_EQ(DistributeTohyoLog(folder), 0);
      EXPECT_TRUE(SettleTohyoJournal().empty());
      EXPECT_EQ(HistoryKeys(ipat), BetKeys(lines, 0, 50));
      EXPECT_EQ(HistoryKeys(ipat), LedgerKeys());
    }
  }
}

// Two IPAT accounts buy bets of one race: account 1 three, account 2 five of which three are
// account 1's. The race card asks only about what its own account bought, also when the journal
// is gone and the raw vote logs must tell (by the account they name).
TEST_F(VoteMemory, TwoAccountsInOneRace) {
  AddSecondIpatAccount(2);
  const auto five = Lines(true, 5);
  auto three = five;
  std::fill(three.begin() + 3, three.end(), std::string());
  const auto raceCard = [&](int marked, const std::vector<std::string>& lines) {
    SelectTestAccounts(*Config, 1);
    Config->IpatAccounts[2] = kSecondIpat;
    if (marked == 2) {
      Config->SelectedInetID = kSecondIpat.InetID;
      Config->SelectedKanyushaNo = kSecondIpat.KanyushaNo;
      Config->SelectedAnshoNo = kSecondIpat.AnshoNo;
      Config->SelectedParsNo = kSecondIpat.ParsNo;
      Config->SelectedIpatSetNo = 2;
    }
    Restart();
    dialogs_->ClearBoxes();
    Vote(true, lines);
    return BoxTexts();
  };
  const auto bought = [&](const char* account) {
    std::size_t n = 0;
    for (const auto& f : Ledger()) n += f.at(2) == account;
    return n;
  };
  for (const bool journalGone : {false, true}) {
    SCOPED_TRACE(journalGone ? "journal deleted" : "journal");
    Fresh();
    EXPECT_TRUE(raceCard(1, three).empty());
    // The automatic run's vote of account 2: nothing of account 1's is left out.
    Restart();
    t_.IpatSetNo = 2;
    t_.Unattended = true;
    Vote(true, five);
    EXPECT_EQ(t_.TohyoLeftOutBought + t_.TohyoLeftOutUncertain, 0);
    EXPECT_EQ(bought("2"), 5u);
    if (journalGone) {
      std::filesystem::remove(Journal());
      Restart();
      EXPECT_TRUE(Has(SettleTohyoJournal(), "購入済みの買い目8点を読み直しました"));
    }
    // Account 1 is asked about its own three; with the journal gone, the two others of the
    // race may have been its too.
    auto boxes = raceCard(1, five);
    ASSERT_EQ(boxes.size(), journalGone ? 2u : 1u);
    EXPECT_TRUE(Has(boxes[0], "すでに購入した買い目が3点")) << boxes[0];
    if (journalGone) EXPECT_TRUE(Has(boxes[1], "確認できない買い目が2点")) << boxes[1];
    EXPECT_EQ(bought("1"), journalGone ? 3u : 5u);
    // Account 2 has all five.
    boxes = raceCard(2, five);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(Has(boxes[0], "すでに購入した買い目が5点")) << boxes[0];
    EXPECT_EQ(bought("2"), 5u);
    EXPECT_EQ(LogKeys(), LedgerKeys());
  }
}
