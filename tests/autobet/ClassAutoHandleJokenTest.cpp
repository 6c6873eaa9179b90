/*
 * Checks the text form of a betting condition: 268 comma-separated items that LoadFromLine reads
 * into the record and SaveToLine writes back. Index tables built from member pointers drive one
 * item at a time through load and save, and later tests cover shorter lines, refused lines and
 * course lists. The rest start from a loaded line or a fresh condition and check display texts,
 * validation messages, Clear, the odds range and the race query. Tests that need an account use a
 * fixture that sets the global Config; the query test runs the generated SQL on a small temporary
 * database.
 */
#include "autobet/ClassAutoHandleJoken.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "platform/Database.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/TempDir.h"

namespace {

using Rec = _AutoHandleJokenRec;

// One comma fewer than items, so 268 items are 267 commas. The count must be at least 1, because 0
// would wrap the unsigned subtraction.
std::string EmptyLine(std::size_t items) { return std::string(items - 1, ','); }

// A line of `items` empty items with some of them set.
std::string LineWith(std::size_t items, const std::vector<std::pair<std::size_t, std::string>>& set) {
  // Each index must be below the item count, as the access is unchecked. When an index occurs
  // twice the later pair wins, which the item test below relies on for item 3.
  std::vector<std::string> v(items);
  for (const auto& [i, text] : set) v[i] = text;
  return JoinCommaText(v);
}

// Goes through SaveToLine, so a test sees what would be stored and not what the line it loaded
// contained.
std::vector<std::string> ItemsOf(const TAutoHandleJoken& j) { return SplitCommaText(j.SaveToLine()); }

// The text items of the line, row by row as the condition record's tables list them.
struct TextRow {
  // A pointer to member lets one loop set and read any text field, with the expected position held
  // beside it as data.
  std::string Rec::*field;
  std::size_t index;
};

// Joins the single items with the criteria that exist once per place, so the caller gets one flat
// list. The order of the rows does not matter, since each carries its own index.
std::vector<TextRow> TextRows() {
  std::vector<TextRow> rows = {
      {&Rec::Reserved0, 0},        {&Rec::FukusuJo, 3},       {&Rec::Kyori1, 5},          {&Rec::Kyori2, 6},
      {&Rec::Shubetsu, 8},         {&Rec::Joken, 10},         {&Rec::Juryo, 12},          {&Rec::Tosu1, 13},
      {&Rec::Tosu2, 14},           {&Rec::RaceNo1, 19},       {&Rec::RaceNo2, 20},        {&Rec::Odds1banNinki1, 21},
      {&Rec::Odds1banNinki2, 22},  {&Rec::Odds1, 25},         {&Rec::Odds2, 26},          {&Rec::Uma1BameiF, 28},
      {&Rec::Reserved63, 63},      {&Rec::Reserved98, 98},    {&Rec::Uma1BameiMF, 30},    {&Rec::Reserved65, 65},
      {&Rec::Reserved100, 100},    {&Rec::HaibunKingaku, 133}, {&Rec::JogenKingaku, 134},
      {&Rec::Uma1SelectBRRecord, 261},
  };
  // The criteria of the three places: base name, then the index in place 1, 2 and 3.
  struct Criterion {
    // All three indexes are spelled out because the distance between places varies: Ritsu1F is at
    // 31, 66 and 101 (35 apart), RCountF at 154, 156 and 158 (2 apart), GaibuSisu1Sisu1 at 161,
    // 173 and 185 (12 apart).
    std::string Rec::*uma1;
    std::string Rec::*uma2;
    std::string Rec::*uma3;
    std::size_t i1, i2, i3;
  };
// Pastes the place prefix onto the base name, so ROW(Barei1, 50, 85, 120) yields the members
// Uma1Barei1, Uma2Barei1 and Uma3Barei1. A misspelt base name fails to compile.
#define ROW(base, a, b, c) {&Rec::Uma1##base, &Rec::Uma2##base, &Rec::Uma3##base, a, b, c}
  const std::vector<Criterion> criteria = {
      ROW(Ritsu1F, 31, 66, 101),          ROW(Ritsu2F, 32, 67, 102),          ROW(Ritsu3F, 33, 68, 103),
      ROW(RCountF, 154, 156, 158),        ROW(RCountKeisuF, 34, 69, 104),     ROW(TanKaiRitsuF, 35, 70, 105),
      ROW(FukuKaiRitsuF, 36, 71, 106),    ROW(Ritsu1MF, 37, 72, 107),         ROW(Ritsu2MF, 38, 73, 108),
      ROW(Ritsu3MF, 39, 74, 109),         ROW(RCountMF, 155, 157, 159),       ROW(RCountKeisuMF, 40, 75, 110),
      ROW(TanKaiRitsuMF, 41, 76, 111),    ROW(FukuKaiRitsuMF, 42, 77, 112),   ROW(TanshoNinki1, 43, 78, 113),
      ROW(TanshoNinki2, 44, 79, 114),     ROW(TanshoOdds1, 45, 80, 115),      ROW(TanshoOdds2, 46, 81, 116),
      ROW(Barei1, 50, 85, 120),           ROW(Barei2, 51, 86, 121),           ROW(Wakuban1, 52, 87, 122),
      ROW(Wakuban2, 53, 88, 123),         ROW(Umaban1, 54, 89, 124),          ROW(Umaban2, 55, 90, 125),
      ROW(ZensoNinki1, 56, 91, 126),      ROW(ZensoNinki2, 57, 92, 127),      ROW(ZensoChakujun1, 58, 93, 128),
      ROW(ZensoChakujun2, 59, 94, 129),   ROW(Zenso4Corner1, 262, 264, 266),  ROW(Zenso4Corner2, 263, 265, 267),
      ROW(MingTIMRank1, 136, 142, 148),   ROW(MingTIMRank2, 137, 143, 149),   ROW(MingOPPRank1, 138, 144, 150),
      ROW(MingOPPRank2, 139, 145, 151),   ROW(MingOPPScore1, 140, 146, 152),  ROW(MingOPPScore2, 141, 147, 153),
      ROW(CustomSisuSisu1, 197, 201, 205), ROW(CustomSisuSisu2, 198, 202, 206), ROW(CustomSisuRank1, 199, 203, 207),
      ROW(CustomSisuRank2, 200, 204, 208),
      ROW(GaibuSisu1Sisu1, 161, 173, 185), ROW(GaibuSisu1Sisu2, 162, 174, 186), ROW(GaibuSisu1Rank1, 163, 175, 187),
      ROW(GaibuSisu1Rank2, 164, 176, 188), ROW(GaibuSisu2Sisu1, 165, 177, 189), ROW(GaibuSisu2Sisu2, 166, 178, 190),
      ROW(GaibuSisu2Rank1, 167, 179, 191), ROW(GaibuSisu2Rank2, 168, 180, 192), ROW(GaibuSisu3Sisu1, 169, 181, 193),
      ROW(GaibuSisu3Sisu2, 170, 182, 194), ROW(GaibuSisu3Rank1, 171, 183, 195), ROW(GaibuSisu3Rank2, 172, 184, 196),
      ROW(GaibuSisu4Sisu1, 209, 221, 233), ROW(GaibuSisu4Sisu2, 210, 222, 234), ROW(GaibuSisu4Rank1, 211, 223, 235),
      ROW(GaibuSisu4Rank2, 212, 224, 236), ROW(GaibuSisu5Sisu1, 213, 225, 237), ROW(GaibuSisu5Sisu2, 214, 226, 238),
      ROW(GaibuSisu5Rank1, 215, 227, 239), ROW(GaibuSisu5Rank2, 216, 228, 240), ROW(GaibuSisu6Sisu1, 217, 229, 241),
      ROW(GaibuSisu6Sisu2, 218, 230, 242), ROW(GaibuSisu6Rank1, 219, 231, 243), ROW(GaibuSisu6Rank2, 220, 232, 244),
      ROW(ZensoKyori1, 246, 251, 256),    ROW(ZensoKyori2, 247, 252, 257),
  };
#undef ROW
  // Splits each criterion into three independent rows, so that a failure is traced to the index of
  // one place.
  for (const Criterion& c : criteria) {
    rows.push_back({c.uma1, c.i1});
    rows.push_back({c.uma2, c.i2});
    rows.push_back({c.uma3, c.i3});
  }
  return rows;
}

// Flags have their own table because the line holds them as "1" or "0" and a text such as "v47"
// would not set them.
struct FlagRow {
  bool Rec::*field;
  std::size_t index;
};

// Every index here must be absent from the text and integer tables; the coverage check notices a
// missing index but not a doubled one.
const std::vector<FlagRow> kFlagRows = {
    {&Rec::Taisho, 1},           {&Rec::BabaJotai1, 15},       {&Rec::BabaJotai2, 16},       {&Rec::BabaJotai3, 17},
    {&Rec::BabaJotai4, 18},      {&Rec::Uma1Sex1, 47},         {&Rec::Uma1Sex2, 48},         {&Rec::Uma1Sex3, 49},
    {&Rec::Uma2Sex1, 82},        {&Rec::Uma2Sex2, 83},         {&Rec::Uma2Sex3, 84},         {&Rec::Uma3Sex1, 117},
    {&Rec::Uma3Sex2, 118},       {&Rec::Uma3Sex3, 119},        {&Rec::Uma1ZensoShiba, 60},   {&Rec::Uma2ZensoShiba, 95},
    {&Rec::Uma3ZensoShiba, 130}, {&Rec::Uma1ZensoDirt, 61},    {&Rec::Uma2ZensoDirt, 96},    {&Rec::Uma3ZensoDirt, 131},
    {&Rec::Uma1ZensoKyoriJoken, 245}, {&Rec::Uma2ZensoKyoriJoken, 250}, {&Rec::Uma3ZensoKyoriJoken, 255},
    {&Rec::Uma1ZensoKyoriRange, 248}, {&Rec::Uma2ZensoKyoriRange, 253}, {&Rec::Uma3ZensoKyoriRange, 258},
};

// Integers: (index, item, expected value read back) through a getter of the field.
struct IntRow {
  // A getter widened to long long stands in for the member pointer, so integer fields of different
  // types fit in one table. The lambdas capture nothing and therefore convert to plain function
  // pointers.
  std::size_t index;
  long long (*get)(const Rec&);
};
#define INT_ROW(i, name) {i, [](const Rec& r) { return static_cast<long long>(r.name); }}
const std::vector<IntRow> kIntRows = {
    INT_ROW(2, TohyoArea),       INT_ROW(4, Track),           INT_ROW(7, ShubetsuCode),   INT_ROW(9, JokenCode),
    INT_ROW(11, JuryoCode),      INT_ROW(23, Kakeshiki),      INT_ROW(24, ShukeiHoho),    INT_ROW(27, Reserved27),
    INT_ROW(29, Reserved29),     INT_ROW(62, Reserved62),     INT_ROW(64, Reserved64),    INT_ROW(97, Reserved97),
    INT_ROW(99, Reserved99),     INT_ROW(132, HaibunHaraimodoshi), INT_ROW(135, PatNo),   INT_ROW(160, ByeByeTorigami),
    INT_ROW(249, Uma1ZensoKyoriKubun), INT_ROW(254, Uma2ZensoKyoriKubun), INT_ROW(259, Uma3ZensoKyoriKubun),
    INT_ROW(260, Uma1SelectBRPatternIndex),
};
#undef INT_ROW

// Sets one item per condition and checks both directions, so an index that is wrong only in
// loading or only in saving shows up. SCOPED_TRACE adds the index to the failure message.
TEST(AutoHandleJokenLine, EveryItemSitsAtItsIndex) {
  const std::vector<TextRow> rows = TextRows();
  std::vector<bool> covered(kAutoHandleJokenItems);
  for (const TextRow& row : rows) {
    SCOPED_TRACE(row.index);
    TAutoHandleJoken j;
    // The value carries its own index, for example "v31" at item 31. Item 3 gets "05" so that the
    // course list is not filled in from the area; for the row of item 3 itself the later pair
    // replaces it.
    j.LoadFromLine(LineWith(268, {{3, "05"}, {row.index, "v" + std::to_string(row.index)}}));
    EXPECT_EQ(j.*row.field, row.index == 3 ? "v3" : "v" + std::to_string(row.index));
    EXPECT_EQ(ItemsOf(j)[row.index], j.*row.field);
    covered[row.index] = true;
  }
  for (const FlagRow& row : kFlagRows) {
    SCOPED_TRACE(row.index);
    TAutoHandleJoken j;
    j.LoadFromLine(LineWith(268, {{row.index, "1"}}));
    EXPECT_TRUE(j.*row.field);
    const auto items = ItemsOf(j);
    EXPECT_EQ(items[row.index], "1");
    covered[row.index] = true;
  }
  // The value 3 fits the range of each integer item and differs from the 0 that an empty item
  // gives, so a field that was not read cannot pass.
  for (const IntRow& row : kIntRows) {
    SCOPED_TRACE(row.index);
    TAutoHandleJoken j;
    j.LoadFromLine(LineWith(268, {{row.index, "3"}}));
    EXPECT_EQ(row.get(j), 3);
    EXPECT_EQ(ItemsOf(j)[row.index], "3");
    covered[row.index] = true;
  }
  // Ties the tables to kAutoHandleJokenItems: an item added to the line without a row here fails,
  // and the message names its index.
  for (std::size_t i = 0; i < covered.size(); ++i) EXPECT_TRUE(covered[i]) << "item " << i << " has no row";
}

// The course list is the one text checked here that does not stay empty. Area 0 with an empty item
// 3 loads as ten two-digit codes, 01 to 10, and the expanded list is what gets saved.
TEST(AutoHandleJokenLine, EmptyLineOf268Items) {
  TAutoHandleJoken j;
  j.LoadFromLine(EmptyLine(268));
  EXPECT_EQ(j.FukusuJo, "01020304050607080910");
  EXPECT_EQ(j.Kyori1, "");
  EXPECT_FALSE(j.Taisho);
  EXPECT_FALSE(j.Uma3ZensoKyoriRange);
  EXPECT_EQ(j.JokenCode, 0);
  EXPECT_EQ(j.Uma1SelectBRPatternIndex, 0);
  const std::vector<std::string> items = ItemsOf(j);
  // Fatal on a mismatch, because the lines below index into the vector.
  ASSERT_EQ(items.size(), 268u);
  EXPECT_EQ(items[3], "01020304050607080910");
  EXPECT_EQ(items[1], "0");  // flags are written "0"
  EXPECT_EQ(items[2], "0");
  EXPECT_EQ(items[5], "");
}

// Texts with separators must survive a save and a load, since users' names and notes share the
// line with the commas.
TEST(AutoHandleJokenLine, QuotedItemsAndFlags) {
  TAutoHandleJoken j;
  j.LoadFromLine(EmptyLine(268));
  j.Uma1BameiF = "サンデー サイレンス";
  // Holds both a comma and quotes. It is saved as "A,""B""" with outer quotes and each inner quote
  // doubled; without them the comma would shift every later item by one.
  j.Uma1BameiMF = "A,\"B\"";
  j.Joken = "1勝\tクラス";
  const std::string line = j.SaveToLine();
  // A space alone is enough for an item to be quoted.
  EXPECT_NE(line.find("\"サンデー サイレンス\""), std::string::npos);
  EXPECT_NE(line.find("\"A,\"\"B\"\"\""), std::string::npos);
  TAutoHandleJoken back;
  back.LoadFromLine(line);
  EXPECT_EQ(back.Uma1BameiF, "サンデー サイレンス");
  EXPECT_EQ(back.Uma1BameiMF, "A,\"B\"");
  EXPECT_EQ(back.Joken, "1勝\tクラス");
  // Saving what was loaded gives the identical text, so repeated load and save cycles do not alter
  // a stored condition.
  EXPECT_EQ(back.SaveToLine(), line);

  TAutoHandleJoken flags;
  // A flag is true for exactly "1". Neither "true" nor "01" counts, so the item is compared as
  // text and not parsed as a number.
  flags.LoadFromLine(LineWith(268, {{1, "true"}, {15, "1"}, {16, "01"}}));
  EXPECT_FALSE(flags.Taisho);
  EXPECT_TRUE(flags.BabaJotai1);
  EXPECT_FALSE(flags.BabaJotai2);
}

// The line grew in groups of items, and a line may end only where a group ends. Items beyond its
// end are read as empty text or 0.
TEST(AutoHandleJokenLine, OlderLinesAtGroupBoundaries) {
  // From 136 to 142 the line gains the six items 136 to 141, while from 160 to 161 it gains only
  // ByeByeTorigami. A new group needs its end added here.
  for (std::size_t n : {136u, 142u, 148u, 154u, 160u, 161u, 173u, 185u, 197u, 201u, 205u, 209u, 221u, 233u, 245u,
                        250u, 255u, 260u, 262u, 268u}) {
    SCOPED_TRACE(n);
    TAutoHandleJoken j;
    // What a longer line left behind must not survive a shorter one.
    std::vector<std::pair<std::size_t, std::string>> full;
    // Fills every optional item, 136 to 267, so a reload that skipped resetting one would leave a
    // 7 behind.
    for (std::size_t i = 136; i < 268; ++i) full.emplace_back(i, "7");
    j.LoadFromLine(LineWith(268, full));
    ASSERT_EQ(j.ByeByeTorigami, 7);
    // Area 1 with item 3 empty makes the load fill in the fifteen local course codes, which shows
    // that this also works for the shortest line.
    std::vector<std::pair<std::size_t, std::string>> set = {{2, "1"}, {13, "5"}};
    for (std::size_t i = 136; i < n; ++i) set.emplace_back(i, "7");
    j.LoadFromLine(LineWith(n, set));
    EXPECT_EQ(j.Tosu1, "5");
    EXPECT_EQ(j.FukusuJo, "303536424344454647485051545583");
    // Each limit is the boundary before the field's group. Uma3RCountMF sits at 159 in the group
    // 154 to 159, so it is empty at n = 154 and "7" from n = 160, the next count tried.
    EXPECT_EQ(j.Uma1MingTIMRank1, n > 136 ? "7" : "");
    EXPECT_EQ(j.Uma3RCountMF, n > 154 ? "7" : "");
    EXPECT_EQ(j.ByeByeTorigami, n > 160 ? 7 : 0);
    EXPECT_EQ(j.Uma3GaibuSisu6Rank2, n > 233 ? "7" : "");
    EXPECT_EQ(j.Uma3ZensoKyoriKubun, n > 255 ? 7 : 0);
    EXPECT_EQ(j.Uma1SelectBRRecord, n > 260 ? "7" : "");
    EXPECT_EQ(j.Uma3Zenso4Corner2, n > 262 ? "7" : "");
    // Saving writes all 268 items whatever the length loaded, so a short line becomes a full one
    // on its first save.
    EXPECT_EQ(ItemsOf(j).size(), 268u);
  }
}

// Two kinds of refusal: a count that ends inside a group, such as 137 or 155, and a number outside
// its field's range, such as 256 for Track or 65536 for JokenCode.
TEST(AutoHandleJokenLine, RefusedLines) {
  struct Case {
    std::string line;
    const char* error;
  };
  const std::vector<Case> cases = {
      {EmptyLine(135), "index error"},  {EmptyLine(137), "index error"},
      {EmptyLine(155), "index error"},  {EmptyLine(263), "index error"},
      {LineWith(268, {{4, "256"}}), "range error"},  {LineWith(268, {{135, "-1"}}), "range error"},
      {LineWith(268, {{9, "65536"}}), "range error"}, {LineWith(268, {{132, "300"}}), "range error"},
  };
  for (const Case& c : cases) {
    TAutoHandleJoken j;
    // Starts as true so that the failed load can be seen to have overwritten it. Loading does not
    // roll back: after an exception the condition is part old and part new and should not be used
    // further.
    j.Taisho = true;
    try {
      j.LoadFromLine(c.line);
      ADD_FAILURE() << "loaded: " << c.line.size();
    } catch (const AutoHandleJokenLoadError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    EXPECT_FALSE(j.Taisho);  // read before the failure
  }
  // In range at the top, and items that are no integer read as 0.
  TAutoHandleJoken j;
  // Text that is no number, and 99999999999, which does not fit 32 bits, give 0 instead of an
  // error. The 7 for ShukeiHoho is accepted although it has no name, so its text comes back empty.
  j.LoadFromLine(LineWith(268, {{4, "255"}, {9, "65535"}, {24, "7"}, {23, "x"}, {2, "99999999999"}}));
  EXPECT_EQ(j.Track, 255);
  EXPECT_EQ(j.JokenCode, 65535);
  EXPECT_EQ(j.Kakeshiki, 0);
  EXPECT_EQ(j.TohyoArea, 0);
  EXPECT_EQ(j.GetShukeiHohoName(), "");
  // A line with no item changes nothing.
  j.LoadFromLine("  ");
  EXPECT_EQ(j.Track, 255);
}

// An empty item or "0" stands for the whole area and is replaced by that area's codes; an explicit
// list is kept as written. The names collapse to "*" when the list covers the area.
TEST(AutoHandleJokenLine, CourseListsOfTheAreas) {
  struct Case {
    int area;
    const char* item;
    const char* courses;
    const char* names;
  };
  // In the last row seven digits split into 42, 43, 44 and a single leftover 4. The list keeps
  // that digit, but it yields no name.
  const Case cases[] = {
      {0, "0", "01020304050607080910", "*"},
      {1, "", "303536424344454647485051545583", "*"},
      {2, "0", "42434445", "*"},
      {3, "0", "3035364647485051545583", "*"},
      {0, "0105", "0105", "札幌,東京"},
      {1, "4455", "4455", "大井,佐賀"},
      {2, "4243444", "4243444", "浦和,船橋,大井"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.courses);
    TAutoHandleJoken j;
    j.LoadFromLine(LineWith(268, {{2, std::to_string(c.area)}, {3, c.item}}));
    EXPECT_EQ(j.FukusuJo, c.courses);
    EXPECT_EQ(j.GetKeibajoNames(), c.names);
  }
  // Area 4 has no list to put in, so the "0" comes back unchanged.
  EXPECT_EQ(TAutoHandleJoken::AreaCourseList(4, "0"), "0");
  EXPECT_EQ(TAutoHandleJoken::AreaCourseList(0, "05"), "05");
  // The second argument is the number of courses: area 1 has 30 digits, which are 15 codes, and
  // area 3 has 22 digits, which are 11. An unknown area is not complete even with a count of 0.
  EXPECT_TRUE(TAutoHandleJoken::IsAllCourses(1, 15));
  EXPECT_TRUE(TAutoHandleJoken::IsAllCourses(3, 11));
  EXPECT_FALSE(TAutoHandleJoken::IsAllCourses(4, 0));
}

// An unrestricted criterion reads "*". The going is the exception: with no flag set it reads as
// empty, because nothing is selected there rather than everything.
TEST(AutoHandleJokenTexts, ListTexts) {
  TAutoHandleJoken j;
  j.LoadFromLine(EmptyLine(268));
  EXPECT_EQ(j.GetTohyoAreaName(), "中央");
  EXPECT_EQ(j.GetTrackName(), "*");
  EXPECT_EQ(j.GetRaceNoText(), "*");
  EXPECT_EQ(j.GetKyoriText(), "*");
  EXPECT_EQ(j.GetTosuText(), "*");
  EXPECT_EQ(j.GetOddsText(), "*");
  EXPECT_EQ(j.GetShubetsuText(), "*");
  EXPECT_EQ(j.GetJokenText(), "*");
  EXPECT_EQ(j.GetJuryoText(), "*");
  EXPECT_EQ(j.GetHaibunName(), "均等配分");
  EXPECT_EQ(j.GetJogenKingakuText(), "*");
  EXPECT_EQ(j.GetPatNoName(), "未設定");
  EXPECT_EQ(j.GetBabaJotaiText(), "");

  j.TohyoArea = 3;
  j.Track = 2;
  // Only one end of the race number and of the distance is set, to show that the mark stays on the
  // open side: "3～" and "～1800".
  j.RaceNo1 = "3";
  j.Kyori2 = "1800";
  j.Odds1 = "2.5";
  j.Odds2 = "10";
  j.ShubetsuCode = 11;
  j.Shubetsu = "サラ系２歳";
  // The stored text is not what is displayed: for code 5 GetJokenText returns the class name
  // "１勝クラス" in its place.
  j.JokenCode = 5;
  j.Joken = "５００万円以下";
  j.JuryoCode = 3;
  j.Juryo = "定量";
  j.Kakeshiki = 8;
  j.ShukeiHoho = 2;
  j.HaibunHaraimodoshi = 1;
  j.HaibunKingaku = "1000";
  j.JogenKingaku = "5000";
  // Number 1 gets a fixed name in a local area, so this test needs no Config with accounts.
  j.PatNo = 1;
  EXPECT_EQ(j.GetTohyoAreaName(), "南関東以外の地方");
  EXPECT_EQ(j.GetTrackName(), "ダート");
  EXPECT_EQ(j.GetRaceNoText(), "3～");
  EXPECT_EQ(j.GetKyoriText(), "～1800");
  EXPECT_EQ(j.GetOddsText(), "2.5～10");
  EXPECT_EQ(j.GetShubetsuText(), "サラ系２歳");
  EXPECT_EQ(j.GetJokenText(), "１勝クラス");
  EXPECT_EQ(j.GetJuryoText(), "定量");
  EXPECT_EQ(j.GetKakeshikiName(), "３連単");
  EXPECT_EQ(j.GetShukeiHohoName(), "ざっくり集計");
  EXPECT_EQ(j.GetHaibunName(), "均等払戻");
  EXPECT_EQ(j.GetTankaText(), "1000");
  EXPECT_EQ(j.GetJogenKingakuText(), "5000");
  EXPECT_EQ(j.GetPatNoName(), "楽天銀行");
  j.TohyoArea = 7;
  EXPECT_EQ(j.GetTohyoAreaName(), "");
}

// All four flags give "*" and none gives an empty text; otherwise the names are joined in the
// fixed order of the flags, with no comma left where one is skipped.
TEST(AutoHandleJokenTexts, Goings) {
  struct Case {
    bool ryo, yaya, omo, furyo;
    const char* text;
  };
  const Case cases[] = {{true, false, true, false, "良,重"},
                        {false, false, false, true, "不良"},
                        {true, true, true, true, "*"},
                        {true, false, false, true, "良,不良"},
                        {false, true, false, false, "稍"},
                        {false, false, false, false, ""}};
  for (const Case& c : cases) {
    TAutoHandleJoken j;
    j.BabaJotai1 = c.ryo;
    j.BabaJotai2 = c.yaya;
    j.BabaJotai3 = c.omo;
    j.BabaJotai4 = c.furyo;
    EXPECT_EQ(j.GetBabaJotaiText(), c.text);
  }
}

// Gives the tests a global Config in which IPAT set 2 is filled in by SetUp and selected. The
// account checks and Clear read it, so these tests cannot run without the fixture.
class AutoHandleJokenWithConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = std::make_unique<TConfig>(dir_ / "home", dir_ / "user");
    Config = config_.get();
    Config->IpatAccounts[2] = _IpatAccount{"メイン", "A1234567", "12345678", "1234", "5678"};
    Config->SelectedIpatSetNo = 2;
  }
  // Runs before the members are destroyed, so the global pointer never refers to a deleted
  // configuration.
  void TearDown() override { Config = nullptr; }

  // Declared first and therefore destroyed last: the folder is there before SetUp builds the
  // configuration in it and outlives that configuration.
  TempDir dir_;
  std::unique_ptr<TConfig> config_;
  platform::ScopedScriptedDialogs dialogs_;
};

// Each check returns 0 silently, or -900 after exactly one warning box. The table names the check,
// the change to an empty condition and the message expected.
TEST_F(AutoHandleJokenWithConfig, ChecksAndTheirMessages) {
  using Check = int (TAutoHandleJoken::*)() const;
  struct Case {
    Check check;
    void (*set)(TAutoHandleJoken&);
    const char* message;  // nullptr: passes
  };
  // Pairs of rows mark the limits: race numbers 0 and 13 fail, odds of 999999 pass and 1000000
  // fail, a cap of 99 fails and 100 passes. A range whose start exceeds its end fails, but an open
  // end is allowed. Account 1 fails for central racing and passes with area 2.
  const Case cases[] = {
      {&TAutoHandleJoken::CheckTohyoArea, [](TAutoHandleJoken& j) { j.TohyoArea = -1; }, "投票場所が指定されていません"},
      {&TAutoHandleJoken::CheckTohyoArea, [](TAutoHandleJoken& j) { j.TohyoArea = 0; }, nullptr},
      {&TAutoHandleJoken::CheckKyori, [](TAutoHandleJoken& j) { j.Kyori1 = "2000", j.Kyori2 = "1200"; }, "距離の指定が不正です"},
      {&TAutoHandleJoken::CheckKyori, [](TAutoHandleJoken& j) { j.Kyori1 = "", j.Kyori2 = "65536"; }, "距離の指定が不正です"},
      {&TAutoHandleJoken::CheckKyori, [](TAutoHandleJoken& j) { j.Kyori1 = "1200"; }, nullptr},
      {&TAutoHandleJoken::CheckKyori, [](TAutoHandleJoken& j) { j.Kyori1 = "12000"; }, "距離の指定が不正です"},
      {&TAutoHandleJoken::CheckBabaJotai, [](TAutoHandleJoken&) {}, "対象となる馬場状態が一つも指定されていません"},
      {&TAutoHandleJoken::CheckBabaJotai, [](TAutoHandleJoken& j) { j.BabaJotai4 = true; }, nullptr},
      {&TAutoHandleJoken::CheckTosu, [](TAutoHandleJoken& j) { j.Tosu2 = "256"; }, "頭数の指定が不正です"},
      {&TAutoHandleJoken::CheckTosu, [](TAutoHandleJoken& j) { j.Tosu1 = "8", j.Tosu2 = "16"; }, nullptr},
      {&TAutoHandleJoken::CheckRaceNo, [](TAutoHandleJoken& j) { j.RaceNo1 = "3"; }, nullptr},
      {&TAutoHandleJoken::CheckRaceNo, [](TAutoHandleJoken& j) { j.RaceNo1 = "0"; }, "レース番号の指定が不正です"},
      {&TAutoHandleJoken::CheckRaceNo, [](TAutoHandleJoken& j) { j.RaceNo2 = "13"; }, "レース番号の指定が不正です"},
      {&TAutoHandleJoken::CheckOdds1banNinki, [](TAutoHandleJoken& j) { j.Odds1banNinki1 = "3.5", j.Odds1banNinki2 = "1.2"; }, "１番人気オッズの指定が不正です"},
      {&TAutoHandleJoken::CheckOdds1banNinki, [](TAutoHandleJoken& j) { j.Odds1banNinki1 = "1.2"; }, nullptr},
      {&TAutoHandleJoken::CheckKakeshiki, [](TAutoHandleJoken&) {}, "馬券種類が指定されていません"},
      {&TAutoHandleJoken::CheckKakeshiki, [](TAutoHandleJoken& j) { j.Kakeshiki = 4; }, nullptr},
      {&TAutoHandleJoken::CheckOdds, [](TAutoHandleJoken& j) { j.Odds2 = "1000000"; }, "オッズの指定が不正です"},
      {&TAutoHandleJoken::CheckOdds, [](TAutoHandleJoken& j) { j.Odds1 = "abc"; }, "オッズの指定が不正です"},
      {&TAutoHandleJoken::CheckOdds, [](TAutoHandleJoken& j) { j.Odds1 = "1.5", j.Odds2 = "999999"; }, nullptr},
      {&TAutoHandleJoken::CheckHaibunKingaku, [](TAutoHandleJoken& j) { j.HaibunKingaku = "0"; }, "配分金額の値が不正です"},
      {&TAutoHandleJoken::CheckHaibunKingaku, [](TAutoHandleJoken&) {}, "配分金額の値が不正です"},
      {&TAutoHandleJoken::CheckHaibunKingaku, [](TAutoHandleJoken& j) { j.HaibunKingaku = "100"; }, nullptr},
      {&TAutoHandleJoken::CheckJogenKingaku, [](TAutoHandleJoken& j) { j.JogenKingaku = "99"; }, "上限金額は100円以上か、もしくは空白でなければなりません"},
      {&TAutoHandleJoken::CheckJogenKingaku, [](TAutoHandleJoken& j) { j.JogenKingaku = "100"; }, nullptr},
      {&TAutoHandleJoken::CheckJogenKingaku, [](TAutoHandleJoken&) {}, nullptr},
      {&TAutoHandleJoken::CheckPatNo, [](TAutoHandleJoken& j) { j.PatNo = 0; }, "使用する投票口座が選択されていません"},
      {&TAutoHandleJoken::CheckPatNo, [](TAutoHandleJoken& j) { j.PatNo = 1; }, "無効な投票口座が選択されています"},
      {&TAutoHandleJoken::CheckPatNo, [](TAutoHandleJoken& j) { j.PatNo = 9; }, "無効な投票口座が選択されています"},
      {&TAutoHandleJoken::CheckPatNo, [](TAutoHandleJoken& j) { j.PatNo = 2; }, nullptr},
      {&TAutoHandleJoken::CheckPatNo, [](TAutoHandleJoken& j) { j.PatNo = 1, j.TohyoArea = 2; }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message ? c.message : "passes");
    TAutoHandleJoken j;
    // The empty line gives a known start, for instance Kakeshiki 0 and an empty amount, so rows
    // with an empty setter test precisely that state.
    j.LoadFromLine(EmptyLine(268));
    c.set(j);
    // Boxes pile up across cases; without this the count of one below would fail from the second
    // message on.
    dialogs_->ClearBoxes();
    EXPECT_EQ((j.*c.check)(), c.message ? -900 : 0);
    if (c.message) {
      ASSERT_EQ(dialogs_->boxes().size(), 1u);
      EXPECT_EQ(dialogs_->boxes()[0].text, c.message);
      EXPECT_EQ(dialogs_->boxes()[0].icon, platform::MsgIcon::Warning);
    } else {
      EXPECT_TRUE(dialogs_->boxes().empty());
    }
  }
}

// Clear is not a full reset. It empties the criteria but keeps the reserved items and the course
// list, so a caller who wants other courses has to set them.
TEST_F(AutoHandleJokenWithConfig, ClearKeepsCoursesAndReservedItems) {
  TAutoHandleJoken j;
  j.LoadFromLine(LineWith(268, {{0, "r0"}, {1, "1"}, {3, "0105"}, {5, "1200"}, {27, "-5"}, {63, "r63"},
                                {135, "4"}, {160, "2"}, {261, "00001234"}}));
  // A parsed bound rather than an item of the line. Clear leaves it at 77 although Kyori1 becomes
  // empty, so bounds must be parsed again before they are used.
  j.KyoriMin = 77;
  j.Clear();
  EXPECT_EQ(j.Reserved0, "r0");
  EXPECT_EQ(j.FukusuJo, "0105");
  EXPECT_EQ(j.Reserved27, -5);
  EXPECT_EQ(j.Reserved63, "r63");
  EXPECT_FALSE(j.Taisho);
  EXPECT_EQ(j.Kyori1, "");
  EXPECT_EQ(j.ByeByeTorigami, 0);
  EXPECT_EQ(j.Uma1SelectBRRecord, "");
  // The loaded 4 is replaced by the set selected in Config, not by 0.
  EXPECT_EQ(j.PatNo, 2);
  EXPECT_EQ(j.KyoriMin, 77);
  EXPECT_EQ(j.GetPatNoName(), "メイン");
}

// Both ends are inclusive and empty ones are open, but odds of 0 and odds of 1000000 are out even
// without bounds. An end that is no number, such as "x", matches nothing.
TEST(AutoHandleJokenOdds, IsOddsInRange) {
  struct Case {
    const char* from;
    const char* to;
    double odds;
    bool in;
  };
  // Differences past the fourth decimal do not count: 10.00004 still meets an upper end of 10,
  // while 10.0001 is over it.
  const Case cases[] = {
      {"", "", 0.0, false},     {"2.5", "", 2.5, true},     {"2.5", "", 500.0, true},
      {"2.5", "", 2.4, false},  {"", "10", 10.0, true},     {"", "10", 10.00004, true},
      {"", "10", 10.0001, false}, {"1.23456", "", 1.2346, true}, {"x", "", 5.0, false},
      {"", "", 999999.0, true}, {"", "", 1000000.0, false},
  };
  for (const Case& c : cases) {
    TAutoHandleJoken j;
    j.Odds1 = c.from;
    j.Odds2 = c.to;
    EXPECT_EQ(j.IsOddsInRange(c.odds), c.in) << c.from << " " << c.to << " " << c.odds;
  }
}

// First the number bounds taken from the texts, then the SQL built from a condition, run against
// five races whose values are chosen so that each filter separates them.
TEST(AutoHandleJokenQuery, BoundsAndTheDaysRaces) {
  TAutoHandleJoken j;
  j.LoadFromLine(EmptyLine(268));
  j.RaceNo1 = "3";
  j.ParseRangeBounds();
  EXPECT_EQ(j.RaceNoMin, 3);
  // An empty upper end becomes a value above real entries: 99 for race number and field size, 9999
  // for distance.
  EXPECT_EQ(j.RaceNoMax, 99);
  EXPECT_EQ(j.KyoriMax, 9999);
  EXPECT_EQ(j.TosuMax, 99);
  // Numbers outside the range are clamped here and not refused: 300 becomes 255 and -5 becomes 0.
  // Refusing them is the job of the Check methods.
  j.RaceNo2 = "300";
  j.Kyori1 = "-5";
  j.ParseRangeBounds();
  EXPECT_EQ(j.RaceNoMax, 255);
  EXPECT_EQ(j.KyoriMin, 0);

  TempDir dir;
  platform::Database db;
  db.Open(dir / "race.db", platform::DbOpenMode::CreateIfMissing);
  db.Execute(
      "CREATE TABLE レース詳細 (開催年月日 TEXT, 競馬場コード TEXT, レース番号 INTEGER, 競走種別コード INTEGER, "
      "重量種別コード INTEGER, 競走条件コード最若年条件 INTEGER, 距離 INTEGER, トラックコード INTEGER, 発走時刻 TEXT)");
  struct Row {
    const char* course;
    int race, shubetsu, juryo, joken, kyori, track;
    const char* post;
  };
  // Track codes 17 and 11 answer to Track 1, 24 to Track 2 and 51 to Track 3. Two races share the
  // post time 1100, which makes the second sort key visible.
  const Row rows[] = {{"05", 1, 11, 3, 703, 1200, 17, "1005"}, {"05", 11, 13, 1, 999, 1600, 11, "1540"},
                      {"06", 3, 11, 3, 5, 1800, 24, "1100"},   {"09", 4, 11, 3, 5, 3000, 51, "1130"},
                      {"44", 5, 11, 3, 0, 1400, 24, "1100"}};
  for (const Row& r : rows) {
    db.Prepare("INSERT INTO レース詳細 VALUES ('2026/12/19', :c, :r, :s, :w, :j, :k, :t, :p)")
        .Bind(":c", r.course).Bind(":r", r.race).Bind(":s", r.shubetsu).Bind(":w", r.juryo)
        .Bind(":j", r.joken).Bind(":k", r.kyori).Bind(":t", r.track).Bind(":p", r.post)
        .Run();
  }
  // Runs the query as a caller must: bind the date, then each course code under the name returned
  // with it. A race is written as course plus number, so "0511 " is race 11 at course 05.
  auto races = [&](TAutoHandleJoken& cond) {
    const AutoHandleRaceQuery q = cond.GetRaceSql();
    auto st = db.Prepare(q.sql);
    st.Bind(":開催年月日", "2026/12/19");
    for (const auto& [name, code] : q.courseParams) st.Bind(name, code);
    std::string found;
    while (st.Step()) found += st.GetText(1) + std::to_string(st.GetInt32(2)) + " ";
    return found;
  };
  struct Case {
    std::vector<std::pair<std::size_t, std::string>> items;
    const char* races;
  };
  // With courses 05, 06, 09 and 44 and distances 1300 to 1800, the 1200 and 3000 metre races drop
  // out. The two at 1100 come first, 06 before 44, then the one at 1540, giving "063 445 0511 ".
  // Text in the list that is no course code matches no row.
  const Case cases[] = {
      {{}, "051 063 094 0511 "},  // every central course, ordered by post time, then course
      {{{2, "1"}, {3, "0"}}, "445 "},
      {{{3, "0605"}}, "051 063 0511 "},
      {{{3, "0605"}, {19, "2"}, {20, "11"}}, "063 0511 "},
      {{{3, "0605"}, {4, "1"}}, "051 0511 "},
      {{{3, "0605"}, {4, "2"}}, "063 "},
      {{{3, "0609"}, {4, "3"}}, "094 "},
      {{{3, "05060944"}, {5, "1300"}, {6, "1800"}}, "063 445 0511 "},
      {{{3, "05"}, {7, "13"}}, "0511 "},
      {{{3, "0506"}, {9, "5"}}, "063 "},
      {{{2, "2"}, {3, "44"}, {9, "5"}}, "445 "},  // the class code counts for central racing only
      {{{3, "0506"}, {11, "1"}}, "0511 "},
      {{{3, "05') OR 1=1 --"}}, "051 0511 "},
      {{{3, "x'"}}, ""},
  };
  for (const Case& c : cases) {
    TAutoHandleJoken cond;
    // GetRaceSql is called straight after loading, without ParseRangeBounds, and still applies the
    // ranges.
    cond.LoadFromLine(LineWith(268, c.items));
    EXPECT_EQ(races(cond), c.races) << cond.FukusuJo;
    // No quote may appear in the SQL, which shows that the course text reaches the database
    // through bound parameters and is not pasted into the statement.
    EXPECT_EQ(cond.GetRaceSql().sql.find('\''), std::string::npos);
  }
}

}  // namespace
