/*
 * Runs TSokuhoStore for both sides, Central and Local, against a temporary race database and day
 * folder. Database records go through OpenSokuhoTables, ReflectSokuhoRecord and CloseSokuhoTables,
 * which commits or rolls back one live transaction. Live line records are gathered in memory
 * between BeginSokuhoText and WriteSokuhoText, which replaces the files of the day. The tests read
 * the result back over a second connection, conRace, so they see only what was committed. Answers
 * are 0 for done or passed over, and negative codes for refusals and failures.
 */
#include "import/ClassSokuhoStore.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/UnitDBUtility.h"
#include "import/RecordField.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Side = TSokuhoStore::Side;
using platform::Date;
using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

constexpr char kRaceDate[] = "20240519";
const Date kRaceDay{year(2024), month(5), day(19)};
constexpr char kStoredMade[] = "20240518";  // creation date of every stored row of the tests
constexpr char kOlder[] = "20240517";
// Eight blanks, the full width of a date field, so the fields after it keep their positions.
constexpr char kBlankDate[] = "        ";

// A record of the kind: blanks, the kind at 1-2, the fields at their positions, CR LF at the end.
std::string Rec(std::string_view kind, std::size_t length,
                std::initializer_list<std::pair<std::size_t, std::string_view>> fields) {
  // The length includes CR LF, hence the 2 taken off here and added again at the end. Positions
  // count from 1: a field at 26 starts at index 25. A text that ran past the body would lengthen
  // the record, so fields must fit inside it.
  std::string r(length - 2, ' ');
  r.replace(0, 2, kind);
  for (const auto& [pos, text] : fields) r.replace(pos - 1, text.size(), text);
  return r + "\r\n";
}

// The start time 1540 differs from the 1530 that StoreRow puts into a stored row. Course and race
// can be varied so that a test can aim at a row other than race 11.
std::string RA(std::string_view kubun, std::string_view made, std::string_view course = "05",
               std::string_view race = "11") {
  return Rec("RA", 1272, {{3, kubun}, {4, made}, {12, kRaceDate}, {20, course}, {26, race}, {874, "1540"}});
}
// The runner is keyed by the horse number at 29-30. The registration number at 31-40 is strict in
// the writer, so letters in it fail later than letters in the horse number do.
std::string SE(std::string_view kubun, std::string_view made, std::string_view horse = "03",
               std::string_view ketto = "2019104321") {
  return Rec("SE", 555, {{3, kubun}, {4, made}, {12, kRaceDate}, {20, "05"}, {26, "11"}, {29, horse}, {31, ketto}});
}
// The nine digits at 105-113 read as 350, the amount the payout test looks for.
std::string HR(std::string_view kubun, std::string_view made, std::string_view race = "11") {
  return Rec("HR", 719, {{3, kubun}, {4, made}, {12, kRaceDate}, {20, "05"}, {26, race}, {105, "000000350"}});
}
std::string TC(std::string_view time, std::string_view race = "11") {
  return Rec("TC", 45, {{3, "1"}, {4, kRaceDate}, {12, kRaceDate}, {20, "05"}, {26, race}, {36, time}});
}
std::string CC(std::string_view distance, std::string_view track) {
  return Rec("CC", 50, {{3, "1"}, {4, kRaceDate}, {12, kRaceDate}, {20, "05"}, {26, "11"}, {36, distance}, {40, track}});
}
// A live line record; `tail` marks the line at character 30 so that lines of one file differ.
std::string Line(std::string_view kind, std::string_view course, std::string_view race, std::string_view tail = "x") {
  // Full record lengths with CR LF; the last value, 161, serves JC. Tests that count bytes rely on
  // them: a JC line is 159 characters without its line end.
  const std::size_t length = kind == "WE" ? 42 : kind == "WH" ? 847 : kind == "AV" ? 78 : 161;
  // WE has no race number, so the race argument is ignored for it.
  if (kind == "WE") return Rec(kind, length, {{3, "1"}, {4, kRaceDate}, {12, kRaceDate}, {20, course}, {30, tail}});
  return Rec(kind, length, {{3, "1"}, {4, kRaceDate}, {12, kRaceDate}, {20, course}, {26, race}, {30, tail}});
}
std::string WithoutCrLf(const std::string& record) { return record.substr(0, record.size() - 2); }

template <typename T>
T Ok(FieldResult<T> field) {
  if (!field) throw std::runtime_error("field does not convert");
  return field.value;
}

// Stand-ins for the record stores' column writers: the key, the head of the record and one
// column more per kind, with strict numbers failing as the stores' writers fail.
void WriteHead(platform::DbTable& row, std::string_view rec) {
  row.Set("データ区分", Ok(FieldAsIs(rec, 3, 3)));
  // A creation date may be missing and is then stored as NULL. The race date below is taken as
  // present: the store has to refuse a record without one before it calls a writer.
  const auto made = Ok(FieldDate(rec, 4, 11));
  if (made) row.Set("データ作成年月日", *made); else row.SetNull("データ作成年月日");
  row.Set("開催年月日", *Ok(FieldDate(rec, 12, 19)));
  row.Set("競馬場コード", Ok(FieldAsIs(rec, 20, 21)));
  row.Set("レース番号", Ok(FieldStrictNumber(rec, 26, 27)));
}
// Designated initialisers must follow the order in which the members are declared. Each writer
// only sets columns on the row it is given; finding the row and applying the live rule is left to
// the store.
TSokuhoStore::ColumnWriters TestWriters() {
  return {
      .RA = [](platform::DbTable& row, std::string_view rec) {
        WriteHead(row, rec);
        row.Set("発走時刻", Ok(FieldAsIs(rec, 874, 877)));
      },
      .SE = [](platform::DbTable& row, std::string_view rec) {
        WriteHead(row, rec);
        row.Set("馬番", Ok(FieldStrictNumber(rec, 29, 30)));
        row.Set("血統登録番号", Ok(FieldStrictNumber(rec, 31, 40)));
      },
      .HR = [](platform::DbTable& row, std::string_view rec) {
        WriteHead(row, rec);
        row.Set("単勝払戻払戻金1", Ok(FieldNumber(rec, 105, 113)));
      },
  };
}

std::string ReadFile(const fs::path& file) {
  std::string bytes;
  EXPECT_TRUE(platform::ReadWholeFile(file, bytes)) << file;
  return bytes;
}

std::set<std::string> FilesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class SokuhoStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is held at 15:00 on the race day, so the pause in WriteSokuhoText shows up as a
    // step of this clock.
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 19, 15, 0));
    fs::create_directories(tmp_.path() / "Log");
    log_ = std::make_unique<TErrorLog>(tmp_.path());
    log_->SetShowDialog(0);
    ErrorLog = log_.get();

    dm_ = std::make_unique<TdmdKV>();
    dmdKV = dm_.get();
    const fs::path raceDb = tmp_.path() / "db" / "race.mdb";
    CreateDatabaseFile(raceDb, DatabaseKind::Race);
    dm_->conRace.Open(raceDb);
    // Counts every write into a race-detail row, so that "writes nothing" can be seen.
    dm_->conRace.Execute(
        "CREATE TABLE 更新回数 (n INTEGER); INSERT INTO 更新回数 VALUES (0);"
        "CREATE TRIGGER 更新を数える AFTER UPDATE ON レース詳細 BEGIN UPDATE 更新回数 SET n = n + 1; END;");
    // Both connections open the same file. conRace plays the stored import and serves the checks,
    // while conSokuhoRace carries the live transaction, which lets the tests see isolation and
    // lock conflicts between the two.
    dm_->conSokuhoRace.Open(raceDb);
  }
  void TearDown() override {
    dmdKV = nullptr;
    ErrorLog = nullptr;
    platform::Clock::ReleaseForTest();
  }

  // The store is given the day text of its own side, so a test can save that object afterwards and
  // look at the files.
  std::unique_ptr<TSokuhoStore> MakeStore(Side side) {
    return std::make_unique<TSokuhoStore>(side, tmp_.path(), side == Side::Central ? central_ : local_, TestWriters());
  }

  // Stored rows, written through the stored-data connection as the stored import leaves them.
  void StoreRow(const std::string& table, std::string_view kubun, int horse = 0) {
    // All three statements take the data kind and the creation date as their two parameters, so
    // one Bind chain serves them all. The date bound is kStoredMade in the database's form. The
    // horse number matters for the runner table only.
    std::string sql = "INSERT INTO " + table +
                      " (データ区分, データ作成年月日, 開催年月日, 競馬場コード, レース番号, 発走時刻) "
                      "VALUES (?, ?, '2024-05-19', '05', 11, '1530')";
    if (table == "馬毎レース情報") {
      sql = "INSERT INTO 馬毎レース情報 (データ区分, データ作成年月日, 開催年月日, 競馬場コード, レース番号, 馬番) "
            "VALUES (?, ?, '2024-05-19', '05', 11, " + std::to_string(horse) + ")";
    } else if (table == "払戻") {
      sql = "INSERT INTO 払戻 (データ区分, データ作成年月日, 開催年月日, 競馬場コード, レース番号) "
            "VALUES (?, ?, '2024-05-19', '05', 11)";
    }
    dm_->conRace.Prepare(sql).Bind(1, std::string(kubun)).Bind(2, "2024-05-18").Run();
  }
  // データ区分 of the race's row (horse: the runner's row), read on the stored-data connection.
  std::optional<std::string> Kubun(const std::string& table, int horse = -1, int race = 11) {
    std::string sql = "SELECT データ区分 FROM " + table + " WHERE 開催年月日 = '2024-05-19' AND 競馬場コード = '05' AND レース番号 = ?";
    // Horse 0 is a real value in the runner tests, so -1 stands for "no horse condition".
    if (horse >= 0) sql += " AND 馬番 = " + std::to_string(horse);
    platform::DbStatement s = dm_->conRace.Prepare(sql);
    s.Bind(1, race);
    if (!s.Step()) return std::nullopt;
    std::string kubun = s.GetText(0);
    s.Reset();
    return kubun;
  }
  std::int64_t Scalar(const std::string& sql) {
    platform::DbStatement s = dm_->conRace.Prepare(sql);
    EXPECT_TRUE(s.Step()) << sql;
    const std::int64_t value = s.GetInt64(0);
    s.Reset();
    return value;
  }
  std::string RaceText(const std::string& column) {
    platform::DbStatement s = dm_->conRace.Prepare("SELECT \"" + column + "\" FROM レース詳細 WHERE レース番号 = 11");
    EXPECT_TRUE(s.Step());
    std::string text = s.GetText(0);
    s.Reset();
    return text;
  }
  // One record through a whole live fetch: open, reflect, commit.
  int Reflect(TSokuhoStore& store, const std::string& record) {
    // Commits even if the record was refused. A check on the row afterwards therefore shows what
    // the store wrote, with no rollback to hide it.
    EXPECT_EQ(store.OpenSokuhoTables(), 0);
    const int result = store.ReflectSokuhoRecord(record);
    EXPECT_EQ(store.CloseSokuhoTables(1), 0);
    return result;
  }
  std::string LogText() {
    // Frees the log so that it is written out, and leaves ErrorLog null. Call it after the last
    // store action of a test.
    const fs::path path = log_->GetLogFileName();
    ErrorLog = nullptr;
    log_.reset();
    std::string bytes;
    platform::ReadWholeFile(path, bytes);
    return platform::SjisToUtf8(bytes);
  }
  fs::path DayFolder() const { return tmp_.path() / "Sokuho" / kRaceDate; }

  platform::ScopedScriptedDialogs dialogs_;
  // tmp_ has to stand above central_ and local_, whose initialisers use its path. It is also
  // destroyed after the log and the database, which have files in it.
  TempDir tmp_;
  std::unique_ptr<TErrorLog> log_;
  std::unique_ptr<TdmdKV> dm_;
  TDayText central_{(tmp_.path() / "db/").string(), TDayText::Side::Central};
  TDayText local_{(tmp_.path() / "db/").string(), TDayText::Side::Local};
};

// ---- The dispatcher ------------------------------------------------------------------------

TEST_F(SokuhoStoreTest, DispatcherAnswersByKindAndSide) {
  struct Case {
    Side side;
    std::string record;
    int expected;
  };
  const std::string dm = Rec("DM", 303, {{3, "1"}, {4, kRaceDate}, {12, kRaceDate}, {20, "05"}, {26, "11"}});
  const std::string tm = Rec("TM", 141, {{3, "1"}, {4, kRaceDate}, {12, kRaceDate}, {20, "05"}, {26, "11"}});
  const std::string oa = Rec("OA", 693, {{3, "1"}, {4, kRaceDate}, {12, kRaceDate}, {20, "30"}, {26, "11"}});
  // -903 means that this side does not take the kind. DM and TM are taken by Central only; an
  // unknown kind and an empty record get the same answer. No tables are opened here, so none of
  // these answers depends on a transaction.
  const std::vector<Case> cases = {
      {Side::Central, dm, 0},       {Side::Local, dm, -903},   {Side::Central, tm, 0},
      {Side::Local, tm, -903},      {Side::Local, oa, -903},   {Side::Central, Rec("UM", 1609, {}), -903},
      {Side::Local, Rec("ZZ", 30, {}), -903}, {Side::Central, "", -903},
      {Side::Local, Line("WE", "30", ""), 0},
  };
  for (const Case& c : cases) {
    auto store = MakeStore(c.side);
    EXPECT_EQ(store->ReflectSokuhoRecord(c.record), c.expected) << c.record.substr(0, 2);
  }
}

TEST_F(SokuhoStoreTest, OddsGoToTheStoresDayFiles) {
  auto store = MakeStore(Side::Central);
  const std::string o1 = Rec("O1", 962, {{3, "1"}, {4, kRaceDate}, {12, kRaceDate}, {20, "05"}, {26, "11"}});
  EXPECT_EQ(store->ReflectSokuhoRecord(o1), 0);
  central_.SaveDayText();
  // The path splits the date 20240519 into the folder 2024 and the file name 0519. The record is
  // stored without its own line end and with one CR LF after it.
  EXPECT_EQ(ReadFile(tmp_.path() / "db" / "JRA" / "O1" / "2024" / "0519.DAT"), WithoutCrLf(o1) + "\r\n");
}

// ---- The live rule of race details, runners and payouts -----------------------------------

struct RuleCase {
  const char* name;
  Side side;
  std::optional<std::string> stored;  // データ区分 of the stored row; none: no row
  std::string kubun;                  // data kind of the record
  std::string made;                   // its creation date
  int expected;
  std::optional<std::string> after;   // the row afterwards; none: no row
};

// A record is compared with the stored creation date 20240518: 20240517 loses with -907, the same
// day replaces. A date that cannot be read loses against a stored row too. Kind 0 deletes, kind 9
// changes an existing row but creates none, and only Central passes over 1 and B.
TEST_F(SokuhoStoreTest, LiveRaceDetailRule) {
  const std::vector<RuleCase> cases = {
      {"central passes over 1", Side::Central, "2", "1", kRaceDate, 0, "2"},
      {"central passes over B", Side::Central, std::nullopt, "B", kRaceDate, 0, std::nullopt},
      {"local stores B", Side::Local, std::nullopt, "B", kRaceDate, 0, "B"},
      {"local stores 1", Side::Local, "2", "1", kRaceDate, 0, "1"},
      {"older record", Side::Central, "2", "7", kOlder, -907, "2"},
      {"unreadable creation date", Side::Central, "2", "7", kBlankDate, -907, "2"},
      {"unreadable creation date, local", Side::Local, "A", "7", "2024x518", -907, "A"},
      {"equal date replaces", Side::Central, "2", "7", kStoredMade, 0, "7"},
      {"9 without a row", Side::Central, std::nullopt, "9", kRaceDate, 0, std::nullopt},
      {"9 over a row", Side::Central, "2", "9", kRaceDate, 0, "9"},
      {"0 deletes", Side::Central, "2", "0", kRaceDate, 0, std::nullopt},
      {"0 without a row", Side::Local, std::nullopt, "0", kRaceDate, 0, std::nullopt},
      {"A is an ordinary kind live", Side::Central, "7", "A", kStoredMade, 0, "A"},
      {"new race", Side::Central, std::nullopt, "2", kRaceDate, 0, "2"},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from an empty table and a new store, so no row or state is handed from one
    // case to the next.
    dm_->conRace.Execute("DELETE FROM レース詳細");
    if (c.stored) StoreRow("レース詳細", *c.stored);
    auto store = MakeStore(c.side);
    EXPECT_EQ(Reflect(*store, RA(c.kubun, c.made)), c.expected);
    EXPECT_EQ(Kubun("レース詳細"), c.after);
  }
}

// Runners follow the race rule for B, age and kind 0. The sides differ on horse number 00, which
// Local passes over and Central stores as horse 0. A registration number of zeros is no obstacle,
// but a horse number with a letter gives -900.
TEST_F(SokuhoStoreTest, LiveRunnerRule) {
  struct Case {
    const char* name;
    Side side;
    std::optional<std::string> stored;
    std::string record;
    int expected;
    int horse;
    std::optional<std::string> after;
  };
  const std::vector<Case> cases = {
      {"central passes over B", Side::Central, std::nullopt, SE("B", kRaceDate), 0, 3, std::nullopt},
      {"local stores B", Side::Local, std::nullopt, SE("B", kRaceDate), 0, 3, "B"},
      {"older record", Side::Local, "2", SE("7", kOlder), -907, 3, "2"},
      {"replaces", Side::Central, "2", SE("7", kRaceDate), 0, 3, "7"},
      {"0 deletes", Side::Central, "2", SE("0", kRaceDate), 0, 3, std::nullopt},
      {"local passes over horse 0", Side::Local, std::nullopt, SE("7", kRaceDate, "00"), 0, 0, std::nullopt},
      {"central stores horse 0", Side::Central, std::nullopt, SE("7", kRaceDate, "00"), 0, 0, "7"},
      {"registration number 0 is stored", Side::Central, std::nullopt, SE("7", kRaceDate, "03", "0000000000"), 0, 3, "7"},
      {"horse number not a number", Side::Central, std::nullopt, SE("7", kRaceDate, "a3"), -900, 3, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dm_->conRace.Execute("DELETE FROM 馬毎レース情報");
    // The stored runner is horse 3, the default of SE, so the record meets this row. The horse
    // field of the case says which runner to look up afterwards.
    if (c.stored) StoreRow("馬毎レース情報", *c.stored, 3);
    auto store = MakeStore(c.side);
    EXPECT_EQ(Reflect(*store, c.record), c.expected);
    EXPECT_EQ(Kubun("馬毎レース情報", c.horse), c.after);
  }
}

// Kind 9 deletes a payout, unlike a race detail, where it is stored. The age rule comes first: a 9
// made on 20240517 leaves the row of 20240518 in place. A letter kind can only append; over an
// existing row it fails with -900 and the row stays.
TEST_F(SokuhoStoreTest, LivePayoutRule) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    std::string record;
    int expected;
    std::optional<std::string> after;
  };
  const std::vector<Case> cases = {
      {"9 deletes", "2", HR("9", kRaceDate), 0, std::nullopt},
      {"9 loses against a newer row", "2", HR("9", kOlder), -907, "2"},
      {"9 without a row", std::nullopt, HR("9", kRaceDate), 0, std::nullopt},
      {"0 without a row", std::nullopt, HR("0", kRaceDate), 0, std::nullopt},
      {"digit updates", "1", HR("2", kRaceDate), 0, "2"},
      {"letter over a row fails", "1", HR("A", kRaceDate), -900, "1"},
      {"letter without a row appends", std::nullopt, HR("A", kRaceDate), 0, "A"},
      {"race number not a number", std::nullopt, HR("2", kRaceDate, "1x"), -900, std::nullopt},
  };
  // The same rule on both sides.
  for (Side side : {Side::Central, Side::Local}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      dm_->conRace.Execute("DELETE FROM 払戻");
      if (c.stored) StoreRow("払戻", *c.stored);
      auto store = MakeStore(side);
      EXPECT_EQ(Reflect(*store, c.record), c.expected);
      EXPECT_EQ(Kubun("払戻"), c.after);
      // Only these cases end with a row filled by the writer. A row that outlived a refusal came
      // from StoreRow, which sets no amount.
      if (c.expected == 0 && c.after) {
        EXPECT_EQ(Scalar("SELECT 単勝払戻払戻金1 FROM 払戻"), 350);  // written by the store's writer
      }
    }
  }
}

TEST_F(SokuhoStoreTest, FailuresAreLoggedUnderTheStoresLabels) {
  auto central = MakeStore(Side::Central);
  auto local = MakeStore(Side::Local);
  ASSERT_EQ(central->OpenSokuhoTables(), 0);
  // The failures happen at different depths, and the log labels tell them apart. The horse number
  // x3 fails in ReflectSE, before any writer, while the letters in the registration number fail
  // inside the writer and are logged under UpdateSE.
  EXPECT_EQ(local->ReflectSokuhoRecord(SE("7", kRaceDate, "x3")), -900);
  EXPECT_EQ(central->ReflectSokuhoRecord(SE("7", kRaceDate, "03", "12345abcde")), -900);  // the writer fails
  EXPECT_EQ(central->ReflectSokuhoRecord(RA("7", kRaceDate).substr(0, 300)), -900);     // cut record
  // No race has 30 February: refused alone (answer 0), logged all the same.
  EXPECT_EQ(central->ReflectSokuhoRecord(Rec("RA", 1272, {{3, "7"}, {12, "20240230"}})), 0);
  // Cut at 30 characters, the record ends before the start time at 36-39.
  EXPECT_EQ(central->ReflectSokuhoRecord(TC("1540").substr(0, 30)), -900);
  EXPECT_EQ(central->CloseSokuhoTables(0), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM 馬毎レース情報") + Scalar("SELECT COUNT(*) FROM レース詳細"), 0);

  const std::string log = LogText();
  EXPECT_NE(log.find("ClassTablesNV - ReflectSE"), std::string::npos);
  EXPECT_NE(log.find("ClassTablesJV - UpdateSE"), std::string::npos);
  // The entry holds the head of the record, SE7 with creation date 20240519 and race date
  // 20240519, and then the column and the value that failed.
  EXPECT_NE(log.find("SE72024051920240519\r\n血統登録番号 = 12345abcde"), std::string::npos);
  EXPECT_NE(log.find("ClassTablesJV - UpdateRA"), std::string::npos);  // the writer read past the cut
  EXPECT_NE(log.find("ClassTablesJV - ReflectRA"), std::string::npos);  // 30 February
  EXPECT_NE(log.find("ClassTablesJV - ReflectSokuhoTC"), std::string::npos);
}

// A record whose race date is no date belongs to no race: refused alone with an error entry,
// so that the records before and after it in the same fetch are kept.
TEST_F(SokuhoStoreTest, ARecordWithoutARaceDateIsRefusedAlone) {
  // Index 11 and length 8 are characters 12-19, the race date. The lambda takes the record by
  // value and returns a copy, so the record passed in is not changed.
  const auto noDate = [](std::string record, std::string_view date) { return record.replace(11, 8, date); };
  // One bad date per kind: 30 February, a letter O for a zero, blanks, zeros and month 13. The RA
  // and HR records name race 12 and the SE record horse 5, so a row written by mistake would raise
  // the counts checked below.
  const struct {
    std::string record;
    const char* label;
  } refused[] = {
      {noDate(RA("7", kRaceDate, "05", "12"), "20240230"), "ReflectRA"},
      {noDate(SE("7", kRaceDate, "05"), "2024O519"), "ReflectSE"},
      {noDate(HR("1", kRaceDate, "12"), "        "), "ReflectHR"},
      {noDate(TC("1545"), "00000000"), "ReflectSokuhoTC"},
      {noDate(CC("1800", "24"), "20241301"), "ReflectSokuhoCC"},
  };
  for (const Side side : {Side::Central, Side::Local}) {
    SCOPED_TRACE(side == Side::Central ? "central" : "local");
    dm_->conRace.Execute("DELETE FROM レース詳細; DELETE FROM 馬毎レース情報; DELETE FROM 払戻");
    // This is the row of race 11 that the TC and CC records would change. Its start time 1530 and
    // empty 距離 have to survive them.
    StoreRow("レース詳細", "2");
    auto store = MakeStore(side);
    // All records share one transaction. The good ones before and after the refused ones are
    // committed with it, which would not hold if a refusal ended the fetch.
    ASSERT_EQ(store->OpenSokuhoTables(), 0);
    EXPECT_EQ(store->ReflectSokuhoRecord(HR("1", kRaceDate)), 0);
    for (const auto& r : refused) EXPECT_EQ(store->ReflectSokuhoRecord(r.record), 0) << r.label;
    EXPECT_EQ(store->ReflectSokuhoRecord(SE("7", kRaceDate, "04")), 0);
    ASSERT_EQ(store->CloseSokuhoTables(1), 0);
    // The records around them are kept; the refused ones wrote nothing.
    EXPECT_EQ(Kubun("払戻"), "1");
    EXPECT_EQ(Kubun("馬毎レース情報", 4), "7");
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM 馬毎レース情報"), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM 払戻"), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM レース詳細"), 1);
    EXPECT_EQ(RaceText("発走時刻"), "1530");
    EXPECT_EQ(RaceText("距離"), "");
  }
  // Read only after both sides have run, because LogText frees the log. Every refused record must
  // then appear once under each side's prefix.
  const std::string log = LogText();
  for (const char* prefix : {"ClassTablesJV - ", "ClassTablesNV - "}) {
    for (const auto& r : refused) {
      EXPECT_NE(log.find(std::string("処理 : ") + prefix + r.label), std::string::npos) << prefix << r.label;
    }
  }
  EXPECT_NE(log.find("the race date (characters 12-19) is no date"), std::string::npos);
  // The whole record follows its entry.
  EXPECT_NE(log.find(WithoutCrLf(noDate(TC("1545"), "00000000"))), std::string::npos);
}

// ---- The live transaction ------------------------------------------------------------------

TEST_F(SokuhoStoreTest, LiveWritesAreKeptOrRolledBackWithTheTransaction) {
  // 1 commits and 0 rolls back. In both cases the transaction has to be over and the tables
  // closed, so that the next fetch can open them.
  for (const int commit : {1, 0}) {
    SCOPED_TRACE(commit);
    dm_->conRace.Execute("DELETE FROM レース詳細; DELETE FROM 払戻");
    auto store = MakeStore(Side::Central);
    ASSERT_EQ(store->OpenSokuhoTables(), 0);
    EXPECT_EQ(store->ReflectSokuhoRecord(RA("2", kRaceDate)), 0);
    EXPECT_EQ(store->ReflectSokuhoRecord(HR("2", kRaceDate)), 0);
    // Kubun reads through conRace, the other connection, and so cannot see the uncommitted row.
    EXPECT_EQ(Kubun("レース詳細"), std::nullopt);  // not seen by others before the end
    EXPECT_EQ(store->CloseSokuhoTables(commit), 0);
    EXPECT_FALSE(dm_->conSokuhoRace.InTransaction());
    EXPECT_FALSE(dm_->tblSokuhoRA.IsOpen());
    EXPECT_EQ(Kubun("レース詳細").has_value(), commit == 1);
    EXPECT_EQ(Kubun("払戻").has_value(), commit == 1);
  }
}

TEST_F(SokuhoStoreTest, RefusedWhileTheStoredImportHoldsATransaction) {
  auto store = MakeStore(Side::Central);
  // The stored import is writing race 11.
  dm_->conRace.BeginTrans();
  StoreRow("レース詳細", "2");

  EXPECT_EQ(store->OpenSokuhoTables(), -900);
  EXPECT_FALSE(dm_->conSokuhoRace.InTransaction());
  EXPECT_FALSE(dm_->tblSokuhoRA.IsOpen());
  EXPECT_EQ(store->ReflectSokuhoRecord(RA("2", kRaceDate, "05", "12")), -900);  // no write outside a transaction
  // Closing after a failed open answers 0, so a caller may close without asking whether the open
  // succeeded.
  EXPECT_EQ(store->CloseSokuhoTables(1), 0);

  dm_->conRace.CommitTrans();
  EXPECT_EQ(Kubun("レース詳細"), "2");

  // The next fetch goes through, and the stored import is refused in its turn.
  ASSERT_EQ(store->OpenSokuhoTables(), 0);
  EXPECT_EQ(store->ReflectSokuhoRecord(RA("2", kRaceDate, "05", "12")), 0);
  // The conflict already shows at BeginTrans and does not wait for the first write. The failure
  // has to be one that IsBusy recognises, which tells a lock held by the other side from other
  // database errors.
  try {
    dm_->conRace.BeginTrans();
    ADD_FAILURE() << "the stored import joined the live transaction";
  } catch (const platform::DbError& e) {
    EXPECT_TRUE(e.IsBusy());
  }
  EXPECT_EQ(store->CloseSokuhoTables(1), 0);
  EXPECT_EQ(Kubun("レース詳細"), "2");
  // Race 12 is the one written live; race 11 above still has the row of the stored import.
  EXPECT_EQ(Kubun("レース詳細", -1, 12), "2");

  EXPECT_NE(LogText().find("ClassTablesJV - OpenSokuhoTables"), std::string::npos);
}

// ---- Start-time and course changes ---------------------------------------------------------

TEST_F(SokuhoStoreTest, StartTimeAndCourseChanges) {
  struct Case {
    const char* name;
    std::optional<std::string> stored;  // データ区分 of the race row (start time 1530)
    std::string record;
    int updates;  // row writes seen
    std::string column;
    std::string after;
  };
  // The update count separates "already equal" from "written again": an unchanged start time must
  // give 0. A course change touches only a row of kind 2. The distance 18a0 does not fail the
  // record but is stored as 0.
  const std::vector<Case> cases = {
      {"same start time writes nothing", "2", TC("1530"), 0, "発走時刻", "1530"},
      {"new start time", "7", TC("1545"), 1, "発走時刻", "1545"},
      {"course change of an announced race", "2", CC("1800", "24"), 1, "距離", "1800"},
      {"course change sets the track", "2", CC("1800", "24"), 1, "トラックコード", "24"},
      {"course change of a race not of kind 2", "7", CC("1800", "24"), 0, "距離", ""},
      {"distance not a number", "2", CC("18a0", "24"), 1, "距離", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counter is set back together with the table. The insert that follows does not raise it,
    // so the count belongs to the reflected record alone.
    dm_->conRace.Execute("DELETE FROM レース詳細; UPDATE 更新回数 SET n = 0");
    StoreRow("レース詳細", *c.stored);
    auto store = MakeStore(Side::Local);
    EXPECT_EQ(Reflect(*store, c.record), 0);
    EXPECT_EQ(Scalar("SELECT n FROM 更新回数"), c.updates);
    EXPECT_EQ(RaceText(c.column), c.after);
  }
  // A race without a row is passed over.
  dm_->conRace.Execute("DELETE FROM レース詳細");
  auto store = MakeStore(Side::Central);
  // The answer is 0 and no row appears: a change record does not create the race it refers to.
  EXPECT_EQ(Reflect(*store, TC("1545", "12")), 0);
  EXPECT_EQ(Reflect(*store, CC("1800", "24")), 0);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM レース詳細"), 0);
}

// ---- The live day folder -------------------------------------------------------------------

TEST_F(SokuhoStoreTest, DayFolderHoldsOneFilePerCourseOrRace) {
  auto store = MakeStore(Side::Central);
  store->BeginSokuhoText(kRaceDay);
  EXPECT_TRUE(fs::is_directory(DayFolder()));

  // In byte order "B" (66) comes before "a" (97). The expected file has "a" first, so a plain
  // string comparison would fail here.
  const std::string jcUpper = Line("JC", "05", "11", "B");
  const std::string jcLower = Line("JC", "05", "11", "a");
  // Seven lines in mixed order make six files. WE is named by course alone, the other kinds by
  // course and race, and the two JC lines of race 0511 share a file.
  const std::vector<std::string> records = {
      Line("WH", "05", "12"), jcUpper, Line("WE", "06", ""), Line("AV", "06", "01"),
      Line("WE", "05", ""),   Line("WH", "05", "11"), jcLower,
  };
  for (const std::string& r : records) ASSERT_EQ(store->ReflectSokuhoRecord(r), 0);
  ASSERT_EQ(store->SokuhoLines().size(), records.size());

  const auto before = platform::Clock::Now();
  EXPECT_EQ(store->WriteSokuhoText(kRaceDay), 0);
  EXPECT_EQ(platform::Clock::Now() - before, std::chrono::seconds(1));  // the pause, without sleeping

  EXPECT_EQ(FilesIn(DayFolder()), (std::set<std::string>{"WE05.dat", "WE06.dat", "WH0511.dat", "WH0512.dat",
                                                          "AV0601.dat", "JC0511.dat"}));
  EXPECT_EQ(ReadFile(DayFolder() / "WE06.dat"), WithoutCrLf(Line("WE", "06", "")) + "\r\n");
  EXPECT_EQ(ReadFile(DayFolder() / "WH0512.dat"), WithoutCrLf(Line("WH", "05", "12")) + "\r\n");
  // Case-blind order: "a" before "B".
  EXPECT_EQ(ReadFile(DayFolder() / "JC0511.dat"), WithoutCrLf(jcLower) + "\r\n" + WithoutCrLf(jcUpper) + "\r\n");
  // Each JC line is 161 - 2 = 159 characters, and one CR LF is added for each: 2 * 161 = 322
  // bytes.
  EXPECT_EQ(ReadFile(DayFolder() / "JC0511.dat").size(), 2u * (159 + 2));
  EXPECT_EQ(store->SokuhoLines().size(), records.size());  // kept after writing

  // A second fetch of the day replaces every file.
  store->BeginSokuhoText(kRaceDay);
  EXPECT_TRUE(store->SokuhoLines().empty());
  ASSERT_EQ(store->ReflectSokuhoRecord(Line("WE", "05", "", "z")), 0);
  EXPECT_EQ(store->WriteSokuhoText(kRaceDay), 0);
  EXPECT_EQ(FilesIn(DayFolder()), (std::set<std::string>{"WE05.dat"}));
  EXPECT_EQ(ReadFile(DayFolder() / "WE05.dat"), WithoutCrLf(Line("WE", "05", "", "z")) + "\r\n");
}

TEST_F(SokuhoStoreTest, AFetchWithoutLinesLeavesTheFolderAlone) {
  auto store = MakeStore(Side::Central);
  store->BeginSokuhoText(kRaceDay);
  ASSERT_EQ(store->ReflectSokuhoRecord(Line("WE", "05", "")), 0);
  ASSERT_EQ(store->WriteSokuhoText(kRaceDay), 0);

  // Starting a fetch does not touch the files of the day. They are removed only by a write that
  // has lines to put in their place, so an empty fetch answers -902, makes no pause and keeps
  // WE05.dat.
  store->BeginSokuhoText(kRaceDay);
  const auto before = platform::Clock::Now();
  EXPECT_EQ(store->WriteSokuhoText(kRaceDay), -902);
  EXPECT_EQ(platform::Clock::Now(), before);
  EXPECT_EQ(FilesIn(DayFolder()), (std::set<std::string>{"WE05.dat"}));
}

// Both sides use the same folder for a day, and each write clears all of it, not just the files of
// its own side.
TEST_F(SokuhoStoreTest, EachSideReplacesTheOthersFilesOfTheDay) {
  auto central = MakeStore(Side::Central);
  auto local = MakeStore(Side::Local);
  central->BeginSokuhoText(kRaceDay);
  ASSERT_EQ(central->ReflectSokuhoRecord(Line("WH", "05", "11")), 0);
  ASSERT_EQ(central->WriteSokuhoText(kRaceDay), 0);

  local->BeginSokuhoText(kRaceDay);
  ASSERT_EQ(local->ReflectSokuhoRecord(Line("AV", "30", "03")), 0);
  ASSERT_EQ(local->WriteSokuhoText(kRaceDay), 0);
  EXPECT_EQ(FilesIn(DayFolder()), (std::set<std::string>{"AV3003.dat"}));

  central->BeginSokuhoText(kRaceDay);
  ASSERT_EQ(central->ReflectSokuhoRecord(Line("WH", "05", "11")), 0);
  ASSERT_EQ(central->WriteSokuhoText(kRaceDay), 0);
  EXPECT_EQ(FilesIn(DayFolder()), (std::set<std::string>{"WH0511.dat"}));
}

TEST_F(SokuhoStoreTest, RecordsThatCannotNameAFileAreRefused) {
  struct Case {
    const char* name;
    std::string record;
    int expected;
  };
  std::string brokenLine = Line("AV", "05", "11");
  // Index 40 lies well inside the 76 characters of the line. A break there would split one record
  // into two lines of the file.
  brokenLine[40] = '\n';
  // Course and race become part of a file name, so anything but digits is refused before it can
  // form a path. The cut record and the inner line break are refused for the content of the line
  // itself.
  const std::vector<Case> cases = {
      {"course with dots", Line("WH", "..", "11"), -900},
      {"course with a slash", Line("AV", "/0", "11"), -900},
      {"course of blanks", Line("WE", "  ", ""), -900},
      {"race with dots", Line("JC", "05", ".."), -900},
      {"race not digits", Line("WH", "05", "1 "), -900},
      {"cut record", Line("WH", "05", "11").substr(0, 500), -900},
      {"line break inside", brokenLine, -900},
      {"WE ignores the race", Line("WE", "05", "") , 0},
      {"without its CR LF", WithoutCrLf(Line("AV", "05", "11")), 0},
  };
  auto store = MakeStore(Side::Central);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The count before and after shows that a refused record is not gathered, while an accepted
    // one adds exactly one line.
    const std::size_t before = store->SokuhoLines().size();
    EXPECT_EQ(store->ReflectSokuhoRecord(c.record), c.expected);
    EXPECT_EQ(store->SokuhoLines().size(), before + (c.expected == 0 ? 1 : 0));
  }
  // The last case is an AV record given without CR LF: 78 - 2 = 76 characters, and nothing is cut
  // from a record that has no line end.
  EXPECT_EQ(store->SokuhoLines().back().size(), 76u);
}

TEST_F(SokuhoStoreTest, ADateThatIsNoDateNeverBecomesAPath) {
  auto store = MakeStore(Side::Central);
  // 30 February, the zero date, and a year of five digits, which would not fit the eight
  // characters of a folder name such as 20240519.
  for (const Date bad : {Date{year(2024), month(2), day(30)}, Date{}, Date{year(12024), month(1), day(1)}}) {
    EXPECT_THROW(store->BeginSokuhoText(bad), std::invalid_argument);
    // A line is gathered first so that the write fails because of the date with -900 and not for
    // want of lines with -902.
    ASSERT_EQ(store->ReflectSokuhoRecord(Line("WE", "05", "")), 0);
    EXPECT_EQ(store->WriteSokuhoText(bad), -900);
  }
  EXPECT_FALSE(fs::exists(tmp_.path() / "Sokuho"));
}

}  // namespace
