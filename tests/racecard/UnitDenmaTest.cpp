// The race card's plain rules: race-list filters, first choices, the live-fetch decision, the
// pick-column layout by bet type, bracket colours, cell texts and the horse-database address.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "race/ClassRace.h"
#include "racecard/UnitDenma.h"

namespace {

using platform::MakeDateTime;

platform::Date Ymd(int y, unsigned m, unsigned d) {
  return platform::Date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

// The post time is four digits without a colon, and the date is fixed at 2024-06-01, so a case
// only has to move the clock.
RaceListItem Item(const std::string& course, const std::string& kubun, const std::string& post,
                  const std::string& grade = {}) {
  RaceListItem r;
  r.KeibajoCode = course;
  r.DataKubun = kubun;
  r.HassoJikoku = post;
  r.GradeCode = grade;
  r.KaisaiDate = Ymd(2024, 6, 1);
  return r;
}

// A race has to get past the course, grade and finished tests together. Courses up to 10 are
// central and those from 11 local. Under the graded-only switch "A" and "R" stay, while "E" and an
// empty grade drop out.
TEST(DenmaRules, RaceListFilters) {
  struct Case {
    RaceListItem item;
    bool jra, nar, jusho, hide;
    int hour, minute;  // now, on 2024-06-01
    bool listed;
  };
  const Case cases[] = {
      {Item("05", "7", "1000"), true, true, false, false, 23, 0, true},
      {Item("05", "7", "1000"), false, true, false, false, 9, 0, false},   // central hidden
      {Item("10", "7", "1000"), false, true, false, false, 9, 0, false},
      {Item("11", "7", "1000"), false, true, false, false, 9, 0, true},
      {Item("44", "7", "1000"), true, false, false, false, 9, 0, false},   // local hidden
      {Item("xx", "7", "1000"), false, true, false, false, 9, 0, false},   // not a number: 0, central
      {Item("05", "9", "1500"), true, true, false, true, 9, 0, false},     // cancelled, at once
      {Item("05", "7", "1000"), true, true, false, true, 10, 30, false},   // finished, 30 minutes on
      {Item("05", "7", "1000"), true, true, false, true, 10, 29, true},
      {Item("05", "5", "1000"), true, true, false, true, 12, 0, true},     // past but no result data
      {Item("05", "7", "1000", "A"), true, true, true, false, 9, 0, true},
      {Item("05", "7", "1000", "R"), true, true, true, false, 9, 0, true},
      {Item("05", "7", "1000", "E"), true, true, true, false, 9, 0, false},
      {Item("05", "7", "1000"), true, true, true, false, 9, 0, false},
  };
  for (const Case& c : cases) {
    RaceListFilter f;
    f.showJRA = c.jra;
    f.showNAR = c.nar;
    f.jushoOnly = c.jusho;
    f.hideAfter = c.hide;
    // The extra second keeps the limit cases off the exact boundary: a 10:00 post is 30 min 1 s
    // old at 10:30 and hidden, but 29 min 1 s old at 10:29 and listed. Data kind "9" ignores the
    // clock and is hidden at 09:00, long before its 15:00 post.
    f.now = MakeDateTime(2024, 6, 1, c.hour, c.minute, 1);
    EXPECT_EQ(IsRaceListed(c.item, f), c.listed) << c.item.KeibajoCode << " " << c.item.DataKubun << " " << c.hour
                                                 << ":" << c.minute;
  }
  // Another day's finished races stay listed.
  RaceListFilter f;
  // The item is dated June 1 and the clock stands on June 2, so even the cancelled kind "9" stays.
  // The show switches keep their defaults, which let central course "05" through.
  f.hideAfter = true;
  f.now = MakeDateTime(2024, 6, 2, 23, 0);
  EXPECT_TRUE(IsRaceListed(Item("05", "9", "1000"), f));
}

TEST(DenmaRules, RaceListRowColumns) {
  RaceListItem r = Item("44", "7", "1535");
  r.RaceNo = 11;
  r.KyosoName10 = "東京ダービー";
  r.TrackCode = 24;
  r.Kyori = 2000;
  r.TorokuTosu = 16;
  r.JokenMeisho = "Ａ１";
  r.JokenCode = 999;
  const auto row = RaceListRow(r);
  EXPECT_EQ(row[0], "2024/06/01");
  EXPECT_EQ(row[1], "44");
  EXPECT_EQ(row[2], "大井");
  EXPECT_EQ(row[3], "11");
  EXPECT_EQ(row[4], "15:35");
  EXPECT_EQ(row[5], "東京ダービー");
  EXPECT_EQ(row[6], "ダート");
  EXPECT_EQ(row[7], "2000");
  EXPECT_EQ(row[8], "16");
  EXPECT_EQ(row[12], "Ａ１");  // local: the condition name
  // Only the course code changes, which is enough to move column 12 from the item's own
  // JokenMeisho to the text looked up for code 999.
  r.KeibajoCode = "05";
  EXPECT_EQ(RaceListRow(r)[12], "オープン");  // central: the condition code's text
  const std::array<int, 13> widths = {0, 0, 40, 24, 32, 112, 40, 32, 32, 80, 0, 0, 64};
  // Width 0 hides columns 0, 1, 10 and 11; the row still carries the date and the course code in
  // the first two.
  EXPECT_EQ(kRaceListWidths, widths);
}

TEST(DenmaRules, FirstDateAndRace) {
  // The list runs newest first. A matching date wins; without one index 1 is taken, and a list of
  // one entry falls back to 0 so that the index stays in range.
  const std::vector<KaisaiListItem> two = {{Ymd(2024, 6, 2), "05", ""}, {Ymd(2024, 6, 1), "05", ""}};
  EXPECT_EQ(SelectKaisaiIndex(two, Ymd(2024, 6, 3)), 1);  // no meeting today: the second
  EXPECT_EQ(SelectKaisaiIndex(two, Ymd(2024, 6, 2)), 0);
  EXPECT_EQ(SelectKaisaiIndex(two, Ymd(2024, 6, 1)), 1);
  EXPECT_EQ(SelectKaisaiIndex({two[0]}, Ymd(2024, 6, 3)), 0);

  // Row numbers count from 1, and 0 is the answer for an empty list. With the flag false the clock
  // is ignored. The posts carry a colon and the clock does not, so the two must be brought to one
  // form before they are compared.
  const std::vector<std::string> posts = {"10:00", "12:30", "15:40"};
  EXPECT_EQ(SelectRaceRowIndex(posts, false, "2359"), 1);
  EXPECT_EQ(SelectRaceRowIndex(posts, true, "0900"), 1);
  EXPECT_EQ(SelectRaceRowIndex(posts, true, "1000"), 2);  // later, not equal
  EXPECT_EQ(SelectRaceRowIndex(posts, true, "1540"), 3);
  EXPECT_EQ(SelectRaceRowIndex(posts, true, "1600"), 3);  // after the last race: the last row
  EXPECT_EQ(SelectRaceRowIndex({}, true, "1000"), 0);

  EXPECT_EQ(FormatKaisaiDate(Ymd(2020, 12, 15)), "12月15日（火）");
  EXPECT_EQ(FormatKaisaiDate(Ymd(2024, 6, 2)), "06月02日（日）");
  // The result is the earlier of the two dates: June 2 against June 3 stays, June 9 against June 2
  // is cut back to June 2.
  EXPECT_EQ(KaisaiBaseDate(Ymd(2024, 6, 2), Ymd(2024, 6, 3)), Ymd(2024, 6, 2));
  EXPECT_EQ(KaisaiBaseDate(Ymd(2024, 6, 2), Ymd(2024, 6, 2)), Ymd(2024, 6, 2));
  EXPECT_EQ(KaisaiBaseDate(Ymd(2024, 6, 9), Ymd(2024, 6, 2)), Ymd(2024, 6, 2));
}

// The interval is in minutes and the age is an absolute difference, so a last fetch stamped 10:03
// against a clock of 10:00 is 180 seconds old and due. Interval 0 is due at once. Kinds "6" and
// "7" stop the fetch however old the last one is.
TEST(DenmaRules, LiveFetchDecision) {
  const auto at = [](int h, int m, int s) { return MakeDateTime(2024, 6, 1, h, m, s); };
  struct Case {
    bool on;
    int interval;
    platform::DateTime last, now;
    const char* kubun;
    bool fetch;
  };
  const Case cases[] = {
      {true, 3, at(0, 0, 0), at(10, 0, 0), "2", true},
      {true, 3, at(10, 0, 0), at(10, 2, 59), "2", false},
      {true, 3, at(10, 0, 0), at(10, 3, 0), "2", true},    // 180 seconds: at least the interval
      {true, 3, at(10, 3, 0), at(10, 0, 0), "2", true},    // either direction
      {true, 3, at(0, 0, 0), at(10, 0, 0), "5", true},
      {true, 3, at(0, 0, 0), at(10, 0, 0), "6", false},
      {true, 3, at(0, 0, 0), at(10, 0, 0), "7", false},
      {false, 3, at(0, 0, 0), at(10, 0, 0), "2", false},
      {true, 0, at(10, 0, 0), at(10, 0, 0), "1", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShouldFetchSokuho(c.on, c.interval, c.last, c.now, c.kubun), c.fetch) << c.kubun;
  }
  // Odds have no interval of their own here and stop earlier: kind "5" still fetches the card data
  // above but no odds.
  EXPECT_TRUE(ShouldFetchOdds(true, ""));
  EXPECT_TRUE(ShouldFetchOdds(true, "3"));
  EXPECT_FALSE(ShouldFetchOdds(true, "4"));
  EXPECT_FALSE(ShouldFetchOdds(true, "5"));
  EXPECT_FALSE(ShouldFetchOdds(false, "1"));
}

// Text that is not a number, the empty one included, counts as central.
TEST(DenmaRules, LocalCourseCodes) {
  const std::pair<const char*, bool> cases[] = {{"01", false}, {"10", false}, {"11", true},
                                                {"83", true},  {"", false},   {"xx", false}};
  for (const auto& [code, local] : cases) EXPECT_EQ(IsLocalCourse(code), local) << code;
}

// A width outside 384 to 896 goes back to 384 and not to the nearer limit: 897 gives 384, not 896.
TEST(DenmaRules, PageWidth) {
  const std::pair<int, int> cases[] = {{383, 384}, {384, 384}, {500, 500}, {896, 896}, {897, 384}, {0, 384}};
  for (const auto& [stored, width] : cases) EXPECT_EQ(DenmaPageWidth(stored), width) << stored;
}

// Types 1 to 8 have a layout, 0 and 9 return none. Type 3 stands apart: it hides columns 2 to 5,
// works in column 6 and is the only one with zorome set.
TEST(DenmaRules, SelectColumnsByBetType) {
  // widths of columns 1 .. 6, headers of columns 3 .. 6 ("" keeps), modes 3 / 4 / 5 (-1 kept), ゾロ目.
  struct Row {
    int bet;
    std::array<int, 6> widths;
    std::array<const char*, 4> headers;
    std::array<int, 3> modes;
    bool zorome;
  };
  const Row rows[] = {
      {1, {16, 16, 24, 0, 0, 0}, {"1着", "", "", ""}, {0, -1, -1}, false},
      {2, {16, 16, 24, 0, 0, 0}, {"馬", "", "", ""}, {0, -1, -1}, false},
      {3, {16, 0, 0, 0, 0, 24}, {"", "", "", "枠"}, {2, -1, -1}, true},
      {4, {16, 16, 24, 24, 0, 0}, {"馬1", "馬2", "", ""}, {0, 0, -1}, false},
      {5, {16, 16, 24, 24, 0, 0}, {"馬1", "馬2", "", ""}, {0, 0, -1}, false},
      {6, {16, 16, 24, 24, 0, 0}, {"1着", "2着", "", ""}, {0, 0, -1}, false},
      {7, {16, 16, 24, 24, 24, 0}, {"馬1", "馬2", "馬3", ""}, {0, 0, 0}, false},
      {8, {16, 16, 24, 24, 24, 0}, {"1着", "2着", "3着", ""}, {0, 0, 0}, false},
  };
  for (const Row& r : rows) {
    const auto l = SelectColumnsFor(r.bet);
    ASSERT_TRUE(l) << r.bet;
    for (int c = 0; c < 5; ++c) EXPECT_EQ(l->widths[c], r.widths[c]) << r.bet << " col " << c + 1;
    EXPECT_EQ(l->col6Width, r.widths[5]) << r.bet;
    // A null header means that the caption is kept. It is turned into "" first because a
    // std::string must not be built from a null pointer.
    for (int c = 0; c < 4; ++c) EXPECT_EQ(std::string(l->headers[c] ? l->headers[c] : ""), r.headers[c]) << r.bet;
    EXPECT_EQ(l->modes, r.modes) << r.bet;
    EXPECT_EQ(l->zorome, r.zorome) << r.bet;
  }
  EXPECT_FALSE(SelectColumnsFor(0));
  EXPECT_FALSE(SelectColumnsFor(9));
}

// Bracket numbers outside 1 to 8 return no look at all, so a caller has to test the result,
// whereas a place outside 1 to 3 simply gets white.
TEST(DenmaRules, BracketAndPlaceColours) {
  using platform::GridRgb;
  const platform::GridColor white = GridRgb(255, 255, 255), black = GridRgb(0, 0, 0);
  const std::pair<platform::GridColor, platform::GridColor> looks[] = {
      {white, black},           {black, white},           {GridRgb(255, 0, 0), white}, {GridRgb(0, 0, 255), white},
      {GridRgb(255, 255, 0), black}, {GridRgb(0, 128, 0), white}, {GridRgb(255, 153, 0), black},
      {GridRgb(255, 0, 255), white}};
  for (int w = 1; w <= 8; ++w) {
    const auto look = WakuColorsOf(w);
    ASSERT_TRUE(look) << w;
    EXPECT_EQ(look->background, looks[w - 1].first) << w;
    EXPECT_EQ(look->font, looks[w - 1].second) << w;
  }
  EXPECT_FALSE(WakuColorsOf(0));
  EXPECT_FALSE(WakuColorsOf(9));
  EXPECT_EQ(ChakujunColor(1), GridRgb(255, 255, 0));
  EXPECT_EQ(ChakujunColor(2), GridRgb(0, 255, 255));
  EXPECT_EQ(ChakujunColor(3), GridRgb(0, 255, 0));
  EXPECT_EQ(ChakujunColor(4), white);
  EXPECT_EQ(ChakujunColor(0), white);
}

// Odds are held in tenths and padded to six characters, so 23 becomes "2.3" behind three spaces.
// Zero gives an empty text for both weight and odds, not "0.0".
TEST(DenmaRules, CellTexts) {
  EXPECT_EQ(FutanText(0), "");
  EXPECT_EQ(FutanText(57), "57.0");
  EXPECT_EQ(FutanText(55.5), "55.5");
  EXPECT_EQ(OddsText(0), "");
  EXPECT_EQ(OddsText(9999), " 999.9");  // the no-odds marker
  EXPECT_EQ(OddsText(23), "   2.3");

  _SeisekiCell run;
  run.DateText = "05/26";
  run.KeibajoCode = "05";
  run.TrackCode = 11;
  run.Kyori = 2400;
  run.BabaCode = 2;
  run.Ninki = 3;
  run.ChakujunText = " 1着";
  run.RaceShortName = "ダービー";
  EXPECT_EQ(ZensoText(run), "05/26東京芝2400稍 3人 1着 ダービー");
  // Without a going code a full-width space stands where "稍" was, and 12 fills the two places that
  // " 3" was padded to, so the later parts keep their positions.
  run.BabaCode = 0;
  run.Ninki = 12;
  EXPECT_EQ(ZensoText(run), "05/26東京芝2400　12人 1着 ダービー");
  // The course code decides whether there is a run to show: the text is empty although the other
  // fields are still set.
  run.KeibajoCode.clear();
  EXPECT_EQ(ZensoText(run), "");
  // The count is in characters, not bytes: "ダ" takes several bytes in UTF-8 and must not be cut
  // inside. A count past the end gives the whole text.
  EXPECT_EQ(FirstChars("ダート", 1), "ダ");
  EXPECT_EQ(FirstChars("ab", 5), "ab");
}

// A port and a path in the base are kept, and a trailing slash is not doubled. Number 0 gives the
// base alone and a negative one nothing. Other schemes, a missing host, a user part, a query or a
// port that is not a number give an empty address.
TEST(DenmaRules, HorsePageAddress) {
  const std::tuple<const char*, std::int64_t, const char*> cases[] = {
      {"https://db.example.jp", 2019105678, "https://db.example.jp/horse/2019105678/"},
      {"https://db.example.jp/", 2019105678, "https://db.example.jp/horse/2019105678/"},
      {"http://127.0.0.1:8080/keiba", 7, "http://127.0.0.1:8080/keiba/horse/7/"},
      {"https://db.example.jp", 0, "https://db.example.jp/"},  // the top page
      {"https://db.example.jp", -5, ""},
      {"", 1, ""},
      {"file:///etc/passwd", 1, ""},
      {"javascript:alert(1)", 1, ""},
      {"https://", 1, ""},
      {"https://user@host", 1, ""},
      {"https://host/?q=1", 1, ""},
      {"https://host:x", 1, ""},
  };
  for (const auto& [base, number, url] : cases) EXPECT_EQ(HorsePageUrl(base, number), url) << base;
}

// A box index is (place - 1) * 14 + side * 7 + item, with side 0 for F and 1 for MF. Index 39 is
// 28 + 7 + 4: place 3, side MF, item 4, hence edtUma3RCountKeisuMF.
TEST(DenmaRules, ExtractionBoxesAndKeys) {
  // Names typed from the key list: p, item, side.
  const std::pair<int, const char*> names[] = {{0, "edtUma1Ritsu1F"},       {6, "edtUma1FukuKaiRitsuF"},
                                               {7, "edtUma1Ritsu1MF"},      {13, "edtUma1FukuKaiRitsuMF"},
                                               {16, "edtUma2Ritsu3F"},      {31, "edtUma3RCountF"},
                                               {39, "edtUma3RCountKeisuMF"}, {41, "edtUma3FukuKaiRitsuMF"}};
  for (const auto& [i, name] : names) EXPECT_EQ(DenmaUmaBoxName(i), name) << i;
  // Every box names its own key: the key is the box name with "Denma" in place of "edt".
  TConfig config("/nonexistent", "/nonexistent");
  // Each name is written through its member pointer and read back by field name, so a pointer
  // listed in the wrong position shows up as another box's name.
  for (int i = 0; i < 42; ++i) config.*DenmaUmaField(i) = DenmaUmaBoxName(i);
  EXPECT_EQ(config.DenmaUma1Ritsu1F, "edtUma1Ritsu1F");
  EXPECT_EQ(config.DenmaUma2Ritsu3F, "edtUma2Ritsu3F");
  EXPECT_EQ(config.DenmaUma3TanKaiRitsuMF, "edtUma3TanKaiRitsuMF");
  EXPECT_EQ(config.DenmaUma3FukuKaiRitsuMF, "edtUma3FukuKaiRitsuMF");
  EXPECT_EQ(config.DenmaUma1RCountKeisuMF, "edtUma1RCountKeisuMF");
  // All 861 pairs are compared, because two boxes sharing one field would overwrite each other's
  // setting.
  for (int i = 0; i < 42; ++i) {
    for (int j = i + 1; j < 42; ++j) EXPECT_NE(DenmaUmaField(i), DenmaUmaField(j)) << i << " " << j;
  }
}

}  // namespace
