// The index catalogue: reading item.dat, the lookups by code, name and kind, the area codes and
// the day-file paths with their safety and letter-case rules.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "race/ClassSisu.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Runs the index catalogue against small item.dat files, written in Shift-JIS into a temporary
// folder. SetUp writes a catalogue of nine items, which some tests replace; LoadSisuItem then
// parses it, and the lookups by position, code, name and kind work on the loaded items. Paths take
// two steps: GetSisuPath and GetHoseiPath build a name from an item's code and the date without
// needing the file, and FindSisuFile then looks for that name on disk in any letter case.
void WriteSjis(const fs::path& file, const std::string& utf8) {
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(platform::WriteFileAtomically(file, platform::Utf8ToSjis(utf8)));
}

// Items of several kinds: area-bound ones, a correction input, a mining item, a kind of one.
const char* const kCatalogue =
    "ＢＡＯ指数「JRA」,BAOJRA,x,b1,b2\r\n"
    "ＢＡＯ指数「NAR」,BAONAR,x,b3,b4\r\n"
    "ＦＷ指数「南関東」,FWSNAN,x,f1,f2\r\n"
    "ＦＷ指数「北海道」,FWSHOK,x,f3,f4\r\n"
    "補正入力1,HOSEIO1,x,h1,h2\r\n"
    "補正入力10,HOSEIO10,x,h3,h4\r\n"
    "タイム型ﾃﾞｰﾀﾏｲﾆﾝｸﾞ,DMTJRA,x,m1,m2\r\n"
    "\"ＱＸＩ指数, 特別\",QXIJRA,x,\"q \"\"1\"\"\",q2\r\n"
    "ＦＷ指数「JRA」,FWSJRA,x,f5,f6\r\n";

class SisuTest : public ::testing::Test {
 protected:
  void SetUp() override { WriteSjis(dir_.path() / "Data" / "item.dat", kCatalogue); }

  // Must stay declared before sisu_, which is built from its path; members are constructed in the
  // order of declaration.
  TempDir dir_;
  TSisu sisu_{dir_.path()};
};

TEST_F(SisuTest, LoadsFields) {
  sisu_.LoadSisuItem();
  ASSERT_EQ(sisu_.SisuCount(), 9);
  std::string name, code, v3, v4;
  // Item 7 has quoted fields: the comma and blank inside the quotes stay in the name, and a
  // doubled quote stands for one.
  sisu_.GetSisuName(7, name);
  sisu_.GetSisuCode(7, code);
  sisu_.GetSisuItem3(7, v3);
  sisu_.GetSisuItem4(7, v4);
  EXPECT_EQ(name, "ＱＸＩ指数, 特別");
  EXPECT_EQ(code, "QXIJRA");
  EXPECT_EQ(v3, "q \"1\"");
  EXPECT_EQ(v4, "q2");
  sisu_.GetSisuName(0, name);
  EXPECT_EQ(name, "ＢＡＯ指数「JRA」");
  // Valid positions run from 0 to SisuCount() - 1, so with nine items 9 is the first one refused.
  EXPECT_THROW(sisu_.GetSisuName(9, name), std::out_of_range);
  EXPECT_THROW(sisu_.GetSisuCode(-1, code), std::out_of_range);
}

TEST_F(SisuTest, BlankEndsField) {
  // The first line also ends in a bare LF and the last has no line end at all; both still count as
  // items.
  WriteSjis(dir_.path() / "Data" / "item.dat", "名前 付き,ABCJRA,x,a b,c\nＬＦ行,LFXJRA,,d,e");
  sisu_.LoadSisuItem();
  ASSERT_EQ(sisu_.SisuCount(), 2);
  std::string name, code, v3;
  sisu_.GetSisuName(0, name);
  sisu_.GetSisuCode(0, code);
  EXPECT_EQ(name, "名前");
  EXPECT_EQ(code, "付き");  // the blank ended the first field
  sisu_.GetSisuCode(1, code);
  sisu_.GetSisuItem3(1, v3);
  EXPECT_EQ(code, "LFXJRA");
  // The empty third field still counts as a field, so the value read here is the fourth one.
  EXPECT_EQ(v3, "d");
}

TEST_F(SisuTest, MissingFileEmpty) {
  // The first load fills the catalogue, so the second one has to empty it and not merely find
  // nothing.
  sisu_.LoadSisuItem();
  fs::remove(dir_.path() / "Data" / "item.dat");
  sisu_.LoadSisuItem();
  EXPECT_EQ(sisu_.SisuCount(), 0);
  EXPECT_EQ(sisu_.IndexOfSisuCode("BAOJRA"), -1);
}

TEST_F(SisuTest, ShortLineStopsLoad) {
  // The second line has four fields where five are needed. Items before it stay loaded, and
  // nothing after it is read.
  WriteSjis(dir_.path() / "Data" / "item.dat", "Ａ,AAAJRA,x,1,2\r\nＢ,BBBJRA,x,1\r\nＣ,CCCJRA,x,1,2\r\n");
  EXPECT_THROW(sisu_.LoadSisuItem(), SisuItemError);
  ASSERT_EQ(sisu_.SisuCount(), 1);
  EXPECT_EQ(sisu_.IndexOfSisuCode("AAAJRA"), 0);
  EXPECT_EQ(sisu_.IndexOfSisuCode("CCCJRA"), -1);
}

TEST_F(SisuTest, EmptyLineStopsLoad) {
  // An empty line between items is a line with too few fields, not one to skip; the line end after
  // the last item starts no further line.
  WriteSjis(dir_.path() / "Data" / "item.dat", "Ａ,AAAJRA,x,1,2\r\n\r\nＣ,CCCJRA,x,1,2\r\n");
  EXPECT_THROW(sisu_.LoadSisuItem(), SisuItemError);
  EXPECT_EQ(sisu_.SisuCount(), 1);
}

TEST_F(SisuTest, ReadsAnyLetterCase) {
  fs::remove_all(dir_.path() / "Data");
  // Folder and file name both differ in case from the usual Data/item.dat.
  WriteSjis(dir_.path() / "data" / "ITEM.DAT", kCatalogue);
  sisu_.LoadSisuItem();
  EXPECT_EQ(sisu_.SisuCount(), 9);
}

TEST_F(SisuTest, IndexOfSisuCode) {
  sisu_.LoadSisuItem();
  EXPECT_EQ(sisu_.IndexOfSisuCode("BAOJRA"), 0);
  EXPECT_EQ(sisu_.IndexOfSisuCode("FWSJRA"), 8);
  EXPECT_EQ(sisu_.IndexOfSisuCode("HOSEIO1"), 4);
  EXPECT_EQ(sisu_.IndexOfSisuCode("BAO"), -1);      // exact comparison
  EXPECT_EQ(sisu_.IndexOfSisuCode("baojra"), -1);
  EXPECT_EQ(sisu_.IndexOfSisuCode("NOSUCH"), -1);
}

TEST_F(SisuTest, KindCode) {
  sisu_.LoadSisuItem();
  struct Case {
    const char* name;
    const char* code;
  } cases[] = {
      {"ＢＡＯ指数", "BAO"},           // base name: the first item's kind code
      {"ＢＡＯ指数「NAR」", "BAONAR"},  // whole name: the item's full code
      {"補正入力1", "HOSEIO1"},
      {"ＦＷ指数", "FWS"},
      {"ＢＡＯ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    // Starts with a value so that a name without a match is seen to clear the result, not leave it
    // as it was. ＢＡＯ alone is such a name: it is only part of a base name.
    std::string code = "old";
    sisu_.GetSisuKindCode(c.name, code);
    EXPECT_EQ(code, c.code) << c.name;
  }
}

TEST_F(SisuTest, CodeByName) {
  sisu_.LoadSisuItem();
  struct Case {
    const char* name;
    const char* keibajo;
    const char* code;
  } cases[] = {
      {"ＦＷ指数", "44", "FWSNAN"},  // south Kanto: only an item with NAN at characters 4-6
      {"ＦＷ指数", "30", "FWSHOK"},
      {"ＦＷ指数", "05", "FWSJRA"},
      {"ＦＷ指数", "54", ""},  // no item of the KOC area
      {"ＦＷ指数", "", "FWS"},  // without a racecourse the kind code
      {"ＢＡＯ指数", "", "BAO"},
      {"補正入力1", "", "HOSEIO1"},  // needs the exact name; 補正入力10 merely contains it
      {"補正入力", "", ""},
      {"補正入力10", "44", "HOSEIO10"},
      {"タイム型ﾃﾞｰﾀﾏｲﾆﾝｸﾞ", "05", "DMTJRA"},
      {"ﾃﾞｰﾀﾏｲﾆﾝｸﾞ", "05", ""},
      // Every name contains the empty text: the first item, of the course's area when one is given.
      {"", "", "BAO"},
      {"", "05", "BAOJRA"},
      {"", "44", "FWSNAN"},
  };
  for (const Case& c : cases) {
    std::string code = "old";
    // A given racecourse is turned into an area, which the code must carry: 44 gives NAN and so
    // FWSNAN, and with 54 the result is empty, with no fall back to another area. Correction items
    // are exempt, as HOSEIO10 is found for course 44. The mining item needs its whole name, so the
    // shorter ﾃﾞｰﾀﾏｲﾆﾝｸﾞ finds nothing.
    sisu_.GetSisuCodeByName(c.name, c.keibajo, code);
    EXPECT_EQ(code, c.code) << c.name << " " << c.keibajo;
  }
}

TEST_F(SisuTest, IndexOfSisuKind) {
  // Distinct kinds in file order: ＢＡＯ指数, ＦＷ指数, 補正入力1, 補正入力10, タイム型..., ＱＸＩ...
  struct Case {
    const char* code;
    int index;
  } cases[] = {{"BAO", 0}, {"FWS", 1}, {"HOSEIO1", 2}, {"HOSEIO10", 3}, {"DMT", 4},
               {"QXI", 5}, {"HOSEIO", -1}, {"XYZ", -1}, {"BAOJRA", -1}};
  // Items that differ only in area share one kind, so the FWS item at position 8 adds none and QXI
  // is kind 5. Each correction input is a kind of its own under its full code. No load comes
  // before this call.
  for (const Case& c : cases) EXPECT_EQ(sisu_.IndexOfSisuKind(c.code), c.index) << c.code;
  EXPECT_EQ(sisu_.SisuCount(), 9);  // it loaded the catalogue
}

TEST_F(SisuTest, IsSisuArea) {
  struct Case {
    const char* area;
    const char* code;
    bool expected;
  } cases[] = {{"中央", "BAOJRA", true},         {"地方", "", true},
               {"南関東", "FWSNAN", true},       {"南関東以外の地方", "X", true},
               {"", "HOSEIO1", true},            {"北海道", "FWSHOK", false},
               {"", "FWSJRA", false},            {"中央 ", "FWSJRA", false}};
  // The area text must match exactly, so a trailing blank makes 中央 fail, and 北海道 is refused even
  // with a HOK code. With an empty area the correction code is accepted and FWSJRA is not.
  for (const Case& c : cases) EXPECT_EQ(sisu_.IsSisuArea(c.area, "東京", c.code), c.expected) << c.area;
}

// GetAreaCode is static and needs no catalogue, hence no fixture.
TEST(Sisu, AreaCodeTable) {
  // racecourse codes -> area code, as the catalogue's table lists them
  struct Row {
    std::vector<const char*> codes;
    const char* area;
  } rows[] = {
      {{"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "1"}, "JRA"},
      {{"30", "58"}, "HOK"},
      {{"35", "36"}, "IWA"},
      {{"42", "43", "44", "45"}, "NAN"},
      {{"46"}, "KAN"},
      {{"47", "48"}, "TOK"},
      {{"50", "51"}, "HYO"},
      {{"53"}, "FUK"},
      {{"54"}, "KOC"},
      {{"55"}, "SAG"},
      {{"81", "82", "83", "84"}, "BAN"},
      {{"", "00", "11", "29", "31", "41", "49", "52", "56", "57", "80", "85", "99", "ab"}, ""},
  };
  for (const Row& row : rows) {
    for (const char* code : row.codes) {
      // Codes outside the table must overwrite this with an empty text. A single "1" counts as a
      // JRA course, but "11" does not.
      std::string area = "old";
      TSisu::GetAreaCode(code, area);
      EXPECT_EQ(area, row.area) << code;
    }
  }
}

TEST_F(SisuTest, Paths) {
  sisu_.LoadSisuItem();
  std::string path;
  sisu_.GetSisuPath(2, "2014", "0601", path);
  EXPECT_EQ(path, (dir_.path() / "Data" / "FWSNAN" / "2014" / "0601.DAT").string());
  // Correction files lie one folder deeper, under Hosei; the rest of the path is built the same
  // way.
  sisu_.GetHoseiPath(4, "2014", "0601", path);
  EXPECT_EQ(path, (dir_.path() / "Data" / "Hosei" / "HOSEIO1" / "2014" / "0601.DAT").string());
  EXPECT_THROW(sisu_.GetSisuPath(9, "2014", "0601", path), std::out_of_range);
}

// A code or date part that is not a plain name builds no path.
TEST_F(SisuTest, UnsafePartsNoPath) {
  WriteSjis(dir_.path() / "Data" / "item.dat",
            "Ａ,../../x,x,1,2\r\nＢ,A/B,x,1,2\r\nＣ,\"\",x,1,2\r\nＤ,ＡＢＣ,x,1,2\r\nＥ,..,x,1,2\r\n"
            "Ｆ,a\\b,x,1,2\r\nＧ,OK_1,x,1,2\r\n");
  sisu_.LoadSisuItem();
  ASSERT_EQ(sisu_.SisuCount(), 7);
  // Items 0 to 5 have codes with a parent step, a slash, no text, full-width letters, ".." and a
  // backslash. The loader accepts them all; it is the path building that refuses them, by
  // returning an empty path.
  for (int i = 0; i < 6; ++i) {
    std::string path = "old";
    sisu_.GetSisuPath(i, "2014", "0601", path);
    EXPECT_EQ(path, "") << i;
    sisu_.GetHoseiPath(i, "2014", "0601", path);
    EXPECT_EQ(path, "") << i;
  }
  std::string path;
  // Item 6, OK_1, shows that digits and an underscore are allowed, so the failures below come from
  // the date parts alone.
  sisu_.GetSisuPath(6, "2014", "0601", path);
  EXPECT_FALSE(path.empty());
  for (const auto& [yyyy, mmdd] : std::vector<std::pair<const char*, const char*>>{
           {"..", "0601"}, {"2014", "../0601"}, {"", "0601"}, {"2014", ""}, {"20/4", "0601"}}) {
    sisu_.GetSisuPath(6, yyyy, mmdd, path);
    EXPECT_EQ(path, "") << yyyy << " " << mmdd;
  }
  EXPECT_EQ(sisu_.FindSisuFile(""), "");
}

TEST_F(SisuTest, FindFileAnyCase) {
  sisu_.LoadSisuItem();
  std::string path;
  sisu_.GetSisuPath(8, "2014", "0601", path);
  // A built path says nothing about the file: until one is written, the search returns an empty
  // text.
  EXPECT_EQ(sisu_.FindSisuFile(path), "");
  // SetUp has already made a folder Data, so where letter case matters the search must also look
  // into data beside it. The result is the name as it stands on disk, not the one asked for.
  const fs::path written = dir_.path() / "data" / "fwsjra" / "2014" / "0601.dat";
  WriteSjis(written, "line\r\n");
  EXPECT_EQ(sisu_.FindSisuFile(path), written.string());
  // The exact name wins over another case.
  WriteSjis(path, "line\r\n");
  EXPECT_EQ(sisu_.FindSisuFile(path), path);
}

}  // namespace
