// What the central store keeps between records to save searches (the father links of the
// sire-line walk, the horses known to be in UM対象, the colour folder of one horse, the field
// numbers of its cursors) must never change what it stores: each test writes, between two
// records, something the kept knowledge would miss if it outlived its time, and checks that
// the second record sees it as an unkept search would.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "import/ClassKeitoInfo.h"
#include "import/ClassTablesJV.h"
#include "tests/import/TablesTestSupport.h"

using namespace tables_test;

namespace {

constexpr std::int64_t kFounder = 1000000009;  // founds the line kLineId
constexpr const char* kLineId = "0109";
constexpr const char* kLineName = "始祖の系統";
constexpr std::int64_t kGrandSire = 1000000002;  // the son of kFounder, once HN knows him
constexpr std::int64_t kSireSireSire = 1000000003;  // HN: father kGrandSire

// Horse `kettoNo` with the five breeding numbers the store reads.
RecordLine UMRecord(std::string_view made, std::int64_t kettoNo, std::int64_t sire, std::int64_t sireSireSire,
                    std::int64_t damSire = 0) {
  RecordLine r("UM", kRecordLengthUM);
  r.Kubun('1').Made(made).PutNumber(12, 10, kettoNo).Put(22, "0").Put(23, "20210501").Put(47, "ウマ");
  r.PutNumber(205, 10, sire).PutNumber(297, 10, 0).PutNumber(389, 10, damSire);
  r.PutNumber(481, 10, sireSireSire).PutNumber(665, 10, 0);
  return r;
}

RecordLine HNRecord(char kubun, std::string_view made, std::int64_t number, std::int64_t father) {
  RecordLine r("HN", kRecordLengthHN);
  r.Kubun(kubun).Made(made).PutNumber(12, 10, number).PutNumber(30, 10, 0).Put(41, "ハンショク").Put(197, "2005");
  r.PutNumber(230, 10, father);
  return r;
}

RecordLine BTRecord(std::string_view made, std::int64_t number) {
  RecordLine r("BT", kRecordLengthBT);
  r.Kubun('1').Made(made).PutNumber(12, 10, number).Put(22, kLineId).Put(52, kLineName).Put(88, "説明");
  return r;
}

class TablesJVLookups : public TablesFixture {
 protected:
  void SetUp() override {
    TablesFixture::SetUp();
    store_ = std::make_unique<TJVTables>();
  }
  void TearDown() override {
    store_.reset();
    TablesFixture::TearDown();
  }

  void Reflect(std::string_view kind, const std::string& record) {
    ASSERT_EQ(store_->OpenTables(kind), 0);
    ASSERT_EQ(store_->ReflectRecord(record), 0);
    ASSERT_EQ(store_->CloseTables(kind, true), 0);
  }
  // The founder's line in BT, loaded into the store's line cache.
  void FounderLine() {
    Reflect("BT", BTRecord("20240601", kFounder));
    store_->SetKeitoInfo();
    ASSERT_EQ(store_->KeitoInfo().BTCache.size(), 1U);
  }
  std::string LineOf(std::int64_t kettoNo) {
    const auto value =
        Value(dm_->conHorse, "SELECT 系統ID FROM UM WHERE 血統登録番号 = ?", {platform::DbValue(kettoNo)});
    return value && !value->IsNull() ? value->AsText() : std::string("(none)");
  }
  // What the walk gives without anything kept, for the same numbers.
  std::string UnkeptLine(std::int64_t sireSireSire) {
    TKeitoInfo fresh;
    fresh.BTCache = store_->KeitoInfo().BTCache;
    fresh.SetUMKeitoInfo(1000000001, 0, sireSireSire);
    return fresh.KeitoID.empty() ? std::string("(none)") : fresh.KeitoID;
  }
  std::int64_t Colour(std::int64_t kettoNo) {
    return Value(dm_->conHorse, "SELECT 父背景色 FROM UM WHERE 血統登録番号 = ?", {platform::DbValue(kettoNo)})
        ->AsInt64();
  }
  bool InWorkTable(std::int64_t kettoNo) {
    return Value(dm_->conHorse, "SELECT count(*) FROM UM対象 WHERE 血統登録番号 = ?", {platform::DbValue(kettoNo)})
               ->AsInt64() == 1;
  }

  std::unique_ptr<TJVTables> store_;
};

// ---- Father links of the sire-line walk ----------------------------------------------------

TEST_F(TablesJVLookups, TheWalkSeesBreedingHorsesThisStoreWritesLater) {
  FounderLine();
  Reflect("HN", HNRecord('1', "20240601", kSireSireSire, kGrandSire));

  // The grandsire is not in HN yet: no line.
  Reflect("UM", UMRecord("20240601", 2021100001, 1000000001, kSireSireSire));
  EXPECT_EQ(LineOf(2021100001), "(none)");

  // Once he is, with the founder as his father, the next horse of the same sire gets the line.
  Reflect("HN", HNRecord('1', "20240601", kGrandSire, kFounder));
  Reflect("UM", UMRecord("20240601", 2021100002, 1000000001, kSireSireSire));
  EXPECT_EQ(LineOf(2021100002), kLineId);
  EXPECT_EQ(UnkeptLine(kSireSireSire), kLineId);

  // And a deleted link breaks the walk again.
  Reflect("HN", HNRecord('0', "20240602", kGrandSire, kFounder));
  Reflect("UM", UMRecord("20240602", 2021100003, 1000000001, kSireSireSire));
  EXPECT_EQ(LineOf(2021100003), "(none)");
  EXPECT_EQ(UnkeptLine(kSireSireSire), "(none)");
}

TEST_F(TablesJVLookups, TheWalkSeesBreedingHorsesAnotherConnectionWrote) {
  FounderLine();
  Reflect("HN", HNRecord('1', "20240601", kSireSireSire, kGrandSire));
  Reflect("UM", UMRecord("20240601", 2021100001, 1000000001, kSireSireSire));
  EXPECT_EQ(LineOf(2021100001), "(none)");

  {
    platform::Database other;
    other.Open(Db(Config->HorseDbFile));
    other.Prepare("INSERT INTO HN (繁殖登録番号, 父繁殖登録番号) VALUES (?, ?)").Bind(1, kGrandSire).Bind(2, kFounder).Run();
  }
  Reflect("UM", UMRecord("20240601", 2021100002, 1000000001, kSireSireSire));
  EXPECT_EQ(LineOf(2021100002), kLineId);
}

TEST_F(TablesJVLookups, TheWalkSeesTheHorseDatabaseOpenedAgainOnAnotherFile) {
  FounderLine();
  Reflect("HN", HNRecord('1', "20240601", kSireSireSire, kGrandSire));
  Reflect("UM", UMRecord("20240601", 2021100001, 1000000001, kSireSireSire));
  EXPECT_EQ(LineOf(2021100001), "(none)");

  // A copy of the file in which the grandsire is known, connected instead of the first.
  const fs::path copy = tmp_.path() / "copy.mdb";
  dm_->conHorse.Execute("VACUUM INTO '" + copy.string() + "'");
  dm_->conHorse.Open(copy);
  dm_->conHorse.Prepare("INSERT INTO HN (繁殖登録番号, 父繁殖登録番号) VALUES (?, ?)").Bind(1, kGrandSire).Bind(2, kFounder).Run();
  Reflect("UM", UMRecord("20240601", 2021100002, 1000000001, kSireSireSire));
  EXPECT_EQ(LineOf(2021100002), kLineId);
}

TEST_F(TablesJVLookups, TheWalkAsksHNAgainWhenTheConnectionIsOpenedAgainInTheMiddle) {
  FounderLine();
  Reflect("HN", HNRecord('1', "20240601", kSireSireSire, kGrandSire));
  ASSERT_EQ(store_->OpenTables("UM"), 0);
  ASSERT_EQ(store_->ReflectRecord(UMRecord("20240601", 2021100001, 1000000001, kSireSireSire)), 0);

  // The databases are connected again (the transaction goes with it), and meanwhile another
  // program completes the line.
  const fs::path file = dm_->conHorse.File();
  dm_->conHorse.Close();
  {
    platform::Database other;
    other.Open(file);
    other.Prepare("INSERT INTO HN (繁殖登録番号, 父繁殖登録番号) VALUES (?, ?)").Bind(1, kGrandSire).Bind(2, kFounder).Run();
  }
  dm_->conHorse.Open(file);
  dm_->tblUM.Open();
  ASSERT_EQ(store_->ReflectRecord(UMRecord("20240601", 2021100002, 1000000001, kSireSireSire)), 0);
  EXPECT_EQ(LineOf(2021100002), kLineId);
  store_->CloseTables("UM", false);
}

TEST_F(TablesJVLookups, TheWalkTakesTheLinesInMemoryAsTheyAreNow) {
  // The line founder's BT row comes after the lines were loaded: by design the loaded lines are
  // not refreshed, so the walk passes him by.
  store_->SetKeitoInfo();
  Reflect("BT", BTRecord("20240601", kFounder));
  Reflect("HN", HNRecord('1', "20240601", kSireSireSire, kGrandSire));
  Reflect("HN", HNRecord('1', "20240601", kGrandSire, kFounder));

  ASSERT_EQ(store_->OpenTables("UM"), 0);
  ASSERT_EQ(store_->ReflectRecord(UMRecord("20240601", 2021100001, 1000000001, kSireSireSire)), 0);
  // Lines put into memory in the middle of the transaction count for the next horse, whatever
  // the walk read before.
  store_->KeitoInfo().BTCache.push_back({kFounder, kLineId, kLineName});
  ASSERT_EQ(store_->ReflectRecord(UMRecord("20240601", 2021100002, 1000000001, kSireSireSire)), 0);
  ASSERT_EQ(store_->CloseTables("UM", true), 0);
  EXPECT_EQ(LineOf(2021100001), "(none)");
  EXPECT_EQ(LineOf(2021100002), kLineId);
}

TEST_F(TablesJVLookups, ALoopInTheFatherLinksStillEndsTheWalkWhenTheLinksAreKept) {
  FounderLine();
  Reflect("HN", HNRecord('1', "20240601", kSireSireSire, kGrandSire));
  Reflect("HN", HNRecord('1', "20240601", kGrandSire, kSireSireSire));
  ASSERT_EQ(store_->OpenTables("UM"), 0);
  for (std::int64_t horse = 2021100001; horse <= 2021100003; ++horse) {
    ASSERT_EQ(store_->ReflectRecord(UMRecord("20240601", horse, 1000000001, kSireSireSire)), 0);
  }
  ASSERT_EQ(store_->CloseTables("UM", true), 0);
  EXPECT_EQ(LineOf(2021100003), "(none)");
  EXPECT_EQ(Count(dm_->conHorse, "UM"), 3);
}

// ---- Horses known to be in UM対象 ----------------------------------------------------------

TEST_F(TablesJVLookups, AHorseOfARolledBackRunnerIsEnteredAgain) {
  ASSERT_EQ(store_->OpenTables("SE"), 0);
  ASSERT_EQ(store_->ReflectRecord(SERecord('2', "20240601", 1, "ウマ", 2019100001)), 0);
  ASSERT_EQ(store_->CloseTables("SE", false), 0);
  EXPECT_FALSE(InWorkTable(2019100001));

  ASSERT_EQ(store_->OpenTables("SE"), 0);
  ASSERT_EQ(store_->ReflectRecord(SERecord('2', "20240601", 2, "ウマ", 2019100001)), 0);
  ASSERT_EQ(store_->CloseTables("SE", true), 0);
  EXPECT_TRUE(InWorkTable(2019100001));
}

TEST_F(TablesJVLookups, AHorseAnotherConnectionRemovedIsEnteredAgain) {
  Reflect("SE", SERecord('2', "20240601", 1, "ウマ", 2019100001));
  ASSERT_TRUE(InWorkTable(2019100001));
  {
    platform::Database other;
    other.Open(Db(Config->HorseDbFile));
    other.Execute("DELETE FROM UM対象");
  }
  Reflect("SE", SERecord('2', "20240601", 2, "ウマ", 2019100001));
  EXPECT_TRUE(InWorkTable(2019100001));
  EXPECT_EQ(Count(dm_->conHorse, "UM対象"), 1);
}

TEST_F(TablesJVLookups, KnownHorseSearchedAgainAfterReopen) {
  ASSERT_EQ(store_->OpenTables("SE"), 0);
  ASSERT_EQ(store_->ReflectRecord(SERecord('2', "20240601", 1, "ウマ", 2019100001)), 0);
  // Connected again: the work table's row went with the transaction, and its cursor is gone
  // too, so entering the horse of the next runner fails and is logged, as it is for any horse.
  const fs::path file = dm_->conHorse.File();
  dm_->conHorse.Close();
  dm_->conHorse.Open(file);
  EXPECT_EQ(store_->ReflectRecord(SERecord('2', "20240601", 2, "ウマ", 2019100001)), 0);
  store_->CloseTables("SE", false);
  EXPECT_NE(LogText().find("ReflectUMTaisho"), std::string::npos);
  EXPECT_FALSE(InWorkTable(2019100001));
}

TEST_F(TablesJVLookups, ManyRunnersOfFewHorsesEnterEachHorseOnce) {
  // More horses than the kept set's first size, each met in several transactions.
  constexpr int kHorses = 1500;
  for (int round = 1; round <= 3; ++round) {
    ASSERT_EQ(store_->OpenTables("SE"), 0);
    for (int h = 0; h < kHorses; ++h) {
      const std::string course = Two(1 + h % 10);
      RecordLine r = SERecord('2', "20240601", 1 + h / 10 % 18, "ウマ" + std::to_string(h), 2019100000 + h, course);
      r.Put(26, Two(round * 10 + h / 180));  // every runner a key of its own
      ASSERT_EQ(store_->ReflectRecord(r), 0) << h;
    }
    ASSERT_EQ(store_->CloseTables("SE", true), 0);
  }
  EXPECT_EQ(Count(dm_->conHorse, "UM対象"), kHorses);
  EXPECT_EQ(Value(dm_->conHorse, "SELECT 馬名 FROM UM対象 WHERE 血統登録番号 = 2019101499")->AsText(), "ウマ1499");
}

// ---- Colour files --------------------------------------------------------------------------

TEST_F(TablesJVLookups, AColourFileMadeBetweenTwoHorsesColoursTheSecond) {
  constexpr std::int64_t kSire = 1000000001;
  const fs::path folder = tmp_.path() / "Data" / "Color";
  ASSERT_EQ(store_->OpenTables("UM"), 0);
  ASSERT_EQ(store_->ReflectRecord(UMRecord("20240601", 2021100001, kSire, 0)), 0);
  fs::create_directories(folder);
  ASSERT_TRUE(platform::WriteFileAtomically(folder / "1000000001.csv", "1000000001,X,111,222\r\n"));
  EXPECT_TRUE(store_->ColorFileExists(kSire));
  ASSERT_EQ(store_->ReflectRecord(UMRecord("20240601", 2021100002, kSire, 0)), 0);
  fs::remove(folder / "1000000001.csv");
  ASSERT_EQ(store_->ReflectRecord(UMRecord("20240601", 2021100003, kSire, 0)), 0);
  fs::remove_all(tmp_.path() / "Data");
  ASSERT_EQ(store_->ReflectRecord(UMRecord("20240601", 2021100004, kSire, 0)), 0);
  ASSERT_EQ(store_->CloseTables("UM", true), 0);
  EXPECT_EQ(Colour(2021100001), TKeitoInfo::kDefaultBackColor);
  EXPECT_EQ(Colour(2021100002), 111);
  EXPECT_EQ(Colour(2021100003), TKeitoInfo::kDefaultBackColor);
  EXPECT_EQ(Colour(2021100004), TKeitoInfo::kDefaultBackColor);
}

TEST_F(TablesJVLookups, ColourFileExistsIsWhetherItsPathIsARegularFile) {
  const fs::path folder = tmp_.path() / "Data" / "Color";
  TKeitoInfo& keito = store_->KeitoInfo();
  const auto agrees = [&](std::int64_t number) {
    const fs::path path = keito.ColorFilePath(number);
    std::error_code ec;
    const bool expected = !path.empty() && fs::is_regular_file(path, ec);
    EXPECT_EQ(keito.ColorFileExists(number), expected) << number;
    const TKeitoInfo::OneHorseColors colors(keito);
    EXPECT_EQ(keito.ColorFileExists(number), expected) << number << " (one horse's colours)";
    return expected;
  };
  EXPECT_FALSE(agrees(1000000001));  // no folder
  fs::create_directories(tmp_.path() / "Data");
  ASSERT_TRUE(platform::WriteFileAtomically(tmp_.path() / "Data" / "Color", "a file, not a folder"));
  EXPECT_FALSE(agrees(1000000001));
  fs::remove(tmp_.path() / "Data" / "Color");
  fs::create_directories(folder / "1000000002.csv");  // a folder of the file's name
  ASSERT_TRUE(platform::WriteFileAtomically(folder / "1000000001.csv", "1000000001,X,1,2\r\n"));
  EXPECT_TRUE(agrees(1000000001));
  EXPECT_FALSE(agrees(1000000002));
  EXPECT_FALSE(agrees(1000000003));
  EXPECT_FALSE(agrees(0));
  EXPECT_FALSE(agrees(-1000000001));
}

// ---- Field numbers of the cursors ----------------------------------------------------------

TEST_F(TablesJVLookups, ColumnsFollowTheTableTheirCursorIsOpenedOnNow) {
  Reflect("RA", RARecord('2', "20240601", 1, "一つ目"));

  // The same table in another file, its columns in the opposite order.
  const fs::path other = tmp_.path() / "other.mdb";
  {
    platform::Database db;
    db.Open(other, platform::DbOpenMode::CreateIfMissing);
    const std::vector<platform::DbColumn>& columns = dm_->conRace.Columns("レース詳細");
    std::string sql = "CREATE TABLE \"レース詳細\" (";
    for (auto c = columns.rbegin(); c != columns.rend(); ++c) {
      sql += platform::QuoteIdentifier(c->name) + " " + c->type + (c + 1 == columns.rend() ? ")" : ", ");
    }
    db.Execute(sql);
    db.Execute("CREATE UNIQUE INDEX \"レース詳細.PrimaryKey\" ON \"レース詳細\" (開催年月日, 競馬場コード, レース番号)");
  }
  dm_->conRace.Open(other);
  Reflect("RA", RARecord('2', "20240601", 2, "二つ目"));

  for (const auto& [race, title] : {std::pair{1, "一つ目"}, std::pair{2, "二つ目"}}) {
    platform::Database db;
    db.Open(race == 1 ? Db(Config->RaceDbFile) : other);
    SCOPED_TRACE(race);
    EXPECT_EQ(Value(db, "SELECT 競走名本題 FROM レース詳細")->AsText(), title);
    EXPECT_EQ(Value(db, "SELECT レース番号 FROM レース詳細")->AsInt64(), race);
    EXPECT_EQ(Value(db, "SELECT 開催年月日 FROM レース詳細")->AsText(), "2024-06-01");
    EXPECT_EQ(Value(db, "SELECT データ区分 FROM レース詳細")->AsText(), "2");
  }
}

}  // namespace
