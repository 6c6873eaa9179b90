/*
 * Feeds hand-built fixed-position records into a TJVTables store and reads the resulting rows back
 * with SQL, to pin down which records are written, how their fields are converted, and what is
 * logged when one fails. The usual path is OpenTables for a record kind, which begins the
 * transactions, then ReflectRecord for each record, then CloseTables, where true commits and false
 * rolls back. Results are 0 for success, -900 for a failure and -903 for a kind that is not taken.
 * Sire lines need one more step in between: SetKeitoInfo must load the committed BT rows into
 * memory before a new horse can be given its line.
 */
#include "import/ClassTablesJV.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/import/TablesTestSupport.h"

using namespace tables_test;

namespace {

// Horse `kettoNo`; the name carries `marker`; sire, sire's sire, dam-sire as given.
RecordLine UMRecord(char kubun, std::string_view made, std::int64_t kettoNo, std::string_view marker,
                    std::int64_t sire = 0, std::int64_t sireSire = 0, std::int64_t damSire = 0) {
  // Positions in these builders count bytes from 1, so position 33 is index 32 of the finished
  // text. PutNumber takes position, width and value.
  RecordLine r("UM", kRecordLengthUM);
  r.Kubun(kubun).Made(made).PutNumber(12, 10, kettoNo).Put(22, "0").Put(23, "20210501").Put(47, marker);
  // The three ancestor numbers lie 92 bytes apart: 205, 297 and 389. An ancestor left at 0 is one
  // the horse does not have.
  r.PutNumber(205, 10, sire).PutNumber(297, 10, sireSire).PutNumber(389, 10, damSire);
  return r;
}

RecordLine HNRecord(char kubun, std::string_view made, std::int64_t number, std::string_view marker,
                    std::int64_t father = 0) {
  RecordLine r("HN", kRecordLengthHN);
  // The birth year at 197 has to be filled in: a record with blanks there fails in UpdateHN, as
  // the test of bad records shows.
  r.Kubun(kubun).Made(made).PutNumber(12, 10, number).PutNumber(30, 10, 0).Put(41, marker).Put(197, "2005");
  r.PutNumber(230, 10, father);
  return r;
}

// The line id defaults to a short one for tests that only need a valid row. The description is
// wrapped in full-width blanks, like real padded text.
RecordLine BTRecord(char kubun, std::string_view made, std::int64_t number, std::string_view marker,
                    std::string_view keitoId = "0101") {
  RecordLine r("BT", kRecordLengthBT);
  r.Kubun(kubun).Made(made).PutNumber(12, 10, number).Put(22, keitoId).Put(52, marker).Put(88, "　系統の説明　");
  return r;
}

RecordLine BRRecord(char kubun, std::string_view made, int code, std::string_view marker) {
  RecordLine r("BR", kRecordLengthBR);
  // The code is 8 digits wide, so 500 becomes "00000500", the text by which the row is looked up
  // later. The year at 424 must be numeric or UpdateBR fails.
  r.Kubun(kubun).Made(made).PutNumber(12, 8, code).Put(20, marker).Put(424, "2024").Put(484, "2024");
  return r;
}

// Fixture that gives each test a fresh store on top of the databases and configuration of
// TablesFixture.
class TablesJV : public TablesFixture {
 protected:
  // The store is created after the base has set up its environment and released before the base
  // takes it down, so it lives entirely within that environment.
  void SetUp() override {
    TablesFixture::SetUp();
    store_ = std::make_unique<TJVTables>();
  }
  void TearDown() override {
    store_.reset();
    TablesFixture::TearDown();
  }

  std::unique_ptr<TJVTables> store_;
};

// ---- Reflect rules -------------------------------------------------------------------------

TEST_F(TablesJV, RaceDetailRule) { RunRaceMatrix(*store_, TablesSide::Central, *dm_, "05"); }
TEST_F(TablesJV, RunnerRule) { RunRunnerMatrix(*store_, TablesSide::Central, *dm_, "05"); }
TEST_F(TablesJV, PayoutRule) { RunPayoutMatrix(*store_, TablesSide::Central, *dm_, "05"); }
TEST_F(TablesJV, JockeyRule) { RunJockeyMatrix(*store_, TablesSide::Central, *dm_); }

// Runs the same rule matrix over four kinds that differ just in their key, their table and the
// expected result for some cases. Each slot gets a key of its own, so the cases do not meet each
// other's rows: slot 3 is horse 2019100003 in UM and breeder 503 in BR.
TEST_F(TablesJV, HorseBreedingSireLineAndBreederRules) {
  struct Kind {
    const char* kind;
    // Handed to MasterRuleCases to choose the expected results; BR is the one kind here that
    // passes false.
    bool letterFails;
    CaseRecord record;
    // Reads back the data kind and the name for a slot, in that order. The name tells which of two
    // records with the same key was stored last.
    CaseRow row;
  };
  // A local reference lets the row lambdas capture the data module without capturing the test
  // object. The lambdas must not outlive this test body, and they do not, because the list is
  // local too.
  TdmdKV& d = *dm_;
  const std::vector<Kind> kinds = {
      {"UM", true,
       [](char k, std::string_view made, int slot, bool n) { return UMRecord(k, made, 2019100000 + slot, n ? "新" : "旧").text(); },
       [&d](int slot) { return RowOf(d.conHorse, "SELECT データ区分, 馬名 FROM UM WHERE 血統登録番号 = ?1", {2019100000 + slot}); }},
      {"HN", true,
       [](char k, std::string_view made, int slot, bool n) { return HNRecord(k, made, 3000000000LL + slot, n ? "新" : "旧").text(); },
       [&d](int slot) { return RowOf(d.conHorse, "SELECT データ区分, 馬名 FROM HN WHERE 繁殖登録番号 = ?1", {3000000000LL + slot}); }},
      {"BT", true,
       [](char k, std::string_view made, int slot, bool n) { return BTRecord(k, made, 3000000000LL + slot, n ? "新" : "旧").text(); },
       [&d](int slot) { return RowOf(d.conHorse, "SELECT データ区分, 系統名 FROM BT WHERE 繁殖登録番号 = ?1", {3000000000LL + slot}); }},
      {"BR", false,
       [](char k, std::string_view made, int slot, bool n) { return BRRecord(k, made, 500 + slot, n ? "新" : "旧").text(); },
       [&d](int slot) {
         // The breeder code is text, so it is compared with its leading zeros: slot 3 gives
         // "00000" + "503", eight characters. This holds while 500 + slot has three digits.
         return RowOf(d.conMaster, "SELECT データ区分, 生産者名法人格有 FROM BR WHERE 生産者コード = ?1",
                      {"00000" + std::to_string(500 + slot)});
       }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.kind);
    // The last two arguments must be the same markers the record lambdas put into the name, or no
    // row would match its expectation.
    RunMatrix(*store_, TablesSide::Central, k.kind, MasterRuleCases(k.letterFails), k.record, k.row, "旧", "新");
  }
}

TEST_F(TablesJV, RunnersEnterTheirHorseIntoTheWorkTableOnce) {
  ASSERT_EQ(store_->OpenTables("SE"), 0);
  // The first two records share their key and their horse. The second one replaces the runner's
  // row in the race database, but the horse is already in the work table, so its entry there stays
  // as it is.
  EXPECT_EQ(store_->ReflectRecord(SERecord('7', "20240601", 1, "ウマイチ", 2019100001)), 0);
  EXPECT_EQ(store_->ReflectRecord(SERecord('7', "20240601", 1, "ウマイチ改", 2019100001)), 0);  // same horse
  // Ignored runners enter nothing: a horse without a number, and data kinds 1 and B.
  EXPECT_EQ(store_->ReflectRecord(SERecord('7', "20240601", 2, "ムメイ", 0)), 0);
  // Kinds 1 and B return 0 although nothing is written: being ignored is not an error.
  EXPECT_EQ(store_->ReflectRecord(SERecord('1', "20240601", 3, "ウマサン", 2019100003)), 0);
  EXPECT_EQ(store_->ReflectRecord(SERecord('B', "20240601", 4, "ウマヨン", 2019100004)), 0);
  ASSERT_EQ(store_->CloseTables("SE", true), 0);

  // One row from five records: the first two fall on the same runner and the other three are
  // ignored here as well as in the work table.
  EXPECT_EQ(Count(dm_->conRace, "馬毎レース情報"), 1);
  EXPECT_EQ(Count(dm_->conHorse, "UM対象"), 1);
  // The two tables end up with different names for the same horse: the work table keeps the first
  // one seen, the runner's row takes the latest.
  EXPECT_EQ(Value(dm_->conHorse, "SELECT 馬名 FROM UM対象 WHERE 血統登録番号 = 2019100001")->AsText(), "ウマイチ");
  EXPECT_EQ(Value(dm_->conRace, "SELECT 馬名 FROM 馬毎レース情報")->AsText(), "ウマイチ改");
}

// A record handed over is reflected as one passed by view and becomes the record in hand; the
// caller gets the previous record's bytes back, to read the next one into.
TEST_F(TablesJV, HandedOverRecordIsTheRecordInHand) {
  const std::string first = SERecord('7', "20240601", 1, "ウマイチ", 2019100001).text();
  const std::string second = SERecord('7', "20240601", 2, "ウマニ", 2019100002).text();
  ASSERT_EQ(store_->OpenTables("SE"), 0);
  // A separate copy is needed because ReflectRecordOf exchanges the contents of its argument,
  // while `first` must stay intact for the comparisons.
  std::string record = first;
  EXPECT_EQ(store_->ReflectRecordOf(record), 0);
  EXPECT_EQ(store_->RecordText, first);
  record = second;
  EXPECT_EQ(store_->ReflectRecordOf(record), 0);
  EXPECT_EQ(store_->RecordText, second);
  // The buffer went in holding `second` and comes back holding `first`, which the store had kept
  // from the call before.
  EXPECT_EQ(record, first);
  ASSERT_EQ(store_->CloseTables("SE", true), 0);
  EXPECT_EQ(Count(dm_->conRace, "馬毎レース情報"), 2);
  EXPECT_EQ(Value(dm_->conRace, "SELECT 馬名 FROM 馬毎レース情報 WHERE 馬番 = 2")->AsText(), "ウマニ");
}

// ---- Columns -------------------------------------------------------------------------------

TEST_F(TablesJV, RaceDetailColumns) {
  RecordLine r = RARecord('7', "20240530", 11, "　東京優駿　");
  // The later members of repeated fields are filled on purpose, since a wrong step between members
  // would show there. Prize amounts are 8 bytes wide, so the seventh starts at 714 + 6 * 8 = 762.
  // Lap times are 3 bytes wide and follow the byte at 890, so the 25th starts at 891 + 24 * 3 =
  // 963.
  r.Put(698, "2400").PutNumber(714, 8, 12345).PutNumber(762, 8, 500).Put(874, "1540").Put(890, "3");
  r.Put(963, "125").Put(1200, "(*1,2)-3").Put(612, " 91");
  RecordLine noDate = RARecord('7', "20240530", 12, "日付なし");
  // The race date is part of the table's key, yet blanks in it are accepted; the row is then found
  // by its race number, 12.
  noDate.Put(12, "        ");

  ASSERT_EQ(store_->OpenTables("RA"), 0);
  ASSERT_EQ(store_->ReflectRecord(r), 0);
  ASSERT_EQ(store_->ReflectRecord(noDate), 0);
  ASSERT_EQ(store_->CloseTables("RA", true), 0);

  platform::Database& race = dm_->conRace;
  const std::string where = " FROM レース詳細 WHERE レース番号 = 11";
  // Blanks are treated field by field: the title loses its full-width padding and " 91" becomes
  // "91", but the grade code keeps its single blank as a value. The making date and the race date
  // differ, so a mix-up of the two would be seen.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"データ作成年月日", "2024-05-30"}, {"開催年月日", "2024-06-01"}, {"競馬場コード", "05"},
      {"開催回", "3"},                     {"開催日目", "2"},             {"競走名本題", "東京優駿"},
      {"重賞回次", "91"},                  {"距離", "2400"},              {"本賞金1", "12345"},
      {"本賞金7", "500"},                  {"発走時刻", "1540"},          {"芝馬場状態コード", "0"},
      {"ダート馬場状態コード", "3"},       {"ラップタイム25", "125"},     {"各通過順位4", "(*1,2)-3"},
      {"グレードコード", " "},
  };
  for (const auto& [column, value] : expected) {
    EXPECT_EQ(Value(race, "SELECT \"" + column + "\"" + where)->AsText(), value) << column;
  }
  // AsText gives "12345" for a number and for text alike, so the storage class is asked for
  // separately.
  EXPECT_EQ(Value(race, "SELECT typeof(本賞金1)" + where)->AsText(), "integer");
  // A race date of blanks stores NULL in the new row.
  EXPECT_TRUE(Value(race, "SELECT 開催年月日 FROM レース詳細 WHERE レース番号 = 12")->IsNull());
}

TEST_F(TablesJV, RunnerColumns) {
  RecordLine r = SERecord('7', "20240601", 5, "テストウマ", 2019100005);
  // Weight, sign and difference are neighbours: three bytes at 325, one at 328 and three at 329.
  r.Put(80, "1").Put(91, "山田").Put(289, "570").Put(325, "480").Put(328, "+").Put(329, " 12").Put(532, "-012");
  ASSERT_EQ(store_->OpenTables("SE"), 0);
  ASSERT_EQ(store_->ReflectRecord(r), 0);
  ASSERT_EQ(store_->CloseTables("SE", true), 0);

  const std::string where = " FROM 馬毎レース情報 WHERE 馬番 = 5";
  platform::Database& race = dm_->conRace;
  // The carried weight comes in tenths: "570" is stored as 57.0.
  EXPECT_DOUBLE_EQ(Value(race, "SELECT 負担重量" + where)->AsDouble(), 57.0);
  // The sign is part of the field, so "-012" has to become -12 and not 12 or an error.
  EXPECT_EQ(Value(race, "SELECT タイム差" + where)->AsInt64(), -12);
  // The field is 8 bytes in code page 932: two double-byte characters take 4, and the 4 blanks
  // after them stay.
  EXPECT_EQ(Value(race, "SELECT 調教師名略称" + where)->AsText(), "山田    ");  // as is: blanks kept
  EXPECT_EQ(Value(race, "SELECT 血統登録番号" + where)->AsInt64(), 2019100005);
  // Kept as text with its leading blank; the sign is not merged into it.
  EXPECT_EQ(Value(race, "SELECT 増減差" + where)->AsText(), " 12");
}

TEST_F(TablesJV, PayoutColumns) {
  RecordLine r = HRRecord('2', "20240601", 11, 230);
  // The sixth trifecta entry is a 6-byte combination at 699 followed directly by its 9-digit
  // amount at 705.
  r.Put(58, "1").Put(699, "010203").PutNumber(705, 9, 1234560);
  ASSERT_EQ(store_->OpenTables("HR"), 0);
  ASSERT_EQ(store_->ReflectRecord(r), 0);
  ASSERT_EQ(store_->CloseTables("HR", true), 0);

  platform::Database& race = dm_->conRace;
  EXPECT_EQ(Value(race, "SELECT \"返還フラグ　3連単\" FROM 払戻")->AsInt64(), 1);
  EXPECT_EQ(Value(race, "SELECT 単勝払戻馬番1 FROM 払戻")->AsText(), "07");
  EXPECT_EQ(Value(race, "SELECT 単勝払戻払戻金1 FROM 払戻")->AsInt64(), 230);
  // The column name has to be quoted because it begins with a digit, which SQL does not allow in a
  // bare name. The combination is stored as text, which keeps its leading zero.
  EXPECT_EQ(Value(race, "SELECT \"3連単払戻組番6\" FROM 払戻")->AsText(), "010203");
  EXPECT_EQ(Value(race, "SELECT \"3連単払戻払戻金6\" FROM 払戻")->AsInt64(), 1234560);
}

TEST_F(TablesJV, HorseColumnsAndDatesKeptWhenBlank) {
  // Breeding numbers beyond 32 bits are stored exactly.
  RecordLine first = UMRecord('1', "20240601", 2021100001, "　ホシノウマ　", 3000000001LL, 3000000002LL, 4000000003LL);
  // Fills three fields the second record leaves blank, to see which of them survive an update: the
  // birth date at 39, the half-width name at 83 and a count at 1602.
  first.Put(39, "20210415").Put(83, " ﾎｼﾉｳﾏ ").Put(1602, "012");
  RecordLine second = UMRecord('2', "20240602", 2021100001, "ホシノウマ", 3000000001LL);
  second.Put(31, "20240601");  // 抹消; 生年月日 left blank

  ASSERT_EQ(store_->OpenTables("UM"), 0);
  ASSERT_EQ(store_->ReflectRecord(first), 0);
  // The checks before CloseTables go through the connection that holds the open transaction, so
  // they see the row before it is committed.
  platform::Database& horse = dm_->conHorse;
  // In a new row a blank date is stored as NULL.
  EXPECT_TRUE(Value(horse, "SELECT 競走馬抹消年月日 FROM UM")->IsNull());
  EXPECT_EQ(Value(horse, "SELECT 馬名半角カナ FROM UM")->AsText(), "ﾎｼﾉｳﾏ");
  EXPECT_EQ(Value(horse, "SELECT 脚質傾向4 FROM UM")->AsInt64(), 12);
  ASSERT_EQ(store_->ReflectRecord(second), 0);
  ASSERT_EQ(store_->CloseTables("UM", true), 0);

  EXPECT_EQ(Value(horse, "SELECT 馬名 FROM UM")->AsText(), "ホシノウマ");
  // 3000000001 is above 2147483647, the largest signed 32-bit value, so a narrower type on the way
  // would show up here.
  EXPECT_EQ(Value(horse, "SELECT 繁殖登録番号父 FROM UM")->AsInt64(), 3000000001LL);
  // On update a blank date leaves the stored one alone, while a blank number overwrites: the birth
  // date survives, but the count falls from 12 to 0 just below.
  EXPECT_EQ(Value(horse, "SELECT 生年月日 FROM UM")->AsText(), "2021-04-15");
  EXPECT_EQ(Value(horse, "SELECT 競走馬抹消年月日 FROM UM")->AsText(), "2024-06-01");
  EXPECT_EQ(Value(horse, "SELECT 脚質傾向4 FROM UM")->AsInt64(), 0);  // the second record has none
  EXPECT_EQ(Value(horse, "SELECT 施設在厩フラグ FROM UM")->IsNull(), true);
}

// ---- Sire lines and colours of new horses -------------------------------------------------

TEST_F(TablesJV, NewHorseGetsItsSireLinesAndKeepsThemOnUpdate) {
  // Colours set for one particular line. They are expected back as 255 and 65535 for the sire,
  // whose line id is the long one below.
  Config->BackColorHalo = 255;
  Config->FontColorHalo = 65535;
  ASSERT_EQ(store_->OpenTables("BT"), 0);
  ASSERT_EQ(store_->ReflectRecord(BTRecord('1', "20240601", 1000000001, "ヘイロー系", "01010802010102")), 0);
  ASSERT_EQ(store_->ReflectRecord(BTRecord('1', "20240601", 1000000002, "母父の系統", "0102")), 0);
  ASSERT_EQ(store_->CloseTables("BT", true), 0);
  // Must come after the commit of BT and before the first horse: new horses are matched against
  // the lines held in memory, and a BT row written later would not be among them.
  store_->SetKeitoInfo();
  ASSERT_EQ(store_->KeitoInfo().BTCache.size(), 2U);

  // The dam-sire has a colour file, which wins over the configured colours.
  fs::create_directories(tmp_.path() / "Data" / "Color");
  ASSERT_TRUE(platform::WriteFileAtomically(tmp_.path() / "Data" / "Color" / "1000000002.csv", "1000000002,X,111,222\r\n"));

  ASSERT_EQ(store_->OpenTables("UM"), 0);
  // Sire and dam-sire are themselves the numbers of the two BT rows, so both lines are found at
  // once, without following father links through HN.
  ASSERT_EQ(store_->ReflectRecord(UMRecord('1', "20240601", 2021100001, "ケイトウ", 1000000001, 0, 1000000002)), 0);
  ASSERT_EQ(store_->CloseTables("UM", true), 0);

  platform::Database& horse = dm_->conHorse;
  const auto column = [&horse](const std::string& name) {
    return Value(horse, "SELECT \"" + name + "\" FROM UM WHERE 血統登録番号 = 2021100001")->AsText();
  };
  EXPECT_EQ(column("系統ID"), "01010802010102");
  EXPECT_EQ(column("系統名"), "ヘイロー系");
  // The day of the update, which differs from the 2024-06-01 carried by the record.
  EXPECT_EQ(column("系統更新日"), "2024-06-15");
  EXPECT_EQ(column("父背景色"), "255");
  EXPECT_EQ(column("父文字色"), "65535");
  EXPECT_EQ(column("母父系統ID"), "0102");
  EXPECT_EQ(column("母父系統更新日"), "2024-06-15");
  // The file named after the dam-sire's number supplies both colours: its third field is the
  // background and its fourth the text colour.
  EXPECT_EQ(column("母父背景色"), "111");
  EXPECT_EQ(column("母父文字色"), "222");

  // The user recolours the horse; a later record of it keeps that.
  horse.Execute("UPDATE UM SET 父背景色 = 42, 系統ID = '09'");
  ASSERT_EQ(store_->OpenTables("UM"), 0);
  // The parents are unchanged and their lines are still loaded, so a search on update would bring
  // back 255 and the long id, and the checks below would fail.
  ASSERT_EQ(store_->ReflectRecord(UMRecord('2', "20240602", 2021100001, "ケイトウ", 1000000001, 0, 1000000002)), 0);
  ASSERT_EQ(store_->CloseTables("UM", true), 0);
  EXPECT_EQ(column("父背景色"), "42");
  EXPECT_EQ(column("系統ID"), "09");
  // Shows that the second record really was written, so the kept colours are not just the result
  // of a skipped update.
  EXPECT_EQ(column("データ区分"), "2");
}

TEST_F(TablesJV, WithoutTheSearchNewHorsesGetOnlyDefaultColours) {
  // The line is still loaded below and would match the sire, so the NULL line id can be put down
  // to this switch alone.
  Config->KeitoUpdateWhenInsert = false;
  ASSERT_EQ(store_->OpenTables("BT"), 0);
  ASSERT_EQ(store_->ReflectRecord(BTRecord('1', "20240601", 1000000001, "ヘイロー系", "01010802010102")), 0);
  ASSERT_EQ(store_->CloseTables("BT", true), 0);
  store_->SetKeitoInfo();

  ASSERT_EQ(store_->OpenTables("UM"), 0);
  ASSERT_EQ(store_->ReflectRecord(UMRecord('1', "20240601", 2021100001, "ケイトウ", 1000000001)), 0);
  ASSERT_EQ(store_->CloseTables("UM", true), 0);
  platform::Database& horse = dm_->conHorse;
  EXPECT_TRUE(Value(horse, "SELECT 系統ID FROM UM")->IsNull());
  EXPECT_TRUE(Value(horse, "SELECT 系統更新日 FROM UM")->IsNull());
  // 16777215 is FFFFFF in hexadecimal, a white background, and 0 is black text.
  EXPECT_EQ(Value(horse, "SELECT 父背景色 FROM UM")->AsInt64(), 16777215);
  EXPECT_EQ(Value(horse, "SELECT 父文字色 FROM UM")->AsInt64(), 0);
}

// ---- Failures ------------------------------------------------------------------------------

TEST_F(TablesJV, BadRecordsFailLoggedAndLeaveTheCursorUsable) {
  // One unreadable record with the log entry it must produce. `process` names the step that
  // failed: here short records and bad key numbers stop in Reflect, before any row is touched,
  // while bad values in other fields stop in Update.
  struct Bad {
    const char* kind;
    std::string record;
    const char* process;
    const char* detail;  // beyond the record's first 19 characters
  };
  RecordLine badUmaban = SERecord('7', "20240601", 1, "ウマ");
  badUmaban.Put(29, "ab");
  RecordLine badWaku = SERecord('7', "20240601", 1, "ウマ", 2019100077);
  // The byte before the horse number is not part of the key, so this record gets as far as
  // UpdateSE. That step also logs the horse's number, hence the distinctive 2019100077.
  badWaku.Put(28, "x");
  RecordLine badKaiji = RARecord('7', "20240601", 1, "レース");
  badKaiji.Put(22, "x ");
  RecordLine badKetto = UMRecord('1', "20240601", 1, "ウマ");
  badKetto.Put(12, "12345abcde");
  RecordLine badBirthYear = HNRecord('1', "20240601", 1, "ウマ");
  badBirthYear.Put(197, "    ");
  RecordLine badYear = BRRecord('1', "20240601", 1, "生産者");
  badYear.Put(424, "20x4");
  RecordLine badText = RARecord('7', "20240601", 2, "");
  badText.Put(33, "");
  std::string brokenTitle = badText.text();
  // The two bytes are written straight into the finished text, at the start of the title: index 32
  // is position 33.
  brokenTitle[32] = '\x85';  // no character of code page 932 starts with 0x85 0x40
  brokenTitle[33] = '\x40';

  const std::vector<Bad> cases = {
      {"SE", SERecord('7', "20240601", 1, "ウマ").text().substr(0, 554), "ClassTablesJV - ReflectSE", ""},
      {"SE", badUmaban, "ClassTablesJV - ReflectSE", ""},
      {"SE", badWaku, "ClassTablesJV - UpdateSE", "\r\n血統登録番号 = 2019100077"},
      {"RA", badKaiji, "ClassTablesJV - UpdateRA", ""},
      {"RA", brokenTitle, "ClassTablesJV - UpdateRA", ""},
      {"UM", badKetto, "ClassTablesJV - ReflectUM", ""},
      {"HN", badBirthYear, "ClassTablesJV - UpdateHN", ""},
      {"BR", badYear, "ClassTablesJV - UpdateBR", ""},
      {"KS", KSRecord('1', "20240601", 1, "騎手").text().substr(0, 300), "ClassTablesJV - ReflectKS", ""},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.process);
    ASSERT_EQ(store_->OpenTables(c.kind), 0);
    EXPECT_EQ(store_->ReflectRecord(c.record), -900);
    // Rolls back after each case, so no case leaves rows or an open transaction to the next.
    ASSERT_EQ(store_->CloseTables(c.kind, false), 0);
  }
  // After a failed update the same cursor takes the next record.
  ASSERT_EQ(store_->OpenTables("SE"), 0);
  EXPECT_EQ(store_->ReflectRecord(badWaku), -900);
  // The good record goes to the same runner within the same opening, so it succeeds only if the
  // failed update has not left the cursor in the middle of an edit.
  EXPECT_EQ(store_->ReflectRecord(SERecord('7', "20240601", 1, "ツギノウマ")), 0);
  ASSERT_EQ(store_->CloseTables("SE", true), 0);
  EXPECT_EQ(Count(dm_->conRace, "馬毎レース情報"), 1);

  const std::string log = LogText();
  for (const Bad& c : cases) {
    // The first 19 bytes are the kind (2), the data kind (1), the making date (8) and the first 8
    // bytes of the key. The log is searched as UTF-8, so the head is converted first. The
    // breeder's name begins at position 20, past this head, so finding it below shows that more of
    // the record was logged.
    const std::string head = platform::SjisToUtf8(c.record.substr(0, 19));
    EXPECT_NE(log.find("処理 : " + std::string(c.process) + "\r\n"), std::string::npos) << c.process;
    EXPECT_NE(log.find("詳細 : " + head + c.detail), std::string::npos) << c.process;
  }
  // The whole record follows as a plain line.
  EXPECT_NE(log.find("生産者"), std::string::npos);
}

// ---- Tables and transactions ---------------------------------------------------------------

TEST_F(TablesJV, CommitPointsKeepWhatWasCommittedWhenALaterRecordFails) {
  // Two openings in a row stand for a long import with a commit point in between: races 1 and 2
  // are committed, race 3 and the bad record belong to the second transaction.
  ASSERT_EQ(store_->OpenTables("RA"), 0);
  EXPECT_TRUE(dm_->conRace.InTransaction());
  ASSERT_EQ(store_->ReflectRecord(RARecord('7', "20240601", 1, "一")), 0);
  ASSERT_EQ(store_->ReflectRecord(RARecord('7', "20240601", 2, "二")), 0);
  ASSERT_EQ(store_->CloseTables("RA", true), 0);  // commit point
  ASSERT_EQ(store_->OpenTables("RA"), 0);
  ASSERT_EQ(store_->ReflectRecord(RARecord('7', "20240601", 3, "三")), 0);
  RecordLine bad = RARecord('7', "20240601", 4, "四");
  // Question marks in place of the day of the meeting, a number, make the update fail.
  bad.Put(24, "??");
  ASSERT_EQ(store_->ReflectRecord(bad), -900);
  // Race 3 was reflected without error but goes with the rollback too, since it shares the
  // transaction with the failed record.
  ASSERT_EQ(store_->CloseTables("RA", false), 0);

  EXPECT_FALSE(dm_->conRace.InTransaction());
  EXPECT_FALSE(dm_->tblRA.IsOpen());
  // A second connection sees committed rows only, so the 2 it counts are races 1 and 2.
  platform::Database other;
  other.Open(Db(Config->RaceDbFile));
  EXPECT_EQ(Count(other, "レース詳細"), 2);
}

TEST_F(TablesJV, RunnersCommitRaceThenHorseDatabase) {
  ASSERT_EQ(store_->OpenTables("SE"), 0);
  // Runners need both transactions: the runner goes to the race database and its horse to the work
  // table in the horse database.
  EXPECT_TRUE(dm_->conRace.InTransaction());
  EXPECT_TRUE(dm_->conHorse.InTransaction());
  ASSERT_EQ(store_->ReflectRecord(SERecord('7', "20240601", 1, "ウマ")), 0);
  ASSERT_EQ(store_->CloseTables("SE", true), 0);
  EXPECT_FALSE(dm_->tblSE.IsOpen());
  EXPECT_FALSE(dm_->tblUMTaisho.IsOpen());

  // Fresh connections prove that both databases were committed, which reading through the store's
  // own connections would not.
  platform::Database race, horse;
  race.Open(Db(Config->RaceDbFile));
  horse.Open(Db(Config->HorseDbFile));
  EXPECT_EQ(Count(race, "馬毎レース情報"), 1);
  EXPECT_EQ(Count(horse, "UM対象"), 1);
}

TEST_F(TablesJV, RefusedTransactionsFailTheOpeningAndLeaveNothingOpen) {
  // The live writer holds race.mdb.
  dm_->conSokuhoRace.BeginTrans();
  EXPECT_EQ(store_->OpenTables("RA"), -900);
  EXPECT_FALSE(dm_->tblRA.IsOpen());
  EXPECT_FALSE(dm_->conRace.InTransaction());
  dm_->conSokuhoRace.RollbackTrans();
  // The same call succeeds once the lock is gone, so the refused opening has left nothing behind
  // that blocks it.
  ASSERT_EQ(store_->OpenTables("RA"), 0);
  ASSERT_EQ(store_->CloseTables("RA", true), 0);

  // Another writer holds horse.mdb: the race transaction SE had begun is rolled back again.
  platform::Database otherHorse;
  otherHorse.Open(Db(Config->HorseDbFile));
  otherHorse.BeginTrans();
  EXPECT_EQ(store_->OpenTables("SE"), -900);
  // Opening SE is all or nothing: a race transaction left open here would go on holding race.mdb
  // although the caller was told the opening failed.
  EXPECT_FALSE(dm_->conRace.InTransaction());
  EXPECT_FALSE(dm_->conHorse.InTransaction());
  EXPECT_FALSE(dm_->tblSE.IsOpen());
  EXPECT_FALSE(dm_->tblUMTaisho.IsOpen());
  otherHorse.RollbackTrans();

  const std::string log = LogText();
  EXPECT_NE(log.find("処理 : ClassTablesJV - OpenTables\r\n"), std::string::npos);
  EXPECT_NE(log.find("詳細 : レコード種別 = RA"), std::string::npos);
  EXPECT_NE(log.find("詳細 : レコード種別 = SE"), std::string::npos);
}

TEST_F(TablesJV, KindsOfOpenAndCloseTables) {
  // These kinds are refused with -903, which callers can tell from -900, a real failure.
  EXPECT_EQ(store_->OpenTables("NU"), -903);
  EXPECT_EQ(store_->OpenTables("OA"), -903);
  EXPECT_EQ(store_->OpenTables("WF"), -903);
  // Closing is not the mirror of opening: WF cannot be opened but closes with 0, while an unknown
  // kind fails with -900.
  EXPECT_EQ(store_->CloseTables("WF", true), 0);
  EXPECT_EQ(store_->CloseTables("ZZ", true), -900);
  for (const char* kind : {"O1", "O6", "DM", "TM"}) {
    EXPECT_EQ(store_->OpenTables(kind), 0) << kind;
    EXPECT_EQ(store_->CloseTables(kind, true), 0) << kind;
  }
  // A commit without an open transaction is a failure, not a silent success.
  EXPECT_EQ(store_->CloseTables("KS", true), -900);
  EXPECT_NE(LogText().find("処理 : ClassTablesJV - CloseTables"), std::string::npos);
}

// ---- Dispatch ------------------------------------------------------------------------------

TEST_F(TablesJV, DispatchByRecordKind) {
  // No tables are opened first: the kind is judged before any table is needed. The last of the
  // three records is shorter than the two letters of a kind and gets the same answer.
  EXPECT_EQ(store_->ReflectRecord(RecordLine("ZZ", 100)), -903);
  EXPECT_EQ(store_->ReflectRecord(RecordLine("NU", kRecordLengthNU)), -903);
  EXPECT_EQ(store_->ReflectRecord("U"), -903);

  // An odds record is saved when the kind's tables are closed and reaches its day file at the
  // commit point.
  ASSERT_EQ(store_->OpenTables("O1"), 0);
  RecordLine odds("O1", 962);
  // The making date, May 31, differs from the race date, June 1. The day file is expected under
  // 2024/0601, so its path follows the race date.
  odds.Kubun('1').Made("20240531").Put(12, "20240601").Put(20, "05").Put(22, "0302").Put(26, "11").Put(28, "06011000");
  EXPECT_EQ(store_->ReflectRecord(odds), 0);
  ASSERT_EQ(store_->CloseTables("O1", true), 0);
  // The file is read only after this call has returned 0, so the comparison does not depend on
  // writes still under way.
  ASSERT_EQ(store_->SyncToDisk(), 0);
  std::string day;
  ASSERT_TRUE(platform::ReadWholeFile(fs::path(Config->DatabaseDir) / "JRA" / "O1" / "2024" / "0601.DAT", day));
  EXPECT_EQ(day, odds.text());

  // A horse weight goes to the live line buffer.
  RecordLine weight("WH", 847);
  weight.Kubun('1').Made("20240601").Put(12, "20240601").Put(20, "05").Put(22, "0302").Put(26, "11");
  // No OpenTables comes before this: the weight is kept in memory and needs no table.
  EXPECT_EQ(store_->ReflectRecord(weight), 0);
  ASSERT_EQ(store_->Sokuho().SokuhoLines().size(), 1U);
  // The buffered line is the record without its last two bytes: 847 - 2 = 845.
  EXPECT_EQ(store_->Sokuho().SokuhoLines()[0], weight.text().substr(0, 845));

  // The record in hand.
  EXPECT_EQ(store_->RecordKind, "WH");
  EXPECT_EQ(store_->DataKubun, '1');
  EXPECT_EQ(store_->MakeDate, std::chrono::year{2024} / 6 / 1);
  // The result, -903 as above, is not looked at. What counts is that the fields of the record in
  // hand are set even for an unknown kind, and that an unreadable making date gives 1980-01-01 and
  // not the date of the previous record.
  store_->ReflectRecord(RecordLine("ZZ", 20).Made("2024023x"));
  EXPECT_EQ(store_->MakeDate, std::chrono::year{1980} / 1 / 1);
}

}  // namespace
