// The automatic run under the test clock against the practice betting service: when a race is
// voted, one race per wake-up, blocks of 50, faults that must not buy a bet twice, and the stop
// tests.
#include "autohandle/ClassAutoHandleRun.h"

#include <set>

#include "race/ClassHaito.h"
#include "race/ClassRace.h"
#include "tests/autobet/PracticeVoteTest.h"

namespace {

// The runner count of the races the tests load: Tokyo R11 and Urawa R3 of the practice database.
int Runners(const std::string& course) { return course == "05" ? 15 : 14; }

// Horse h is the h-th favourite at odds h + 1; every pair pays 10 times.
int LoadTestRace(const _RaceKanriWork& entry, TRace& race) {
  race.KeibajoCode = entry.KeibajoCode;
  race.RaceNo = entry.RaceNo;
  const int n = Runners(entry.KeibajoCode);
  race.TorokuTosu = static_cast<std::uint8_t>(n);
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
    Config->AutoZandakaKanri = true;
    Config->IpatLatestKanriDate = RacingDayOf(platform::Clock::Now());
    Config->NARLatestKanriDate = platform::Clock::Today();
    Config->IpatLatestKonyuKingaku = Config->NARLatestKonyuKingaku = 0;
  }

  // Row 1: 馬連 of the eleven favourites (55 bets) at Tokyo R11; row 2: 単勝 of the two
  // favourites at Urawa R3. Both races post at 15:40 in the run's list.
  std::unique_ptr<TAutoHandleRun> NewRun() {
    auto run = std::make_unique<TAutoHandleRun>(log_);
    run->RunDay = kRaceDay;
    run->LoadRace = LoadTestRace;
    run->Report.Folder = tmp_.path() / "Auto";
    TAutoHandleJoken j;
    j.HaibunKingaku = "100";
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

  TAutoHandleLog log_;
};

constexpr std::size_t kQuinellas = 55;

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
  bool hitMail = false;
  for (const auto& m : mails) hitMail = hitMail || (m.rfind("3:東京11R:", 0) == 0 && m.find("○ 的中あり") != std::string::npos);
  EXPECT_TRUE(hitMail);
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
    EXPECT_EQ(hits[0], "5-3,8 " + std::to_string(r.paid) + "円");
  }
}

TEST_F(AutoHandleRunTest, ARaceThatBoughtNothingIsNeverJudged) {
  Faults("RefuseBlock=1\r\nRefuseCode=-15999\r\n");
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
  At(15, 30, 0);
  run->Start();
  for (int s : {10, 20}) {
    At(15, 37, s);
    run->RunCycle();
  }
  EXPECT_TRUE(Ledger().empty() || Ledger().front().empty());
  EXPECT_TRUE(VoteLogs().empty());
  EXPECT_TRUE(Logged("動作確認のため投票しません（5500円）"));
  EXPECT_EQ(run->KonyuTotal, 0);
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

}  // namespace
