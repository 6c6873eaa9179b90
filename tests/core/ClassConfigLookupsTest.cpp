/*
 * Checks the lookups of TConfig that turn a distance, a going, a racecourse code or a slot number
 * into a class, a file path, a name or a colour. Most tests walk through a table of inputs and
 * expected answers, first against the default fields and, where an answer depends on settings,
 * again after changing them. Nothing is loaded from a settings file, so the defaults are those a
 * new TConfig starts with. Results handed back through a string are preset to "stale", which
 * exposes a lookup that returns without writing its answer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/ClassConfig.h"
#include "tests/support/TempDir.h"

namespace {

// The test framework builds a new fixture for each test, so fields changed in one test are back at
// their defaults in the next. The two folders must stay above config_, which takes their paths
// when it is built and is destroyed before they are.
class ConfigLookupsTest : public ::testing::Test {
 protected:
  TempDir program_{"fenlow-lookups-prog"};
  TempDir user_{"fenlow-lookups-user"};
  TConfig config_{program_.path(), user_.path()};
};

// ---- Distance classes ---------------------------------------------------------------------------

struct KyoriCase {
  // 0 turns the classes off and returns the distance unchanged, even a negative one; any other
  // value turns them on.
  std::int32_t kubunSwitch;
  std::int32_t kyori;
  // With classes on, 7000 plus 100 times the class, or 0 when no band fits.
  std::int32_t expected;
};

// A band includes its lower bound and excludes its upper one: 1399 is still class 1 and 1400 is
// class 2. The default borders tested are 1400, 1800, 2200 and 3000, each with the value just
// below it.
TEST_F(ConfigLookupsTest, KyoriKubunCodeWithDefaultBands) {
  const std::vector<KyoriCase> cases = {
      {0, 1800, 1800}, {0, 0, 0},       {0, -7, -7},        // classes off: the distance itself
      {1, 0, 7100},    {1, -50, 7100},  {1, 499, 7100},     // below KyoriKubun1_1 still class 1
      {1, 1000, 7100}, {1, 1399, 7100}, {1, 1400, 7200},    {1, 1799, 7200},
      {1, 1800, 7300}, {1, 2199, 7300}, {1, 2200, 7400},    {1, 2999, 7400},
      {1, 3000, 7500}, {1, 3200, 7500}, {1, 100000, 7500},  // above KyoriKubun5_2 still class 5
      {-1, 1400, 7200}, {2, 2200, 7400},                    // any switch other than 0 is on
  };
  for (const KyoriCase& c : cases) {
    EXPECT_EQ(config_.GetKyoriKubunCode(c.kubunSwitch, c.kyori), c.expected)
        << "switch " << c.kubunSwitch << ", distance " << c.kyori;
  }
}

// Class 2 now ends before 1600 and class 3 starts at 1800, so 1600 to 1799 fall in no band. They
// give 0 and are not drawn into a neighbouring class.
TEST_F(ConfigLookupsTest, KyoriKubunCodeGapBetweenBandsGivesZero) {
  config_.KyoriKubun2_2 = 1600;
  config_.KyoriKubun3_1 = 1800;
  EXPECT_EQ(config_.GetKyoriKubunCode(1, 1599), 7200);
  EXPECT_EQ(config_.GetKyoriKubunCode(1, 1600), 0);
  EXPECT_EQ(config_.GetKyoriKubunCode(1, 1700), 0);
  EXPECT_EQ(config_.GetKyoriKubunCode(1, 1799), 0);
  EXPECT_EQ(config_.GetKyoriKubunCode(1, 1800), 7300);
}

// The classes are tried in ascending order with only the inner bounds checked, so 500 is class 1
// despite its lower bound of 1000, and 5000 is class 5 despite its upper bound of 3100.
TEST_F(ConfigLookupsTest, KyoriKubunCodeIgnoresOuterBoundsAndTakesFirstMatchingBand) {
  config_.KyoriKubun1_1 = 1000;  // no lower bound for class 1
  config_.KyoriKubun5_2 = 3100;  // no upper bound for class 5
  EXPECT_EQ(config_.GetKyoriKubunCode(1, 500), 7100);
  EXPECT_EQ(config_.GetKyoriKubunCode(1, 5000), 7500);
  // Overlapping bands: the earlier class wins.
  config_.KyoriKubun1_2 = 2000;
  // 1500 is below the new end of class 1 and also inside class 2, which starts at 1400.
  EXPECT_EQ(config_.GetKyoriKubunCode(1, 1500), 7100);
  // 2600 now lies both in class 4, which runs up to 3000, and in class 5.
  config_.KyoriKubun5_1 = 2500;
  EXPECT_EQ(config_.GetKyoriKubunCode(1, 2600), 7400);
}

// ---- Going groups -------------------------------------------------------------------------------

struct BabaCase {
  bool groupSwitch;
  // Selects how the goings are grouped; 0 is one grouping and any other value the second.
  std::int32_t babaTypeIndex;
  std::int32_t going;
  std::int32_t expected;
};

// Index 0 splits the goings in the middle, 1 and 2 to group 6, 3 and 4 to group 8. Any other index
// sets only going 4 apart: 1 to 3 give 7 and 4 gives 9. Group 5 means no grouping, both when the
// switch is off and when the going is not 1 to 4.
TEST_F(ConfigLookupsTest, BabaKubunCode) {
  const std::vector<BabaCase> cases = {
      {false, 0, 1, 5}, {false, 1, 4, 5},                                   // groups off
      {true, 0, 1, 6},  {true, 0, 2, 6},  {true, 0, 3, 8}, {true, 0, 4, 8},
      {true, 1, 1, 7},  {true, 1, 2, 7},  {true, 1, 3, 7}, {true, 1, 4, 9},
      {true, -1, 3, 7}, {true, 2, 4, 9},                                    // any index but 0
      {true, 0, 0, 5},  {true, 0, 5, 5},  {true, 1, 0, 5}, {true, 1, -1, 5},  // unknown goings
  };
  for (const BabaCase& c : cases) {
    // The index is a setting and not an argument, so it has to be set for each row before the
    // call.
    config_.BabaTypeIndex = c.babaTypeIndex;
    EXPECT_EQ(config_.GetBabaKubunCode(c.groupSwitch, c.going), c.expected)
        << "switch " << c.groupSwitch << ", type " << c.babaTypeIndex << ", going " << c.going;
  }
}

// ---- Moisture classes ---------------------------------------------------------------------------

TEST_F(ConfigLookupsTest, SuibunKubun) {
  const double inf = std::numeric_limits<double>::infinity();
  // The value is rounded to four decimals before it is compared. So 0.90004 becomes 0.9 and is
  // class 1, 0.99996 becomes 1.0 and is class 2, but 0.9001 stays in the gap. The classes are up
  // to 0.9, 1.0 to 1.9, 2.0 to 2.9 and from 3.0; what falls between them gives 5. NaN fails every
  // comparison and ends at 5 too.
  const std::vector<std::pair<double, std::int32_t>> cases = {
      {-1.0, 1},   {0.0, 1},    {0.9, 1},    {0.90004, 1},  // nearest ten-thousandth is 0.9
      {0.94, 5},   {0.95, 5},   {0.9001, 5}, {0.99, 5},     // gap before 1.0
      {1.0, 2},    {0.99996, 2}, {1.5, 2},   {1.9, 2},
      {1.95, 5},   {2.0, 3},    {2.9, 3},    {2.99, 5},
      {3.0, 4},    {12.5, 4},   {inf, 4},    {-inf, 1},
      {std::nan(""), 5},
  };
  for (const auto& [suibun, expected] : cases) {
    EXPECT_EQ(config_.GetSuibunKubun(true, suibun), expected) << "moisture " << suibun;
  }
}

// With the switch off, even values that have a class of their own, such as 1.5, give 5, so a
// caller cannot tell "off" from "in a gap".
TEST_F(ConfigLookupsTest, SuibunKubunClassesOffGivesNoClass) {
  for (double suibun : {-1.0, 0.5, 1.5, 2.5, 9.0}) {
    EXPECT_EQ(config_.GetSuibunKubun(false, suibun), 5) << suibun;
  }
}

// ---- Aggregation file paths ---------------------------------------------------------------------

struct KettoPathCase {
  // Holds a racecourse code in one test and an area name in the other.
  std::string_view jyoCode;
  std::string_view kind;
  // The digit at the end of the file name.
  std::int32_t method;
  std::string_view expected;
};

// Codes up to 10 are central racing, 11 to 80 local racing and 83 Ban'ei; the rest have no area.
// Without an area the method digit is dropped as well, so code 84 with method 2 gives
// ShukeiKettoMF.csv. Ban'ei always ends in 0, whatever method is asked for. Leading zeros are
// allowed, so "045" counts as 45, but a blank before or after the digits makes the code
// unreadable.
TEST_F(ConfigLookupsTest, ShukeiKettoPathByRacecourse) {
  const std::vector<KettoPathCase> cases = {
      {"05", "F", 1, "/Data/ShukeiKettoJRAF1.csv"},
      {"01", "MF", 0, "/Data/ShukeiKettoJRAMF0.csv"},
      {"10", "MF", 2, "/Data/ShukeiKettoJRAMF2.csv"},
      {"11", "F", 0, "/Data/ShukeiKettoNARF0.csv"},
      {"80", "MF", 1, "/Data/ShukeiKettoNARMF1.csv"},
      {"83", "MF", 2, "/Data/ShukeiKettoBANMF0.csv"},  // Ban'ei keeps one set
      {"83", "F", 0, "/Data/ShukeiKettoBANF0.csv"},
      {"81", "F", 1, "/Data/ShukeiKettoF.csv"},  // no area: a file no aggregation writes
      {"82", "F", 0, "/Data/ShukeiKettoF.csv"},
      {"84", "MF", 2, "/Data/ShukeiKettoMF.csv"},
      {"99", "F", 2, "/Data/ShukeiKettoF.csv"},
      // A code that is no whole decimal number counts as 0, that is central racing.
      {"", "F", 0, "/Data/ShukeiKettoJRAF0.csv"},
      {"ab", "MF", 2, "/Data/ShukeiKettoJRAMF2.csv"},
      {" 45", "F", 1, "/Data/ShukeiKettoJRAF1.csv"},
      {"45 ", "F", 1, "/Data/ShukeiKettoJRAF1.csv"},
      {"0x2D", "F", 1, "/Data/ShukeiKettoJRAF1.csv"},
      {"99999999999", "F", 1, "/Data/ShukeiKettoJRAF1.csv"},
      {"045", "F", 1, "/Data/ShukeiKettoNARF1.csv"},
      {"-3", "F", 1, "/Data/ShukeiKettoJRAF1.csv"},
  };
  for (const KettoPathCase& c : cases) {
    std::string path = "stale";
    config_.GetShukeiKettoPath(c.jyoCode, c.kind, c.method, path);
    EXPECT_EQ(path, c.expected) << "code '" << c.jyoCode << "', kind " << c.kind << ", method "
                                << c.method;
  }
}

// The area goes into the file name as given, with no check that it is a known one. An empty area
// keeps its method digit here, ShukeiKettoF3.csv, unlike a racecourse code without an area.
TEST_F(ConfigLookupsTest, ShukeiKettoPathByArea) {
  const std::vector<KettoPathCase> cases = {
      {"JRA", "F", 1, "/Data/ShukeiKettoJRAF1.csv"},
      {"NAR", "MF", 2, "/Data/ShukeiKettoNARMF2.csv"},
      {"BAN", "F", 2, "/Data/ShukeiKettoBANF0.csv"},
      {"BAN", "MF", 0, "/Data/ShukeiKettoBANMF0.csv"},
      {"ban", "F", 2, "/Data/ShukeiKettobanF2.csv"},  // only "BAN" exactly has one set
      {"", "F", 3, "/Data/ShukeiKettoF3.csv"},
  };
  for (const KettoPathCase& c : cases) {
    std::string path = "stale";
    config_.GetShukeiKettoPathByArea(c.jyoCode, c.kind, c.method, path);
    EXPECT_EQ(path, c.expected) << "area " << c.jyoCode << ", kind " << c.kind;
  }
}

TEST_F(ConfigLookupsTest, ShukeiKeitoPath) {
  struct Case {
    // A byte used as a flag: 1 picks the JRA file, and 0 or 2 picks the NAR one.
    std::uint8_t central;
    std::string_view kind;
    std::int32_t method;
    std::string_view expected;
  };
  const std::vector<Case> cases = {
      {1, "F", 0, "/Data/ShukeiKeitoJRAF0.csv"},
      {1, "MF", 2, "/Data/ShukeiKeitoJRAMF2.csv"},
      {0, "MF", 2, "/Data/ShukeiKeitoNARMF2.csv"},
      {2, "F", 1, "/Data/ShukeiKeitoNARF1.csv"},  // only 1 is central
  };
  for (const Case& c : cases) {
    std::string path = "stale";
    config_.GetShukeiKeitoPath(c.central, c.kind, c.method, path);
    // The byte is widened to int for the message, because a stream would print it as a character.
    EXPECT_EQ(path, c.expected) << "central " << int{c.central} << ", kind " << c.kind;
  }
}

TEST_F(ConfigLookupsTest, AggregationPathsStayInsideTheDataFolder) {
  const std::filesystem::path data = program_.path() / "Data";
  for (std::string_view kind : {"F", "MF"}) {
    std::string ketto, byArea, keito;
    config_.GetShukeiKettoPath("45", kind, 1, ketto);
    config_.GetShukeiKettoPathByArea("NAR", kind, 1, byArea);
    config_.GetShukeiKeitoPath(1, kind, 1, keito);
    for (const std::string& path : {ketto, byArea, keito}) {
      // The lookups return text that starts with a slash and is meant to be appended to ProgramDir
      // as a string. Joining the two with the path operator / would drop the program folder on
      // systems where a leading slash makes a path absolute.
      EXPECT_EQ(std::filesystem::path(config_.ProgramDir + path).parent_path(), data) << path;
    }
  }
}

// A kind or area that holds a slash, a backslash or a zero byte gives an empty path instead of a
// file name. Callers therefore have to expect an empty result.
TEST_F(ConfigLookupsTest, AggregationPathsRefuseAKindOrAreaWithASeparator) {
  // The length 3 is passed because a string built from the bare literal would end at its zero byte
  // and lose the part being tested.
  const std::vector<std::string> bad = {"/../../etc/passwd", "..\\..\\x", "F/", std::string("F\0/", 3),
                                        std::string("M\0F", 3)};
  for (const std::string& part : bad) {
    std::string path = "stale";
    config_.GetShukeiKettoPath("05", part, 0, path);
    EXPECT_EQ(path, "") << part;
    // Preset again before each call: the call before left the path empty, and a lookup that wrote
    // nothing would otherwise pass.
    path = "stale";
    // Code 82 has no area and gets the shorter file name, so the check has to hold for that form
    // too.
    config_.GetShukeiKettoPath("82", part, 0, path);
    EXPECT_EQ(path, "") << part;
    path = "stale";
    config_.GetShukeiKettoPathByArea("JRA", part, 0, path);
    EXPECT_EQ(path, "") << part;
    path = "stale";
    config_.GetShukeiKettoPathByArea(part, "F", 0, path);
    EXPECT_EQ(path, "") << part;
    path = "stale";
    config_.GetShukeiKeitoPath(1, part, 0, path);
    EXPECT_EQ(path, "") << part;
  }
  // Dots alone cannot leave the folder: they stay inside one file name.
  std::string path;
  config_.GetShukeiKettoPathByArea("..", "..", 0, path);
  EXPECT_EQ(path, "/Data/ShukeiKetto....0.csv");
}

// ---- Area codes ---------------------------------------------------------------------------------

TEST_F(ConfigLookupsTest, JraNarBanCode) {
  // The same division of codes as in the ketto paths. An unreadable code counts as 0 and so gives
  // JRA, while a readable code outside the known ranges, such as 99, gives an empty text.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"01", "JRA"}, {"10", "JRA"}, {"00", "JRA"}, {"", "JRA"}, {"xx", "JRA"}, {"-3", "JRA"},
      {" 45", "JRA"}, {"11", "NAR"}, {"45", "NAR"}, {"80", "NAR"}, {"81", ""}, {"82", ""},
      {"83", "BAN"}, {"84", ""},   {"99", ""},   {"083", "BAN"},
  };
  for (const auto& [jyo, expected] : cases) {
    std::string code = "stale";
    config_.GetJraNarBanCode(jyo, code);
    EXPECT_EQ(code, expected) << "code '" << jyo << "'";
  }
}

// A finer division than GetJraNarBanCode, with gaps between the codes: 30 and 58 share HOK
// although they lie far apart, and 37, 49 and 52 have no area. Here 0 has no area either, so an
// unreadable code gives an empty text and not JRA.
TEST_F(ConfigLookupsTest, AreaCode) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"00", ""},    {"01", "JRA"}, {"05", "JRA"}, {"10", "JRA"}, {"11", ""},    {"29", ""},
      {"30", "HOK"}, {"58", "HOK"}, {"35", "IWA"}, {"36", "IWA"}, {"37", ""},    {"41", ""},
      {"42", "NAN"}, {"43", "NAN"}, {"44", "NAN"}, {"45", "NAN"}, {"46", "KAN"}, {"47", "TOK"},
      {"48", "TOK"}, {"49", ""},    {"50", "HYO"}, {"51", "HYO"}, {"52", ""},    {"53", "FUK"},
      {"54", "KOC"}, {"55", "SAG"}, {"56", ""},    {"80", ""},    {"81", "BAN"}, {"82", "BAN"},
      {"83", "BAN"}, {"84", "BAN"}, {"85", ""},    {"", ""},      {"ab", ""},    {" 05", ""},
  };
  for (const auto& [jyo, expected] : cases) {
    std::string area = "stale";
    config_.GetAreaCode(jyo, area);
    EXPECT_EQ(area, expected) << "code '" << jyo << "'";
  }
}

// The two lookups disagree on 81, so one cannot be replaced by the other.
TEST_F(ConfigLookupsTest, Code81IsBanEiAreaButHasNoAggregationArea) {
  std::string code = "stale";
  std::string area;
  config_.GetJraNarBanCode("81", code);
  config_.GetAreaCode("81", area);
  EXPECT_EQ(code, "");
  EXPECT_EQ(area, "BAN");
}

// ---- Sire-line colours --------------------------------------------------------------------------

struct KeitoColorCase {
  std::string_view keitoId;
  // Pointers to members let one table serve both for reading the defaults and for setting each
  // line's own fields.
  std::int32_t TConfig::*back;
  std::int32_t TConfig::*font;
  std::int32_t backDefault;
  std::int32_t fontDefault;
};

// The table is built on the first call and shared by the tests that use it. Some ids begin with
// another listed id, such as 010108030105 with 0101080301, so the lookup has to compare the whole
// id.
const std::vector<KeitoColorCase>& KeitoColorTable() {
  static const std::vector<KeitoColorCase> table = {
      {"01010802010102", &TConfig::BackColorHalo, &TConfig::FontColorHalo, 14772545, 16777215},
      {"0101080201010101", &TConfig::BackColorBriansTime, &TConfig::FontColorBriansTime, 14772545, 16777215},
      {"0101080201010201", &TConfig::BackColorSundaySilence, &TConfig::FontColorSundaySilence, 14772545, 16777215},
      {"0101080201010102", &TConfig::BackColorGrassWonder, &TConfig::FontColorGrassWonder, 14772545, 16777215},
      {"0101080201010103", &TConfig::BackColorSymboliKrisS, &TConfig::FontColorSymboliKrisS, 14772545, 16777215},
      {"010108020101020105", &TConfig::BackColorGoldAllure, &TConfig::FontColorGoldAllure, 14772545, 16777215},
      {"010108020101020106", &TConfig::BackColorNeoUniverse, &TConfig::FontColorNeoUniverse, 14772545, 16777215},
      {"010108020101020107", &TConfig::BackColorDeepImpact, &TConfig::FontColorDeepImpact, 14772545, 16777215},
      {"01010803010502", &TConfig::BackColorDanehill, &TConfig::FontColorDanehill, 3329330, 0},
      {"01010803010701", &TConfig::BackColorStormCat, &TConfig::FontColorStormCat, 3329330, 0},
      {"01010803010501", &TConfig::BackColorGreenDesert, &TConfig::FontColorGreenDesert, 3329330, 0},
      {"010108030108", &TConfig::BackColorSadlersWells, &TConfig::FontColorSadlersWells, 3329330, 0},
      {"010108030105", &TConfig::BackColorDanzig, &TConfig::FontColorDanzig, 3329330, 0},
      {"010108030102", &TConfig::BackColorViceRegent, &TConfig::FontColorViceRegent, 3329330, 0},
      {"0101080301", &TConfig::BackColorNorthernDancer, &TConfig::FontColorNorthernDancer, 3329330, 0},
      {"010109010111", &TConfig::BackColorKingmambo, &TConfig::FontColorKingmambo, 42495, 0},
      {"010109010108", &TConfig::BackColorFortyNiner, &TConfig::FontColorFortyNiner, 42495, 0},
      {"010109010109", &TConfig::BackColorSeekingTheGold, &TConfig::FontColorSeekingTheGold, 42495, 0},
      {"010109010106", &TConfig::BackColorGoneWest, &TConfig::FontColorGoneWest, 42495, 0},
      {"010109010101", &TConfig::BackColorFappiano, &TConfig::FontColorFappiano, 42495, 0},
      {"0101090101", &TConfig::BackColorMrProspector, &TConfig::FontColorMrProspector, 42495, 0},
      {"01010901011101", &TConfig::BackColorKingKamehameha, &TConfig::FontColorKingKamehameha, 42495, 0},
      {"01010801030101", &TConfig::BackColorAPIndy, &TConfig::FontColorAPIndy, 14822282, 16777215},
      {"010108010401", &TConfig::BackColorBlushingGroom, &TConfig::FontColorBlushingGroom, 14822282, 16777215},
      {"01010801010101", &TConfig::BackColorCaro, &TConfig::FontColorCaro, 14822282, 16777215},
      {"01010801020101", &TConfig::BackColorSakuraBakushinO, &TConfig::FontColorSakuraBakushinO, 14822282, 16777215},
      {"010105", &TConfig::BackColorBlandford, &TConfig::FontColorBlandford, 65535, 0},
  };
  return table;
}

// Choice 0 asks for the background colour and 1 for the text colour, here with the fields still at
// their defaults.
TEST_F(ConfigLookupsTest, KeitoColorDefaultsOfEverySireLine) {
  for (const KeitoColorCase& c : KeitoColorTable()) {
    EXPECT_EQ(config_.GetKeitoColor(c.keitoId, 0), c.backDefault) << c.keitoId;
    EXPECT_EQ(config_.GetKeitoColor(c.keitoId, 1), c.fontDefault) << c.keitoId;
  }
}

TEST_F(ConfigLookupsTest, KeitoColorReadsTheFieldsOfItsOwnSireLine) {
  // Every field a value of its own, so that a line read from its neighbour's fields shows.
  std::int32_t next = 1;
  // All fields are set before the first one is read, so a wrong field shows wherever it stands in
  // the table. The 27 lines use the numbers 1 to 54, and text colours have 0x10000 added: the
  // first line gets 1 and 65538.
  for (const KeitoColorCase& c : KeitoColorTable()) {
    config_.*c.back = next++;
    config_.*c.font = 0x10000 + next++;
  }
  for (const KeitoColorCase& c : KeitoColorTable()) {
    EXPECT_EQ(config_.GetKeitoColor(c.keitoId, 0), config_.*c.back) << c.keitoId;
    // Any choice other than 0 is the text colour.
    for (std::int32_t choice : {1, 2, -1}) {
      EXPECT_EQ(config_.GetKeitoColor(c.keitoId, choice), config_.*c.font) << c.keitoId;
    }
  }
}

// The ids are near misses of 0101080301: one digit short, one digit long, or with a blank behind.
// Its colours are changed first, so a lookup that matched only the beginning would return 123 or
// 456 instead of the fixed pair.
TEST_F(ConfigLookupsTest, KeitoColorOfAnUnlistedLineIsWhiteOnBlack) {
  config_.BackColorNorthernDancer = 123;
  config_.FontColorNorthernDancer = 456;
  for (std::string_view id : {"0101", "010108030", "01010803011", "0101080301 ", "", "XYZ"}) {
    EXPECT_EQ(config_.GetKeitoColor(id, 0), 16777215) << "'" << id << "'";
    EXPECT_EQ(config_.GetKeitoColor(id, 1), 0) << "'" << id << "'";
  }
}

// ---- Outside indices ----------------------------------------------------------------------------

TEST_F(ConfigLookupsTest, GaibuSisuKubunBySlot) {
  // Six different codes, so that a slot reading its neighbour's field shows. Slots outside 1 to 6
  // give an empty code and no exception.
  config_.GaibuSisu1SisuKubun = "ALG";
  config_.GaibuSisu2SisuKubun = "KAT";
  config_.GaibuSisu3SisuKubun = "BAOTOK";
  config_.GaibuSisu4SisuKubun = "MVN";
  config_.GaibuSisu5SisuKubun = "ZRN";
  config_.GaibuSisu6SisuKubun = "ORI";
  const std::vector<std::pair<std::int32_t, std::string_view>> cases = {
      {1, "ALG"}, {2, "KAT"}, {3, "BAOTOK"}, {4, "MVN"}, {5, "ZRN"}, {6, "ORI"},
      {0, ""},    {7, ""},    {-1, ""},
  };
  for (const auto& [slot, expected] : cases) {
    std::string kubun = "stale";
    config_.GetGaibuSisuKubun(slot, kubun);
    EXPECT_EQ(kubun, expected) << "slot " << slot;
  }
}

// An empty code means that the slot is not set and has a text of its own, whereas an unknown code
// gives an empty name. Case, length and trailing blanks all count in the comparison.
TEST_F(ConfigLookupsTest, GaibuSisuNameByKindCode) {
  const std::vector<std::pair<std::string, std::string_view>> cases = {
      {"", "（設定なし）"},
      {"ALG", "ALGO SPEEDER"},
      {"KAT", "カツラギ"},
      {"BAOTOK", "馬王Ｚ（得点）"},
      {"BAOYTS", "馬王Ｚ（予想タイム指数）"},
      {"MVN", "MORVENA2指数"},
      {"ZRN", "ゾラン指数"},
      {"PLX", "ＰＬＸ指数"},
      {"QXI", "ＱＸＩ指数"},
      {"ORI", "自作のTARGET外部指数"},
      {"alg", ""},  // kind codes are compared exactly
      {"BAO", ""},
      {"ALG ", ""},
  };
  for (const auto& [kubun, expected] : cases) {
    // The name is asked for by slot and not by code, so each code is first put into slot 4.
    config_.GaibuSisu4SisuKubun = kubun;
    std::string name = "stale";
    config_.GetGaibuSisuName(4, name);
    EXPECT_EQ(name, expected) << "kind '" << kubun << "'";
  }
}

TEST_F(ConfigLookupsTest, GaibuSisuNameOfASlotOutsideTheSixIsNotSet) {
  // The outermost slots are filled so that a lookup which moved 0 or 7 to the nearest slot would
  // return their names.
  config_.GaibuSisu1SisuKubun = "ALG";
  config_.GaibuSisu6SisuKubun = "QXI";
  for (std::int32_t slot : {0, 7, -1}) {
    std::string name = "stale";
    config_.GetGaibuSisuName(slot, name);
    EXPECT_EQ(name, "（設定なし）") << "slot " << slot;
  }
  std::string name;
  config_.GetGaibuSisuName(6, name);
  EXPECT_EQ(name, "ＱＸＩ指数");
}

// ---- Bracket text colour and win-rate coefficients ----------------------------------------------

TEST_F(ConfigLookupsTest, WakuFontColorFollowsEachBracketsFlag) {
  // Defaults: brackets 2, 3, 4, 6 and 8 in white.
  const std::int32_t expectedDefaults[] = {0, 16777215, 16777215, 16777215, 0, 16777215, 0, 16777215};
  // The loop runs over brackets 1 to 8 while the expected values start at index 0, hence the
  // subtraction.
  for (std::uint8_t waku = 1; waku <= 8; ++waku) {
    EXPECT_EQ(config_.GetWakuFontColor(waku), expectedDefaults[waku - 1]) << int{waku};
  }
  // Each flag drives its own bracket only.
  bool TConfig::*const flags[] = {&TConfig::WakuFontWhite1, &TConfig::WakuFontWhite2,
                                  &TConfig::WakuFontWhite3, &TConfig::WakuFontWhite4,
                                  &TConfig::WakuFontWhite5, &TConfig::WakuFontWhite6,
                                  &TConfig::WakuFontWhite7, &TConfig::WakuFontWhite8};
  for (int i = 0; i < 8; ++i) {
    // Switches one flag on and the other seven off, which also clears the flag of the round
    // before. Bracket i + 1 must then be the only one in white: with i = 2 that is bracket 3.
    for (int j = 0; j < 8; ++j) config_.*flags[j] = (i == j);
    for (std::uint8_t waku = 1; waku <= 8; ++waku) {
      EXPECT_EQ(config_.GetWakuFontColor(waku), waku == i + 1 ? 16777215 : 0)
          << "flag " << i + 1 << ", bracket " << int{waku};
    }
  }
}

// A bracket out of range throws instead of falling back to a colour. 255 is the largest value the
// byte can hold, and also what -1 turns into when it is converted.
TEST_F(ConfigLookupsTest, WakuFontColorRejectsABracketOutsideOneToEight) {
  for (std::uint8_t waku : {0, 9, 255}) {
    EXPECT_THROW(config_.GetWakuFontColor(waku), std::out_of_range) << int{waku};
  }
}

// The defaults are read first, then five different values, so a getter that returns another
// coefficient is noticed. The negative one comes back as it is: the getters apply no range.
TEST_F(ConfigLookupsTest, TanshoRitsuKeisuGettersReadTheirFields) {
  EXPECT_EQ(config_.GetTanshoRitsuKeisu1(), 20);
  EXPECT_EQ(config_.GetTanshoRitsuKeisu2(), 14);
  EXPECT_EQ(config_.GetTanshoRitsuKeisu3(), 4);
  EXPECT_EQ(config_.GetTanshoRitsuKeisu4(), 10);
  EXPECT_EQ(config_.GetTanshoRitsuKeisu5(), 3);
  config_.TanshoRitsuKeisu1 = 101;
  config_.TanshoRitsuKeisu2 = 102;
  config_.TanshoRitsuKeisu3 = 103;
  config_.TanshoRitsuKeisu4 = 104;
  config_.TanshoRitsuKeisu5 = -105;
  EXPECT_EQ(config_.GetTanshoRitsuKeisu1(), 101);
  EXPECT_EQ(config_.GetTanshoRitsuKeisu2(), 102);
  EXPECT_EQ(config_.GetTanshoRitsuKeisu3(), 103);
  EXPECT_EQ(config_.GetTanshoRitsuKeisu4(), 104);
  EXPECT_EQ(config_.GetTanshoRitsuKeisu5(), -105);
}

}  // namespace
