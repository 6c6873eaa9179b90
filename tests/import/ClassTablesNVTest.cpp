/*
 * Feeds fixed-position records to a TNVTables store and checks what arrives in the horse and race
 * databases, the day files and the log. A stored record goes through OpenTables for its two-letter
 * kind, ReflectRecord, then CloseTables, whose flag decides whether the rows stay; live records
 * have their own open, reflect and close calls. The shared matrix runners cover the replacement
 * rules, and the other tests cover work tables, weights, refused kinds, sire lines, colours and
 * failures. Results are read back by SQL after the close.
 */
#include "import/ClassTablesNV.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/import/TablesTestSupport.h"

using namespace tables_test;

namespace {

constexpr const char* kOoi = "44";  // a local racecourse

// Local horse `kettoNo`; the name carries `marker`; 競走馬抹消区分 `deregistered`.
RecordLine NURecord(char kubun, std::string_view made, std::int64_t kettoNo, std::string_view marker,
                    std::int64_t sire = 0, char deregistered = '0') {
  RecordLine r("NU", kRecordLengthNU);
  r.Kubun(kubun).Made(made).PutNumber(12, 10, kettoNo).Put(22, std::string(1, deregistered)).Put(47, marker);
  // The 007 is the same for every horse and is read back as 7 from 脚質傾向4, which shows that the
  // column is taken from this position.
  r.PutNumber(205, 10, sire).Put(1485, "007");
  return r;
}

// Makes the store after the base fixture is set up and drops it before the base is torn down, so
// the store never outlives what the base provides.
class TablesNV : public TablesFixture {
 protected:
  void SetUp() override {
    TablesFixture::SetUp();
    store_ = std::make_unique<TNVTables>();
  }
  void TearDown() override {
    store_.reset();
    TablesFixture::TearDown();
  }

  // Reflects one record in an open and close of its own and keeps the result. The status goes back
  // to the caller, so a test can expect a refusal. The checks are EXPECT because ASSERT cannot be
  // used in a function that returns a value.
  int ReflectNU(const std::string& record) {
    EXPECT_EQ(store_->OpenTables("NU"), 0);
    const int status = store_->ReflectRecord(record);
    EXPECT_EQ(store_->CloseTables("NU", true), 0);
    return status;
  }
  // Reads one column of a horse as text. The column name is joined into the SQL because a bound
  // parameter cannot stand for an identifier. The horse must already be stored, as the result is
  // dereferenced directly.
  std::string Horse(std::int64_t kettoNo, const std::string& column) {
    return Value(dm_->conHorse, "SELECT \"" + column + "\" FROM NU WHERE 血統登録番号 = ?1", {kettoNo})->AsText();
  }

  std::unique_ptr<TNVTables> store_;
};

// ---- Reflect rules -------------------------------------------------------------------------

TEST_F(TablesNV, RaceDetailRule) { RunRaceMatrix(*store_, TablesSide::Local, *dm_, kOoi); }
TEST_F(TablesNV, RunnerRule) { RunRunnerMatrix(*store_, TablesSide::Local, *dm_, kOoi); }
TEST_F(TablesNV, PayoutRule) { RunPayoutMatrix(*store_, TablesSide::Local, *dm_, kOoi); }
TEST_F(TablesNV, JockeyRule) { RunJockeyMatrix(*store_, TablesSide::Local, *dm_); }

// Each slot is a horse of its own, 2019200000 plus the slot. The flag picks the name 新 or 旧, so
// the stored 馬名 tells which record the row came from.
TEST_F(TablesNV, HorseRule) {
  TdmdKV& d = *dm_;
  RunMatrix(
      *store_, TablesSide::Local, "NU", MasterRuleCases(true),
      [](char k, std::string_view made, int slot, bool n) { return NURecord(k, made, 2019200000 + slot, n ? "新" : "旧").text(); },
      [&d](int slot) { return RowOf(d.conHorse, "SELECT データ区分, 馬名 FROM NU WHERE 血統登録番号 = ?1", {2019200000 + slot}); },
      "旧", "新");
}

TEST_F(TablesNV, EveryRunnerIsStoredAndEnteredIntoTheWorkTable) {
  ASSERT_EQ(store_->OpenTables("SE"), 0);
  // Opening SE opens the local work table for horses as well, and leaves its UM counterpart shut.
  EXPECT_TRUE(dm_->tblNUTaisho.IsOpen());
  EXPECT_FALSE(dm_->tblUMTaisho.IsOpen());
  EXPECT_EQ(store_->ReflectRecord(SERecord('7', "20240601", 1, "ナナシ", 0, kOoi)), 0);
  EXPECT_EQ(store_->ReflectRecord(SERecord('B', "20240601", 2, "ナナシニ", 0, kOoi)), 0);
  EXPECT_EQ(store_->ReflectRecord(SERecord('1', "20240601", 3, "ウマサン", 2019200003, kOoi)), 0);
  ASSERT_EQ(store_->CloseTables("SE", true), 0);

  EXPECT_EQ(Count(dm_->conRace, "馬毎レース情報"), 3);
  // Three runners give two rows: the first two both carry number 0 and share one, which keeps the
  // first name, ナナシ. The third has its own number.
  EXPECT_EQ(Count(dm_->conHorse, "NU対象"), 2);
  EXPECT_EQ(Value(dm_->conHorse, "SELECT 馬名 FROM NU対象 WHERE 血統登録番号 = 0")->AsText(), "ナナシ");
  EXPECT_EQ(Count(dm_->conHorse, "UM対象"), 0);
}

TEST_F(TablesNV, BanEiWeightsAreWholeKilogramsInHexadecimal) {
  struct Case {
    const char* breed;
    const char* digits;
    double weight;
  };
  const Case cases[] = {
      {"C", "2D0", 720}, {"A", "2d0", 720}, {"I", "3E8", 1000}, {"C", "XYZ", 0},
      {"1", "550", 55.0}, {"J", "550", 55.0}, {" ", "565", 56.5},
  };
  ASSERT_EQ(store_->OpenTables("SE"), 0);
  int umaban = 0;
  for (const Case& c : cases) {
    ++umaban;
    RecordLine r = SERecord('7', "20240601", umaban, "ウマ", 2019200000 + umaban, kOoi);
    r.Put(80, c.breed).Put(289, c.digits);
    // Stops at the first refused record, because the loop below dereferences the row of every
    // case.
    ASSERT_EQ(store_->ReflectRecord(r), 0) << c.breed << c.digits;
  }
  ASSERT_EQ(store_->CloseTables("SE", true), 0);
  // Counting restarts so that the same order gives each case the 馬番 it was stored under.
  umaban = 0;
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(Value(dm_->conRace, "SELECT 負担重量 FROM 馬毎レース情報 WHERE 馬番 = ?1", {++umaban})->AsDouble(),
                     c.weight)
        << c.breed << c.digits;
  }
}

TEST_F(TablesNV, KindsOfTheCentralStoreAreRefused) {
  for (const auto& [kind, length] : std::vector<std::pair<const char*, std::size_t>>{
           {"UM", kRecordLengthUM}, {"HN", kRecordLengthHN}, {"BT", kRecordLengthBT}, {"BR", kRecordLengthBR},
           {"DM", 303}, {"TM", 141}}) {
    EXPECT_EQ(store_->OpenTables(kind), -903) << kind;
    EXPECT_EQ(store_->ReflectRecord(RecordLine(kind, length).Made("20240601")), -903) << kind;
    EXPECT_EQ(store_->CloseTables(kind, true), -900) << kind;
  }
  // WF is refused at the open like the kinds above, but its close answers 0 where theirs answers
  // -900.
  EXPECT_EQ(store_->OpenTables("WF"), -903);
  EXPECT_EQ(store_->CloseTables("WF", true), 0);

  ASSERT_EQ(store_->OpenTables("NU"), 0);
  EXPECT_TRUE(dm_->tblNU.IsOpen());
  EXPECT_TRUE(dm_->tblNUTaisho.IsOpen());
  // The transaction begins with the open, before any record is reflected.
  EXPECT_TRUE(dm_->conHorse.InTransaction());
  ASSERT_EQ(store_->CloseTables("NU", true), 0);

  // Local odds of their own kind reach the local day files.
  ASSERT_EQ(store_->OpenTables("OA"), 0);
  RecordLine odds("OA", 693);
  odds.Kubun('1').Made("20240531").Put(12, "20240601").Put(20, kOoi).Put(22, "0302").Put(26, "11").Put(28, "06011000");
  EXPECT_EQ(store_->ReflectRecord(odds), 0);
  ASSERT_EQ(store_->CloseTables("OA", true), 0);
  ASSERT_EQ(store_->SyncToDisk(), 0);
  // The path comes from the date at position 12, not from the day the record was made: 20240601
  // gives 2024/0601.DAT, while the made date 20240531 plays no part.
  EXPECT_TRUE(fs::exists(fs::path(Config->DatabaseDir) / "NAR" / "OA" / "2024" / "0601.DAT"));
}

// ---- Local horses --------------------------------------------------------------------------

TEST_F(TablesNV, AnUpdateKeepsTheDeregistrationKind) {
  EXPECT_EQ(ReflectNU(NURecord('1', "20240601", 2019200001, "ウマ", 0, '0')), 0);
  EXPECT_EQ(ReflectNU(NURecord('2', "20240602", 2019200001, "ウマ", 0, '1')), 0);
  // The second record carries 1 here, yet the first record's 0 stays. The 2 in データ区分 shows that
  // the update itself was taken, so the 0 is not the mark of a skipped record.
  EXPECT_EQ(Horse(2019200001, "競走馬抹消区分"), "0");
  EXPECT_EQ(Horse(2019200001, "データ区分"), "2");
  EXPECT_EQ(Horse(2019200001, "脚質傾向4"), "7");  // local position 1485
}

TEST_F(TablesNV, SireLinesAndColoursOfNewAndUpdatedHorses) {
  Config->BackColorHalo = 255;
  Config->FontColorHalo = 65535;
  dm_->conHorse.Execute(
      "INSERT INTO BT (データ区分, 繁殖登録番号, 系統ID, 系統名) VALUES ('1', 1000000001, '01010802010102', 'ヘイロー系')");
  // The store was made in SetUp, before this BT row existed, so the call has to follow the insert.
  store_->SetKeitoInfo();
  constexpr std::int64_t kHalo = 1000000001;
  constexpr std::int64_t kUnknown = 5000000001;

  // A new horse whose sire founds no known line: no line, default colours, stamped today.
  EXPECT_EQ(ReflectNU(NURecord('1', "20240601", 2019200001, "ナシ", kUnknown)), 0);
  EXPECT_EQ(Horse(2019200001, "系統ID"), "");
  EXPECT_EQ(Horse(2019200001, "系統更新日"), "2024-06-15");
  EXPECT_EQ(Horse(2019200001, "父背景色"), "16777215");
  // Its next record names a sire with a line: a row without a line gets it on update.
  EXPECT_EQ(ReflectNU(NURecord('2', "20240602", 2019200001, "ナシ", kHalo)), 0);
  EXPECT_EQ(Horse(2019200001, "系統ID"), "01010802010102");
  EXPECT_EQ(Horse(2019200001, "父背景色"), "255");

  // A horse with a line keeps it, whatever a later record names.
  EXPECT_EQ(ReflectNU(NURecord('1', "20240601", 2019200002, "アリ", kHalo)), 0);
  EXPECT_EQ(ReflectNU(NURecord('2', "20240602", 2019200002, "アリ", kUnknown)), 0);
  EXPECT_EQ(Horse(2019200002, "系統ID"), "01010802010102");
  EXPECT_EQ(Horse(2019200002, "系統名"), "ヘイロー系");
}

// Today is 2024-06-15 in these tests. Colours are renewed when 色の更新区分 is 0 and the stamp is
// missing or from another calendar month, year included: 2024-05-31 is only 15 days old but
// renews, 2024-06-01 does not, and 2023-06-20 does although it is also a June. A value of 1 or 2
// blocks the renewal even with a May stamp.
TEST_F(TablesNV, ColoursAreRefreshedOnceAMonthUnlessSetByHand) {
  Config->BackColorHalo = 255;
  Config->FontColorHalo = 65535;
  struct Case {
    const char* name;
    const char* stamped;  // 系統更新日 of the stored row; nullptr for NULL
    int setBy;            // 色の更新区分
    bool refreshed;
  };
  const Case cases[] = {
      {"stamped last month", "2024-05-31", 0, true},
      {"never stamped", nullptr, 0, true},
      {"stamped this month", "2024-06-01", 0, false},
      {"stamped a year ago in June", "2023-06-20", 0, true},
      {"colours set by hand", "2024-05-31", 2, false},
      {"colours set in the race card", "2024-05-31", 1, false},
  };
  std::int64_t kettoNo = 2019200100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new number for each case keeps the rows of earlier cases out of its result.
    ++kettoNo;
    // A stored horse of the Halo line with stale colours.
    platform::DbStatement insert = dm_->conHorse.Prepare(
        "INSERT INTO NU (データ区分, データ作成年月日, 血統登録番号, 系統ID, 系統更新日, 父背景色, 父文字色, 色の更新区分) "
        "VALUES ('1', '2024-05-01', ?1, '01010802010102', ?2, 1, 2, ?3)");
    insert.Bind(1, kettoNo).Bind(2, c.stamped ? platform::DbValue(c.stamped) : platform::DbValue()).Bind(3, c.setBy);
    insert.Run();

    EXPECT_EQ(ReflectNU(NURecord('2', "20240602", kettoNo, "ウマ")), 0);
    // The stored colours 1 and 2 differ from the configured 255 and 65535, so a skipped renewal
    // cannot pass for a done one.
    EXPECT_EQ(Horse(kettoNo, "父背景色"), c.refreshed ? "255" : "1");
    EXPECT_EQ(Horse(kettoNo, "父文字色"), c.refreshed ? "65535" : "2");
    EXPECT_EQ(Horse(kettoNo, "系統更新日"), c.refreshed ? "2024-06-15" : (c.stamped ? c.stamped : ""));
    EXPECT_EQ(Horse(kettoNo, "系統ID"), "01010802010102");
  }
}

// ---- Live data ---------------------------------------------------------------------------

TEST_F(TablesNV, LiveRowsAreWrittenWithTheLocalColumnWriters) {
  // One live open takes both the race and the runner, where OpenTables is called for a single
  // kind.
  ASSERT_EQ(store_->OpenSokuhoTables(), 0);
  EXPECT_EQ(store_->ReflectSokuhoRecord(RARecord('2', "20240601", 11, "ライブ競走", kOoi)), 0);
  RecordLine runner = SERecord('2', "20240601", 3, "ライブウマ", 2019200003, kOoi);
  runner.Put(80, "C").Put(289, "2D0");
  EXPECT_EQ(store_->ReflectSokuhoRecord(runner), 0);
  ASSERT_EQ(store_->CloseSokuhoTables(1), 0);

  EXPECT_EQ(Value(dm_->conRace, "SELECT 競走名本題 FROM レース詳細")->AsText(), "ライブ競走");
  // 2D0 read as 720 shows that the hexadecimal rule for breed C holds for live runners too.
  EXPECT_DOUBLE_EQ(Value(dm_->conRace, "SELECT 負担重量 FROM 馬毎レース情報")->AsDouble(), 720);
  EXPECT_EQ(Count(dm_->conHorse, "NU対象"), 0);  // live runners enter no horse
}

// ---- Failures ------------------------------------------------------------------------------

TEST_F(TablesNV, FailuresAreLoggedUnderTheLocalLabel) {
  RecordLine badWaku = SERecord('7', "20240601", 1, "ウマ", 2019200077, kOoi);
  badWaku.Put(28, "x");
  ASSERT_EQ(store_->OpenTables("SE"), 0);
  EXPECT_EQ(store_->ReflectRecord(badWaku), -900);
  EXPECT_EQ(store_->CloseTables("SE", false), 0);

  ASSERT_EQ(store_->OpenTables("NU"), 0);
  EXPECT_EQ(store_->ReflectRecord(NURecord('1', "20240601", 2019200001, "ウマ").text().substr(0, 1490)), -900);
  // The cut record before this one fails alone: the same open still accepts the whole record.
  EXPECT_EQ(store_->ReflectRecord(NURecord('1', "20240601", 2019200001, "ウマ")), 0);
  EXPECT_EQ(store_->ReflectRecord(NURecord('A', "20240602", 2019200001, "ウマ")), -900);  // a letter over a row
  // Closing with false drops even the row accepted above, hence the count of 0.
  EXPECT_EQ(store_->CloseTables("NU", false), 0);
  EXPECT_EQ(Count(dm_->conHorse, "NU"), 0);

  const std::string log = LogText();
  EXPECT_NE(log.find("処理 : ClassTablesNV - UpdateSE\r\n"), std::string::npos);
  // Only the bad runner carries this number, so finding it ties the log entry to that record.
  EXPECT_NE(log.find("\r\n血統登録番号 = 2019200077"), std::string::npos);
  EXPECT_NE(log.find("処理 : ClassTablesNV - ReflectNU\r\n"), std::string::npos);
  EXPECT_EQ(log.find("ClassTablesJV"), std::string::npos);
}

}  // namespace
