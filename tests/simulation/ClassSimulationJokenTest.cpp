/*
 * Checks how TSimulationJoken keeps its Joken record in a condition file: key names and order,
 * values given for absent keys, round trips, and the result codes of loads and saves that fail.
 * FileKeys spells out the expected keys by hand, apart from TSimulationJoken::SettingKeys, and the
 * two are compared by position, so row i of one must describe entry i of the other. Tests fill a
 * record, save or load it in the fixture's temporary folder and compare the stored text of its
 * fields. The values a load gives for absent keys and those Clear leaves are different sets, each
 * with its own test.
 */
#include "simulation/ClassSimulationJoken.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/IniFile.h"
#include "tests/support/Fifo.h"
#include "tests/support/SettingKeyValues.h"

namespace {

// A key of the condition file as the file format describes it: name, kind (T text, I integer,
// B flag, U integer 0 .. 255) and the value a file without the key gives, in stored form.
struct SimKey {
  std::string key;
  char kind;
  std::string readDefault;
};

// The keys of one finishing slot, without "SimJokenUma<n>".
std::vector<SimKey> SlotKeys() {
  // Row order is part of the expectation, because FileKeys copies these rows in sequence and the
  // tests compare by index. A new key has to go in at its place in the file, not at the end.
  std::vector<SimKey> rows = {
      {"Ritsu1F", 'T', ""},          {"Ritsu2F", 'T', ""},         {"Ritsu3F", 'T', ""},
      {"RCountF", 'T', ""},          {"RCountKeisuF", 'T', ""},    {"TanKaiRitsuF", 'T', ""},
      {"FukuKaiRitsuF", 'T', ""},    {"Ritsu1MF", 'T', ""},        {"Ritsu2MF", 'T', ""},
      {"Ritsu3MF", 'T', ""},         {"RCountMF", 'T', ""},        {"RCountKeisuMF", 'T', ""},
      {"TanKaiRitsuMF", 'T', ""},    {"FukuKaiRitsuMF", 'T', ""},  {"TanshoNinki1", 'T', ""},
      {"TanshoNinki2", 'T', ""},     {"TanshoOdds1", 'T', ""},     {"TanshoOdds2", 'T', ""},
      {"Wakuban1", 'T', ""},         {"Wakuban2", 'T', ""},        {"Umaban1", 'T', ""},
      {"Umaban2", 'T', ""},          {"Barei1", 'T', ""},          {"Barei2", 'T', ""},
      {"Sex1", 'B', "1"},            {"Sex2", 'B', "1"},           {"Sex3", 'B', "1"},
      {"ZensoNinki1", 'T', ""},      {"ZensoNinki2", 'T', ""},     {"ZensoChakujun1", 'T', ""},
      {"ZensoChakujun2", 'T', ""},   {"Zenso4Corner1", 'T', ""},   {"Zenso4Corner2", 'T', ""},
      {"ZensoShiba", 'B', "0"},      {"ZensoDirt", 'B', "0"},      {"MingTIMRank1", 'T', ""},
      {"MingTIMRank2", 'T', ""},     {"MingOPPRank1", 'T', ""},    {"MingOPPRank2", 'T', ""},
      {"MingOPPScore1", 'T', ""},    {"MingOPPScore2", 'T', ""},   {"CustomSisuSisu1", 'T', ""},
      {"CustomSisuSisu2", 'T', ""},  {"CustomSisuRank1", 'T', ""}, {"CustomSisuRank2", 'T', ""},
  };
  // Adds 6 x 4 = 24 rows with the number outside and the part inside: GaibuSisu1Sisu1,
  // GaibuSisu1Sisu2, GaibuSisu1Rank1, GaibuSisu1Rank2, then GaibuSisu2Sisu1 and so on.
  for (int s = 1; s <= 6; ++s) {
    const std::string g = "GaibuSisu" + std::to_string(s);
    for (const char* part : {"Sisu1", "Sisu2", "Rank1", "Rank2"}) rows.push_back({g + part, 'T', ""});
  }
  rows.push_back({"ZensoKyoriJoken", 'B', "0"});
  rows.push_back({"ZensoKyori1", 'T', ""});
  rows.push_back({"ZensoKyori2", 'T', ""});
  rows.push_back({"ZensoKyoriRange", 'B', "0"});
  rows.push_back({"ZensoKyoriKubun", 'I', "0"});
  return rows;
}

// Every key of the file in its order.
std::vector<SimKey> FileKeys() {
  // An index key that a file leaves out reads as -1 or as 0 depending on the key, so the defaults
  // can't be derived from the kind and are listed one by one.
  std::vector<SimKey> rows = {
      {"SimJokenYYYY1", 'T', ""},          {"SimJokenMM1", 'T', ""},
      {"SimJokenDD1", 'T', ""},            {"SimJokenYYYY2", 'T', ""},
      {"SimJokenMM2", 'T', ""},            {"SimJokenDD2", 'T', ""},
      {"SimJokenJRAFlagIndex", 'I', "0"},  {"SimJokenJomeiIndex", 'I', "-1"},
      {"SimJokenTrackIndex", 'I', "-1"},   {"SimJokenKyori1", 'T', ""},
      {"SimJokenKyori2", 'T', ""},         {"SimJokenBabaJotai1", 'B', "1"},
      {"SimJokenBabaJotai2", 'B', "1"},    {"SimJokenBabaJotai3", 'B', "1"},
      {"SimJokenBabaJotai4", 'B', "1"},    {"SimJokenShubetsuIndex", 'I', "-1"},
      {"SimJokenJokenName", 'T', ""},      {"SimJokenJuryoIndex", 'I', "-1"},
      {"SimJokenTosu1", 'T', ""},          {"SimJokenTosu2", 'T', ""},
      {"SimJokenRaceNo1", 'T', ""},        {"SimJokenRaceNo2", 'T', ""},
      {"SimJokenOdds1banNinki1", 'T', ""}, {"SimJokenOdds1banNinki2", 'T', ""},
      {"SimJokenRyakusyo10", 'T', ""},     {"SimJokenKakeshikiIndex", 'I', "-1"},
      {"SimJokenShukeiHohoIndex", 'I', "0"}, {"SimJokenOdds1", 'T', ""},
      {"SimJokenOdds2", 'T', ""},
      {"SimJokenUma1HNumF", 'I', "0"},     {"SimJokenUma1BameiF", 'T', ""},
      {"SimJokenUma1HNumMF", 'I', "0"},    {"SimJokenUma1BameiMF", 'T', ""},
  };
  const std::vector<SimKey> slot = SlotKeys();
  for (int n = 1; n <= 3; ++n) {
    // The slot number goes between the prefix and the short key, so slot 2 and Ritsu1F give
    // SimJokenUma2Ritsu1F.
    for (const SimKey& k : slot) rows.push_back({"SimJokenUma" + std::to_string(n) + k.key, k.kind, k.readDefault});
    // These two keys exist for slot 1 alone and stand between its last key and the first key of
    // slot 2. Moving them out of the loop would shift the index of the rows for slots 2 and 3.
    if (n == 1) {
      rows.push_back({"SimJokenUma1SelectBRPatternIndex", 'I', "0"});
      rows.push_back({"SimJokenUma1SelectBRRecord", 'T', ""});
    }
  }
  // The two U keys are the ones a load checks against 0 .. 255;
  // ResultIndexOutOfRangeStopsAfterEarlierKeys relies on the second one.
  rows.push_back({"SimJokenKingakuHaibunIndex", 'U', "0"});
  rows.push_back({"SimJokenHaibunKingaku", 'T', "100"});
  rows.push_back({"SimJokenShukeiTanniIndex", 'U', "3"});
  rows.push_back({"SimJokenByebyeTorigamiIndex", 'I', "0"});
  return rows;
}

// Turns the member pointer type held by a key's field into the letter used in SimKey. A type
// without a letter gives '?', which matches no row, so adding a new field type makes
// KeysFollowTheFileFormat fail until it is handled here.
char KindOf(const SettingKey<_SimJokenRec>::Field& field) {
  if (std::holds_alternative<std::string _SimJokenRec::*>(field)) return 'T';
  if (std::holds_alternative<std::int32_t _SimJokenRec::*>(field)) return 'I';
  if (std::holds_alternative<bool _SimJokenRec::*>(field)) return 'B';
  if (std::holds_alternative<std::uint8_t _SimJokenRec::*>(field)) return 'U';
  return '?';
}

// GoogleTest builds a new fixture for each test, so each one starts with its own temporary folder
// and no condition file in it.
class SimJokenTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return dir_.path() / "joken.sim"; }
  // The texts come in SettingKeys order, which lets a test put result i next to row i of FileKeys
  // or next to the index from IndexOf.
  std::vector<std::string> Stored(const TSimulationJoken& j) const {
    return StoredForms(j.Joken, TSimulationJoken::SettingKeys());
  }
  // An unknown key gives keys.size(), one past the last valid index. ValuesReadAsTheFormatSays
  // uses the result as a subscript directly, so its keys must be spelled exactly as in
  // SettingKeys.
  static std::size_t IndexOf(const std::string& key) {
    const auto keys = TSimulationJoken::SettingKeys();
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (key == keys[i].key) return i;
    return keys.size();
  }

  TempDir dir_{"fenlow-sim"};
};

TEST_F(SimJokenTest, KeysFollowTheFileFormat) {
  const auto keys = TSimulationJoken::SettingKeys();
  const std::vector<SimKey> rows = FileKeys();
  // Must be an ASSERT: the loop below indexes keys with the row count, and a shorter key list
  // would be read past its end.
  ASSERT_EQ(keys.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].key);
    EXPECT_EQ(keys[i].key, rows[i].key);
    EXPECT_STREQ(keys[i].section, "SimulationJoken");
    EXPECT_EQ(KindOf(keys[i].field), rows[i].kind);
  }
}

TEST_F(SimJokenTest, NoSectionGivesEveryReadingDefault) {
  // The file has a known key, but under another section. A reader that ignored sections would load
  // 1200 instead of the empty default.
  WriteBytes(File(), "[Other]\r\nSimJokenKyori1=1200\r\n");
  TSimulationJoken j;
  // Fills the record first, so that a field the load leaves untouched shows up as a leftover value
  // instead of passing as a default.
  SetDistinctValues(j.Joken, TSimulationJoken::SettingKeys());
  ASSERT_EQ(j.LoadFromFile(File()), 0);
  const std::vector<std::string> stored = Stored(j);
  const std::vector<SimKey> rows = FileKeys();
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(stored[i], rows[i].readDefault) << rows[i].key;
}

// Clear empties texts and sets numbers and flags to 0, except the Sex flags, which become 1. A
// load of a file without keys differs: SimJokenBabaJotai1 gives 1 there and 0 here,
// SimJokenJomeiIndex -1 and 0, SimJokenHaibunKingaku 100 and an empty text.
TEST_F(SimJokenTest, ClearDiffersFromReadingDefaults) {
  TSimulationJoken j;
  SetDistinctValues(j.Joken, TSimulationJoken::SettingKeys());
  j.Clear();
  const std::vector<std::string> stored = Stored(j);
  const std::vector<SimKey> rows = FileKeys();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Matches Sex1, Sex2 and Sex3 of the three slots; no other key name contains this text.
    const bool sex = rows[i].key.find("Sex") != std::string::npos;
    const std::string cleared = rows[i].kind == 'T' ? "" : rows[i].kind == 'B' ? (sex ? "1" : "0") : "0";
    EXPECT_EQ(stored[i], cleared) << rows[i].key;
  }
}

TEST_F(SimJokenTest, EveryKeyRoundTripsInFileOrder) {
  TSimulationJoken saved;
  SetDistinctValues(saved.Joken, TSimulationJoken::SettingKeys());
  ASSERT_EQ(saved.SaveToFile(File()), 0);

  // Reads the file through IniFile instead of LoadFromFile, so a wrong name or order can't be
  // hidden by a save and a load that share the same mistake.
  platform::IniFile ini(File());
  ASSERT_TRUE(ini.Load());
  const std::vector<std::string> names = ini.ReadSection("SimulationJoken");
  const std::vector<SimKey> rows = FileKeys();
  ASSERT_EQ(names.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(names[i], rows[i].key);

  // Loads into a fresh object, so equal values can only have come through the file.
  TSimulationJoken loaded;
  ASSERT_EQ(loaded.LoadFromFile(File()), 0);
  EXPECT_EQ(Stored(loaded), Stored(saved));
}

TEST_F(SimJokenTest, ResultIndexOutOfRangeStopsAfterEarlierKeys) {
  // The nearest values on either side of the accepted 0 .. 255. ValuesReadAsTheFormatSays covers
  // 255 itself, which loads.
  for (const char* bad : {"256", "-1"}) {
    SCOPED_TRACE(bad);
    TSimulationJoken source;
    SetDistinctValues(source.Joken, TSimulationJoken::SettingKeys());
    ASSERT_EQ(source.SaveToFile(File()), 0);
    platform::IniFile ini(File());
    ASSERT_TRUE(ini.Load());
    // Spoils one key of an otherwise complete file, so the failure has a known position with good
    // keys before and after it.
    ini.WriteString("SimulationJoken", "SimJokenShukeiTanniIndex", bad);
    ASSERT_TRUE(ini.Save());

    TSimulationJoken j;
    const std::vector<std::string> before = Stored(j);
    EXPECT_EQ(j.LoadFromFile(File()), -999);
    const std::vector<std::string> after = Stored(j);
    const std::vector<std::string> wanted = Stored(source);
    const std::size_t stop = IndexOf("SimJokenShukeiTanniIndex");
    // A failed load is not rolled back: keys before the bad one already hold the file's values,
    // while the bad key and those after it keep what the object had before. Callers that get -999
    // therefore hold a mixed record.
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], i < stop ? wanted[i] : before[i]) << i;
  }
}

// A missing file has its own code, -902, apart from the -999 of a bad value, and leaves the record
// alone.
TEST_F(SimJokenTest, MissingFileChangesNothing) {
  TSimulationJoken j;
  j.Joken.SimJokenKyori1 = "1600";
  EXPECT_EQ(j.LoadFromFile(dir_.path() / "none.sim"), -902);
  EXPECT_EQ(j.Joken.SimJokenKyori1, "1600");
  // Shows that no defaults were applied either: a load of a file without this key would have set
  // it to true.
  EXPECT_FALSE(j.Joken.SimJokenBabaJotai1);
}

// A FIFO or a folder in a condition file's place is a file that cannot be read, refused at
// once: nothing changes and nothing waits for a writer.
TEST_F(SimJokenTest, FifoOrFolderIsUnreadable) {
  TSimulationJoken j;
  j.Joken.SimJokenKyori1 = "1600";
  const auto fifo = dir_.path() / "fifo.sim";
  ASSERT_TRUE(MakeFifo(fifo));
  // Starts at 0, the code of a successful load, so the check below needs the code the lambda
  // stores.
  int result = 0;
  ASSERT_TRUE(ReturnsWithoutWriter(fifo, [&] { result = j.LoadFromFile(fifo); }));
  EXPECT_EQ(result, kSimJokenFailure);
  std::filesystem::create_directory(dir_.path() / "folder.sim");
  EXPECT_EQ(j.LoadFromFile(dir_.path() / "folder.sim"), kSimJokenFailure);
  EXPECT_EQ(j.Joken.SimJokenKyori1, "1600");
}

// Text that is no integer falls back to the key's default and the load still returns 0, unlike an
// integer outside the range of a U key, which ends the load with -999.
TEST_F(SimJokenTest, ValuesReadAsTheFormatSays) {
  struct Case {
    const char* key;
    const char* value;
    std::string stored;
  };
  const Case cases[] = {
      {"SimJokenJokenName", "　Ａ１　", "Ａ１"},           // full-width blanks trimmed
      {"SimJokenJokenName", " Ｃ２ ", "Ｃ２"},
      {"SimJokenKyori1", " 1200 ", "1200"},               // blanks around a value are the line's
      {"SimJokenBabaJotai2", "2", "1"},                    // a non-zero integer is true
      {"SimJokenBabaJotai2", "0", "0"},
      {"SimJokenBabaJotai2", "yes", "1"},                  // not an integer: the default
      {"SimJokenJomeiIndex", "abc", "-1"},
      {"SimJokenJomeiIndex", "7", "7"},
      {"SimJokenShukeiTanniIndex", "255", "255"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    platform::IniFile ini(File());
    ini.WriteString("SimulationJoken", c.key, c.value);
    ASSERT_TRUE(ini.Save());
    TSimulationJoken j;
    ASSERT_EQ(j.LoadFromFile(File()), 0);
    // Looks only at the key of the case; the other fields are covered by the default tests.
    EXPECT_EQ(Stored(j)[IndexOf(c.key)], c.stored);
  }
}

// Both values must come back digit for digit: 1234567 doesn't fit in 16 bits and -42 needs the
// sign, so a narrower or unsigned field would change them.
TEST_F(SimJokenTest, CarriedNumbersSurviveReadAndWrite) {
  WriteBytes(File(), "[SimulationJoken]\r\nSimJokenUma1HNumF=1234567\r\nSimJokenUma1HNumMF=-42\r\n");
  TSimulationJoken j;
  ASSERT_EQ(j.LoadFromFile(File()), 0);
  const auto copy = dir_.path() / "copy.sim";
  ASSERT_EQ(j.SaveToFile(copy), 0);
  platform::IniFile ini(copy);
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadString("SimulationJoken", "SimJokenUma1HNumF", ""), "1234567");
  EXPECT_EQ(ini.ReadString("SimulationJoken", "SimJokenUma1HNumMF", ""), "-42");
}

TEST_F(SimJokenTest, SaveKeepsOtherLinesAndReplacesInPlace) {
  WriteBytes(File(),
             "; note\r\n[Mine]\r\nA=1\r\n[SimulationJoken]\r\nOwn=x\r\nSimJokenKyori2=9\r\n[Tail]\r\nB=2\r\n");
  TSimulationJoken j;
  j.Joken.SimJokenKyori2 = "2400";
  ASSERT_EQ(j.SaveToFile(File()), 0);
  // The second save meets a file that already has all the keys. If saving appended instead of
  // replacing, the section would now list keys twice and the count below would be off.
  ASSERT_EQ(j.SaveToFile(File()), 0);
  platform::IniFile ini(File());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Mine", "SimulationJoken", "Tail"}));
  EXPECT_EQ(ini.ReadString("Mine", "A", ""), "1");
  EXPECT_EQ(ini.ReadString("Tail", "B", ""), "2");
  const std::vector<std::string> names = ini.ReadSection("SimulationJoken");
  ASSERT_EQ(names.size(), FileKeys().size() + 1);  // each key once, the foreign one kept
  EXPECT_EQ(names[0], "Own");
  EXPECT_EQ(names[1], "SimJokenKyori2");  // replaced where it stood
  EXPECT_EQ(names[2], "SimJokenYYYY1");   // new keys at the end, in file order
  EXPECT_EQ(ini.ReadString("SimulationJoken", "SimJokenKyori2", ""), "2400");
  // A comment line belongs to no section or key, so the raw bytes are checked; rfind with position
  // 0 matches only at the very start of the file.
  EXPECT_EQ(ReadBytes(File()).rfind("; note\r\n", 0), 0u);
}

// A text with no stored form makes the save return -999, but the file is still written: the failed
// key is absent and SimJokenKyori1 is there. A failure code from SaveToFile thus doesn't mean the
// file is unchanged.
TEST_F(SimJokenTest, UnstorableTextIsAFailureButOthersAreWritten) {
  TSimulationJoken j;
  j.Joken.SimJokenRyakusyo10 = "レース😀";
  j.Joken.SimJokenKyori1 = "1800";
  EXPECT_EQ(j.SaveToFile(File()), -999);
  platform::IniFile ini(File());
  ASSERT_TRUE(ini.Load());
  EXPECT_FALSE(ini.ValueExists("SimulationJoken", "SimJokenRyakusyo10"));
  EXPECT_EQ(ini.ReadString("SimulationJoken", "SimJokenKyori1", ""), "1800");
}

TEST_F(SimJokenTest, UnwritableFolderFails) {
  TSimulationJoken j;
  // The parent folder doesn't exist, and SaveToFile reports that instead of creating it.
  EXPECT_EQ(j.SaveToFile(dir_.path() / "missing" / "x.sim"), -999);
}

// The test sets the global itself and uses plain new and delete, because the destructor is what is
// being tested. It may reset CurrentSimulationJoken only when that points to the object being
// freed; otherwise closing an older object would drop the newer one.
TEST_F(SimJokenTest, FreeingEmptiesTheGlobalOnlyForItself) {
  auto* first = new TSimulationJoken;
  CurrentSimulationJoken = first;
  auto* second = new TSimulationJoken;
  CurrentSimulationJoken = second;
  delete first;  // another screen's object: the current one stays
  EXPECT_EQ(CurrentSimulationJoken, second);
  delete second;
  EXPECT_EQ(CurrentSimulationJoken, nullptr);
}

}  // namespace
