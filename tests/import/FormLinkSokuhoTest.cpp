// The live fetchers of both import windows against a generated race day served by the folder
// links: live rows and the live day folder of a meeting day, the odds and mining day files of a
// race and of a day, and what a failing fetch leaves behind (nothing), with its lines in the
// automatic-betting window's screen log.

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/ClassConfig.h"
#include "core/DataModuleKV.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/ScriptedDialogService.h"
#include "tests/import/LinkImportTestSupport.h"
#include "tests/import/TablesTestSupport.h"
#include "tools/Generator.h"

namespace {

namespace fs = std::filesystem;
using tables_test::GeneratedSet;
using tables_test::RecordsOf;
using tables_test::RecordsOfKind;

// The automatic-betting window as the import sees it: a window named "frmAutoHandle" with an
// invokable AddLog.
class FakeAutoHandle : public QWidget {
  Q_OBJECT
 public:
  FakeAutoHandle() { setObjectName(QStringLiteral("frmAutoHandle")); }

  // The slot of the automatic-betting window by which the import windows add a line.
  Q_INVOKABLE void AddLinkLog(const QString& text) { lines.push_back(text.toStdString()); }

  std::vector<std::string> lines;
};

constexpr platform::Date kToday{std::chrono::year{2024}, std::chrono::month{12}, std::chrono::day{22}};

// One side of the program: its import window, its link root and its generated area.
enum class Side { Central, Local };

class LinkSokuho : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    set_ = new GeneratedSet("fenlow-live", 7, [](gen::GeneratorOptions& o) {
      o.banei = false;
      o.variations = false;
      o.today = kToday;
    });
  }
  static void TearDownTestSuite() {
    delete set_;
    set_ = nullptr;
  }

  // Each test gets its own copy of the link roots: tests add faults and records to them. The
  // links answer the whole download at the first status call.
  void SetUp() override { program_ = std::make_unique<linktest::LinkProgramFolder>(set_, 0); }

  void TearDown() override {
    jv_.reset();
    nv_.reset();
    program_.reset();
  }

  TfrmLinkImport& Window(Side side) {
    if (side == Side::Central) {
      if (!jv_) jv_ = std::make_unique<TfrmJVLink>(nullptr);
      return *jv_;
    }
    if (!nv_) nv_ = std::make_unique<TfrmNVLink>(nullptr);
    return *nv_;
  }
  TfrmJVLink& JV() { return static_cast<TfrmJVLink&>(Window(Side::Central)); }

  static const char* Area(Side side) { return side == Side::Central ? "central" : "local"; }
  fs::path LinkRoot(Side side) const { return program_->Root(side == Side::Central); }
  fs::path LiveFile(Side side, const std::string& dataKind, const std::string& key) const {
    return LinkRoot(side) / "rt" / dataKind / (key + ".txt");
  }
  std::string Day() const { return set_->manifest.Cell("central", "live.key"); }
  // The first race of the side that has finished today, as yyyymmdd + course + race.
  std::string FinishedRace(Side side) const { return set_->manifest.Cell(Area(side), "live.finished.race"); }
  fs::path DayFile(Side side, const std::string& kind) const {
    return fs::path(Config->DatabaseDir) / (side == Side::Central ? "JRA" : "NAR") / kind / "2024" / "1222.DAT";
  }
  fs::path SokuhoFolder() const { return fs::path(Config->ProgramDir) / "Sokuho" / Day(); }

  void AddLinkFault(Side side, const std::string& entry) {
    program_->WriteLinkIni(side == Side::Central, "[Fault]\r\n" + entry + "\r\n");
  }
  void RemoveLinkFaults(Side side) { program_->WriteLinkIni(side == Side::Central, ""); }

  std::int64_t Count(const std::string& table) { return program_->Count(linktest::Db::Race, table); }
  std::string Memo(Side side) { return Window(side).memLog->toPlainText().toStdString(); }

  platform::ScopedScriptedDialogs dialogs_;
  std::unique_ptr<linktest::LinkProgramFolder> program_;
  std::unique_ptr<TfrmJVLink> jv_;
  std::unique_ptr<TfrmNVLink> nv_;

  static GeneratedSet* set_;
};

GeneratedSet* LinkSokuho::set_ = nullptr;

// The file names a set of live line records go to, with their line counts.
std::map<std::string, std::size_t> LineFiles(const std::vector<std::string>& records) {
  std::map<std::string, std::size_t> files;
  for (const std::string& r : records) {
    const std::string kind = r.substr(0, 2);
    if (kind != "WH" && kind != "WE" && kind != "AV" && kind != "JC") continue;
    ++files[kind + r.substr(19, 2) + (kind == "WE" ? "" : r.substr(25, 2)) + ".dat"];
  }
  return files;
}

// The rows that records of one kind make: a later record of the same race (and horse number)
// replaces the earlier one, as the local day's results follow its entries.
std::size_t DistinctRows(const std::vector<std::string>& records, std::size_t keyLength) {
  std::set<std::string> keys;
  for (const std::string& r : records) keys.insert(r.substr(11, keyLength));
  return keys.size();
}

std::map<std::string, std::size_t> FolderFiles(const fs::path& folder) {
  std::map<std::string, std::size_t> files;
  if (!fs::exists(folder)) return files;
  for (const auto& f : fs::directory_iterator(folder)) files[f.path().filename().string()] = RecordsOf(f.path()).size();
  return files;
}

// ---- The day-level fetch ---------------------------------------------------------------------

TEST_F(LinkSokuho, MeetingDayWritesLiveRowsAndTheLiveDayFolder) {
  for (Side side : {Side::Central, Side::Local}) {
    SCOPED_TRACE(Area(side));
    // The race rows come from the results (central) or from the entries on (local).
    const std::string raceSpec = side == Side::Central ? "0B12" : "0B15";
    const auto races = RecordsOf(LiveFile(side, raceSpec, Day()));
    ASSERT_FALSE(races.empty());
    std::vector<std::string> lines = RecordsOf(LiveFile(side, "0B11", Day()));
    for (const std::string& r : RecordsOf(LiveFile(side, "0B14", Day()))) lines.push_back(r);
    const auto expectedFiles = LineFiles(lines);
    ASSERT_FALSE(expectedFiles.empty());

    const std::int64_t racesBefore = Count("レース詳細");
    EXPECT_EQ(Window(side).RequestSokuhoInfo(kToday), 0) << Memo(side);
    EXPECT_EQ(Window(side).RunState, 0);
    EXPECT_EQ(Count("レース詳細") - racesBefore,
              static_cast<std::int64_t>(DistinctRows(RecordsOfKind(LiveFile(side, raceSpec, Day()), "RA"), 16)));
    // Each fetch of a day replaces the whole folder with its own lines.
    EXPECT_EQ(FolderFiles(SokuhoFolder()), expectedFiles);
    EXPECT_NE(Memo(side).find("> 読込処理終了"), std::string::npos);
  }
  // Only the local day delivers runners of every race, from the entry list on.
  EXPECT_EQ(Count("馬毎レース情報"),
            static_cast<std::int64_t>(DistinctRows(RecordsOfKind(LiveFile(Side::Central, "0B12", Day()), "SE"), 19) +
                                      DistinctRows(RecordsOfKind(LiveFile(Side::Local, "0B15", Day()), "SE"), 19)));

  // The local start-time change reached the race row that the entries of the same fetch made.
  const std::string changed = set_->manifest.Cell("local", "live.startChange.race");
  ASSERT_FALSE(changed.empty());
  platform::DbStatement s = dmdKV->conRace.Prepare(
      "SELECT 発走時刻 FROM レース詳細 WHERE 開催年月日 = ?1 AND 競馬場コード = ?2 AND レース番号 = ?3");
  s.Bind(1, platform::DbValue(kToday)).Bind(2, platform::DbValue(changed.substr(8, 2)));
  s.Bind(3, platform::DbValue(std::stoi(changed.substr(10, 2))));
  ASSERT_TRUE(s.Step());
  EXPECT_EQ(s.GetText(0), set_->manifest.Cell("local", "live.startChange.start"));
}

TEST_F(LinkSokuho, ReadErrorRollsBackTheDayAndReachesTheAutoHandleLog) {
  const struct {
    Side side;
    const char* line;
  } cases[] = {{Side::Central, "速報レース情報(成績確定後）取得エラー：-900"},
               {Side::Local, "速報レース情報(出走馬名表～）取得エラー：-900"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Area(c.side));
    FakeAutoHandle autoHandle;
    // The first record is reflected, the second read fails.
    AddLinkFault(c.side, "Read=2,-403");
    const std::int64_t racesBefore = Count("レース詳細");
    const auto folderBefore = FolderFiles(SokuhoFolder());
    EXPECT_EQ(Window(c.side).RequestSokuhoInfo(kToday), kImportFailure);
    EXPECT_EQ(Window(c.side).RunState, -1);
    EXPECT_EQ(Count("レース詳細"), racesBefore) << "the live transaction is rolled back";
    EXPECT_EQ(FolderFiles(SokuhoFolder()), folderBefore);
    EXPECT_EQ(autoHandle.lines, std::vector<std::string>{c.line});
    const std::string memo = Memo(c.side);
    EXPECT_NE(memo.find(" エラー-403"), std::string::npos) << memo;
    EXPECT_NE(memo.find("> 読込処理中にエラー"), std::string::npos) << memo;

    // Once the link reads again, the same day comes in whole.
    RemoveLinkFaults(c.side);
    EXPECT_EQ(Window(c.side).RequestSokuhoInfo(kToday), 0);
    EXPECT_GT(Count("レース詳細"), racesBefore);
    EXPECT_EQ(autoHandle.lines.size(), 1u);
  }
}

TEST_F(LinkSokuho, ExceptionInsideTheLinkLeavesNothingOpen) {
  for (Side side : {Side::Central, Side::Local}) {
    SCOPED_TRACE(Area(side));
    const std::int64_t racesBefore = Count("レース詳細");
    AddLinkFault(side, "Read=3,throw");
    EXPECT_EQ(Window(side).GetSokuhoRace(kToday), kImportFailure);
    EXPECT_EQ(Count("レース詳細"), racesBefore);
    // Neither the link nor the live transaction stays open for the next fetch.
    RemoveLinkFaults(side);
    EXPECT_EQ(Window(side).GetSokuhoRace(kToday), 0);
    EXPECT_EQ(Count("レース詳細") - racesBefore,
              static_cast<std::int64_t>(RecordsOfKind(LiveFile(side, "0B12", Day()), "RA").size()));
  }
}

TEST_F(LinkSokuho, UnhandledKindFailsTheCentralFetchAndIsSkippedByTheLocalOne) {
  const struct {
    Side side;
    int answer;
    bool rows;
  } cases[] = {{Side::Central, kImportFailure, false}, {Side::Local, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Area(c.side));
    // A record of a kind without a live handler ends the day's results.
    const fs::path file = LiveFile(c.side, "0B12", Day());
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(file, bytes));
    ASSERT_TRUE(platform::WriteFileAtomically(file, bytes + "OA7" + std::string(688, '0') + "\r\n"));
    const std::int64_t racesBefore = Count("レース詳細");
    EXPECT_EQ(Window(c.side).GetSokuhoRace(kToday), c.answer);
    EXPECT_EQ(Window(c.side).RunState, c.rows ? 0 : -1);
    EXPECT_EQ(Count("レース詳細") - racesBefore,
              c.rows ? static_cast<std::int64_t>(RecordsOfKind(file, "RA").size()) : 0);
  }
}

// A live race record whose race date is no date is refused alone: the fetch keeps every other
// record of the day and answers 0, and the error entry names the record.
TEST_F(LinkSokuho, ARecordWithoutARaceDateFailsOnlyItself) {
  for (Side side : {Side::Central, Side::Local}) {
    SCOPED_TRACE(Area(side));
    const fs::path file = LiveFile(side, "0B12", Day());
    const auto records = RecordsOf(file);
    ASSERT_GE(records.size(), 2u);
    std::string broken = RecordsOfKind(file, "RA").front();
    broken.replace(11, 8, "20241232");
    std::string bytes = records.front() + broken;
    for (std::size_t i = 1; i < records.size(); ++i) bytes += records[i];
    ASSERT_TRUE(platform::WriteFileAtomically(file, bytes));
    program_->dm().conRace.Execute("DELETE FROM レース詳細");

    EXPECT_EQ(Window(side).GetSokuhoRace(kToday), 0) << Memo(side);
    EXPECT_EQ(Window(side).RunState, 0);
    EXPECT_EQ(Count("レース詳細"), static_cast<std::int64_t>(RecordsOfKind(file, "RA").size()) - 1);
    const std::string log = program_->LogText();
    EXPECT_NE(log.find(std::string("処理 : ") + (side == Side::Central ? "ClassTablesJV" : "ClassTablesNV") +
                       " - ReflectRA\r\n内容 : the race date (characters 12-19) is no date"),
              std::string::npos)
        << log;
  }
}

// A read error of a live fetch names that fetch's file, not the file an earlier fetch read.
TEST_F(LinkSokuho, AReadErrorNamesTheFetchsOwnFile) {
  for (Side side : {Side::Central, Side::Local}) {
    SCOPED_TRACE(Area(side));
    const std::string race = FinishedRace(side);
    ASSERT_EQ(Window(side).GetSokuhoOdds(race.substr(8, 2), static_cast<std::uint8_t>(std::stoi(race.substr(10, 2))),
                                         kToday),
              0);
    AddLinkFault(side, "Read=1,-403");
    EXPECT_EQ(Window(side).GetSokuhoRace(kToday), kImportFailure);
    RemoveLinkFaults(side);
    const std::string memo = Memo(side);
    EXPECT_NE(memo.find("> " + Day() + ".txt エラー-403"), std::string::npos) << memo;
    EXPECT_EQ(memo.find("> " + race + ".txt エラー-403"), std::string::npos) << memo;
  }
}

// ---- Per-race fetches into day files ---------------------------------------------------------

TEST_F(LinkSokuho, OddsOfARaceGoToItsOddsDayFiles) {
  for (Side side : {Side::Central, Side::Local}) {
    SCOPED_TRACE(Area(side));
    const std::string race = FinishedRace(side);
    ASSERT_EQ(race.size(), 12u);
    const std::string course = race.substr(8, 2);
    const auto number = static_cast<std::uint8_t>(std::stoi(race.substr(10, 2)));

    // No live odds for a race that does not run: the raw no-data answer, nothing written.
    EXPECT_EQ(Window(side).GetSokuhoOdds(course, 99, kToday), -1);
    EXPECT_FALSE(fs::exists(DayFile(side, "O1")));

    EXPECT_EQ(Window(side).GetSokuhoOdds(course, number, kToday), 0) << Memo(side);
    for (const char* kind : {"O1", "O2", "O3", "O4", "O5", "O6"}) {
      SCOPED_TRACE(kind);
      const auto records = RecordsOfKind(LiveFile(side, "0B30", race), kind);
      ASSERT_EQ(records.size(), 1u);
      const auto lines = RecordsOf(DayFile(side, kind));
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], records[0]) << "the day-file line is the record as delivered";
    }
  }
}

TEST_F(LinkSokuho, StopDuringTheReadAnswersStoppedAndMergesNothing) {
  TfrmLinkImport& window = Window(Side::Central);
  const std::string race = FinishedRace(Side::Central);
  dialogs_->SetOnProcessMessages([&window] { window.RunState = 9; });
  EXPECT_EQ(window.GetSokuhoOdds(race.substr(8, 2), static_cast<std::uint8_t>(std::stoi(race.substr(10, 2))), kToday),
            kImportStopped);
  dialogs_->SetOnProcessMessages(nullptr);
  EXPECT_FALSE(fs::exists(DayFile(Side::Central, "O1")));
  EXPECT_NE(Memo(Side::Central).find("> 読込処理キャンセル"), std::string::npos);
}

TEST_F(LinkSokuho, MiningOfARaceAndOfADayGoToTheMiningDayFiles) {
  const std::string race = FinishedRace(Side::Central);
  const std::string course = race.substr(8, 2);
  const auto number = static_cast<std::uint8_t>(std::stoi(race.substr(10, 2)));

  EXPECT_EQ(JV().GetSokuhoMining("0B13", course, number, kToday), 0);
  EXPECT_EQ(RecordsOf(DayFile(Side::Central, "DM")), RecordsOfKind(LiveFile(Side::Central, "0B13", race), "DM"));
  EXPECT_FALSE(fs::exists(DayFile(Side::Central, "TM")));
  EXPECT_EQ(JV().GetSokuhoMining("0B17", course, 99, kToday), -1);

  EXPECT_EQ(JV().GetSokuhoMiningData(kToday), 0);
  for (const auto& [kind, dataKind] : {std::pair{"DM", "0B13"}, std::pair{"TM", "0B17"}}) {
    SCOPED_TRACE(kind);
    const auto records = RecordsOfKind(LiveFile(Side::Central, dataKind, Day()), kind);
    ASSERT_GT(records.size(), 1u);
    // One line per race of the day, whatever the order of the live file.
    const auto lines = RecordsOf(DayFile(Side::Central, kind));
    EXPECT_EQ(std::multiset<std::string>(lines.begin(), lines.end()),
              std::multiset<std::string>(records.begin(), records.end()));
  }
}

// ---- The local user's run -------------------------------------------------------------------

TEST_F(LinkSokuho, LocalNormalRunEndsWithTodaysLiveRaces) {
  TfrmLinkImport& window = Window(Side::Local);
  window.SetShoriKubun(0);
  window.btnExecDownloadClick();
  const std::string memo = Memo(Side::Local);
  const auto start = memo.find("地方競馬DATA速報系データ インポート開始");
  ASSERT_NE(start, std::string::npos) << memo;
  EXPECT_NE(memo.find("地方競馬DATA速報系データ インポート終了", start), std::string::npos) << memo;
  EXPECT_LT(memo.find("地方競馬 蓄積系データ インポート終了"), start);

  // Today's results exist only as live data: a payout row of a race run today proves the import.
  const std::string race = FinishedRace(Side::Local);
  platform::DbStatement s =
      dmdKV->conRace.Prepare("SELECT count(*) FROM 払戻 WHERE 開催年月日 = ?1 AND 競馬場コード = ?2 AND レース番号 = ?3");
  s.Bind(1, platform::DbValue(kToday)).Bind(2, platform::DbValue(race.substr(8, 2)));
  s.Bind(3, platform::DbValue(std::stoi(race.substr(10, 2))));
  ASSERT_TRUE(s.Step());
  EXPECT_EQ(s.GetInt64(0), 1);
}

}  // namespace

#include "FormLinkSokuhoTest.moc"
