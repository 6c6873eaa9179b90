// The search lists from the code tables of code.mdb and the condition predicates of a race.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/ClassConfig.h"
#include "core/UnitGeneralCodes.h"
#include "race/ClassRaceSearch.h"
#include "tests/import/TablesTestSupport.h"

namespace {

using Items = std::vector<std::string>;

// The fixture of the record-store tests: a program folder with code.mdb and its codes.
class SearchListTest : public tables_test::TablesFixture {
 protected:
  // Replaces the rows of a code table (code, text) in the order given.
  void SetRows(const std::string& table, const std::string& codeColumn, const std::string& textColumn,
               const std::vector<std::pair<std::string, std::string>>& rows) {
    // The names are quoted because columns such as 場略名(3文字) contain parentheses, which SQL would
    // not accept in a bare identifier.
    dm_->conCode.Execute("DELETE FROM \"" + table + "\"");
    for (const auto& [code, text] : rows) {
      auto insert = dm_->conCode.Prepare("INSERT INTO \"" + table + "\" (\"" + codeColumn + "\", \"" + textColumn +
                                         "\") VALUES (?, ?)");
      insert.Bind(1, platform::DbValue(code)).Bind(2, platform::DbValue(text));
      // Each row is stored before the next one is prepared, so the order of rows becomes the table
      // order that the weight type list is checked against.
      insert.Step();
    }
  }
};

TEST_F(SearchListTest, FixedLists) {
  TComboList combo;
  // One combo serves all the fills, so an entry left from an earlier list, starting with this one,
  // would break the next comparison.
  combo.Items = {"stale"};
  SetAreaCombo(combo);
  EXPECT_EQ(combo.Items, (Items{"中央", "地方", "南関東", "南関東以外の地方"}));
  SetTrackCombo(combo);
  EXPECT_EQ(combo.Items, (Items{"", "芝", "ダート", "障害"}));
  SetBakenCombo(combo);
  EXPECT_EQ(combo.Items, (Items{"単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単"}));
  SetClassComboNAR(combo);
  EXPECT_EQ(combo.Items, (Items{"", "Ａ", "Ａ１", "Ａ２", "Ａ３", "Ａ４", "Ｂ", "Ｂ１", "Ｂ２", "Ｂ３", "Ｂ４",
                                "Ｃ", "Ｃ１", "Ｃ２", "Ｃ３", "Ｃ４", "Ｄ", "ＯＰ", "その他", "新馬", "未受賞", "未勝利"}));
  std::vector<std::int32_t> codes;
  SetClassComboJRA(combo, codes);
  EXPECT_EQ(combo.Items, (Items{"", "１勝クラス", "２勝クラス", "３勝クラス", "新馬", "未勝利", "オープン"}));
  // Codes run parallel to the items, with 0 for the blank first entry: choosing item 3, ３勝クラス,
  // gives code 16.
  EXPECT_EQ(codes, (std::vector<std::int32_t>{0, 5, 10, 16, 701, 703, 999}));
  EXPECT_EQ(combo.ItemIndex, -1);  // the selection is left to the screen
  EXPECT_TRUE(dialogs_->boxes().empty());
}

TEST(RaceSearch, TrackNames) {
  // Only 1 to 3 have names. The other rows cover both neighbours of that range and 255, the
  // largest value the byte can hold.
  const std::pair<int, const char*> rows[] = {{1, "芝"}, {2, "ダート"}, {3, "障害"}, {0, "＊"}, {4, "＊"}, {255, "＊"}};
  for (const auto& [kind, name] : rows) {
    std::string text;
    GetTrackName(static_cast<std::uint8_t>(kind), text);
    EXPECT_EQ(text, name) << kind;
  }
}

class KeibajoListTest : public SearchListTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, since SetRows below works through the dm_ connection it
    // provides.
    SearchListTest::SetUp();
    std::vector<std::pair<std::string, std::string>> rows;
    // The rows deliberately include codes that no area may list, such as 31, 81 and 86, so that
    // the filtering is tested and not just the copying.
    for (const char* code : {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "30", "31", "42", "43",
                             "44", "45", "46", "81", "82", "83", "84", "85", "86"}) {
      // Building the name from the code lets the test tell that text and code at one position come
      // from the same row.
      rows.emplace_back(code, std::string("場") + code);
    }
    SetRows("コンボ用競馬場コード", "競馬場コード", "場略名(3文字)", rows);
  }
};

TEST_F(KeibajoListTest, ByArea) {
  struct Case {
    const char* area;
    std::vector<std::string> codes;
  } cases[] = {
      {"中央", {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"}},
      {"南関東", {"42", "43", "44", "45"}},
      // 81, 82 and 84 never; 85 ends the list.
      {"地方", {"30", "42", "43", "44", "45", "46", "83"}},
      {"南関東以外の地方", {"30", "46", "83"}},
      {"", {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "30", "42", "43", "44", "45", "46", "83"}},
  };
  for (const Case& c : cases) {
    TComboList area;
    // The area is chosen by its text, so a list of one selected item is enough to stand for the
    // screen's area box.
    area.Items = {c.area};
    area.ItemIndex = 0;
    TComboList list;
    // The code list starts longer than any result and filled with "x", to show that unused entries
    // are blanked while the length stays at 30.
    std::vector<std::string> codes(30, "x");
    SetKeibajoCombo(area, list, codes);
    // The extra entry is the blank one at the top, so the code of item k + 1 is expected at
    // codes[k + 1].
    ASSERT_EQ(list.Items.size(), c.codes.size() + 1) << c.area;
    EXPECT_EQ(list.Items[0], "");
    EXPECT_EQ(list.ItemIndex, 0);
    EXPECT_EQ(codes[0], "");
    for (std::size_t k = 0; k < c.codes.size(); ++k) {
      EXPECT_EQ(codes[k + 1], c.codes[k]) << c.area << " " << k;
      EXPECT_EQ(list.Items[k + 1], "場" + c.codes[k]);
    }
    for (std::size_t k = c.codes.size() + 1; k < codes.size(); ++k) EXPECT_EQ(codes[k], "") << k;
  }
}

TEST_F(KeibajoListTest, GrowsCodeList) {
  TComboList area;
  TComboList list;
  std::vector<std::string> codes;
  SetKeibajoCombo(area, list, codes);
  // With nothing selected the area counts as empty and no area filter applies: 10 central courses,
  // 7 local ones and the blank entry make 18, the last at index 17.
  ASSERT_EQ(codes.size(), 18u);
  EXPECT_EQ(codes[17], "83");
}

// Uses the rows that the fixture's code.mdb already has, and compares the short names with those
// CourseCodeToName gives for the same codes.
TEST_F(SearchListTest, KeibajoFromInstalledTable) {
  TComboList area;
  area.Items = {"中央"};
  area.ItemIndex = 0;
  TComboList list;
  std::vector<std::string> codes;
  SetKeibajoCombo(area, list, codes);
  ASSERT_EQ(list.Items.size(), 11u);
  for (int k = 1; k <= 10; ++k) {
    // Course codes are two characters wide, so 9 becomes "09" while 10 stays as it is.
    const std::string code = (k < 10 ? "0" : "") + std::to_string(k);
    EXPECT_EQ(codes[static_cast<std::size_t>(k)], code);
    EXPECT_EQ(list.Items[static_cast<std::size_t>(k)], CourseCodeToName(code));
  }
}

TEST_F(SearchListTest, KeibajoEmptyTable) {
  SetRows("コンボ用競馬場コード", "競馬場コード", "場略名(3文字)", {});
  TComboList area;
  TComboList list;
  std::vector<std::string> codes;
  SetKeibajoCombo(area, list, codes);
  EXPECT_EQ(list.Items, Items{""});
  // An empty table leaves the blank entry unselected and tells the user, unlike a failed read,
  // which selects the blank entry and only writes to the log.
  EXPECT_EQ(list.ItemIndex, -1);  // nothing selected
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "競馬場マスタがありません");
  EXPECT_EQ(dialogs_->boxes()[0].buttons, platform::MsgButtons::Ok);
}

TEST_F(SearchListTest, KeibajoFailureLogged) {
  // Closing the connection makes the read fail. The course list handles that failure itself, so
  // the caller sees no exception and still gets a usable blank entry.
  dm_->conCode.Close();
  TComboList area;
  TComboList list;
  std::vector<std::string> codes;
  EXPECT_NO_THROW(SetKeibajoCombo(area, list, codes));
  EXPECT_EQ(list.Items, Items{""});
  EXPECT_EQ(list.ItemIndex, 0);
  const std::string log = LogText();
  EXPECT_NE(log.find("エラー : -999"), std::string::npos);
  EXPECT_NE(log.find("処理 : レース検索 - 競馬場コンボ構成"), std::string::npos);
}

TEST_F(SearchListTest, CodeTablesInOrder) {
  // The rows go in as 18, 11, 12, so the expected 11, 12, 18 can only come from sorting by code.
  SetRows("競走種別コード", "競走種別コード", "略名(8文字)", {{"18", "３歳以上"}, {"11", "２歳"}, {"12", "３歳"}});
  SetRows("競走条件コード", "競走条件コード", "名称", {{"999", "オープン"}, {"5", "１勝クラス"}});
  // The weight types come in table order, not by code.
  SetRows("重量種別コード", "重量種別コード", "名称", {{"3", "定量"}, {"1", "ハンデ"}, {"2", "別定"}});
  TComboList combo;
  // Two stale values in a list that needs four entries check both that it grows and that the old
  // contents are replaced.
  std::vector<std::uint8_t> byteCodes(2, 77);
  SetShubetsuCombo(combo, byteCodes);
  EXPECT_EQ(combo.Items, (Items{"", "２歳", "３歳", "３歳以上"}));
  EXPECT_EQ(byteCodes, (std::vector<std::uint8_t>{0, 11, 12, 18}));
  std::vector<std::int32_t> intCodes;
  SetJokenCombo(combo, intCodes);
  EXPECT_EQ(combo.Items, (Items{"", "１勝クラス", "オープン"}));
  EXPECT_EQ(intCodes, (std::vector<std::int32_t>{0, 5, 999}));
  // byteCodes still holds the race type codes 0, 11, 12, 18 here, and the weight type codes must
  // replace them.
  SetJuryoCombo(combo, byteCodes);
  EXPECT_EQ(combo.Items, (Items{"", "定量", "ハンデ", "別定"}));
  EXPECT_EQ(byteCodes, (std::vector<std::uint8_t>{0, 3, 1, 2}));
  EXPECT_TRUE(dialogs_->boxes().empty());
}

TEST_F(SearchListTest, CodeTablesEmpty) {
  SetRows("競走種別コード", "競走種別コード", "略名(8文字)", {});
  SetRows("競走条件コード", "競走条件コード", "名称", {});
  SetRows("重量種別コード", "重量種別コード", "名称", {});
  TComboList combo;
  std::vector<std::uint8_t> byteCodes;
  std::vector<std::int32_t> intCodes;
  SetShubetsuCombo(combo, byteCodes);
  EXPECT_EQ(combo.Items, Items{""});
  SetJokenCombo(combo, intCodes);
  EXPECT_EQ(combo.Items, Items{""});
  SetJuryoCombo(combo, byteCodes);
  EXPECT_EQ(combo.Items, Items{""});
  // Each empty table brings one message and no exception. The boxes are kept in call order, so the
  // three texts below follow the order of the calls above.
  ASSERT_EQ(dialogs_->boxes().size(), 3u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "競走種別マスタがありません");
  EXPECT_EQ(dialogs_->boxes()[1].text, "競走条件マスタがありません");
  EXPECT_EQ(dialogs_->boxes()[2].text, "重量種別マスタがありません");
  // The tables were closed: they open again.
  SetRows("重量種別コード", "重量種別コード", "名称", {{"1", "ハンデ"}});
  SetJuryoCombo(combo, byteCodes);
  EXPECT_EQ(combo.Items, (Items{"", "ハンデ"}));
}

TEST_F(SearchListTest, CodeTableFailureThrows) {
  // Same failure as in KeibajoFailureLogged, but here the exception reaches the caller, so a
  // screen filling this list has to deal with it.
  dm_->conCode.Close();
  TComboList combo;
  std::vector<std::uint8_t> codes;
  EXPECT_THROW(SetShubetsuCombo(combo, codes), std::exception);
}

// ---- Predicates -------------------------------------------------------------------------------

TEST(RaceSearch, MatchKeibajo) {
  for (const char* code : {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"}) {
    const TRaceJoken race{code};
    EXPECT_TRUE(race.MatchKeibajo(2, "71")) << code;
    EXPECT_FALSE(race.MatchKeibajo(2, "72")) << code;
    EXPECT_TRUE(race.MatchKeibajo(0, code));
    EXPECT_TRUE(race.MatchKeibajo(1, code));
    EXPECT_FALSE(race.MatchKeibajo(1, "71"));
  }
  const TRaceJoken local{"44"};
  EXPECT_TRUE(local.MatchKeibajo(2, "72"));
  EXPECT_TRUE(local.MatchKeibajo(3, "72"));
  EXPECT_FALSE(local.MatchKeibajo(0, "72"));
}

TEST(RaceSearch, MatchTrack) {
  // Level 0 compares the track code itself; levels 1 and 2 compare its group: 71 up to 22, 72 from
  // 23 to 29, 73 from 30. The cases sit on both sides of the limits, 22 and 23, 29 and 30.
  struct Case {
    int track;
    int level;
    int value;
    bool expected;
  } cases[] = {{10, 0, 10, true}, {10, 0, 71, false}, {10, 1, 71, true}, {22, 1, 71, true},
               {23, 1, 72, true}, {29, 2, 72, true},  {30, 1, 73, true}, {59, 1, 73, true},
               {23, 1, 71, false}};
  for (const Case& c : cases) {
    TRaceJoken race;
    race.TrackCode = c.track;
    EXPECT_EQ(race.MatchTrack(c.level, c.value), c.expected) << c.track << " " << c.level << " " << c.value;
  }
}

TEST(RaceSearch, MatchKyori) {
  TempDir dir;
  // Nothing is written to the temporary folder, so the distance limits are the ones TConfig starts
  // with.
  TConfig config(dir.path(), dir.path() / "user");
  struct Case {
    int kyori;
    int level;
    int value;
    bool expected;
  } cases[] = {{1800, 0, 1800, true}, {1800, 0, 7300, false}, {1000, 1, 7100, true}, {1400, 1, 7200, true},
               {2200, 1, 7400, true}, {3200, 1, 7500, true},  {1800, 1, 1800, false}};
  for (const Case& c : cases) {
    TRaceJoken race;
    race.Kyori = c.kyori;
    EXPECT_EQ(race.MatchKyori(c.level, c.value, config), c.expected) << c.kyori << " " << c.level;
    // The overload without a settings argument reads the global Config, so both forms must agree
    // for the same settings.
    Config = &config;
    EXPECT_EQ(race.MatchKyori(c.level, c.value), c.expected) << c.kyori << " " << c.level;
    // Cleared in each round because config is local to this test: a pointer left behind would
    // dangle afterwards, and the last check below needs Config to be null.
    Config = nullptr;
  }
  TRaceJoken race;
  race.Kyori = 1000;
  // An exact distance needs no settings, so level 0 still matches while Config is null; only the
  // classes depend on it.
  EXPECT_TRUE(race.MatchKyori(0, 1000));
  EXPECT_FALSE(race.MatchKyori(1, 7100));  // no settings: no distance class
}

// Key 6 accepts goings up to 2, key 7 up to 3, key 8 from 3 and key 9 from 4, while 5 and unknown
// keys accept everything. The ranges overlap: going 3 matches both 7 and 8.
TEST(RaceSearch, MatchBaba) {
  // rows: going 0 .. 4; columns: keys 5 .. 9 and 1 (any other key)
  const bool expected[5][6] = {
      {true, true, true, false, false, true},   // 0: no going, below every bound
      {true, true, true, false, false, true},   // 1 良
      {true, true, true, false, false, true},   // 2 稍重
      {true, false, true, true, false, true},   // 3 重
      {true, false, false, true, true, true},   // 4 不良
  };
  const int keys[6] = {5, 6, 7, 8, 9, 1};
  for (int baba = 0; baba <= 4; ++baba) {
    TRaceJoken race;
    race.BabaCode = baba;
    for (int k = 0; k < 6; ++k) EXPECT_EQ(race.MatchBaba(keys[k]), expected[baba][k]) << baba << " " << keys[k];
  }
}

TEST(RaceSearch, MatchBabaJoken) {
  struct Case {
    // The mode decides what happens to the going. Modes 0 and 1 use the race's own going when
    // there is one; for going 0, mode 0 matches keys 6 and 7, and mode 1 matches 8 and 9. Modes 2
    // and 3 give those same two answers whatever the going is: mode 2 matches key 6 even at going
    // 4. Mode 4 with going 0 gives the same results as MatchBaba.
    int mode;
    int baba;
    int key;
    bool expected;
  } cases[] = {
      {0, 0, 8, false}, {1, 0, 8, true},  {0, 0, 6, true},  {0, 0, 7, true},  {1, 0, 6, false},
      {1, 0, 9, true},  {2, 4, 6, true},  {2, 4, 7, true},  {2, 1, 8, false}, {3, 1, 9, true},
      {3, 4, 6, false}, {0, 3, 8, true},  {1, 1, 8, false}, {0, 4, 7, false}, {4, 0, 6, true},
      {4, 0, 8, false}, {2, 4, 5, true},  {3, 1, 5, true},  {0, 0, 1, false}, {0, 2, 1, true},
  };
  for (const Case& c : cases) {
    TRaceJoken race;
    race.BabaCode = c.baba;
    // An unknown key such as 1 differs from MatchBaba here: in mode 0 it fails for going 0 but
    // matches for going 2.
    EXPECT_EQ(race.MatchBabaJoken(c.mode, c.key), c.expected) << c.mode << " " << c.baba << " " << c.key;
  }
}

TEST(RaceSearch, MatchSuibun) {
  TRaceJoken race;
  race.SuibunKubun = 3;
  // Key 5 accepts any value; the other keys need an exact match.
  EXPECT_TRUE(race.MatchSuibun(5));
  EXPECT_TRUE(race.MatchSuibun(3));
  EXPECT_FALSE(race.MatchSuibun(2));
  race.SuibunKubun = 5;
  EXPECT_TRUE(race.MatchSuibun(5));
  // The wildcard works only on the key's side: a race whose own value is 5 does not match key 1.
  EXPECT_FALSE(race.MatchSuibun(1));
}

}  // namespace
