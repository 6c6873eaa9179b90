/*
 * Pins the fixed-position texts that bets are sent in, then the calls that send them. The first
 * tests need no set-up: they build bitmaps, 72-character IPAT lines and 90-character local lines,
 * and compare them position by position. The IpatCalls tests run on the VoteTest fixture, where
 * Config holds the selected codes and service_ replays answers queued before the call. Those tests
 * check both what the caller gets back and what is left in Config, the service's call list and the
 * program log.
 */
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>

#include "voting/UnitIpatUtility.h"
#include "core/UnitGeneral.h"
#include "tests/voting/VoteTestSupport.h"

namespace {

const platform::Date kRaceDay{std::chrono::year{2024}, std::chrono::May, std::chrono::day{26}};

// Builds an expected bitmap with horse h at index h - 1, so Flag(18, {3}) starts with 001. A horse
// must lie within 1 and the length, as the number is used directly as an index.
std::string Flag(std::size_t length, std::initializer_list<int> horses) {
  std::string f(length, '0');
  for (int h : horses) f[static_cast<std::size_t>(h - 1)] = '1';
  return f;
}

// A field of a line by its 1-based position and length.
struct Field {
  int from;
  int length;
  // Only a pointer is kept, so the text must live until ExpectFields has returned.
  const char* expected;
};

// Besides the contents, the lengths are added up and compared with the size of the line. If the
// listed fields follow one another without gap or overlap, nothing in the line stays unchecked,
// not even extra characters at its end.
void ExpectFields(const std::string& line, std::initializer_list<Field> fields) {
  int covered = 0;
  for (const Field& f : fields) {
    EXPECT_EQ(line.substr(static_cast<std::size_t>(f.from - 1), static_cast<std::size_t>(f.length)), f.expected)
        << "positions " << f.from << "-" << (f.from + f.length - 1);
    covered += f.length;
  }
  EXPECT_EQ(static_cast<int>(line.size()), covered);
}

}  // namespace

TEST(IpatBitmaps, JraAndNar) {
  struct Row {
    int uma;
    std::string jra;
    std::string nar;
  };
  // The two services differ in their last horse: 18 for the central one, 16 for the local one,
  // even though the local bitmap has 24 places. Horse 0 means no horse. It and numbers beyond the
  // limit give an empty bitmap instead of an error.
  const Row rows[] = {
      {1, Flag(18, {1}), Flag(24, {1})},
      {16, Flag(18, {16}), Flag(24, {16})},
      {17, Flag(18, {17}), std::string(24, '0')},
      {18, Flag(18, {18}), std::string(24, '0')},
      {19, std::string(18, '0'), std::string(24, '0')},
      {0, std::string(18, '0'), std::string(24, '0')},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(MakeUmabanFlagJRA(static_cast<std::uint8_t>(r.uma)), r.jra) << r.uma;
    EXPECT_EQ(MakeUmabanFlagNAR(static_cast<std::uint8_t>(r.uma)), r.nar) << r.uma;
  }
}

TEST(IpatBitmaps, KaimeText) {
  struct Row {
    int type;
    std::array<std::string, 3> flags;
    const char* text;
  };
  const std::string none(18, '0');
  // Horses inside one bitmap are joined by commas, and the bitmaps by a hyphen or, for the ordered
  // types 6 and 8, by an arrow. An empty bitmap is skipped with its separator: 1, none and 2, 3, 4
  // become 1>2,3,4. In the last row horse 20 lies behind the 18th place and drops out, leaving
  // 2-18.
  const Row rows[] = {
      {7, {Flag(18, {1, 2}), Flag(18, {3}), Flag(18, {4, 5})}, "1,2-3-4,5"},
      {8, {Flag(18, {1}), none, Flag(18, {2, 3, 4})}, "1>2,3,4"},
      {6, {Flag(18, {3}), none, Flag(18, {5, 7})}, "3>5,7"},
      {1, {Flag(18, {5}), none, none}, "5"},
      {3, {Flag(18, {3}), Flag(18, {5}), none}, "3-5"},
      // Only the first 18 characters of a local bitmap count.
      {4, {Flag(24, {2}), Flag(24, {18, 20}), std::string(24, '0')}, "2-18"},
  };
  for (const Row& r : rows) EXPECT_EQ(UmaFlagsToKaimeText(static_cast<std::uint8_t>(r.type), r.flags), r.text);
}

TEST(IpatBitmaps, HoshikiCodeToNumber) {
  EXPECT_EQ(HoshikiCodeToNumber("3"), 3);
  EXPECT_EQ(HoshikiCodeToNumber("0"), 0);
  // Letters go on counting after 9, so one character can hold a method number of 10.
  EXPECT_EQ(HoshikiCodeToNumber("A"), 10);
  EXPECT_EQ(HoshikiCodeToNumber("9"), 9);
}

TEST(IpatVoteLine, LayoutOfAUmarenLine) {
  // The pair 3-5 of type 4 in race 11. The date goes in as month and day without the year, and
  // horse 0 as third leaves an empty bitmap. The field lengths add up to 72.
  const std::string line = MakeIpatKaimeLine(kRaceDay, "05", 11, 4, 3, 5, 0, 1);
  ExpectFields(line, {{1, 1, "0"},
                      {2, 4, "0526"},
                      {6, 2, "05"},
                      {8, 2, "11"},
                      {10, 1, "0"},
                      {11, 1, "4"},
                      {12, 18, "001000000000000000"},
                      {30, 18, "000010000000000000"},
                      {48, 18, "000000000000000000"},
                      {66, 5, "00001"},
                      {71, 1, "0"},
                      {72, 1, "0"}});
}

TEST(IpatVoteLine, WakurenSanrentanAndHorseAbove18) {
  struct Row {
    int type, uma1, uma2, uma3, units;
    const char* first;
    const char* second;
    const char* third;
    const char* unitsText;
  };
  // The second row takes the limits: horse 18 sets the last place of its bitmap, and 99999 is the
  // largest number of units that fits five digits.
  const Row rows[] = {
      {3, 3, 5, 0, 12, "001000000000000000", "000010000000000000", "000000000000000000", "00012"},
      {8, 1, 18, 2, 99999, "100000000000000000", "000000000000000001", "010000000000000000", "99999"},
      // No 19th horse at the central service: its place stays empty and the service refuses it.
      {1, 19, 0, 0, 3, "000000000000000000", "000000000000000000", "000000000000000000", "00003"},
  };
  for (const Row& r : rows) {
    const std::string line = MakeIpatKaimeLine(kRaceDay, "09", 1, static_cast<std::uint8_t>(r.type),
                                                static_cast<std::uint8_t>(r.uma1), static_cast<std::uint8_t>(r.uma2),
                                                static_cast<std::uint8_t>(r.uma3), r.units);
    // The text made for the type is a temporary. It lives until the end of this whole statement,
    // so the pointer taken from it is still valid inside ExpectFields. Positions 1 to 9 are
    // checked as one piece: 0, then 0526, 09 and 01.
    ExpectFields(line, {{1, 9, "005260901"},
                        {10, 1, "0"},
                        {11, 1, std::string(1, static_cast<char>('0' + r.type)).c_str()},
                        {12, 18, r.first},
                        {30, 18, r.second},
                        {48, 18, r.third},
                        {66, 5, r.unitsText},
                        {71, 2, "00"}});
  }
}

TEST(RakutenVoteLine, LayoutAndBetTypeCode) {
  const std::string line = MakeRakutenKaimeLine(kRaceDay, "42", 3, 4, 2, 16, 0, 1);
  ExpectFields(line, {{1, 1, "0"},
                      {2, 4, "0526"},
                      {6, 2, "42"},
                      {8, 2, "03"},
                      {10, 1, "5"},
                      {11, 1, "0"},
                      {12, 24, "010000000000000000000000"},
                      {36, 24, "000000000000000100000000"},
                      {60, 24, "000000000000000000000000"},
                      {84, 5, "00001"},
                      {89, 1, "0"},
                      {90, 1, "0"}});
  // Central eight-kind code -> local nine-kind code at position 10.
  const char kNine[] = {'1', '2', '3', '5', '7', '6', '8', '9'};
  // Code 4 is missing from the table because 枠単 has no central type. That is why central 4 becomes
  // 5, while 5 becomes 7 and 6 stays 6.
  for (int type = 1; type <= 8; ++type) {
    const std::string l = MakeRakutenKaimeLine(kRaceDay, "42", 3, static_cast<std::uint8_t>(type), 1, 2, 3, 1);
    EXPECT_EQ(l.size(), 90u);
    EXPECT_EQ(l[9], kNine[type - 1]) << type;
  }
}

// Each call has one part that breaks the layout: a place of one character, a race of three digits,
// units of six digits, or a type outside 1 to 8. The line is read by position, so a part that is
// too short or too long would shift what follows it; an exception stops the bet instead.
TEST(IpatVoteLine, PartsThatDoNotFitAreRefused) {
  EXPECT_THROW(MakeIpatKaimeLine(kRaceDay, "5", 1, 1, 1, 0, 0, 1), std::invalid_argument);
  EXPECT_THROW(MakeIpatKaimeLine(kRaceDay, "05", 100, 1, 1, 0, 0, 1), std::invalid_argument);
  EXPECT_THROW(MakeIpatKaimeLine(kRaceDay, "05", 1, 1, 1, 0, 0, 100000), std::invalid_argument);
  EXPECT_THROW(MakeIpatKaimeLine(kRaceDay, "05", 1, 9, 1, 0, 0, 1), std::invalid_argument);
  EXPECT_THROW(MakeRakutenKaimeLine(kRaceDay, "42", 1, 0, 1, 0, 0, 1), std::invalid_argument);
}

TEST(BetErrorCode, DigitsAndKeptLogin) {
  // The sign is dropped and the number padded to five digits, so -807 gives 00807.
  EXPECT_EQ(BetErrorCodeText(-807), "00807");
  EXPECT_EQ(BetErrorCodeText(12801), "12801");
  EXPECT_TRUE(IsLoginKeptCode(12801));
  EXPECT_TRUE(IsLoginKeptCode(-10807));
  EXPECT_FALSE(IsLoginKeptCode(12901));
  // Success is not one of the codes that keep a login, so this function answers only for errors.
  EXPECT_FALSE(IsLoginKeptCode(0));
}

using IpatCalls = VoteTest;

TEST_F(IpatCalls, VoteBooksOnlyTheCardsVoteOfTheRacingDay) {
  struct Row {
    std::int32_t mode;
    bool sameDay;
    std::int32_t booked;
  };
  // The amount is booked only if the mode is 0 and the date kept in Config is the current racing
  // day. The second and third rows each break one of the two conditions.
  const Row rows[] = {{0, true, 300}, {1, true, 0}, {0, false, 0}};
  const std::string line = MakeIpatKaimeLine(kRaceDay, "05", 11, 1, 3, 0, 0, 3);
  for (const Row& r : rows) {
    Config->IpatLatestKonyuKingaku = 0;
    Config->IpatLatestKanriDate = RacingDayOf(platform::Clock::Now());
    if (!r.sameDay) Config->IpatLatestKanriDate = platform::Date{std::chrono::year{2024}, std::chrono::May, std::chrono::day{1}};
    // Start values the call would not return, so an output left untouched shows up.
    std::int32_t konyu = -1, kensu = -1, yobi = -1, gendo = -1;
    std::string message = "x";
    EXPECT_EQ(IpatTohyo("A", "B", "C", "D", line, r.mode, konyu, kensu, yobi, gendo, message), 0);
    // The caller is told 3 units, 300 yen, in each row, even where nothing is booked in Config.
    EXPECT_EQ(konyu, 300);
    EXPECT_EQ(message, "0");
    EXPECT_EQ(service_.calls.back().mode, r.mode);
    EXPECT_EQ(Config->IpatLatestKonyuKingaku, r.booked) << r.mode << r.sameDay;
  }
}

TEST_F(IpatCalls, AnErrorIsLoggedWithoutTheCodes) {
  service_.votes.push_back({-10999, "1", false});
  std::int32_t konyu = 0, kensu = 0, yobi = 0, gendo = 0;
  std::string message;
  const std::string line = MakeIpatKaimeLine(kRaceDay, "05", 11, 1, 3, 0, 0, 3);
  // The four codes are unusual words that the rest of the log would not contain, so finding one
  // there means it was written from these arguments.
  EXPECT_EQ(IpatTohyo("INETXYZ", "KANYU77", "PIN4455", "PARS6677", line, 0, konyu, kensu, yobi, gendo, message),
            -10999);
  const std::string log = ProgramLog();
  EXPECT_NE(log.find("IPAT投票エラー エラーコード=-10999"), std::string::npos);
  for (const char* secret : {"INETXYZ", "KANYU77", "PIN4455", "PARS6677"}) EXPECT_EQ(log.find(secret), std::string::npos);
}

TEST_F(IpatCalls, BalanceIsTakenByMeaning) {
  platform::BetBalance b;
  // Five different values, so two outputs given in the wrong order cannot pass unnoticed.
  b.Gendogaku = 11;
  b.KonyuKingaku = 22;
  b.HaraimodoshiKingaku = 33;
  b.KonyuKanouKensu = 44;
  b.Sonota = 55;
  service_.balances.push_back({0, b});
  std::int32_t gendo = 0, konyu = 0, harai = 0, kensu = 0, extra = 0;
  EXPECT_EQ(IpatGetZandaka(gendo, konyu, harai, kensu, extra), 0);
  EXPECT_EQ(gendo, 11);
  EXPECT_EQ(konyu, 22);
  EXPECT_EQ(harai, 33);
  EXPECT_EQ(kensu, 44);
  EXPECT_EQ(extra, 55);
  // The selected codes were put into use for the call.
  EXPECT_EQ(service_.calls.back().inetId, "AB12CD34");
  EXPECT_EQ(Config->CurrentInetID, "AB12CD34");
}

TEST_F(IpatCalls, NoInetIdAsksTheDialogFirst) {
  struct Row {
    bool dialogSet;
    bool ok;
    std::int32_t code;
    int serviceCalls;
  };
  const Row rows[] = {{false, false, kIpatNoCodes, 0}, {true, false, kIpatNoCodes, 0}, {true, true, 0, 1}};
  for (const Row& r : rows) {
    service_.calls.clear();
    // The dialog of the successful row stores a code, and an empty code is what makes the calls
    // ask at all.
    Config->SelectedInetID.clear();
    int shown = 0;
    if (r.dialogSet) {
      // The function refers to shown and r, which end with this pass of the loop. It must
      // therefore be replaced or cleared before another call can use it.
      SetIpatCodeDialog([&] {
        ++shown;
        if (r.ok) Config->SelectedInetID = "NEWID";
        return r.ok;
      });
    } else {
      SetIpatCodeDialog(nullptr);
    }
    std::int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
    EXPECT_EQ(IpatGetZandaka(a, b, c, d, e), r.code);
    EXPECT_EQ(IpatSokuPatNyukin(), r.code);
    EXPECT_EQ(static_cast<int>(service_.calls.size()), 2 * r.serviceCalls);
    // Both calls ask when the dialog is cancelled, so it is shown twice. When it succeeds, the
    // first call leaves NEWID in Config and the second finds it there, so it is shown once.
    EXPECT_EQ(shown, r.dialogSet ? (r.ok ? 1 : 2) : 0);
  }
  // The dialog set here outlasts the loop, and the last one refers to variables that are gone.
  // Clearing it keeps a later test from calling it.
  SetIpatCodeDialog(nullptr);
}
