/*
 * Checks the lookups that turn racing codes into Japanese display text and back, the conversions
 * between the central and local bet codings, the group keys for statistics, and the classifier
 * that finds a class inside a free-text race condition. Most tests loop over a table of input and
 * expected output with EXPECT checks, so one bad row does not hide the others. Unknown input
 * mostly gives a fallback such as an empty text or a placeholder; exceptions are expected just
 * from the weight-change formatters. Texts are UTF-8, but column widths are measured in Shift-JIS
 * bytes through platform::Utf8ToSjis, where a full-width character takes two.
 */
#include "core/UnitGeneralCodes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/CodePage.h"

namespace {

// The precision in "%.2d" pads with zeros, so 1 becomes "01", the form in which CourseNameToCode
// returns its codes. The result is copied into a std::string before the local buffer goes away.
std::string TwoDigits(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%.2d", n);
  return buffer;
}

// ---- Racecourses and countries --------------------------------------------------------------

TEST(CourseCodes, NameReadsTheCodeAsANumber) {
  // "1" and "01" are the same course because the code is parsed as a decimal number. Blanks,
  // hexadecimal prefixes and a value too large for 32 bits all end in the unknown mark. Several
  // codes may share a name, as 33 and 83 do.
  const struct {
    const char* code;
    const char* name;
  } cases[] = {
      {"1", "札幌"},   {"01", "札幌"},       {"33", "帯広"},     {"83", "帯広"},
      {"32", "岩見沢"}, {"49", "紀三井寺"},  {"58", "札幌"},     {"61", "中京"},
      {"74", "南関以外の地方"},              {"84", "旭川"},     {"99", "？？"},
      {"11", "？？"},  {"0", "？？"},        {"abc", "？？"},    {"", "？？"},
      {" 1", "？？"},  {"1 ", "？？"},       {"$1F", "？？"},    {"0x1F", "？？"},
      {"99999999999", "？？"},
  };
  for (const auto& c : cases) EXPECT_EQ(CourseCodeToName(c.code), c.name) << "code '" << c.code << "'";
}

TEST(CourseCodes, ShortNameComparesTheCodeExactly) {
  // Here the code is compared as text, so "1", "001" and the lower-case "a2" are unknown although
  // "01" and "A2" exist. One-character country names carry a full-width space, and the names of 73
  // and 74 begin with a single-byte space.
  const struct {
    const char* code;
    const char* name;
  } cases[] = {
      {"01", "札幌"},        {"1", "？？"},         {"001", "？？"},  {"32", "岩見"},
      {"40", "宇都"},        {"48", "名古"},        {"49", "紀三"},   {"82", "岩見"},
      {"70", "全競馬場"},    {"72", "地方全場"},    {"73", " 南関４場"},
      {"74", " 南関以外の地方"},                    {"11", "？？"},   {"00", "？？"},
      {"A0", "他外"},        {"A2", "日本"},        {"C7", "ア首"},   {"I6", "チェ"},
      {"M4", "墺　"},        {"M8", "華　"},        {"A1", "？？"},   {"a2", "？？"},
      {"", "？？"},
  };
  for (const auto& c : cases) EXPECT_EQ(CourseCodeToShortName(c.code), c.name) << "code '" << c.code << "'";
}

TEST(CourseCodes, NameToCodeFindsOnlyTheCentralAndLocalCourses) {
  EXPECT_EQ(CourseNameToCode("帯広"), "33");  // never the Ban'ei 83
  EXPECT_EQ(CourseNameToCode("札幌"), "01");  // never 58
  EXPECT_EQ(CourseNameToCode("岩見沢"), "32");
  EXPECT_EQ(CourseNameToCode("岩見"), "00");
  EXPECT_EQ(CourseNameToCode("全競馬場"), "00");
  EXPECT_EQ(CourseNameToCode(""), "00");
  // Every course 01 .. 57 comes back from its own name.
  for (int code = 1; code <= 57; ++code) {
    const std::string name = CourseCodeToName(TwoDigits(code));
    // Unassigned numbers such as 11 share the unknown mark, which cannot lead back to one code.
    if (name == "？？") continue;
    EXPECT_EQ(CourseNameToCode(name), TwoDigits(code)) << name;
  }
}

TEST(CourseCodes, BaneiCourses) {
  // Leading zeros and a plus sign pass because the code is read as a number, which must lie in 81
  // to 84.
  for (const char* code : {"81", "84", "083", "+82"}) EXPECT_TRUE(IsBaneiCourse(code)) << code;
  for (const char* code : {"80", "85", "33", "x81", ""}) EXPECT_FALSE(IsBaneiCourse(code)) << code;
}

TEST(CourseCodes, CountryMarks) {
  EXPECT_EQ(CountryToName("米"), "アメリカ");
  EXPECT_EQ(CountryToName("豪"), "オーストラリア");
  EXPECT_EQ(CountryToName("白"), "ベルギー");
  EXPECT_EQ(CountryToName("日"), "日");
  EXPECT_EQ(CountryToName("米国"), "米国");
  EXPECT_EQ(CountryToName(""), "");
}

// ---- Tracks ---------------------------------------------------------------------------------

TEST(TrackCodes, NamesTypesAndSurfaces) {
  // The three classifications are independent. The type follows ranges with borders at 22/23,
  // 29/30 and 49/50, even for codes without a name, such as 0 or 255. The surface is 0 for sand
  // although its type is dirt, and 1 for the turf jumps 51 to 59. Codes 71 and 73, which
  // TrackGroupCode produces, have a detail name but no ordinary one.
  const struct {
    int code;
    const char* shortName;
    const char* name;
    const char* detail;
    int type;
    int surface;
  } cases[] = {
      {0, "", "", "", 1, 0},                          // turf by type, no surface
      {10, "芝", "芝", "芝直　　　", 1, 1},
      {22, "芝", "芝", "芝右外２周", 1, 1},
      {23, "ダ", "ダート", "ダート左　", 2, 2},
      {27, "サ", "サ", "サンド左　", 2, 0},            // sand: dirt by type, no surface
      {28, "サ", "サ", "サンド右　", 2, 0},
      {29, "ダ", "ダート", "ダート直　", 2, 2},
      {30, "", "", "", 0, 0},
      {49, "", "", "", 0, 0},
      {50, "", "", "", 3, 0},
      {51, "障", "障害", "障害芝襷　", 3, 1},
      {56, "障", "障害", "障害芝外→内", 3, 1},
      {59, "障", "障害", "障害芝外２周", 3, 1},
      {60, "", "", "", 3, 0},
      {71, "", "", "芝", 3, 0},
      {73, "", "", "障害", 3, 0},
      {90, "", "", "ばんえい　", 3, 0},
      {255, "", "", "", 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const auto code = static_cast<std::uint8_t>(c.code);
    EXPECT_EQ(TrackCodeToShortName(code), c.shortName);
    EXPECT_EQ(TrackCodeToName(code), c.name);
    EXPECT_EQ(TrackCodeToDetailName(code), c.detail);
    EXPECT_EQ(TrackCodeToTrackType(code), c.type);
    EXPECT_EQ(TrackCodeToSurface(code), c.surface);
  }
}

TEST(TrackCodes, DetailNamesOfTheCoursesFillFiveColumns) {
  // Five full-width characters make ten Shift-JIS bytes; shorter names reach that with trailing
  // full-width spaces.
  for (int code = 10; code <= 29; ++code) {
    EXPECT_EQ(platform::Utf8ToSjis(TrackCodeToDetailName(static_cast<std::uint8_t>(code))).size(), 10u) << code;
  }
}

// ---- Horses and runners ---------------------------------------------------------------------

TEST(RunnerCodes, SexAndAge) {
  EXPECT_EQ(SexAgeText(1, 3), "牡3");
  EXPECT_EQ(SexAgeText(2, 10), "牝10");
  EXPECT_EQ(SexAgeText(3, 5), "ｾﾝ5");
  EXPECT_EQ(SexAgeText(2, 0), "牝");
  EXPECT_EQ(SexAgeText(0, 4), "4");
  EXPECT_EQ(SexCodeToName(4), "");
}

TEST(RunnerCodes, FinishingPositions) {
  // Codes 1 to 5 replace the position with a word, 2 and 3 sharing the same one. Codes 6 and 7
  // leave the position standing, so a demoted runner shows " 3着". Positions are padded to two
  // columns, and 200 simply grows to three.
  const struct {
    int position;
    int ijo;
    const char* text;
  } cases[] = {
      {3, 7, " 3着"},  {12, 0, "12着"}, {5, 2, "除外"},  {0, 3, "除外"}, {1, 1, "取消"},
      {9, 4, "中止"},  {2, 5, "失格"},  {4, 6, " 4着"},  {0, 0, " 0着"}, {200, 0, "200着"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChakujunText(static_cast<std::uint8_t>(c.position), static_cast<std::uint8_t>(c.ijo)), c.text)
        << c.position << "/" << c.ijo;
  }
  EXPECT_EQ(IjoCodeToName(6), "再騎");
  EXPECT_EQ(IjoCodeToName(7), "降着");
  EXPECT_EQ(IjoCodeToName(8), "");
}

TEST(RunnerCodes, Margins) {
  // A margin code is matched with its blanks, as exactly three characters: " 12" is a half and
  // "112" one and a half, while "12 " and a bare "A" mean nothing.
  const struct {
    const char* code;
    const char* text;
  } cases[] = {
      {" 12", "1/2"}, {" 34", "3/4"},   {"1  ", "1"},  {"112", "1 1/2"}, {"212", "2 1/2"},
      {"A  ", "ｱﾀﾏ"}, {"K  ", "ｸﾋﾞ"},   {"D  ", "同着"}, {"Z  ", "10"},  {"T  ", "大差"},
      {"12 ", ""},    {"A", ""},        {"1", ""},     {"   ", ""},     {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ChakusaCodeToText(c.code), c.text) << "'" << c.code << "'";
}

TEST(RunnerCodes, SmallMarks) {
  EXPECT_EQ(BlinkerToMark(1), "B");
  EXPECT_EQ(BlinkerToMark(0), "");
  EXPECT_EQ(BlinkerToMark(2), "");
  EXPECT_EQ(KyakushitsuToName(1), "逃げ");
  EXPECT_EQ(KyakushitsuToName(4), "追込");
  EXPECT_EQ(KyakushitsuToName(0), "　");
  EXPECT_EQ(KyakushitsuToName(5), "　");
}

TEST(RunnerCodes, CircledHorseNumbersAreTheNecDigits) {
  for (int n = 1; n <= 18; ++n) {
    const std::string sjis = platform::Utf8ToSjis(UmabanToCircled(static_cast<std::uint8_t>(n)));
    // ASSERT rather than EXPECT, since the next two lines index both bytes and must not run on a
    // shorter string.
    ASSERT_EQ(sjis.size(), 2u) << n;
    // Without the cast, 0x87 would be negative where char is signed and could not equal the int
    // 0x87. The second byte runs from 0x40 for 1 to 0x51 for 18.
    EXPECT_EQ(static_cast<unsigned char>(sjis[0]), 0x87) << n;
    EXPECT_EQ(static_cast<unsigned char>(sjis[1]), 0x40 + n - 1) << n;
  }
  EXPECT_EQ(UmabanToCircled(1), "①");
  EXPECT_EQ(UmabanToCircled(18), "⑱");
  EXPECT_EQ(UmabanToCircled(0), "－");
  EXPECT_EQ(UmabanToCircled(19), "－");
}

TEST(RunnerCodes, WeightChange) {
  // The sign is trimmed and the change loses its leading zeros, so " + " and "10" give "+10". Two
  // values are special: "999" becomes "---" whatever the sign, and exactly three blanks mean a
  // first start. An empty change gives an empty text, yet two blanks are an error below.
  const struct {
    const char* sign;
    const char* change;
    const char* text;
  } cases[] = {
      {"+", "004", "+4"}, {" ", "000", "0"},   {"-", "012", "-12"}, {"", "20", "20"},
      {" + ", "10", "+10"}, {"+", "999", "---"}, {" ", "999", "---"}, {"-", "   ", "初"},
      {"+", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatBataijuZogen(c.sign, c.change), c.text) << "'" << c.sign << "' '" << c.change << "'";
  }
  for (const char* bad : {"abc", " 4", "4 ", "  ", "$1F", "0x1F", "1.5"}) {
    EXPECT_THROW(FormatBataijuZogen("+", bad), std::invalid_argument) << "'" << bad << "'";
  }
}

TEST(RunnerCodes, WeightChangeInHexadecimal) {
  // "00A" is 10 and "01f" is 16 + 15 = 31. "999" keeps its special meaning as text; read as
  // hexadecimal it would be 2457. A sign or prefix inside the digits throws, and so does
  // "100000000", which needs 33 bits.
  EXPECT_EQ(FormatBataijuZogenHex("+", "00A"), "+10");
  EXPECT_EQ(FormatBataijuZogenHex("-", "01f"), "-31");
  EXPECT_EQ(FormatBataijuZogenHex(" ", "000"), "0");
  EXPECT_EQ(FormatBataijuZogenHex("+", "999"), "---");
  EXPECT_EQ(FormatBataijuZogenHex("+", "   "), "初");
  EXPECT_EQ(FormatBataijuZogenHex("+", ""), "");
  for (const char* bad : {"xyz", "-01", "0x1", "$1F", "100000000"}) {
    EXPECT_THROW(FormatBataijuZogenHex("+", bad), std::invalid_argument) << "'" << bad << "'";
  }
}

// ---- Bet types ------------------------------------------------------------------------------

TEST(BetTypes, NamesOfBothCodings) {
  const char* central[] = {"", "単勝", "複勝", "枠連", "馬連", "ワイド", "馬単", "３連複", "３連単", ""};
  const char* local[] = {"", "単勝", "複勝", "枠連", "枠単", "馬連", "馬単", "ワイド", "３連複", "３連単", ""};
  for (int code = 0; code <= 9; ++code) EXPECT_EQ(KakeshikiToName(static_cast<std::uint8_t>(code)), central[code]);
  for (int code = 0; code <= 10; ++code) EXPECT_EQ(NARKakeshikiToName(static_cast<std::uint8_t>(code)), local[code]);
  EXPECT_EQ(KakeshikiToPaddedName(1), "単勝　");
  EXPECT_EQ(KakeshikiToPaddedName(5), "ワイド");
  EXPECT_EQ(KakeshikiToPaddedName(9), "");
  EXPECT_EQ(NARKakeshikiToPaddedName(4), "枠単　");
  EXPECT_EQ(NARKakeshikiToPaddedName(7), "ワイド");
  EXPECT_EQ(NARKakeshikiToPaddedName(0), "");
}

TEST(BetTypes, PaddedNamesAreTheNamesInThreeColumns) {
  // The full-width space is three bytes in UTF-8. Testing the size first keeps size() - 3 from
  // wrapping around on a short string.
  auto unpadded = [](std::string s) {
    while (s.size() >= 3 && s.compare(s.size() - 3, 3, "　") == 0) s.resize(s.size() - 3);
    return s;
  };
  for (std::uint8_t code = 1; code <= 8; ++code) {
    // Three full-width columns are six Shift-JIS bytes. The int cast makes the code print as a
    // number.
    EXPECT_EQ(platform::Utf8ToSjis(KakeshikiToPaddedName(code)).size(), 6u) << int(code);
    EXPECT_EQ(unpadded(KakeshikiToPaddedName(code)), KakeshikiToName(code)) << int(code);
  }
  for (std::uint8_t code = 1; code <= 9; ++code) {
    EXPECT_EQ(platform::Utf8ToSjis(NARKakeshikiToPaddedName(code)).size(), 6u) << int(code);
    EXPECT_EQ(unpadded(NARKakeshikiToPaddedName(code)), NARKakeshikiToName(code)) << int(code);
  }
}

TEST(BetTypes, NameToCode) {
  for (std::uint8_t code = 1; code <= 8; ++code) EXPECT_EQ(KakeshikiNameToCode(KakeshikiToName(code)), code);
  EXPECT_EQ(KakeshikiNameToCode("枠単"), 0);
  EXPECT_EQ(KakeshikiNameToCode("単勝　"), 0);
  EXPECT_EQ(KakeshikiNameToCode(""), 0);
}

TEST(BetTypes, Separators) {
  // ">" marks bets where the order counts, "-" those where it does not, and single-horse bets have
  // no separator.
  const char* central[] = {"", "", "", "-", "-", "-", ">", "-", ">", ""};
  const char* local[] = {"", "", "", "-", ">", "-", ">", "-", "-", ">", ""};
  for (int code = 0; code <= 9; ++code) EXPECT_EQ(KakeshikiSeparator(code), central[code]) << code;
  for (int code = 0; code <= 10; ++code) EXPECT_EQ(NARKakeshikiSeparator(code), local[code]) << code;
  EXPECT_EQ(KakeshikiSeparator(-1), "");
  // 260 cut down to eight bits would be 4, which has the separator ">", so the range has to be
  // checked on the full int.
  EXPECT_EQ(NARKakeshikiSeparator(260), "");
}

TEST(BetTypes, ConversionsBetweenTheCodingsKeepTheBetType) {
  for (int code = 1; code <= 8; ++code) {
    const std::string central = std::to_string(code);
    const std::string local = KakeshikiToNARKakeshiki(central);
    // Stops here on an empty result, because std::stoi would throw on it below.
    ASSERT_FALSE(local.empty()) << central;
    EXPECT_EQ(NARKakeshikiToName(static_cast<std::uint8_t>(std::stoi(local))),
              KakeshikiToName(static_cast<std::uint8_t>(code)))
        << central;
    EXPECT_EQ(NARKakeshikiToKakeshiki(local), central);
    // Separators agree across the codings.
    EXPECT_EQ(NARKakeshikiSeparator(std::stoi(local)), KakeshikiSeparator(code)) << central;
  }
}

TEST(BetTypes, WakutanHasNoCentralCode) {
  EXPECT_EQ(NARKakeshikiToKakeshiki("4"), "9");
  EXPECT_EQ(KakeshikiToNARKakeshiki("9"), "9");
  // The way back is not symmetric: local "4" becomes "9", "9" stays "9" in the local coding, where
  // it is the ordered triple, and that is central "8". A converted "9" therefore must not be
  // converted again.
  EXPECT_EQ(NARKakeshikiToKakeshiki(KakeshikiToNARKakeshiki(NARKakeshikiToKakeshiki("4"))), "8");
  for (const char* bad : {"", "0", "10", " 1", "a"}) {
    EXPECT_EQ(KakeshikiToNARKakeshiki(bad), "") << bad;
    EXPECT_EQ(NARKakeshikiToKakeshiki(bad), "") << bad;
  }
}

TEST(BetTypes, LocalVoteMethods) {
  const struct {
    const char* local;
    const char* central;
  } cases[] = {
      {"0", "0"}, {"1", "3"}, {"2", "4"}, {"3", "2"}, {"4", "2"}, {"5", "5"},
      {"8", "8"}, {"9", "1"}, {"", ""},   {"10", ""}, {"A", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NARHoshikiToHoshiki(c.local), c.central) << "'" << c.local << "'";
}

TEST(BetTypes, ReorderLocalHorseFlags) {
  // Three 24-character blocks: 18 flags each, then six flags the central lines have no room for.
  const std::string a(18, 'a'), b(18, 'b'), c(18, 'c'), spare(6, 'x');
  const std::string selection = a + spare + b + spare + c + spare;
  const struct {
    // Methods 3, 4 and 5 swap the second and third blocks, the others keep the order, and an
    // unknown method gives an empty text. The spare flags are dropped in each case.
    const char* method;
    std::string expected;
  } cases[] = {
      {"0", a + b + c}, {"2", a + b + c}, {"3", a + c + b}, {"4", a + c + b}, {"5", a + c + b},
      {"6", a + b + c}, {"8", a + b + c}, {"9", ""},        {"-1", ""},       {"A", ""},
      {"", ""},
  };
  for (const auto& t : cases) EXPECT_EQ(ReorderNARUmaFlags(t.method, selection), t.expected) << t.method;

  // A short selection gives what it has.
  EXPECT_EQ(ReorderNARUmaFlags("0", a + spare + "bbb"), a + "bbb");
  // The swap puts the missing third block, which is empty, before "bbb", so the text equals that
  // of method 0.
  EXPECT_EQ(ReorderNARUmaFlags("4", a + spare + "bbb"), a + "bbb");
  EXPECT_EQ(ReorderNARUmaFlags("0", ""), "");
}

TEST(BetTypes, ReorderNeverSplitsADoubleByteCharacter) {
  // "あ" takes two bytes, so the cut after 18 bytes of the first block falls inside one.
  const std::string selection = std::string(17, '0') + "あ" + std::string(60, '0');
  EXPECT_EQ(ReorderNARUmaFlags("0", selection), "");
  // Whole characters inside a block are carried over.
  const std::string whole = std::string(16, '0') + "あ" + std::string(60, '0');
  // The character fills bytes 17 and 18 and ends exactly at the cut. The 36 zeros are the second
  // and third blocks of 18 flags.
  EXPECT_EQ(ReorderNARUmaFlags("0", whole), std::string(16, '0') + "あ" + std::string(36, '0'));
  EXPECT_EQ(ReorderNARUmaFlags("0", "\xF0\x9F\x98\x80" + std::string(70, '0')), "");
}

// ---- Race conditions, types and weather -----------------------------------------------------

TEST(RaceCodes, Conditions) {
  EXPECT_EQ(JokenCodeToName(5), "１勝クラス");
  EXPECT_EQ(JokenCodeToName(703), "未勝利");
  EXPECT_EQ(JokenCodeToName(999), "オープン");
  EXPECT_EQ(JokenCodeToName(0), "");
  for (int code : {5, 10, 16, 701, 703, 999}) {
    EXPECT_EQ(platform::Utf8ToSjis(JokenCodeToShortName(code)).size(), 6u) << code;
  }
  EXPECT_EQ(JokenCodeToShortName(999), "OPEN　");
  EXPECT_EQ(JokenCodeToShortName(16), "３勝　");
  // Unknown codes give four single-byte spaces, not the six bytes that the known short names fill.
  EXPECT_EQ(JokenCodeToShortName(0), "    ");
  EXPECT_EQ(JokenCodeToShortName(702), "    ");
}

TEST(RaceCodes, OldConditionNames) {
  EXPECT_EQ(OldJokenNameToNew("５００万円以下"), "１勝クラス");
  EXPECT_EQ(OldJokenNameToNew("１０００万円以下"), "２勝クラス");
  EXPECT_EQ(OldJokenNameToNew("１６００万円以下"), "３勝クラス");
  EXPECT_EQ(OldJokenNameToNew("オープン"), "オープン");
  EXPECT_EQ(OldJokenNameToNew("５００万円以下 "), "５００万円以下 ");
}

TEST(RaceCodes, WeatherAndGoing) {
  EXPECT_EQ(TenkoCodeToName(1), "晴");
  EXPECT_EQ(TenkoCodeToName(6), "小雪");
  EXPECT_EQ(TenkoCodeToName(0), "　");
  EXPECT_EQ(BabaCodeToName(2), "稍重");
  EXPECT_EQ(BabaCodeToName(4), "不良");
  EXPECT_EQ(BabaCodeToName(5), "　");
  const struct {
    int key;
    const char* name;
  } groups[] = {{5, ""}, {6, "良"}, {7, "良"}, {8, "重"}, {9, "重"}, {10, ""}, {1, ""}};
  for (const auto& g : groups) EXPECT_EQ(BabaGroupToName(g.key), g.name) << g.key;
}

TEST(RaceCodes, Grades) {
  // Surrounding blanks are trimmed, after which a single upper-case letter must remain: " A " is
  // found, "a" and "AB" are not.
  const struct {
    const char* code;
    const char* name;
  } cases[] = {
      {"A", "Ｇ１"}, {" A ", "Ｇ１"}, {"C", "Ｇ３"}, {"D", "重賞"}, {"F", "Ｊ・Ｇ１"}, {"H", "Ｊ・Ｇ３"},
      {"L", "Ｌ"},   {"E", ""},       {"a", ""},     {"AB", ""},    {"", ""},          {"  ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GradeCodeToName(c.code), c.name) << "'" << c.code << "'";
}

TEST(RaceCodes, RaceAndWeightTypes) {
  EXPECT_EQ(ShubetsuCodeToName(1), "混合２歳");
  EXPECT_EQ(ShubetsuCodeToName(13), "サラ系３歳上");
  EXPECT_EQ(ShubetsuCodeToName(59), "アラ系一般");
  EXPECT_EQ(ShubetsuCodeToName(10), "");
  EXPECT_EQ(ShubetsuCodeToName(60), "");
  EXPECT_EQ(JuryoCodeToName(1), "ハンデ");
  EXPECT_EQ(JuryoCodeToName(7), "賞金ハンデ");
  EXPECT_EQ(JuryoCodeToName(8), "規定");
  EXPECT_EQ(JuryoCodeToName(5), "");
}

TEST(RaceCodes, Weekdays) {
  // Days count from Monday as 1 to Sunday as 7, unlike tm_wday, where Sunday is 0.
  EXPECT_EQ(WeekdayToName(1), "（月）");
  EXPECT_EQ(WeekdayToName(6), "（土）");
  EXPECT_EQ(WeekdayToName(7), "（日）");
  EXPECT_EQ(WeekdayToName(0), "");
  EXPECT_EQ(WeekdayToName(8), "");
}

// ---- Keys of the statistics screens ---------------------------------------------------------

TEST(StatisticsKeys, DistanceKeys) {
  // Keys up to 7000 are distances printed with at least two digits, so 5 gives "05" and -5 gives
  // "-05". Above that, just certain keys stand for a distance class and the rest are empty.
  const struct {
    int key;
    const char* name;
  } cases[] = {
      {5, "05"},      {0, "00"},         {1200, "1200"},   {7000, "7000"}, {7001, ""},
      {7100, "短距離"}, {7200, "マイル"}, {7400, "中長距離"}, {7500, "長距離"}, {7600, ""},
      {-5, "-05"},
  };
  for (const auto& c : cases) EXPECT_EQ(KyoriKeyToName(c.key), c.name) << c.key;
}

TEST(StatisticsKeys, CourseAndTrackGroups) {
  EXPECT_EQ(CourseGroupCode(0, "05"), "05");
  EXPECT_EQ(CourseGroupCode(1, "44"), "44");
  EXPECT_EQ(CourseGroupCode(1, "abc"), "abc");
  // Levels 0 and 1 return the code unchanged; this level and -1 fold it into 71 up to code 10 and
  // 72 from 11 on. Text that is no number lands in 71.
  EXPECT_EQ(CourseGroupCode(2, "10"), "71");
  EXPECT_EQ(CourseGroupCode(2, "11"), "72");
  EXPECT_EQ(CourseGroupCode(2, "83"), "72");
  EXPECT_EQ(CourseGroupCode(2, "abc"), "71");
  EXPECT_EQ(CourseGroupCode(-1, "44"), "72");

  // Level 0 keeps the track code. The other levels fold it into 71 up to 22, 72 up to 29 and 73
  // from 30, so code 30 has a group although TrackCodeToTrackType gives it type 0.
  const struct {
    int level;
    int code;
    int group;
  } tracks[] = {
      {0, 24, 24}, {0, 90, 90}, {1, 10, 71}, {1, 22, 71}, {1, 23, 72},
      {1, 29, 72}, {2, 30, 73}, {2, 54, 73}, {2, 0, 71},
  };
  for (const auto& t : tracks) EXPECT_EQ(TrackGroupCode(t.level, t.code), t.group) << t.level << "/" << t.code;
}

// ---- Local-racing condition names -----------------------------------------------------------

TEST(LocalConditions, Classes) {
  // A letter with a digit counts just when it ends within the first ten Shift-JIS bytes: in
  // "サラ系３Ｃ２" it would fill bytes 9 to 12, so the lone letter, which is searched further along,
  // wins. Matching has to step by whole characters, or the tail of one and the head of the next
  // could form a class. Text that cannot be converted to Shift-JIS falls to the default class.
  const struct {
    const char* name;
    const char* klass;
  } cases[] = {
      {"Ａ１", "Ａ１"},
      {"Ｃ２一", "Ｃ２"},
      {"３歳Ｃ２", "Ｃ２"},
      {"Ｃ１Ｂ３", "Ｂ３"},            // the classes are tried in their order, not by position
      {"サラ系一般Ｃ２", "Ｃ"},        // the class stands past the first five characters
      {"サラ系３Ｃ２", "Ｃ"},          // "Ｃ２" would end past the tenth byte
      {"ab12Ｃ２", "Ｃ２"},            // single-byte characters count one byte each
      {"abcdefgＣ２", "Ｃ"},
      {"ＯＰ", "ＯＰ"},
      {"Ａ１ＯＰ", "Ａ１"},
      {"オープンＡ", "Ａ"},
      {"２歳未勝利", "未勝利"},
      {"３歳未受賞", "未受賞"},
      {"２歳新馬", "新馬"},
      {"初出走", "新馬"},
      {"未出走", "新馬"},
      {"一般Ｄ", "Ｄ"},
      {"ＢＣ", "Ｂ"},
      {"一般", "その他"},
      {"", "その他"},
      {"A1", "その他"},                // half-width letters are no class
      {"唐b２", "その他"},             // bytes 93 82 62 82 51: "Ｃ２" only across characters
      {"Ｃ２\xF0\x9F\x98\x80", "その他"},  // no Shift-JIS form
      {"Ｃ２\xFF", "その他"},              // broken UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(NARJokenToClass(c.name), c.klass) << "'" << c.name << "'";
}

TEST(LocalConditions, ClassOfAClassIsItself) {
  // Classifying a result again must not change it, so stored classes and raw condition names can
  // go through the same call.
  for (const char* klass : {"Ａ１", "Ｃ４", "ＯＰ", "未勝利", "未受賞", "新馬", "Ａ", "Ｄ", "その他"}) {
    EXPECT_EQ(NARJokenToClass(klass), klass);
  }
}

TEST(LocalConditions, Groups) {
  const struct {
    const char* name;
    const char* group;
  } cases[] = {
      {"Ｃ２一", "Ｃ２"},     {"Ａ１", "Ａ１"},      {"Ｂ", "Ｂ"},         {"Ｄ３ー１", "Ｄ３"},
      {"２歳　Ｃ", "Ｎ歳　Ｃ"}, {"３歳　Ａ２", "Ｎ歳　Ａ"}, {"２歳　受賞", ""},  {"２歳　新馬", ""},
      {"３歳Ｃ２", ""},       {"ＯＰ", ""},          {"", ""},             {"2歳 Ｃ", "Ｎ歳　Ｃ"},
      {"Ｃ２\xF0\x9F\x98\x80", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NARJokenToGroup(c.name), c.group) << "'" << c.name << "'";
}

}  // namespace
