// A whole generated racing day run as a user leaves it in the morning: the clock moves from
// 09:30 in the run's ten-second steps to the end, the data links serve each live record once the
// clock has reached its announcement, and three conditions (IPAT 単勝, IPAT 馬連, Rakuten
// ３連複, the boxes merged into 流し lines) vote into the practice accounts, are judged from the payouts and mailed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "autobet/ClassAutoHandleConfig.h"
#include "autobet/ClassAutoHandleRaces.h"
#include "autobet/UnitAutoHandleMail.h"
#include "voting/UnitIpatUtility.h"
#include "autobet/ClassAutoHandleRun.h"
#include "import/ClassTablesJV.h"
#include "import/ClassTablesNV.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "platform/PracticeBetting.h"
#include "platform/ScriptedDialogService.h"
#include "tests/autobet/JokenLineSupport.h"
#include "tests/voting/VoteTestSupport.h"
#include "tests/import/LinkImportTestSupport.h"
#include "tests/support/ImportStored.h"
#include "tests/support/LocalServer.h"

namespace {

namespace fs = std::filesystem;

constexpr platform::Date kDay{std::chrono::year{2024}, std::chrono::month{12}, std::chrono::day{22}};

std::vector<std::vector<std::string>> CsvLines(const fs::path& file) {
  std::string bytes;
  platform::ReadWholeFile(file, bytes);
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : SplitTohyoLogLines(bytes)) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      fields.push_back(line.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    rows.push_back(fields);
  }
  return rows;
}

TEST(AutoHandleWholeDay, ThreeConditionsFromMorningToTheLastRace) {
  tables_test::GeneratedSet set("fenlow-day", 21, [](gen::GeneratorOptions& o) {
    o.banei = false;
    o.variations = false;
    o.today = kDay;
    o.racingDay = true;
  });
  linktest::LinkProgramFolder program(&set, 0);
  platform::ScopedScriptedDialogs dialogs;
  for (const bool central : {true, false}) {
    for (const bool breeding : {true, false}) {
      std::unique_ptr<TTablesCommon> store;
      if (central) {
        store = std::make_unique<TJVTables>();
      } else {
        store = std::make_unique<TNVTables>();
      }
      if (!breeding) store->SetKeitoInfo();
      stored_import::ImportFolder(*store, program.Root(central), breeding);
    }
  }
  const fs::path home = Config->ProgramDir;
  platform::SetProgramFolder(home);

  // The practice accounts: IPAT 1 and the Rakuten account, over the race database.
  const fs::path betting = home / "Betting";
  fs::create_directories(betting);
  platform::WriteFileAtomically(betting / "accounts.ini",
                                "[IPAT1]\r\nInetId=AB12CD34\r\nKanyushaNo=12345678\r\nPin=9876\r\nPars=5555\r\n"
                                "Limit=10000000\r\n[Rakuten1]\r\nId=raku\r\nPassword=secret-pass\r\nPin=4321\r\n"
                                "Limit=10000000\r\n");
  platform::PracticeBetting practice(betting, {fs::path(Config->DatabaseDir + Config->RaceDbFile)}, home / "key");
  platform::SetBettingService(&practice);
  SelectTestAccounts(*Config, 1);
  Config->JVLinkInstalled = Config->UmaConnInstalled = true;

  // The mail goes to a local SMTP server.
  TempDir out("fenlow-day-mail");
  TestSmtpServer server(out.path(), {});
  ASSERT_GT(server.Port(), 0) << server.FirstLine();
  TAutoHandleConfig mailConfig{"/nonexistent", "/nonexistent"};
  mailConfig.MailEnabled = true;
  mailConfig.MailServer = "127.0.0.1";
  mailConfig.MailSmtpPort = server.Port();
  mailConfig.MailFrom = "from@example.jp";
  mailConfig.MailTo = "to@example.jp";
  mailConfig.MailHoshiki = 0;
  TAutoHandleMail mail;
  mail.Config = &mailConfig;
  mail.RunDay = kDay;

  TfrmJVLink jv(nullptr);
  TfrmNVLink nv(nullptr);
  const auto refresh = [&](bool central) { return (central ? static_cast<TfrmLinkImport&>(jv) : nv).RequestSokuhoInfo(kDay); };

  const auto at = [](int hour, int minute, int second) {
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 12, 22, hour, minute, second));
  };
  at(9, 30, 0);
  refresh(true);
  refresh(false);

  TAutoHandleLog log;
  TAutoHandleRun run(log);
  run.RunDay = kDay;
  run.TekichuHanteiSpan = 3;
  run.MailEnabled = run.MailTekichuHantei = true;
  run.NagashiMatome = true;  // the boxes go out as merged lines
  run.RefreshSokuho = refresh;
  std::vector<int> mailKinds;
  run.SendMail = [&](int kind, const std::string& subject, const std::string& body) {
    mailKinds.push_back(kind);
    mail.SendMail(kind, subject, body);
  };
  // Before a race is loaded its odds are fetched, as the program's live refresh does.
  run.LoadRace = [&](const _RaceKanriWork& entry, TRace& race) {
    const bool central = std::atoi(entry.KeibajoCode.c_str()) <= 10;
    (central ? static_cast<TfrmLinkImport&>(jv) : nv).GetSokuhoOdds(entry.KeibajoCode, entry.RaceNo, kDay);
    return LoadAutoHandleRace(kDay, entry, race);
  };
  TAutoHandleJoken j;
  SetAnyRunnerJoken(j);
  j.Kakeshiki = 1;  // 単勝 of the favourite
  j.Uma1TanshoNinki1 = "1";
  j.Uma1TanshoNinki2 = "1";
  run.Ticked.push_back({1, j.SaveToLine()});
  j.Kakeshiki = 4;  // 馬連 box of the three favourites
  j.Uma1TanshoNinki2 = j.Uma2TanshoNinki2 = "3";
  j.Uma2TanshoNinki1 = "1";
  run.Ticked.push_back({2, j.SaveToLine()});
  j.TohyoArea = 1;
  j.Kakeshiki = 7;  // ３連複 box of the four favourites, local racing
  j.Uma1TanshoNinki2 = j.Uma2TanshoNinki2 = j.Uma3TanshoNinki2 = "4";
  j.Uma3TanshoNinki1 = "1";
  run.Ticked.push_back({3, j.SaveToLine()});

  TAutoHandleJoken current;
  ASSERT_EQ(run.Races.LoadDayRaces(dmdKV->conRace, kDay, TAutoHandleRaces::kRunReal, {}, false), 0);
  ASSERT_EQ(run.Races.MatchJokenRaces(dmdKV->conRace, kDay, run.Ticked, current, false), 0);
  run.Start();

  // Every ten seconds until the run ends; the live day data every ten minutes, so that the
  // morning's post-time change reaches the race table.
  auto now = platform::MakeDateTime(2024, 12, 22, 9, 30, 0);
  const auto end = platform::MakeDateTime(2024, 12, 22, 23, 0, 0);
  int steps = 0;
  while (!run.Finished && now < end) {
    now += std::chrono::seconds(10);
    platform::Clock::SetNowForTest(now);
    if (++steps % 60 == 0) {
      refresh(true);
      refresh(false);
    }
    run.RunCycle();
  }
  std::string screen;
  for (const auto& l : log.Lines) screen += l.Text + "\n";
  ASSERT_TRUE(run.Finished) << screen;
  EXPECT_NE(screen.find("全レースの処理を完了"), std::string::npos) << screen;

  // Each composed bet bought once; the ledger, the run's total and the vote history agree.
  const auto ledger = CsvLines(betting / "ledger.csv");
  ASSERT_FALSE(ledger.empty()) << screen;
  std::set<std::string> bets;
  std::int64_t ledgerAmount = 0;
  for (const auto& f : ledger) {
    EXPECT_TRUE(bets.insert(f.at(3) + "/" + f.at(4) + "/" + f.at(6)).second) << "bought twice: " << f.at(3);
    ledgerAmount += std::stoll(f.at(9));
  }
  EXPECT_EQ(run.KonyuTotal, ledgerAmount);
  std::size_t history = 0;
  for (const char* side : {"skjra", "sknar"}) {
    const fs::path file = home / "TohyoLog" / "2024" / "12" / (std::string(side) + "20241222.txt");
    if (fs::exists(file)) history += CsvLines(file).size();
  }
  EXPECT_EQ(history, ledger.size());
  // The central and the local account both voted.
  std::set<std::string> channels;
  for (const auto& f : ledger) channels.insert(f.at(1));
  EXPECT_EQ(channels.size(), 2u);

  // With merged lines every voting account of a race left its bet report in the run folder.
  const fs::path runFolder = home / "Auto" / "2024" / "12" / "22";
  EXPECT_TRUE(fs::exists(runFolder / "Auto241222_中山01R_PatNo1_Nagashi.txt"));
  std::size_t reports = 0;
  std::string names;
  for (const auto& f : fs::recursive_directory_iterator(home / "Auto")) {
    names += f.path().string() + "\n";
    reports += f.path().extension() == ".txt";
  }
  EXPECT_GE(reports, 3u) << names;

  // The morning's post-time change was seen; the hit mails of the judged races arrived.
  EXPECT_NE(screen.find("の発走時刻変更を確認"), std::string::npos) << screen;
  const int hitMails = static_cast<int>(std::count(mailKinds.begin(), mailKinds.end(), 3));
  EXPECT_GT(hitMails, 0);
  mail.WaitForMails();
  int received = 0;
  for (const auto& f : fs::directory_iterator(out.path())) received += f.path().extension() == ".eml";
  EXPECT_EQ(received, static_cast<int>(mailKinds.size()));

  platform::SetBettingService(nullptr);
  platform::SetProgramFolder({});
}

}  // namespace
