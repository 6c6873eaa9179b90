// Condition files of the custom-index export: the keys with their missing-key and cleared
// values, a file holding only the section line, and a save read back.

#include <gtest/gtest.h>

#include <fstream>

#include "indices/ClassExportJoken.h"
#include "platform/IniFile.h"
#include "tests/support/TempDir.h"

namespace {

// Key, value read when the key is missing, value after Clear, as the conditions' table gives
// them (Booleans "1"/"0"). The sibling folder's missing value is the Linux default.
struct KeyRow {
  // The name as it stands in the file, below the section [ExportJoken].
  const char* key;
  std::string missing;
  std::string clear;
};

// The order of the rows matters: the first test compares it with KeyNames(). The two value columns
// differ for many keys; ExpJokenJomeiIndex reads -1 when missing but is 0 after Clear, and
// ExpJokenKeisuF reads 40 when missing but is empty after Clear.
std::vector<KeyRow> Table() {
  std::vector<KeyRow> rows = {
      {"ExpJokenYYYY1", "", ""}, {"ExpJokenMM1", "", ""}, {"ExpJokenDD1", "", ""},
      {"ExpJokenYYYY2", "", ""}, {"ExpJokenMM2", "", ""}, {"ExpJokenDD2", "", ""},
      {"ExpJokenFromToday", "0", "0"}, {"ExpJokenJRAFlagIndex", "0", "0"},
      {"ExpJokenJomeiIndex", "-1", "0"}, {"ExpJokenTrackIndex", "-1", "0"},
      {"ExpJokenKyori1", "", ""}, {"ExpJokenKyori2", "", ""},
      {"ExpJokenShubetsuIndex", "-1", "0"}, {"ExpJokenJokenName", "", ""},
      {"ExpJokenJuryoIndex", "-1", "0"}, {"ExpJokenRaceNo1", "", ""}, {"ExpJokenRaceNo2", "", ""},
      {"ExpJokenBabajotaiIndex", "0", "0"}, {"ExpJokenDestPVR", "0", "0"},
      {"ExpJokenDestPX2", "0", "0"}, {"ExpJokenDestPX3", "0", "0"}, {"ExpJokenDestMTC", "0", "0"},
      {"ExpJokenDestZEB", "0", "0"}, {"ExpJokenDestGRN", "0", "0"},
      {"ExpJokenDestMINTIM", "0", "0"}, {"ExpJokenDestMINOPP", "0", "0"},
      {"ExpJokenDestH01", "0", "0"}, {"ExpJokenDestH02", "0", "0"}, {"ExpJokenDestH03", "0", "0"},
      {"ExpJokenDestH04", "0", "0"}, {"ExpJokenDestH05", "0", "0"}, {"ExpJokenDestH06", "0", "0"},
      {"ExpJokenDestH07", "0", "0"}, {"ExpJokenDestH08", "0", "0"}, {"ExpJokenDestH09", "0", "0"},
      {"ExpJokenDestH10", "0", "0"}, {"ExpJokenDestTGT", "0", "0"},
      {"ExpJokenSisuReadPathPRAVEN", DefaultPravenFolder(), ""},
      {"ExpJokenSubDirTarget", "FWSISU", "FWSISU"}, {"ExpJokenKeisuF", "40", ""},
      {"ExpJokenKeisuMF", "20", ""}, {"ExpJokenShukeiHohoIndex", "0", "0"},
      {"ExpJokenUseRitsu1F", "1", "1"}, {"ExpJokenUseRitsu2F", "1", "1"},
      {"ExpJokenUseRitsu3F", "1", "1"}, {"ExpJokenRCountF", "20", ""},
      {"ExpJokenRCountKeisuF", "20", ""}, {"ExpJokenTanKaiRitsuF", "", ""},
      {"ExpJokenFukuKaiRitsuF", "", ""}, {"ExpJokenUseRitsu1MF", "1", "1"},
      {"ExpJokenUseRitsu2MF", "1", "1"}, {"ExpJokenUseRitsu3MF", "1", "1"},
      {"ExpJokenRCountMF", "20", ""}, {"ExpJokenRCountKeisuMF", "20", ""},
      {"ExpJokenTanKaiRitsuMF", "", ""}, {"ExpJokenFukuKaiRitsuMF", "", ""},
      {"ExpJokenRatioKettoSisu", "100", ""}, {"ExpJokenRatioGaibuSisu", "0", ""},
      {"ExpJokenSelectGaibuSisuIndex", "0", "0"}, {"ExpJokenImportGaibuSisu", "0", "0"},
  };
  return rows;
}

// Opened in binary mode so that the CR and LF pairs the tests look for reach them unchanged.
std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ExportJoken, KeysInTheTablesOrder) {
  std::vector<std::string> expected;
  for (const auto& r : Table()) expected.push_back(r.key);
  EXPECT_EQ(TExportJoken::KeyNames(), expected);
  // The fixed count catches a key dropped from the class and from the table at the same time,
  // which the comparison above would let through.
  EXPECT_EQ(expected.size(), 60u);
}

// Saving the cleared set and a section-only file read back give each key its column's value.
TEST(ExportJoken, ClearedAndMissingValuesKeyByKey) {
  TempDir dir;
  TExportJoken joken;
  // The object is saved untouched after construction, so the file holds the values a new set
  // starts with.
  ASSERT_EQ(joken.SaveToFile(dir.path() / "clear.expj"), 0);
  {
    std::ofstream out(dir.path() / "empty.expj", std::ios::binary);
    out << "[ExportJoken]\r\n";
  }
  TExportJoken loaded;
  // A value that is neither the missing one (40) nor the cleared one (empty). Loading has to
  // replace it by 40; if a missing key left the old value alone, 99 would turn up in missing.expj.
  loaded.Rec.ExpJokenKeisuF = "99";
  ASSERT_EQ(loaded.LoadFromFile(dir.path() / "empty.expj"), 0);
  // Saving the loaded set again lets both columns be compared as text through the same reader.
  ASSERT_EQ(loaded.SaveToFile(dir.path() / "missing.expj"), 0);
  platform::IniFile cleared(dir.path() / "clear.expj"), missing(dir.path() / "missing.expj");
  ASSERT_TRUE(cleared.Load());
  ASSERT_TRUE(missing.Load());
  for (const auto& r : Table()) {
    // The default "?" occurs in neither column, so a key that was not written at all fails here
    // instead of passing for an empty value.
    EXPECT_EQ(cleared.ReadString("ExportJoken", r.key, "?"), r.clear) << r.key;
    EXPECT_EQ(missing.ReadString("ExportJoken", r.key, "?"), r.missing) << r.key;
  }
  // The file comparison sees only text; these two lines check the loaded fields themselves, a "1"
  // as true and a number kept as a string.
  EXPECT_TRUE(loaded.Rec.ExpJokenUseRitsu3MF);
  EXPECT_EQ(loaded.Rec.ExpJokenRatioKettoSisu, "100");
}

TEST(ExportJoken, SavedSetReadsBackAndOtherSectionsStay) {
  TempDir dir;
  auto file = dir.path() / "a.expj";
  {
    std::ofstream out(file, std::ios::binary);
    // The file exists before the save and has a foreign section, so the save must merge into it
    // and not start a new file.
    out << "[Memo]\r\nNote=keep\r\n";
  }
  TExportJoken joken;
  // The values set here differ from both the missing and the cleared ones, UseRitsu2MF being false
  // because its default is 1. A key that is lost on the way cannot come back right by chance.
  joken.Rec.ExpJokenYYYY1 = "2024";
  joken.Rec.ExpJokenBabajotaiIndex = 3;
  joken.Rec.ExpJokenJokenName = "３歳未勝利";
  joken.Rec.ExpJokenDestH[9] = true;
  joken.Rec.ExpJokenDestGRN = true;
  joken.Rec.ExpJokenUseRitsu2MF = false;
  joken.Rec.ExpJokenJomeiIndex = 7;
  joken.Rec.ExpJokenRatioGaibuSisu = "40";
  ASSERT_EQ(joken.SaveToFile(file), 0);
  EXPECT_NE(Read(file).find("Note=keep\r\n"), std::string::npos);
  // Two neighbouring lines are searched as one string, which fixes the key order, the form without
  // spaces around the equals sign and the CR LF line end.
  EXPECT_NE(Read(file).find("ExpJokenBabajotaiIndex=3\r\nExpJokenDestPVR=0\r\n"), std::string::npos);

  TExportJoken back;
  ASSERT_EQ(back.LoadFromFile(file), 0);
  EXPECT_EQ(back.Rec.ExpJokenYYYY1, "2024");
  EXPECT_EQ(back.Rec.ExpJokenBabajotaiIndex, 3);
  EXPECT_EQ(back.Rec.ExpJokenJokenName, "３歳未勝利");
  EXPECT_TRUE(back.Rec.ExpJokenDestH[9]);
  // The neighbour of the element that was set must stay false, which would show a shift between
  // array index and key number.
  EXPECT_FALSE(back.Rec.ExpJokenDestH[8]);
  EXPECT_TRUE(back.Rec.ExpJokenDestGRN);
  EXPECT_FALSE(back.Rec.ExpJokenUseRitsu2MF);
  EXPECT_EQ(back.Rec.ExpJokenJomeiIndex, 7);
  EXPECT_EQ(back.Rec.ExpJokenRatioGaibuSisu, "40");
}

TEST(ExportJoken, MissingFileLeavesTheSetAndTheGlobalFollowsItsObject) {
  TempDir dir;
  // Held by a plain pointer because the test has to end the object's life itself and look at the
  // global afterwards.
  auto* joken = new TExportJoken;
  ExportJoken = joken;
  joken->Rec.ExpJokenKeisuF = "77";
  EXPECT_EQ(joken->LoadFromFile(dir.path() / "none.expj"), -902);
  // A file that is not there changes nothing, whereas a file with only the section line sets each
  // key to its missing value.
  EXPECT_EQ(joken->Rec.ExpJokenKeisuF, "77");
  delete joken;
  // Destroying the object the global points to resets the global, so no dangling pointer stays
  // behind.
  EXPECT_EQ(ExportJoken, nullptr);
}

}  // namespace
