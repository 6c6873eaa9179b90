// The period check, the display rows and conditions of the statistics grids, the export and
// the period caption, on plain grid stores.

#include "statistics/UnitShukeiDisplay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/ClassConfig.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "tests/statistics/ShukeiTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

// ---- Period check ------------------------------------------------------------------------------

struct PeriodCase {
  const char* name;
  // The texts run year, month, day of the start, then year, month, day of the end. A "*" counts as
  // an empty box, as the D1NoY and Stars cases show.
  ShukeiDateTexts boxes;
  const char* message;  // nullptr: accepted
  // The box that a refusal points to. Accepted cases leave it 0, and it is not compared for them.
  int focus;
  platform::Date from, to;
};

class ShukeiPeriod : public ::testing::TestWithParam<PeriodCase> {
 protected:
  // An open end runs to the last day of the current year, so the clock is held in June 2024: six
  // empty boxes must then give an end of 31 December 2024. On the running clock those cases would
  // fail as soon as the year changed.
  void SetUp() override { platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 10, 0, 0)); }
  // The test clock is process-wide state, so it is released for the tests that follow.
  void TearDown() override { platform::Clock::ReleaseForTest(); }
};

TEST_P(ShukeiPeriod, Check) {
  const PeriodCase& c = GetParam();
  const ShukeiPeriodCheck r = CheckShukeiPeriod(c.boxes);
  if (c.message == nullptr) {
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.from, c.from);
    EXPECT_EQ(r.to, c.to);
  } else {
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.focus, c.focus);
  }
}

// Fills the date fields of refused cases, where the dates are not compared.
const platform::Date kNone{};
// The box checks come before the calendar check. Month 13 passes as a month and fails only as a
// date, so ToInvalid points at the year box and not at the month box. A month without a year
// points at the month box for the start but at the year box for the end. A missing month or day
// widens the period: 2008 and 2 with no day ends on 29 February, because 2008 is a leap year. A
// start later than the end is accepted, so callers can receive a reversed period.
INSTANTIATE_TEST_SUITE_P(
    Rules, ShukeiPeriod,
    ::testing::Values(
        PeriodCase{"Y1Bad", {"0", "", "", "", "", ""}, "年を正しく指定して下さい", kBoxYYYY1, kNone, kNone},
        PeriodCase{"M1Bad", {"2009", "x", "", "", "", ""}, "月を正しく指定して下さい", kBoxMM1, kNone, kNone},
        PeriodCase{"M1NoY", {"", "3", "", "", "", ""}, "月を指定する場合は年の指定も必要です", kBoxMM1, kNone, kNone},
        PeriodCase{"D1Bad", {"2009", "3", "00", "", "", ""}, "日を正しく指定して下さい", kBoxDD1, kNone, kNone},
        PeriodCase{"D1NoY", {"*", "", "5", "", "", ""}, "日を指定する場合は年の指定も必要です", kBoxYYYY1, kNone, kNone},
        PeriodCase{"D1NoM", {"2009", "", "5", "", "", ""}, "日を指定する場合は月の指定も必要です", kBoxMM1, kNone, kNone},
        PeriodCase{"Y2Bad", {"", "", "", "0", "", ""}, "年を正しく指定して下さい", kBoxYYYY2, kNone, kNone},
        PeriodCase{"M2Bad", {"", "", "", "2010", "0", ""}, "月を正しく指定して下さい", kBoxMM2, kNone, kNone},
        PeriodCase{"M2NoY", {"", "", "", "", "3", ""}, "月を指定する場合は年の指定も必要です", kBoxYYYY2, kNone, kNone},
        PeriodCase{"D2Bad", {"", "", "", "2010", "3", "0"}, "日を正しく指定して下さい", kBoxDD2, kNone, kNone},
        PeriodCase{"D2NoY", {"", "", "", "", "", "5"}, "日を指定する場合は年の指定も必要です", kBoxYYYY2, kNone, kNone},
        PeriodCase{"D2NoM", {"", "", "", "2010", "*", "5"}, "日を指定する場合は月の指定も必要です", kBoxMM2, kNone, kNone},
        PeriodCase{"FromInvalid", {"2009", "2", "30", "", "", ""}, "日付の値が不正です", kBoxYYYY1, kNone, kNone},
        PeriodCase{"ToInvalid", {"", "", "", "2010", "13", ""}, "日付の値が不正です", kBoxYYYY2, kNone, kNone},
        PeriodCase{"Year2009Alone", {"2009", "", "", "", "", ""}, nullptr, 0, Ymd(2009, 1, 1), Ymd(2024, 12, 31)},
        PeriodCase{"Year2009Only", {"2009", "", "", "2009", "", ""}, nullptr, 0, Ymd(2009, 1, 1), Ymd(2009, 12, 31)},
        PeriodCase{"AllEmpty", {"", "", "", "", "", ""}, nullptr, 0, Ymd(1986, 1, 1), Ymd(2024, 12, 31)},
        PeriodCase{"Stars", {"*", "*", "*", "2008", "2", "*"}, nullptr, 0, Ymd(1986, 1, 1), Ymd(2008, 2, 29)},
        PeriodCase{"FromAfterTo", {"2010", "5", "1", "2009", "1", "1"}, nullptr, 0, Ymd(2010, 5, 1), Ymd(2009, 1, 1)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Rows --------------------------------------------------------------------------------------

_ShukeiKetto Row(const std::string& course, int track, int kyori, int baba, const std::string& name,
                 std::initializer_list<int> places, int tan, int fuku) {
  // Fields not given here, such as the registration number, keep their defaults.
  _ShukeiKetto r;
  r.CourseKey = course;
  r.TrackKey = track;
  r.KyoriKey = kyori;
  r.BabaKey = baba;
  r.Name = name;
  // Each placing goes in as a run with zero payouts. The counts and the placing sum therefore come
  // from AddRun, as they do for real rows, and only the payouts are set by hand.
  for (int p : places) r.AddRun(p, p, 0, 0);
  // Totals over all the runs of the row, not per run: 450 over four runs shows as 112.5.
  r.TanHaraimodoshi = tan;
  r.FukuHaraimodoshi = fuku;
  return r;
}

class ShukeiGridTest : public ::testing::Test {
 protected:
  // Setup must come first, because it gives the grid its titles for the kind; the rows then go in
  // below the header row.
  void Fill(ShukeiGridKind kind, const std::vector<_ShukeiKetto>& rows, const ShukeiDisplayFilter& filter = {}) {
    SetupShukeiGrid(grid, kind);
    ShowShukeiRows(grid, kind, rows, filter, progress);
  }
  platform::Grid grid;
  RecordingProgress progress;
};

TEST_F(ShukeiGridTest, FourRunRow) {
  Fill(ShukeiGridKind::KettoF, {Row("05", 11, 1600, 5, "サンデー", {1, 3, 5, 11}, 450, 380)});
  ASSERT_EQ(grid.RowCount(), 2);
  // Columns 5 to 16 for placings 1, 3, 5 and 11: one first, no second, one third, two out of the
  // places, four runs. The rates are 1/4, 1/4 and 2/4, the returns 450/4 and 380/4, and the mean
  // placing is 20/4 = 5.0. The last value agrees with 100 divided by the mean placing, here 100/5
  // = 20.0.
  const std::vector<std::string> want = {"1", "0", "1", "2", "4", "25.0", "25.0", "50.0", "112.5", "95.0", "5.0", "20.0"};
  for (int c = 5; c <= 16; ++c) EXPECT_EQ(grid.Cells(c, 1), want[static_cast<std::size_t>(c - 5)]) << c;
  EXPECT_EQ(grid.Cells(kColSortKey2, 1), "001010");
  // A return of 112.5 is shown in red, while 95.0 stays black.
  EXPECT_EQ(grid.CellStyle(kColTanKai, 1).font, platform::GridRgb(255, 0, 0));
  EXPECT_EQ(grid.CellStyle(kColFukuKai, 1).font, platform::kGridBlack);
  EXPECT_EQ(grid.CellStyle(0, 1).background, platform::kGridWhite);
  // Marking recolours the row's cells, which were white until then.
  MarkShukeiRow(grid, 1);
  EXPECT_EQ(grid.CellStyle(3, 1).background, platform::GridRgb(192, 220, 192));
  EXPECT_EQ(progress.message2, "表示準備中（父）：1／1");
  EXPECT_TRUE(progress.closed);
}

TEST_F(ShukeiGridTest, Method2Key) {
  Fill(ShukeiGridKind::KettoF, {Row("71", 71, 7200, 6, "A", {2}, 0, 0)});
  // The key joins course 71, track 71, distance 7200 and going 6 as text. The same codes appear as
  // words in the visible columns checked below.
  EXPECT_EQ(grid.Cells(kColSortKey1, 1), "717172006");
  EXPECT_EQ(grid.Cells(0, 1), "中央全場");
  EXPECT_EQ(grid.Cells(2, 1), "マイル");
  EXPECT_EQ(grid.Cells(4, 1), "良");
  EXPECT_EQ(grid.Cells(3, 0), "馬名");
  // Setting up a grid that is already in use must replace its titles: column 3 changes from the
  // horse name to the sire line.
  SetupShukeiGrid(grid, ShukeiGridKind::KeitoF);
  EXPECT_EQ(grid.Cells(3, 0), "系統");
  SetupShukeiGrid(grid, ShukeiGridKind::BaneiF);
  EXPECT_EQ(grid.Cells(4, 0), "水分");
}

TEST_F(ShukeiGridTest, SortByKeyThenPlacings) {
  // The rows go in as B, C, D, E and must come out reversed. E leads on its shorter distance, B is
  // last on its higher course, and D and C share a key, so D's two wins put it ahead of C's third
  // place.
  Fill(ShukeiGridKind::KettoF, {Row("06", 11, 1600, 5, "B", {1}, 0, 0), Row("05", 11, 1600, 5, "C", {3}, 0, 0),
                                Row("05", 11, 1600, 5, "D", {1, 1}, 0, 0), Row("05", 11, 1200, 5, "E", {9}, 0, 0)});
  std::string order;
  // Row 0 holds the titles, so the walk starts at 1.
  for (int r = 1; r < grid.RowCount(); ++r) order += grid.Cells(3, r);
  EXPECT_EQ(order, "EDCB");
}

TEST_F(ShukeiGridTest, MarkMovesAndHeaderIgnored) {
  Fill(ShukeiGridKind::KettoMF, {Row("05", 11, 1600, 5, "A", {1}, 0, 0), Row("05", 11, 1600, 5, "B", {2}, 0, 0)});
  MarkShukeiRow(grid, 1);
  MarkShukeiRow(grid, 2);
  // Row 0 is the header. Marking it must neither select it nor clear the mark already on row 2.
  MarkShukeiRow(grid, 0);
  EXPECT_EQ(grid.Cells(kColSelect, 1), "0");
  EXPECT_EQ(grid.Cells(kColSelect, 2), "1");
}

TEST_F(ShukeiGridTest, WidthsByMethod) {
  SetupShukeiGrid(grid, ShukeiGridKind::KettoF);
  // Method 0 shows a plain distance in column 2, while method 2 shows a band name there, so the
  // narrow and wide columns change places.
  SetShukeiColWidths(grid, ShukeiGridKind::KettoF, 0);
  EXPECT_EQ(grid.ColWidths(1), 64);
  EXPECT_EQ(grid.ColWidths(2), 40);
  SetShukeiColWidths(grid, ShukeiGridKind::KettoF, 2);
  EXPECT_EQ(grid.ColWidths(1), 48);
  EXPECT_EQ(grid.ColWidths(2), 64);
  // Hiding starts at column 15, so the mean placing and the index are hidden along with the sort
  // keys, although the export writes both.
  for (int c = 15; c < kShukeiGridCols; ++c) EXPECT_TRUE(grid.IsHiddenColumn(c)) << c;
  EXPECT_EQ(grid.CellAlignment(2, 0), platform::GridAlign::Center);
}

// ---- Display conditions ------------------------------------------------------------------------

struct FilterCase {
  const char* name;
  // Must suit the keys in the rows: plain track and distance values for method 0, grouped codes
  // such as 72 and 7200 for method 1.
  int method;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*set)(ShukeiDisplayFilter&);
  std::vector<_ShukeiKetto> rows;
  const char* shown;  // names of the rows shown, in grid order
};

class ShukeiFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ShukeiFilter, Shows) {
  const FilterCase& c = GetParam();
  // The folder does not exist, so no stored settings can shift the distance bands.
  TConfig config("/nonexistent");
  ShukeiDisplayFilter f;
  f.active = true;
  f.surfaceTests = true;
  f.method = c.method;
  // The bands are filled in before the case makes its change, so that the case has the last word
  // on the filter.
  f.SetBands(config);
  c.set(f);
  platform::Grid grid;
  RecordingProgress progress;
  SetupShukeiGrid(grid, ShukeiGridKind::KettoF);
  ShowShukeiRows(grid, ShukeiGridKind::KettoF, c.rows, f, progress);
  std::string shown;
  for (int r = 1; r < grid.RowCount(); ++r) shown += grid.Cells(3, r);
  EXPECT_EQ(shown, c.shown);
}

// Limits are inclusive: with a win rate of 20, one win in five runs stays and one in six (16.7)
// goes. In method 0 the first band takes 1400 with it, although MakeShukeiKey puts 1400 in the
// second band. CountsAndRuns shows that conditions add up: both rows have a second place, but only
// "a" has two runs. With the filter inactive, even a limit of 100 hides nothing.
INSTANTIATE_TEST_SUITE_P(
    Conditions, ShukeiFilter,
    ::testing::Values(
        FilterCase{"Band1OffMethod0", 0, [](ShukeiDisplayFilter& f) { f.kyori[0] = false; },
                   {Row("05", 11, 1000, 5, "a", {1}, 0, 0), Row("05", 11, 1400, 5, "b", {1}, 0, 0),
                    Row("05", 11, 1600, 5, "c", {1}, 0, 0)},
                   "c"},
        FilterCase{"DirtOffMethod1", 1, [](ShukeiDisplayFilter& f) { f.dirt = false; },
                   {Row("05", 71, 7200, 5, "a", {1}, 0, 0), Row("05", 72, 7200, 5, "b", {1}, 0, 0)},
                   "a"},
        FilterCase{"ShogaiOffMethod0", 0, [](ShukeiDisplayFilter& f) { f.shogai = false; },
                   {Row("05", 51, 3000, 5, "a", {1}, 0, 0), Row("05", 24, 1800, 5, "b", {1}, 0, 0)},
                   "b"},
        FilterCase{"WinRate20", 0, [](ShukeiDisplayFilter& f) { f.ritsu1 = 20; },
                   {Row("05", 11, 1600, 5, "a", {1, 2, 2, 2, 2}, 0, 0), Row("05", 11, 1800, 5, "b", {1, 2, 2, 2, 2, 2}, 0, 0)},
                   "a"},
        FilterCase{"Name", 0, [](ShukeiDisplayFilter& f) { f.bamei = "キング"; },
                   {Row("05", 11, 1600, 5, "キングカメハメハ", {1}, 0, 0), Row("05", 11, 1800, 5, "ディープ", {1}, 0, 0)},
                   "キングカメハメハ"},
        FilterCase{"CountsAndRuns", 0, [](ShukeiDisplayFilter& f) { f.chaku2 = 1; f.raceCount = 2; },
                   {Row("05", 11, 1600, 5, "a", {2, 5}, 0, 0), Row("05", 11, 1800, 5, "b", {2}, 0, 0)},
                   "a"},
        FilterCase{"Inactive", 0, [](ShukeiDisplayFilter& f) { f.active = false; f.ritsu1 = 100; },
                   {Row("05", 11, 1600, 5, "a", {2}, 0, 0)},
                   "a"}),
    [](const auto& info) { return std::string(info.param.name); });

// The surface and distance tests hide sire and dam-sire rows only: the sire-line grid still
// shows its dirt rows and the rows of a band switched off.
TEST(ShukeiFilterKeito, NoSurfaceOrDistanceTests) {
  TConfig config("/nonexistent");
  ShukeiDisplayFilter f;
  f.active = true;
  f.surfaceTests = true;
  f.method = 1;
  f.SetBands(config);
  f.dirt = false;
  // Index 1 is the second band, code 7200, so the sire line below would fail both the surface and
  // the distance test if they applied to it.
  f.kyori[1] = false;
  _ShukeiKeito line;
  line.CourseKey = "05";
  line.TrackKey = 72;
  line.KyoriKey = 7200;
  line.BabaKey = 5;
  line.KeitoID = "L1";
  line.KeitoName = "ダート系統";
  line.AddRun(1, 1, 0, 0);
  platform::Grid grid;
  RecordingProgress progress;
  SetupShukeiGrid(grid, ShukeiGridKind::KeitoF);
  ShowShukeiRows(grid, ShukeiGridKind::KeitoF, {line}, f, progress);
  ASSERT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.Cells(3, 1), "ダート系統");
  SetupShukeiGrid(grid, ShukeiGridKind::KettoF);
  // Distance 7300 lies in a band that is still on, so the dirt test alone removes this row and
  // only the header remains.
  ShowShukeiRows(grid, ShukeiGridKind::KettoF, {Row("05", 72, 7300, 5, "a", {1}, 0, 0)}, f, progress);
  EXPECT_EQ(grid.RowCount(), 1);
}

TEST(ShukeiLimitBox, WholeNumbersOnly) {
  // An empty box is valid and reads as -1, which keeps it apart from a limit of 0.
  EXPECT_EQ(ReadShukeiLimit("").value, -1);
  EXPECT_TRUE(ReadShukeiLimit("").valid);
  EXPECT_EQ(ReadShukeiLimit("20").value, 20);
  EXPECT_FALSE(ReadShukeiLimit("12.5").valid);
  EXPECT_FALSE(ReadShukeiLimit(".").valid);
}

// ---- Export and caption ------------------------------------------------------------------------

// An export takes more than two lines: the header and one data row write nothing.
TEST_F(ShukeiGridTest, ExportNeedsTwoDataRows) {
  TempDir dir{"fenlow-shukei-export"};
  const auto file = dir.path() / "x.csv";
  SetupShukeiGrid(grid, ShukeiGridKind::KettoF);
  // The grid holds only its header here.
  EXPECT_FALSE(SaveShukeiExport(file, grid));
  ShowShukeiRows(grid, ShukeiGridKind::KettoF, {Row("05", 11, 1600, 5, "A", {1}, 120, 110)}, {}, progress);
  EXPECT_FALSE(SaveShukeiExport(file, grid));
  // A refused export must not leave an empty file behind either.
  EXPECT_FALSE(std::filesystem::exists(file));
  // Showing rows again replaces the earlier ones; if they were added instead, the export below
  // would have three data lines.
  ShowShukeiRows(grid, ShukeiGridKind::KettoF,
                 {Row("05", 11, 1600, 5, "A", {1}, 120, 110), Row("05", 11, 1800, 5, "B", {2}, 0, 0)}, {}, progress);
  ASSERT_TRUE(SaveShukeiExport(file, grid));
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(file, bytes));
  // The file is Shift-JIS with CRLF line ends. Rates and returns are padded to four characters, as
  // in " 0.0", but the mean placing is not, and going key 5 leaves its column empty.
  EXPECT_EQ(platform::SjisToUtf8(bytes),
            "競馬場,トラック,距離,馬名,馬場,１着,２着,３着,着外,出走数,勝率,連対率,複勝率,単回率,複回率,平均着順,指数\r\n"
            "東京,芝左　　　,1600,A,,1,0,0,0,1,100.0,100.0,100.0,120.0,110.0,1.0,100.0\r\n"
            "東京,芝左　　　,1800,B,,0,1,0,0,1, 0.0,100.0,100.0, 0.0, 0.0,2.0,50.0\r\n");
}

TEST(ShukeiCaption, Parts) {
  EXPECT_EQ(ShukeiKikanCaption({"", "", "", "", "", ""}), "");
  // The boxes go into the caption as typed, so "03" keeps its zero and "4" gains none. An end
  // without boxes is left out together with its closing word.
  EXPECT_EQ(ShukeiKikanCaption({"2009", "", "", "2010", "03", ""}), "現在選択されている条件の集計期間：2009年から2010年03月まで");
  EXPECT_EQ(ShukeiKikanCaption({"2009", "4", "1", "", "", ""}), "現在選択されている条件の集計期間：2009年4月1日から");
}

}  // namespace
