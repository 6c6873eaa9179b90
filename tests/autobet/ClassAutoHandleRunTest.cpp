// The automatic run under the test clock against the practice betting service: when a race is
// voted, one race per wake-up, blocks of 50, faults that must not buy a bet twice, and the stop
// tests.
#include "autobet/ClassAutoHandleRun.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "autobet/ClassAutoHandleConfig.h"
#include "autobet/UnitAutoHandleMail.h"
#include "platform/Base64.h"
#include "platform/CodePage.h"
#include "race/ClassHaito.h"
#include "race/ClassRace.h"
#include "tests/voting/PracticeVoteTest.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TempDir.h"

namespace {

// Row 1's quinellas of the eleven favourites at Tokyo R11.
constexpr std::size_t kQuinellas = 55;

// The runner count of the races the tests load: Tokyo R11 and Urawa R3 of the practice database.
int Runners(const std::string& course) { return course == "05" ? 15 : 14; }

// Horse h is the h-th favourite at odds h + 1; every pair pays 10 times.
int LoadTestRace(const _RaceKanriWork& entry, TRace& race) {
  race.KeibajoCode = entry.KeibajoCode;
  race.RaceNo = entry.RaceNo;
  const int n = Runners(entry.KeibajoCode);
  race.TorokuTosu = static_cast<std::uint8_t>(n);
  race.BabaCode = 1;
  race.Kyori = 1600;
  race.Hatsubai.fill(1);
  for (int h = 1; h <= n; ++h) {
    race.Member[h].Wakuban = static_cast<std::uint8_t>((h + 1) / 2);
    race.Member[h].SeibetsuCode = 1;
    race.OddsTansho(h) = {10 * (h + 1), 10'000, h};
    for (int b = h + 1; b <= n; ++b) race.OddsUmaren(h, b) = {100, 10'000, 0};
  }
  race.SetWakuInfo();
  return 0;
}

class AutoHandleRunTest : public VoteE2E {
 protected:
  void SetUp() override {
    VoteE2E::SetUp();
    SelectTestAccounts(*Config, 1);  // the account the conditions name, marked in use
    Config->AutoZandakaKanri = true;
    Config->IpatLatestKanriDate = RacingDayOf(platform::Clock::Now());
    Config->NARLatestKanriDate = platform::Clock::Today();
    Config->IpatLatestKonyuKingaku = Config->NARLatestKonyuKingaku = 0;
    Config->JVLinkInstalled = Config->UmaConnInstalled = true;
  }

  // Row 1: 馬連 of the eleven favourites (55 bets) at Tokyo R11; row 2: 単勝 of the two
  // favourites at Urawa R3. Both races post at 15:40 in the run's list.
  std::unique_ptr<TAutoHandleRun> NewRun() {
    auto run = std::make_unique<TAutoHandleRun>(log_);
    run->RunDay = kRaceDay;
    run->LoadRace = LoadTestRace;
    run->LoadOdds = [](TRace&) { return 0; };
    run->LoadSisu = [](TRace&) {};
    run->LoadKetto = [](TRace&, std::int32_t) {};
    run->KaimeReport.Folder = tmp_.path() / "Auto";
    TAutoHandleJoken j;
    j.HaibunKingaku = "100";
    j.PatNo = 1;
    j.BabaJotai1 = true;
    j.Uma1Sex1 = j.Uma1Sex2 = j.Uma1Sex3 = j.Uma2Sex1 = j.Uma2Sex2 = j.Uma2Sex3 = true;
    j.Uma3Sex1 = j.Uma3Sex2 = j.Uma3Sex3 = true;
    j.Kakeshiki = 4;
    j.Uma1TanshoNinki1 = j.Uma2TanshoNinki1 = "1";
    j.Uma1TanshoNinki2 = j.Uma2TanshoNinki2 = "11";
    run->Ticked.push_back({1, j.SaveToLine()});
    j.Kakeshiki = 1;
    j.TohyoArea = 1;
    j.Uma1TanshoNinki2 = "2";
    run->Ticked.push_back({2, j.SaveToLine()});
    for (const auto& [course, raceNo, row] : {std::tuple{"05", 11, 1}, std::tuple{"42", 3, 2}}) {
      _RaceKanriWork r;
      r.KeibajoCode = course;
      r.RaceNo = static_cast<std::uint8_t>(raceNo);
      r.HassoJi = 15;
      r.HassoFun = 40;
      r.JokenCount = 1;
      r.Joken[1].JokenRow = row;
      run->Races.Races.push_back(r);
    }
    return run;
  }
  // A run of the Tokyo race alone, woken once at its vote time: its quinellas are bought.
  void BuyTokyoAlone() {
    auto run = NewRun();
    run->Races.Races.pop_back();
    run->Start();
    run->RunCycle();
    ASSERT_EQ(Ledger().size(), kQuinellas);
  }
  static void At(int hour, int minute, int second) {
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 26, hour, minute, second));
  }
  bool Logged(const std::string& text) const {
    for (const auto& l : log_.Lines) {
      if (l.Text.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The distinct vote calls of the ledger.
  std::set<std::string> Calls() const {
    std::set<std::string> calls;
    for (const auto& f : Ledger()) calls.insert(f.at(10));
    return calls;
  }

  void TearDown() override {
    // A failing run shows its screen log.
    if (HasFailure()) {
      for (const auto& l : log_.Lines) std::printf("%s\n", l.Text.c_str());
    }
    VoteE2E::TearDown();
  }

  TAutoHandleLog log_;
};


TEST_F(AutoHandleRunTest, OneDueRacePerWakeUpFromItsVoteTime) {
  auto run = NewRun();
  At(15, 30, 0);
  run->Start();
  // Post 15:40 less two minutes less ShoriTimeNN 1: due after 15:37:00, not at it.
  EXPECT_EQ(run->GetVoteStartTime(15, 40), platform::MakeDateTime(2024, 5, 26, 15, 37, 0));
  EXPECT_EQ(run->GetHitCheckStartTime(15, 40), platform::MakeDateTime(2024, 5, 26, 15, 50, 0));
  At(15, 37, 0);
  run->RunCycle();
  EXPECT_TRUE(Ledger().empty() || Ledger().front().empty());
  // Both races are due at 15:37:10: the first in list order only, in two blocks of 50 and 5.
  At(15, 37, 10);
  run->RunCycle();
  EXPECT_TRUE(run->Races.Races[0].Shori);
  EXPECT_FALSE(run->Races.Races[1].Shori);
  EXPECT_EQ(Ledger().size(), kQuinellas);
  EXPECT_EQ(Calls().size(), 2U);
  EXPECT_EQ(run->Races.Races[0].KonyuKingaku, 5500);
  At(15, 37, 20);
  run->RunCycle();
  EXPECT_TRUE(run->Races.Races[1].Shori);
  EXPECT_EQ(Ledger().size(), kQuinellas + 2);
  EXPECT_EQ(run->KonyuTotal, 5700);
  EXPECT_EQ(run->TohyoTotal, 5700);
  EXPECT_EQ(LogKeys(), LedgerKeys());
  EXPECT_FALSE(run->Finished);  // both races wait for their hits
  EXPECT_TRUE(dialogs_->boxes().empty());
}

TEST_F(AutoHandleRunTest, FaultsBuyEveryBetOnce) {
  struct Row {
    const char* fault;
    std::size_t first, after;  // bets in the ledger after the run and after a restarted run
  };
  // A refused block is sent again by the restarted run; a lost reply is settled as bought from
  // the day's bought amount, a call without answer that bought nothing as not bought: neither
  // is sent blind.
  const Row rows[] = {{"RefuseBlock=2\r\nRefuseCode=-15799\r\n", 50, kQuinellas},
                      {"LoseReply=1\r\n", kQuinellas, kQuinellas},
                      {"NoReply=1\r\n", 0, kQuinellas}};
  for (const Row& r : rows) {
    const char* fault = r.fault;
    SCOPED_TRACE(fault);
    std::filesystem::remove(Betting() / "ledger.csv");
    for (const auto& f : VoteLogs()) std::filesystem::remove(f);
    std::filesystem::remove(tmp_.path() / "TohyoJournal.txt");
    Config->IpatLatestKonyuKingaku = 0;
    Faults(fault);
    At(15, 37, 10);
    auto run = NewRun();
    run->Start();
    run->RunCycle();
    const std::size_t first = Ledger().size();
    EXPECT_EQ(first, r.first);
    EXPECT_EQ(run->Races.Races[0].KonyuKingaku, static_cast<std::int32_t>(100 * first));
    // The program is started again and the run with it: the race is voted once more, and only
    // what was not bought (or possibly bought) goes out.
    Faults("");
    At(15, 37, 30);
    auto again = NewRun();
    again->Start();
    again->RunCycle();
    EXPECT_EQ(Ledger().size(), r.after);
    const auto keys = LedgerKeys();
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << "a bet bought twice";
    EXPECT_EQ(LogKeys(), LedgerKeys());
  }
  EXPECT_TRUE(dialogs_->boxes().empty());
}

TEST_F(AutoHandleRunTest, StopTestsInOrder) {
  struct Row {
    std::int64_t konyu, haraimodoshi;
    bool allDone;
    const char* line;  // nullptr: the run goes on
  };
  const Row rows[] = {
      {10'000, 30'000, true, "購入金額が設定額に達しました"},
      {9'000, 14'000, true, "収支（プラス）が設定額に達しました"},
      {9'000, 4'000, true, "収支（マイナス）が設定額に達しました"},
      {9'000, 8'000, true, "全レースの処理を完了"},
      {9'000, 8'000, false, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.line ? r.line : "none");
    log_.Clear();
    auto run = NewRun();
    run->KonyuKingakuJogen = 10'000;
    run->ShushiPlus = 5'000;
    run->ShushiMinus = -5'000;
    run->KonyuTotal = r.konyu;
    run->HaraimodoshiTotal = r.haraimodoshi;
    for (auto& race : run->Races.Races) race.Shori = race.TekichuHantei = r.allDone;
    std::vector<std::string> mails;
    run->SendMail = [&](int kind, const std::string& part, const std::string& body) {
      mails.push_back(std::to_string(kind) + ":" + part + ":" + body);
    };
    EXPECT_EQ(run->CheckStopConditions(), r.line != nullptr);
    if (r.line == nullptr) continue;
    EXPECT_EQ(log_.Lines.back().Text, r.line);
    ASSERT_EQ(mails.size(), 1U);
    EXPECT_EQ(mails[0].substr(0, 2), "1:");
    EXPECT_NE(mails[0].find("自動投票終了"), std::string::npos);
  }
}

TEST_F(AutoHandleRunTest, RacesPastAtTheStartAreNotVoted) {
  At(15, 41, 0);
  auto run = NewRun();
  run->Start();
  EXPECT_TRUE(Logged("東京11Rは発走時刻を過ぎているため投票しません"));
  run->RunCycle();
  EXPECT_TRUE(Ledger().empty() || Ledger().front().empty());
  EXPECT_TRUE(run->Finished);
  EXPECT_TRUE(Logged("全レースの処理を完了"));
  EXPECT_EQ(log_.Lines[log_.Lines.size() - 3].Text, "自動投票終了");
}

}  // namespace

namespace {

TEST_F(AutoHandleRunTest, HitsJudgedFromThisRunsLines) {
  auto run = NewRun();
  platform::Database db;
  db.Open(RaceDb());
  run->RaceDb = &db;
  db.Execute("UPDATE \"レース詳細\" SET \"発走時刻\" = '1540'");
  std::vector<std::string> mails;
  run->SendMail = [&](int kind, const std::string& part, const std::string& body) {
    mails.push_back(std::to_string(kind) + ":" + part + ":" + body);
  };
  run->MailEnabled = run->MailTekichuHantei = run->MailAllSeisekiInfo = true;
  run->MailNaiyoKubun = 0;
  for (auto& r : run->Races.Races) r.MailAllSeiseki = true;
  At(15, 30, 0);
  run->Start();
  for (int s : {10, 20}) {
    At(15, 37, s);
    run->RunCycle();
  }
  ASSERT_EQ(run->KonyuTotal, 5700);
  // Before the payouts: nothing judged, the run goes on.
  At(15, 50, 30);
  run->RunCycle();
  EXPECT_FALSE(run->Races.Races[0].TekichuHantei);
  EXPECT_FALSE(run->Finished);
  // 馬連 1-3 pays 1,520 at Tokyo; Urawa's 単勝 3 was not bought.
  AddPayout("05", 11, 400, 1520);
  AddPayout("42", 3, 400, 1520);
  At(15, 54, 0);
  run->RunCycle();
  EXPECT_TRUE(run->Races.Races[0].TekichuHantei);
  EXPECT_TRUE(run->Races.Races[1].TekichuHantei);
  EXPECT_EQ(run->HaraimodoshiTotal, 1520);
  EXPECT_TRUE(run->Finished);
  EXPECT_TRUE(Logged("全レースの処理を完了"));
  // The hit mail: header, payouts, finishing order (no starters recorded: no places), the
  // hits and the totals; Urawa bought nothing that paid. Every race's results mail follows.
  std::map<std::string, std::string> byKey;
  for (const auto& m : mails) byKey[m.substr(0, m.find(':', 2))] = m.substr(m.find(':', 2) + 1);
  const std::string hit = byKey["3:東京11R"];
  EXPECT_TRUE(hit.starts_with("東京11R\r\n(15:54)\r\n\r\n[払戻金]")) << hit;
  EXPECT_TRUE(hit.ends_with("\r\n\r\n[着順]\r\n\r\n○ 的中あり\r\n01-03 (1520)円\r\n\r\n\r\n払戻計   (1520)円\r\n"
                            "投票累計 (5700)円\r\n払戻累計 (1520)円"))
      << hit;
  EXPECT_TRUE(byKey["3:浦和03R"].ends_with("\r\n\r\n× 的中なし\r\n\r\n払戻計   (0)円\r\n投票累計 (5700)円\r\n払戻累計 (1520)円"));
  std::vector<std::string> results;
  for (const auto& m : mails) {
    if (m.starts_with("4::")) results.push_back(m.substr(3));
  }
  ASSERT_EQ(results.size(), 2U);
  EXPECT_TRUE(results[0].starts_with("東京11R\r\n(15:54)\r\n\r\n[払戻金]")) << results[0];
  EXPECT_TRUE(results[1].ends_with("\r\n\r\n[着順]")) << results[1];
  EXPECT_TRUE(Logged("東京11R 成績メール送信完了"));
  EXPECT_TRUE(Logged("浦和3R 成績メール送信完了"));
  EXPECT_FALSE(run->Races.Races[0].MailAllSeiseki);
}

TEST_F(AutoHandleRunTest, MergedLineLooksUpEachCombinationInPayoutOrder) {
  platform::Database db;
  db.Open(RaceDb());
  db.Prepare("INSERT INTO \"払戻\" (\"開催年月日\", \"競馬場コード\", \"レース番号\", \"馬連払戻組番1\", "
             "\"馬連払戻払戻金1\", \"馬単払戻組番1\", \"馬単払戻払戻金1\") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .Bind(1, "2024-05-26").Bind(2, "05").Bind(3, 11).Bind(4, "0305").Bind(5, 870).Bind(6, "0503").Bind(7, 1990).Run();
  THaito haito(db);
  ASSERT_EQ(haito.SeekHaraimodoshi("05", 11, kRaceDay), 0);
  // Horse 5 with 3 and 8 in one line, 2 units.
  std::string flags(54, '0');
  flags[4] = flags[36 + 2] = flags[36 + 7] = '1';
  struct Row {
    std::uint8_t type;
    std::int64_t paid;
  };
  for (const Row& r : {Row{4, 1740}, Row{6, 3980}}) {
    SCOPED_TRACE(static_cast<int>(r.type));
    std::vector<std::string> hits;
    EXPECT_EQ(HitsOfTohyoLine(haito, r.type, "1", flags, 2, hits), r.paid);
    ASSERT_EQ(hits.size(), 1U);
    EXPECT_EQ(hits[0], (r.type == 4 ? "5-3,8 (" : "5>3,8 (") + std::to_string(r.paid) + ")円");
  }
}

// The first block refused for a reason that ends the account's vote (the limit): the second
// is never sent, nothing is bought, and the race needs no judgement.
TEST_F(AutoHandleRunTest, ARaceThatBoughtNothingIsNeverJudged) {
  Faults("RefuseBlock=1\r\nRefuseCode=-15803\r\n");
  auto run = NewRun();
  run->Races.Races.pop_back();
  At(15, 37, 10);
  run->Start();
  run->RunCycle();
  EXPECT_EQ(run->Races.Races[0].KonyuKingaku, 0);
  EXPECT_TRUE(run->Races.Races[0].TekichuHantei);
  At(15, 55, 0);
  run->RunCycle();
  EXPECT_FALSE(Logged("的中判定"));
  EXPECT_TRUE(run->Finished);
}

TEST_F(AutoHandleRunTest, MissingLinesCloseTheRaceAfterThreePasses) {
  auto run = NewRun();
  platform::Database db;
  db.Open(RaceDb());
  run->RaceDb = &db;
  AddPayout("05", 11, 400, 1520);
  At(15, 55, 0);
  run->Start();
  // Marked done as past at the start; made a race of this run that bought, but whose only
  // line carries another start time.
  _RaceKanriWork& r = run->Races.Races[0];
  r.Shori = true;
  r.KonyuKingaku = 100;
  r.TekichuHantei = false;
  std::filesystem::create_directories(tmp_.path() / "TohyoLog/2024/05");
  WriteFile(tmp_.path() / "TohyoLog/2024/05/skjra20240526.txt",
            "OVBETLOG001_090000_001,20240526,0000,09:00,00,20240526,05,11,4,0," + std::string(54, '0') + ",0,00001\r\n");
  for (int pass = 1; pass <= 3; ++pass) {
    EXPECT_EQ(run->JudgeHits(0), -902);
    EXPECT_EQ(r.TekichuHantei, pass == 3);
  }
  EXPECT_TRUE(Logged("東京11Rは投票ログに購入記録が見つからないため的中判定を打ち切りました"));
}

}  // namespace

namespace {

TEST_F(AutoHandleRunTest, TestModeComposesAndNeverVotes) {
  auto run = NewRun();
  run->TestMode = true;
  run->MailEnabled = true;
  std::vector<std::pair<std::string, std::string>> mails;
  run->SendMail = [&](int kind, const std::string& part, const std::string& body) {
    if (kind == 2) mails.emplace_back(part, body);
  };
  At(15, 30, 0);
  run->Start();
  for (int s : {10, 20}) {
    At(15, 37, s);
    run->RunCycle();
  }
  EXPECT_TRUE(Ledger().empty() || Ledger().front().empty());
  EXPECT_TRUE(VoteLogs().empty());
  EXPECT_EQ(run->KonyuTotal, 0);
  // One preview mail per race lists the bets that would have been voted, and their sums.
  ASSERT_EQ(mails.size(), 2U);
  EXPECT_EQ(mails[0].first, "東京11R");
  EXPECT_TRUE(mails[0].second.starts_with("========================\r\n東京11Rの買い目\r\n========================\r\n\r\n"
                                          "馬連   1-2           100円\r\n馬連   1-3           100円\r\n"));
  EXPECT_TRUE(mails[0].second.ends_with("馬連   10-11         100円\r\n\r\n合計件数：55    購入金額：5500円"));
  EXPECT_EQ(mails[1].first, "浦和03R");
  EXPECT_TRUE(mails[1].second.ends_with("\r\n\r\n合計件数：2    購入金額：200円"));
  // From post + 10 minutes the races count as judged, and the run ends.
  At(15, 50, 0);
  run->RunCycle();
  EXPECT_TRUE(run->Finished);
  EXPECT_TRUE(Logged("全レースの処理を完了"));
}

TEST_F(AutoHandleRunTest, CancelEndsAtTheNextWakeUp) {
  auto run = NewRun();
  At(15, 30, 0);
  run->Start();
  run->Cancel = true;
  At(15, 37, 10);  // a race is due, but the cancel comes first
  run->RunCycle();
  EXPECT_TRUE(run->Finished);
  EXPECT_TRUE(Ledger().empty() || Ledger().front().empty());
  EXPECT_TRUE(Logged("キャンセルされました"));
  EXPECT_EQ(log_.Lines[log_.Lines.size() - 3].Text, "自動投票終了");
  const std::size_t lines = log_.Lines.size();
  run->RunCycle();
  EXPECT_EQ(log_.Lines.size(), lines);
}

}  // namespace

namespace {

TEST_F(AutoHandleRunTest, AMovedPostTimeIsLoggedOnceAndTheRaceWaitsForIt) {
  auto run = NewRun();
  platform::Database db;
  db.Open(RaceDb());
  run->RaceDb = &db;
  At(15, 30, 0);
  run->Start();
  for (int s : {10, 20, 30}) {
    At(15, 37, s);
    run->RunCycle();
  }
  // Urawa R3 posts at 20:10 in the race table, not at 15:40 as the list had it.
  const _RaceKanriWork& urawa = run->Races.Races[1];
  EXPECT_FALSE(urawa.Shori);
  EXPECT_EQ(urawa.HassoJi, 20);
  EXPECT_EQ(urawa.HassoFun, 10);
  int moved = 0;
  for (const auto& l : log_.Lines) moved += l.Text == "※浦和3Rの発走時刻変更を確認（15:40→20:10）";
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(Ledger().size(), kQuinellas);
  At(20, 7, 10);
  run->RunCycle();
  EXPECT_TRUE(urawa.Shori);
  EXPECT_EQ(Ledger().size(), kQuinellas + 2);
}

}  // namespace

namespace {

TEST_F(AutoHandleRunTest, ARetrySendsOnlyWhatWasNotBought) {
  Faults("RefuseBlock=2\r\nRefuseCode=-15799\r\n");
  auto run = NewRun();
  run->Races.Races.pop_back();
  run->TohyoRetryCount = 2;
  run->RetryWaitTime = 3;
  At(15, 37, 10);
  run->Start();
  run->RunCycle();
  EXPECT_EQ(Ledger().size(), kQuinellas);
  const auto keys = LedgerKeys();
  EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size()) << "a bet bought twice";
  EXPECT_EQ(run->Races.Races[0].KonyuKingaku, 5500);
  EXPECT_TRUE(Logged("IPAT1：投票リトライ"));
  EXPECT_EQ(platform::Clock::Now(), platform::MakeDateTime(2024, 5, 26, 15, 37, 13));  // one wait
}

// A block that bought nothing is sent again after the wait as often as the settings say, and
// the vote goes on with the next block; a reason that says the account can buy no more ends the
// account's vote at once, without a wait.
TEST_F(AutoHandleRunTest, ARefusedBlockIsTriedAgainAndTheVoteGoesOn) {
  struct Row {
    const char* name;
    std::int32_t code;
    std::uint8_t retries;
    std::size_t bought;
    int waited;  // seconds
  };
  const Row rows[] = {{"refused, not tried again: the second block is bought", -15999, 0, 5, 3},
                      {"refused, then bought when tried again", -15999, 1, kQuinellas, 3},
                      {"the account's limit", -15803, 2, 0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::filesystem::remove(Betting() / "ledger.csv");
    for (const auto& f : VoteLogs()) std::filesystem::remove(f);
    std::filesystem::remove(tmp_.path() / "TohyoJournal.txt");
    log_.Clear();
    Faults("RefuseBlock=1\r\nRefuseCode=" + std::to_string(r.code) + "\r\n");
    auto run = NewRun();
    run->Races.Races.pop_back();
    run->TohyoRetryCount = r.retries;
    run->RetryWaitTime = 3;
    At(15, 37, 10);
    run->Start();
    run->RunCycle();
    EXPECT_EQ(Ledger().size(), r.bought);
    EXPECT_EQ(run->Races.Races[0].KonyuKingaku, static_cast<std::int32_t>(100 * r.bought));
    EXPECT_EQ(platform::Clock::Now(), platform::MakeDateTime(2024, 5, 26, 15, 37, 10 + r.waited));
    EXPECT_TRUE(Logged("IPAT投票時エラー"));
    EXPECT_EQ(Logged("IPAT1：投票リトライ"), r.retries > 0 && r.code != -15803);
    EXPECT_EQ(LogKeys(), LedgerKeys());
  }
}

// A race whose every bet the account bought already: nothing is sent, so nothing is tried again
// and nothing is waited for, however long the settings' waits are.
TEST_F(AutoHandleRunTest, NothingLeftToSendNeitherRetriesNorWaits) {
  At(15, 37, 10);
  BuyTokyoAlone();
  log_.Clear();
  At(15, 37, 30);
  auto again = NewRun();
  again->Races.Races.pop_back();
  again->TohyoRetryCount = 5;
  again->RetryWaitTime = 60;
  again->Start();
  again->RunCycle();
  EXPECT_EQ(platform::Clock::Now(), platform::MakeDateTime(2024, 5, 26, 15, 37, 30));
  EXPECT_FALSE(Logged("投票リトライ"));
  EXPECT_TRUE(Logged("購入済み（または購入未確認）のため送信しなかった買い目：55点"));
  EXPECT_EQ(Ledger().size(), kQuinellas);
}

// A block whose reply was lost while the balance could not be read may have bought its 5,000
// yen: the purchase limit and the minus limit count it, say so, and the next race is not bought.
TEST_F(AutoHandleRunTest, AnUncertainBlockCountsTowardTheLimits) {
  struct Row {
    bool purchase;  // the purchase limit, else the minus limit
    const char* line;
  };
  for (const Row& r : {Row{true, "購入金額が設定額に達しました"}, Row{false, "収支（マイナス）が設定額に達しました"}}) {
    SCOPED_TRACE(r.line);
    std::filesystem::remove(Betting() / "ledger.csv");
    for (const auto& f : VoteLogs()) std::filesystem::remove(f);
    std::filesystem::remove(tmp_.path() / "TohyoJournal.txt");
    log_.Clear();
    // The balance before the first block fails, the first block's reply is lost.
    Faults("BalanceCode=-22999\r\nLoseReply=1\r\n");
    auto run = NewRun();
    (r.purchase ? run->KonyuKingakuJogen : run->ShushiMinus) = r.purchase ? 5'000 : -5'000;
    std::vector<std::string> mails;
    run->SendMail = [&](int kind, const std::string&, const std::string& body) {
      if (kind == 1) mails.push_back(body);
    };
    At(15, 37, 10);
    run->Start();
    run->RunCycle();
    EXPECT_EQ(Ledger().size(), 50U);  // the service took the block
    EXPECT_EQ(run->KonyuTotal, 0);
    EXPECT_EQ(run->UncertainTotal, 5'000);
    EXPECT_TRUE(Logged("購入されたか確認できない金額 = 5000円（終了条件の購入金額に含めます）"));
    EXPECT_TRUE(run->Finished);
    EXPECT_TRUE(Logged(r.line));
    EXPECT_TRUE(Logged("（購入されたか確認できない 5000円を購入金額に含めています）"));
    ASSERT_EQ(mails.size(), 1U);
    EXPECT_NE(mails[0].find("5000円を購入金額に含めています"), std::string::npos) << mails[0];
    EXPECT_FALSE(run->Races.Races[1].Shori);  // Urawa is not bought
    At(15, 37, 20);
    run->RunCycle();
    EXPECT_EQ(Ledger().size(), 50U);
  }
}

// The vote journal deleted after a race was bought: the raw vote logs still say what was bought,
// and the bets the lost journal might have held wait for the user; the screen log and the error
// mail say so.
TEST_F(AutoHandleRunTest, ADeletedJournalLeavesTheRaceToTheUser) {
  At(15, 37, 10);
  BuyTokyoAlone();
  std::filesystem::remove(tmp_.path() / "TohyoJournal.txt");
  log_.Clear();
  // The run started again with one favourite more: eleven new quinellas.
  At(15, 37, 30);
  auto again = NewRun();
  again->Races.Races.pop_back();
  TAutoHandleJoken j;
  j.LoadFromLine(again->Ticked[0].Line);
  j.Uma1TanshoNinki2 = j.Uma2TanshoNinki2 = "12";
  again->Ticked[0].Line = j.SaveToLine();
  again->MailEnabled = true;
  std::vector<std::string> mails;
  again->SendMail = [&](int kind, const std::string&, const std::string& body) {
    if (kind == 2) mails.push_back(body);
  };
  again->Start();
  again->RunCycle();
  EXPECT_EQ(Ledger().size(), kQuinellas);
  EXPECT_TRUE(Logged("投票ログと投票履歴から購入済みの買い目55点を読み直しました"));
  EXPECT_TRUE(Logged("購入済みの可能性がある買い目11点は、二重購入を避けるため投票しません"));
  bool mailed = false;
  for (const auto& m : mails) mailed = mailed || m.find("購入済みの可能性がある買い目11点") != std::string::npos;
  EXPECT_TRUE(mailed);
  EXPECT_TRUE(dialogs_->boxes().empty());
}

}  // namespace

namespace {

// The pre-check composes every matching race at once and buys nothing; on the race day with
// prediction output a race within 30 minutes of its post is left out.
TEST_F(AutoHandleRunTest, PreCheckComposesWithoutVoteOrMailAndKeepsThePredictionDeadline) {
  auto run = NewRun();
  run->Races.Races[1].HassoFun = 20;  // Urawa R3 posts at 15:20
  int mails = 0;
  run->SendMail = [&](int, const std::string&, const std::string&) { ++mails; };
  At(15, 0, 0);
  EXPECT_EQ(run->GetYosoShimekiri(15, 30), platform::MakeDateTime(2024, 5, 26, 15, 0, 0));
  EXPECT_EQ(run->PreCheckRaces(true, [] { return false; }), 5500);
  EXPECT_TRUE(run->Races.Races[0].Shori);
  EXPECT_FALSE(run->Races.Races[1].Shori);
  EXPECT_TRUE(Ledger().empty() || Ledger().front().empty());
  EXPECT_EQ(mails, 0);
  EXPECT_FALSE(run->TestMode);
  ASSERT_TRUE(run->SendMail);

  auto all = NewRun();
  all->Races.Races[1].HassoFun = 20;
  EXPECT_EQ(all->PreCheckRaces(false, [] { return false; }), 5700);
  EXPECT_TRUE(all->Races.Races[1].Shori);

  auto cancelled = NewRun();
  EXPECT_EQ(cancelled->PreCheckRaces(false, [] { return true; }), 0);
  EXPECT_TRUE(cancelled->Cancel);
  EXPECT_FALSE(cancelled->Races.Races[0].Shori);
}

// What the task writes when its refreshes or loads fail: the report line, the retries, the
// abandoned race's error mail, and whether the race still composed its bets. Test mode keeps
// the ledger out of it.
TEST_F(AutoHandleRunTest, LoadChainAndRefreshReports) {
  struct Row {
    const char* name;
    std::function<void(TAutoHandleRun&)> setUp;
    std::vector<const char*> lines;  // logged in this order
    int result;
    bool abandoned;  // the error mail "投票が中止されました" is sent for the first line
  };
  const auto failingLoad = [](int step) {
    return [step](TAutoHandleRun& run) {
      run.LoadRace = [step](const _RaceKanriWork&, TRace&) { return step; };
    };
  };
  const Row rows[] = {
      {"no data link", [](TAutoHandleRun&) { Config->JVLinkInstalled = false; },
       {"JV-Linkがインストールされていないため中央競馬の処理はできません", "東京11Rの処理終了"}, -900, false},
      {"race", failingLoad(1), {"レースデータ読込", "レース情報読込エラー", "東京11Rの処理終了"}, -900, true},
      {"entries", failingLoad(2), {"出馬表情報読込エラー"}, -900, true},
      {"past runs", failingLoad(3), {"出馬表過去情報読込エラー"}, -900, true},
      {"live race", failingLoad(4), {"速報レース情報読込エラー"}, -900, true},
      {"live runners", failingLoad(5), {"速報出馬情報読込エラー"}, -900, true},
      {"odds file", [](TAutoHandleRun& run) { run.LoadOdds = [](TRace&) { return -1; }; }, {"オッズ情報読込エラー"},
       -900, true},
      {"refreshed",
       [](TAutoHandleRun& run) {
         run.RefreshSokuho = [](bool) { return 0; };
         run.RefreshOdds = [](bool, const std::string&, int) { return 0; };
         run.RefreshMining = [](const std::string&, const std::string&, int) { return 0; };
       },
       {"中央競馬　速報データ取得成功", "中央競馬　速報オッズ取得成功", "レースデータ読込",
        "55件が条件に一致（合計金額 = 5500円）", "内、55件を買い目として抽出（合計金額 = 5500円）"},
       0, false},
      {"refresh failures",
       [](TAutoHandleRun& run) {
         run.RefreshSokuho = [](bool) { return -1; };
         run.RefreshOdds = [](bool, const std::string&, int) { return -1; };
         run.RefreshMining = [](const std::string& dataSpec, const std::string&, int) { return dataSpec == "0B13" ? -1 : 0; };
       },
       {"中央競馬　速報データ取得のリトライ 1回目", "中央競馬　速報データ取得エラーですが自動投票は続行します",
        "中央競馬　速報オッズ取得のリトライ 1回目", "中央競馬　速報オッズ取得エラーですが自動投票は続行します",
        "マイニングのタイム型が正しく取得できませんでしたが自動投票は続行します。", "55件が条件に一致（合計金額 = 5500円）"},
       0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    log_.Clear();
    Config->JVLinkInstalled = true;
    auto run = NewRun();
    run->TestMode = true;
    run->MailEnabled = true;
    run->Races.Races[0].TrackCode = 11;
    std::vector<std::string> bodies;
    run->SendMail = [&](int kind, const std::string& part, const std::string& body) {
      if (kind == 2 && part == "東京11R") bodies.push_back(body);
    };
    r.setUp(*run);
    At(15, 37, 10);
    run->Start();
    EXPECT_EQ(run->ExecRaceTask(0, TAutoHandleRaces::kRunReal), r.result);
    // The task's heading, then its lines in order.
    ASSERT_GE(log_.Lines.size(), 9U);
    EXPECT_EQ(log_.Lines[4].Text, std::string(120, '='));
    EXPECT_EQ(log_.Lines[5].Text, "東京11Rの投票処理");
    EXPECT_EQ(log_.Lines[7].Text, "開始");
    std::size_t at = 0;
    for (const char* line : r.lines) {
      while (at < log_.Lines.size() && log_.Lines[at].Text != line) ++at;
      EXPECT_LT(at, log_.Lines.size()) << line;
    }
    EXPECT_TRUE(run->Races.Races[0].Shori);
    EXPECT_EQ(run->Races.Races[0].KonyuKingaku, r.result == 0 ? 5500 : 0);
    if (r.abandoned) {
      ASSERT_FALSE(bodies.empty());
      EXPECT_EQ(bodies[0], std::string("東京11R芝\r\n(15:37)\r\n投票が中止されました\r\n事由：") + r.lines[r.lines.size() == 3 ? 1 : 0]);
    }
  }
}

// The pre-check composes and logs every condition but neither votes nor mails.
TEST_F(AutoHandleRunTest, PreCheckComposesWithoutVoteOrMail) {
  auto run = NewRun();
  run->MailEnabled = true;
  int mails = 0;
  run->SendMail = [&](int, const std::string&, const std::string&) { ++mails; };
  At(15, 37, 10);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(run->ExecRaceTask(i, TAutoHandleRaces::kRunPreCheck), 0);
  EXPECT_EQ(mails, 0);
  EXPECT_TRUE(Ledger().empty() || Ledger().front().empty());
  EXPECT_EQ(run->TohyoSeqNo, 2);
  EXPECT_EQ(run->Races.Races[0].KonyuKingaku, 5500);
  EXPECT_EQ(run->Races.Races[1].Joken[1].Kingaku, 200);
  EXPECT_TRUE(Logged(" 馬連   1-2           100円 "));
  EXPECT_TRUE(Logged("【東京11R 出馬表情報】"));
  // A pre-check never starts a run, and still names its reports by the run's day.
  EXPECT_TRUE(std::filesystem::exists(tmp_.path() / "Auto" / "Auto240526_東京11R_1.txt"));
}

// With NagashiMatome the 55 quinellas of a box of eleven go out as ten merged lines, bought
// once each, and the hits are judged from them.
TEST_F(AutoHandleRunTest, MergedLinesAreVotedAndJudged) {
  auto run = NewRun();
  run->Races.Races.pop_back();
  run->NagashiMatome = true;
  platform::Database db;
  db.Open(RaceDb());
  run->RaceDb = &db;
  db.Execute("UPDATE \"レース詳細\" SET \"発走時刻\" = '1540'");
  At(15, 37, 10);
  run->Start();
  run->RunCycle();
  EXPECT_EQ(run->Races.Races[0].KonyuKingaku, 5500);
  EXPECT_EQ(Ledger().size(), 10U);
  EXPECT_EQ(LogKeys(), LedgerKeys());
  EXPECT_TRUE(Logged(" 馬連  流し   100円 1-2,3,4,5,6,7,8,9,10,11  "));
  EXPECT_TRUE(Logged(" 馬連  流し   100円 10-11  "));
  AddPayout("05", 11, 400, 1520);
  At(15, 54, 0);
  run->RunCycle();
  EXPECT_EQ(run->HaraimodoshiTotal, 1520);
  EXPECT_TRUE(run->Finished);
}

}  // namespace

namespace {

// Mail on, to and from run@example.jp, through the test's server on 127.0.0.1.
TAutoHandleConfig LocalMailConfig(int port, int hoshiki) {
  TAutoHandleConfig config{"/nonexistent", "/nonexistent"};
  config.MailEnabled = true;
  config.MailHoshiki = hoshiki;
  config.MailServer = "127.0.0.1";
  config.MailFrom = config.MailTo = "run@example.jp";
  config.MailSmtpPort = port;
  return config;
}

// The vote mail of a real run as the mail server receives it: race, time, result, bets, the
// race's and the run's totals and the account's balance.
TEST_F(AutoHandleRunTest, VoteMailReachesTheServer) {
  TempDir certs, out;
  TestSmtpServer server(out.path(), {"--tls", certs.path().string(), "--auth", "user:secret"});
  ASSERT_NE(server.Port(), 0) << server.FirstLine();
  TAutoHandleConfig config = LocalMailConfig(server.Port(), 1);
  config.MailAccount = "user";
  config.MailPass = "secret";
  TAutoHandleMail mail;
  mail.Config = &config;
  mail.CaFile = (certs.path() / "cert.pem").string();
  mail.RunDay = kRaceDay;
  auto run = NewRun();
  run->Races.Races[1].TrackCode = 24;
  run->Races.Races[1].Kyori = 1400;
  run->MailEnabled = true;
  run->MailNaiyoKubun = 0;
  run->SendMail = [&](int kind, const std::string& part, const std::string& body) { mail.SendMail(kind, part, body); };
  At(15, 37, 20);
  run->Start();
  run->Races.Races[0].Shori = true;  // only Urawa's two win bets
  run->RunCycle();
  ASSERT_EQ(run->TohyoTotal, 200);
  mail.WaitForMails();
  std::ifstream in(out.path() / "1.eml", std::ios::binary);
  const std::string message((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(message.empty());
  std::string b64;
  for (char c : message.substr(message.find("\r\n\r\n") + 4)) {
    if (c != '\r' && c != '\n') b64 += c;
  }
  const std::string body = platform::Base64Decode(b64).value_or("");
  EXPECT_EQ(body, "浦和03Rダ1400m\r\n(15:37)\r\n投票結果正常\r\n単勝 1 (100)円\r\n単勝 2 (100)円\r\n投票計   (200)円\r\n"
                  "\r\n投票累計 (200)円\r\n投票口座 楽天銀行\r\n残高     (" +
                      std::to_string(run->Races.Races[1].NarZandaka[1]) + ")円\r\n購入可能件数" +
                      std::to_string(run->Races.Races[1].NarKonyuKanouKensu[1]) + "\r\n\r\n");
}

}  // namespace

namespace {

// A sire aggregation file with a damaged line: each race's condition that judges runners by
// the sires' results is cancelled, the other conditions buy, and the file is told once a run
// (log line, error entry, error mail), not once a race.
TEST_F(AutoHandleRunTest, ADamagedSireFileCostsOnlyItsConditionsAndIsToldOnceARun) {
  std::string relative;
  Config->GetShukeiKettoPath("05", "F", 0, relative);
  const std::filesystem::path file = Config->ProgramDir + relative;
  std::filesystem::create_directories(file.parent_path());
  ASSERT_TRUE(platform::WriteFileAtomically(file, "05,11,1600\r\n"));
  std::vector<std::string> mails;
  const auto newRun = [&](bool testMode) {
    auto run = NewRun();
    run->LoadKetto = nullptr;  // the program's own reader of the aggregation files
    run->TestMode = testMode;
    run->MailEnabled = true;
    run->SendMail = [&](int kind, const std::string&, const std::string& body) {
      mails.push_back(std::to_string(kind) + ":" + body);
    };
    // Row 3: row 1's quinellas for sires that won at least 1 % of their runs.
    TAutoHandleJoken sire;
    sire.LoadFromLine(run->Ticked[0].Line);
    sire.Uma1Ritsu1F = "1";
    run->Ticked.push_back({3, sire.SaveToLine()});
    run->Races.Races.pop_back();
    for (_RaceKanriWork& r : run->Races.Races) {
      r.JokenCount = 2;
      r.Joken[2].JokenRow = 3;
    }
    return run;
  };
  const auto count = [](const std::vector<std::string>& texts, const std::string& part) {
    return std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(part) != std::string::npos; });
  };
  const auto logged = [&] {
    std::vector<std::string> texts;
    for (const auto& l : log_.Lines) texts.push_back(l.Text);
    return texts;
  };
  const std::string notice = "の1行目を読み込めません。父の成績を条件にした抽出条件は";

  // A rehearsal of two races, Tokyo R11 and R12.
  auto rehearsal = newRun(true);
  rehearsal->Races.Races.push_back(rehearsal->Races.Races[0]);
  rehearsal->Races.Races[1].RaceNo = 12;
  rehearsal->Races.Races[1].HassoFun = 50;
  At(15, 37, 10);
  rehearsal->Start();
  rehearsal->RunCycle();
  At(15, 47, 10);
  rehearsal->RunCycle();
  for (const _RaceKanriWork& r : rehearsal->Races.Races) {
    EXPECT_TRUE(r.Shori);
    EXPECT_NE(r.Joken[1].MailNo, 0);
    EXPECT_EQ(r.Joken[2].MailNo, 0);
  }
  EXPECT_EQ(count(logged(), "父の集計ファイルを読み込めないため、この条件をキャンセル"), 2);
  EXPECT_EQ(count(logged(), notice), 1);
  EXPECT_EQ(count(mails, notice), 1);
  EXPECT_EQ(count(mails, "エラーが発生しました\r\n事由：集計ファイル「"), 1);
  EXPECT_EQ(count(mails, "合計件数：55"), 2);  // each race's preview holds row 1's bets alone
  EXPECT_TRUE(Ledger().empty() || Ledger().front().empty());

  // A real run of Tokyo R11 buys row 1's 55 quinellas, nothing of row 3, and tells the file again.
  mails.clear();
  log_.Clear();
  auto real = newRun(false);
  At(15, 37, 10);
  real->Start();
  real->RunCycle();
  EXPECT_EQ(Ledger().size(), kQuinellas);
  EXPECT_EQ(real->Races.Races[0].KonyuKingaku, 5500);
  EXPECT_EQ(real->Races.Races[0].Joken[2].Kingaku, 0);
  EXPECT_EQ(count(mails, notice), 1);
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(VoteTest::log_->GetLogFileName(), bytes));
  const std::string errors = platform::SjisToUtf8(bytes);
  std::size_t entries = 0;
  for (auto at = errors.find("自動投票 - 集計ファイル読込"); at != std::string::npos; at = errors.find("自動投票 - 集計ファイル読込", at + 1)) {
    ++entries;
  }
  EXPECT_EQ(entries, 2u);  // one a run
  EXPECT_TRUE(dialogs_->boxes().empty());
}

// The race filters of a condition, each ending only that condition with its line; and a
// changed course, which ends the race.
TEST_F(AutoHandleRunTest, RaceFiltersCancelTheCondition) {
  struct Row {
    const char* name;
    std::function<void(TAutoHandleJoken&, _RaceKanriWork&, TAutoHandleRun&)> setUp;
    const char* line;
    int result;
  };
  const Row rows[] = {
      {"area", [](TAutoHandleJoken& j, _RaceKanriWork&, TAutoHandleRun&) { j.TohyoArea = 1; },
       "投票場所(地方)が条件に合わないため、この条件をキャンセル", 0},
      {"going",
       [](TAutoHandleJoken& j, _RaceKanriWork&, TAutoHandleRun&) {
         j.BabaJotai1 = false;
         j.BabaJotai2 = true;
       },
       "馬場状態良が条件に合わないため、この条件をキャンセル", 0},
      {"runners", [](TAutoHandleJoken& j, _RaceKanriWork&, TAutoHandleRun&) { j.Tosu2 = "10"; },
       "出走頭数（15頭）が条件範囲外のため、この条件をキャンセル", 0},
      {"no account", [](TAutoHandleJoken& j, _RaceKanriWork&, TAutoHandleRun&) { j.PatNo = 0; },
       "投票実行エラー（認証コードを設定し直した場合、\r\nアプリケーションを再起動させて下さい）", -900},
      {"course changed",
       [](TAutoHandleJoken&, _RaceKanriWork& r, TAutoHandleRun& run) {
         run.CourseHenkoCancel = true;
         r.TrackCode = 11;
         r.Kyori = 1600;
       },
       "トラック 0→11", -900},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    log_.Clear();
    auto run = NewRun();
    run->TestMode = true;
    TAutoHandleJoken j;
    j.LoadFromLine(run->Ticked[0].Line);
    r.setUp(j, run->Races.Races[0], *run);
    run->Ticked[0].Line = j.SaveToLine();
    At(15, 37, 10);
    EXPECT_EQ(run->ExecRaceTask(0, TAutoHandleRaces::kRunReal), r.result);
    EXPECT_TRUE(Logged(r.line));
    EXPECT_EQ(run->Races.Races[0].KonyuKingaku, 0);
    EXPECT_FALSE(Logged("件が条件に一致"));
  }
}

}  // namespace

namespace {

// A task whose loads outlast the post time composes but buys nothing.
TEST_F(AutoHandleRunTest, NoVoteOnceThePostTimeHasCome) {
  auto run = NewRun();
  run->Races.Races.pop_back();
  run->LoadRace = [](const _RaceKanriWork& entry, TRace& race) {
    At(15, 40, 0);
    return LoadTestRace(entry, race);
  };
  At(15, 37, 10);
  run->Start();
  run->RunCycle();
  EXPECT_TRUE(Ledger().empty() || Ledger().front().empty());
  EXPECT_TRUE(Logged("※東京11Rは発走時刻を過ぎているため投票しません"));
  EXPECT_EQ(run->Races.Races[0].KonyuKingaku, 0);
  EXPECT_TRUE(run->Races.Races[0].TekichuHantei);
}

}  // namespace

namespace {

// In operator mode with prediction output a race with bets hands its element to the writer after
// its conditions and closes it at the end of its task; a real run's local race waits for 10:10.
TEST_F(AutoHandleRunTest, OperatorPredictionReachesTheWriter) {
  struct Call {
    std::string what;
    int raceNo;
    std::size_t bets;
    bool real;
  };
  std::vector<Call> calls;
  const auto hook = [&calls](TAutoHandleRun& run) {
    run.OperatorMode = run.OutputYoso = true;
    run.TestMode = true;
    // A prediction takes at most 30 quinellas: those of the five favourites.
    TAutoHandleJoken j;
    j.LoadFromLine(run.Ticked[0].Line);
    j.Uma1TanshoNinki2 = j.Uma2TanshoNinki2 = "5";
    run.Ticked[0].Line = j.SaveToLine();
    run.AddYosoRace = [&calls](TRace& race, const std::vector<YosoKaime>& kaime, const TUmaSelect& legs, bool real) {
      EXPECT_TRUE(legs[1] && legs[2]);
      calls.push_back({"race", race.RaceNo, kaime.size(), real});
    };
    run.EndYosoRace = [&calls](TRace& race, bool real, const std::string&) {
      calls.push_back({"end", race.RaceNo, 0, real});
    };
  };
  auto run = NewRun();
  hook(*run);
  At(15, 30, 0);
  run->Start();
  At(15, 37, 10);
  run->RunCycle();
  ASSERT_EQ(calls.size(), 2U);
  EXPECT_EQ(calls[0].what, "race");
  EXPECT_EQ(calls[0].raceNo, 11);
  EXPECT_GT(calls[0].bets, 0U);
  EXPECT_TRUE(calls[0].real);
  EXPECT_EQ(calls[1].what, "end");
  EXPECT_TRUE(calls[1].real);
  EXPECT_TRUE(run->Races.Races[0].TekichuHantei);

  calls.clear();
  auto early = NewRun();
  hook(*early);
  early->Races.Races.erase(early->Races.Races.begin());
  At(10, 5, 0);
  EXPECT_EQ(early->ExecRaceTask(0, TAutoHandleRaces::kRunReal), 0);
  EXPECT_TRUE(Logged("地方の当日出力は１０時１０分以降です。"));
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].what, "end");

  calls.clear();
  auto check = NewRun();
  hook(*check);
  At(9, 0, 0);
  check->PreCheckRaces(false, [] { return false; });
  ASSERT_EQ(calls.size(), 4U);
  for (const Call& c : calls) EXPECT_FALSE(c.real);
  EXPECT_EQ(calls[2].what, "race");
  EXPECT_GT(calls[2].bets, 0U);
}

// A pre-check with ブログ出力 adds to the window's lists it was handed: the 単勝 picks after the
// heading already there, and the notice of the runners of the Godolphin line.
TEST_F(AutoHandleRunTest, PreCheckWithBlogOutputFillsBothLists) {
  auto run = NewRun();
  run->OperatorMode = run->OutputBlogData = true;
  run->LoadRace = [](const _RaceKanriWork& entry, TRace& race) {
    LoadTestRace(entry, race);
    race.Member[2].KeitoName = "インリアリティ";
    return 0;
  };
  run->BlogPickList = {"見出し"};
  At(9, 0, 0);
  run->PreCheckRaces(false, [] { return false; });
  ASSERT_GE(run->BlogPickList.size(), 3u);
  EXPECT_EQ(run->BlogPickList[0], "見出し");
  std::size_t picks = 0;
  for (const std::string& line : run->BlogPickList) picks += line.rfind("0", 0) == 0 && line.find("番：") == 2;
  EXPECT_EQ(picks, 2u);  // the two favourites of the 単勝 race, not the 馬連 race's horses
  // Six heading lines once, three lines for the runner in each of the two races.
  ASSERT_EQ(run->BlogKeitoList.size(), 12u);
  EXPECT_EQ(run->BlogKeitoList[0].rfind("がんばれ！ゴドルフィンアラビアン！", 0), 0u);
  EXPECT_EQ(run->BlogKeitoList[7], "　が出走！");
}

// A post time moved by the late shift of a prediction run holds against the race table.
TEST_F(AutoHandleRunTest, AShiftedPostTimeStaysThroughACycle) {
  auto run = NewRun();
  platform::Database db;
  db.Open(RaceDb());
  run->RaceDb = &db;
  _RaceKanriWork& urawa = run->Races.Races[1];  // 20:10 in the race table
  urawa.HassoJi = 17;
  urawa.HassoFun = 0;
  urawa.HassoShifted = true;
  At(15, 30, 0);
  run->Start();
  At(15, 37, 10);
  run->RunCycle();
  EXPECT_FALSE(run->CheckPostTimeChange(1));
  EXPECT_EQ(urawa.HassoJi * 100 + urawa.HassoFun, 1700);
  EXPECT_FALSE(Logged("発走時刻変更を確認"));
  At(16, 57, 10);
  run->RunCycle();
  EXPECT_TRUE(urawa.Shori);
  EXPECT_EQ(urawa.HassoJi * 100 + urawa.HassoFun, 1700);
}

}  // namespace

namespace {

// A condition buys with the IPAT account it names, marked in use or not, and the ledger, the raw
// vote log and the vote mail name that account; the balance the program keeps for the marked
// account is not charged with it. An account whose codes are not all set buys nothing, and the
// screen log and the error mail say so.
TEST_F(AutoHandleRunTest, AConditionBuysWithTheAccountItNames) {
  const _IpatAccount noPars{"サブ口座", kSecondIpat.InetID, kSecondIpat.KanyushaNo, kSecondIpat.AnshoNo, ""};
  struct Row {
    const char* name;
    int marked;  // the set marked in use; 0 none
    std::optional<_IpatAccount> second;  // account 2 as the code dialog holds it; nullopt: as the service knows it
    bool buys;
  };
  const Row rows[] = {{"beside the marked account", 1, std::nullopt, true},
                      {"no account marked", 0, std::nullopt, true},
                      {"no codes", 1, _IpatAccount{}, false},
                      {"a code missing", 0, noPars, false}};
  AddSecondIpatAccount(2);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::filesystem::remove(Betting() / "ledger.csv");
    for (const auto& f : VoteLogs()) std::filesystem::remove(f);
    std::filesystem::remove(tmp_.path() / "TohyoJournal.txt");
    log_.Clear();
    SelectTestAccounts(*Config, 1);
    if (r.marked == 0) {
      Config->SelectedIpatSetNo = 0;
      Config->SelectedInetID = Config->SelectedKanyushaNo = Config->SelectedAnshoNo = Config->SelectedParsNo = "";
    }
    Config->IpatAccounts[2] = r.second.value_or(kSecondIpat);
    Config->IpatLatestKonyuKingaku = 0;
    auto run = NewRun();
    run->Races.Races.pop_back();
    TAutoHandleJoken j;
    j.LoadFromLine(run->Ticked[0].Line);
    j.PatNo = 2;
    run->Ticked[0].Line = j.SaveToLine();
    run->MailEnabled = true;
    std::vector<std::string> mails;
    run->SendMail = [&](int kind, const std::string&, const std::string& body) {
      if (kind == 2) mails.push_back(body);
    };
    At(15, 37, 10);
    run->Start();
    run->RunCycle();
    const _RaceKanriWork& race = run->Races.Races[0];
    ASSERT_EQ(mails.size(), 1U);
    if (r.buys) {
      ASSERT_EQ(Ledger().size(), kQuinellas);
      for (const auto& f : Ledger()) EXPECT_EQ(f.at(2), "2");
      ASSERT_EQ(LogRecords().size(), kQuinellas);
      for (const auto& f : LogRecords()) {
        EXPECT_EQ(f.at(13), "EF5*****");
        EXPECT_EQ(f.at(14), "2");
      }
      EXPECT_EQ(race.KonyuKingaku, 5500);
      EXPECT_EQ(race.IpatKonyuKingaku[2], 5500);
      EXPECT_EQ(Config->IpatLatestKonyuKingaku, 0);
      EXPECT_TRUE(Logged("使用投票口座 = サブ口座  買い目の数 = 55"));
      EXPECT_NE(mails[0].find("投票口座 サブ口座\r\n"), std::string::npos) << mails[0];
    } else {
      EXPECT_TRUE(Ledger().empty() || Ledger().front().empty());
      EXPECT_TRUE(VoteLogs().empty());
      EXPECT_EQ(race.KonyuKingaku, 0);
      const std::string name = r.second->Name.empty() ? "IPAT2" : r.second->Name;
      EXPECT_TRUE(Logged(name + "：口座が設定されていないため投票しません"));
      EXPECT_NE(mails[0].find("投票が中止されました\r\n事由：" + name + "の認証コードが設定されていないため投票しません"),
                std::string::npos)
          << mails[0];
    }
  }
  EXPECT_TRUE(dialogs_->boxes().empty());
}

// Two conditions of one race naming two accounts that pick the same bets: each account buys
// them, once, however often the race is voted again.
TEST_F(AutoHandleRunTest, TwoAccountsBuyTheSameBetsOnceEach) {
  AddSecondIpatAccount(2);
  const auto newRun = [this] {
    auto run = NewRun();
    run->Races.Races.pop_back();
    TAutoHandleJoken j;
    j.LoadFromLine(run->Ticked[0].Line);
    j.PatNo = 2;
    run->Ticked.push_back({3, j.SaveToLine()});
    _RaceKanriWork& r = run->Races.Races[0];
    r.JokenCount = 2;
    r.Joken[2].JokenRow = 3;
    return run;
  };
  for (int second : {10, 30}) {
    At(15, 37, second);
    auto run = newRun();
    run->Start();
    run->RunCycle();
    EXPECT_TRUE(run->Races.Races[0].Shori);
  }
  std::map<std::string, std::multiset<std::string>> byAccount;
  for (const auto& f : Ledger()) byAccount[f.at(2)].insert(f.at(6) + "/" + f.at(8));
  ASSERT_EQ(byAccount.size(), 2U);
  EXPECT_EQ(byAccount["1"].size(), kQuinellas);
  EXPECT_EQ(byAccount["1"], byAccount["2"]);
  EXPECT_EQ(std::set<std::string>(byAccount["2"].begin(), byAccount["2"].end()).size(), kQuinellas);
  std::multiset<std::string> logSets;
  for (const auto& f : LogRecords()) logSets.insert(f.at(14));
  EXPECT_EQ(logSets.count("1"), kQuinellas);
  EXPECT_EQ(logSets.count("2"), kQuinellas);
  EXPECT_EQ(LogKeys(), LedgerKeys());
}

}  // namespace

namespace {

// A mail server that takes the connection and then never answers: the mail of the first race's
// vote is still waiting for it when the next race is voted on its wake-up.
TEST_F(AutoHandleRunTest, AHangingMailServerNeverHoldsTheNextVote) {
  TempDir out;
  TestSmtpServer server(out.path(), {"--stall-mail"});
  ASSERT_NE(server.Port(), 0) << server.FirstLine();
  TAutoHandleConfig config = LocalMailConfig(server.Port(), 0);
  TAutoHandleMail mail;
  mail.Config = &config;
  mail.RunDay = kRaceDay;
  mail.CloseGraceMs = 0;  // the test's end gives the held mails up at once
  auto run = NewRun();
  run->MailEnabled = true;
  run->MailNaiyoKubun = 0;
  int mails = 0;
  run->SendMail = [&](int kind, const std::string& part, const std::string& body) {
    ++mails;
    mail.SendMail(kind, part, body);
  };
  At(15, 37, 20);
  run->Start();
  run->RunCycle();
  ASSERT_EQ(mails, 1);
  ASSERT_EQ(Ledger().size(), kQuinellas);
  run->RunCycle();
  EXPECT_EQ(run->TohyoTotal, 100 * static_cast<int>(kQuinellas) + 200);
  EXPECT_TRUE(mail.MailsPending());
}

}  // namespace
