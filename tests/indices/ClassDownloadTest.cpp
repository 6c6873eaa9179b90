// The day-file lines, the row check, the four splitters and the folder import.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indices/ClassDownload.h"
#include "platform/ScriptedDialogService.h"
#include "race/UnitSisuLine.h"
#include "tests/indices/IndicesFixture.h"

namespace {

// 2024-05-01, course 05, characters 11-14 "0102" (not carried), race 11.
const std::string kId = "2024050105010211";

// Horse h gets h * 1.5, so each value tells which place it came from: horse 2 reads 3.0 and horse
// 18 reads 27.0. A value written one place off shows up at once.
std::vector<std::string> Values(int n) {
  std::vector<std::string> v;
  for (int h = 1; h <= n; ++h) v.push_back(GaibuSisuValueText(h * 1.5));
  return v;
}

// Positions (from 1) and what the line holds there.
struct Position {
  // Both ends are inclusive and count from 1, so a field is cut out with substr(from - 1, to -
  // from + 1); 98 to 102 becomes substr(97, 5).
  std::size_t from, to;
  std::string text;
};

TEST(GaibuSisuLine, LayoutAHoldsEachFieldAtItsPositions) {
  const std::string line = GaibuSisuLineA(kId, Values(18));
  // 12 characters of race id, 18 horses of 5 characters and 21 of filling make 123.
  ASSERT_EQ(line.size(), 123u);
  // The id part is the first ten characters of kId followed by its last two, which is why race 11
  // follows directly on "0501" and "05". Horse h starts at position 13 + 5 * (h - 1), so horse 18
  // starts at 98.
  const Position table[] = {{1, 4, "2024"},    {5, 6, "05"},      {7, 8, "01"},     {9, 10, "05"},
                            {11, 12, "11"},    {13, 17, "  1.5"}, {18, 22, "  3.0"}, {98, 102, " 27.0"},
                            {103, 123, std::string(21, ' ')}};
  for (const Position& p : table) EXPECT_EQ(line.substr(p.from - 1, p.to - p.from + 1), p.text) << p.from;
  // The race model reads what was written.
  EXPECT_EQ(SisuHorseValue(line, kSisuLayoutA, 18), 27.0);
  // The third argument replaces the blank as the filling. Offset 102 is position 103, the first
  // one behind the 18 horse places.
  EXPECT_EQ(GaibuSisuLineA(kId, Values(1), '0').substr(102), std::string(21, '0'));
}

TEST(GaibuSisuLine, LayoutBPutsTheKindMarkFirst) {
  const std::string line = GaibuSisuLineB('S', kId, Values(2));
  // The kind mark takes position 1 and moves the rest of layout A one place to the right, hence
  // 124 instead of 123.
  ASSERT_EQ(line.size(), 124u);
  // With two values given, horses 3 to 18 stay blank: 16 places of 5 characters are the 80 blanks
  // from 24 to 103.
  const Position table[] = {{1, 1, "S"},        {2, 5, "2024"},  {6, 7, "05"},  {8, 9, "01"},
                            {10, 11, "05"},     {12, 13, "11"},  {14, 18, "  1.5"},
                            {19, 23, "  3.0"},  {24, 103, std::string(80, ' ')},
                            {104, 124, std::string(21, ' ')}};
  for (const Position& p : table) EXPECT_EQ(line.substr(p.from - 1, p.to - p.from + 1), p.text) << p.from;
  EXPECT_EQ(SisuHorseValue(line, kSisuLayoutB, 2), 3.0);
}

TEST(GaibuSisuLine, ValuesAreFivePlacesOfOneDecimal) {
  // The text is rounded to one decimal first and then cut to five characters. So 1234.5 loses its
  // last digit, and 999.99 becomes "1000.0" and then "1000.". The double nearest 5.05 lies
  // slightly below it and rounds down to 5.0.
  const std::pair<double, const char*> table[] = {
      {52.3, " 52.3"}, {-7, " -7.0"}, {1234.5, "1234."}, {0, "  0.0"}, {999.99, "1000."}, {5.05, "  5.0"}};
  for (const auto& [value, text] : table) EXPECT_EQ(GaibuSisuValueText(value), text) << value;
  // A line has room for 18 horses; a nineteenth value throws instead of running into the filling.
  EXPECT_THROW(GaibuSisuLineA(kId, Values(19)), std::out_of_range);
}

TEST_F(IndicesFixture, RowCheckRefusesWithTheTextOfTheFirstFailingCheck) {
  // A row is the 16-character race id and then alternating fields, of which the first, third and
  // fifth carry the values 1, 2 and 3. These six fields are the fewest the check accepts; the
  // table below has a row with five.
  const std::string good = kId + ",1,0,2,0,3";
  // Each row breaks one rule of an otherwise good row. The dates are checked against the calendar,
  // so February 29 fails in 2023. "1e3" would read as a number but is refused for its letter, and
  // a quote mark is still in the field when the check sees it.
  const std::pair<std::string, const char*> table[] = {
      {"202405010501021,1,0,2,0,3", "    レースID長さ不正 202405010501021"},
      {"2024130105010211,1,0,2,0,3", "    開催年月日不正 20241301"},
      {"2023022905010211,1,0,2,0,3", "    開催年月日不正 20230229"},
      {"2024050100010211,1,0,2,0,3", "    競馬場コード不正 00"},
      {"2024050105010200,1,0,2,0,3", "    レース番号不正 00"},
      {kId + ",1,0,2,0", "    項目数(カンマ区切り)不足"},
      {kId + ",1e3,0,2,0,3", "    使用文字不正 e"},
      {kId + ",\"1 0\",0,2,0,3", "    使用文字不正 \""},
      {kId + ",1000,0,2,0,3", "    指数の値不正 1000"},
  };
  for (const auto& [row, text] : table) {
    // The log is emptied for each row, so the comparison below also proves that a refusal writes
    // exactly one line.
    lines.clear();
    EXPECT_FALSE(download->CheckGaibuSisuRow(SplitCommaText(row))) << row;
    EXPECT_EQ(lines, std::vector<std::string>{text}) << row;
  }
  lines.clear();
  // A value that does not read as a number counts -1 and passes.
  for (const std::string& row : {good, kId + ",999.99,,2,,1..2", kId + ",-5,x,+2,0,3,"}) {
    // The x stands in the field between two values, not in a value itself, so the character check
    // covers those fields too. Empty fields, "1..2", signs and a trailing comma pass.
    const bool ok = row.find('x') == std::string::npos;
    EXPECT_EQ(download->CheckGaibuSisuRow(SplitCommaText(row)), ok) << row;
  }
  EXPECT_EQ(lines, std::vector<std::string>{"    使用文字不正 x"});
}

TEST_F(IndicesFixture, SplitterGroupsEveryRowOfADayIntoThatDaysFile) {
  // Day A, day B, day A again; the same month-day a year later; a refused row between them.
  Write(download->TempFile("ZRNJRA"),
        "2024050105010201,52.3,0,-7,0,5\r\n"
        "2024050205010201,1,0,2,0,3\r\n"
        "2024130105010201,1,0,2,0,3\r\n"
        "2024050106010205,999.99,0,,0,4\r\n"
        "2025050105010201,1e3,0,2,0,3\r\n"
        "2025050105010201,9,0,8,0,7,0\r\n");
  // The same key names the downloaded file in the temporary folder and the folder under which the
  // day files are written.
  EXPECT_EQ(download->SeparateFileZRN("ZRNJRA"), 0);
  const std::string blanks(21, ' ');
  // The two rows of May 1 end up together in source order although a row of May 2 lies between
  // them. The empty second value of the later race is written as 0.0. Three values leave 15 horse
  // places, which are the 75 blanks.
  EXPECT_EQ(Read(Day("ZRNJRA", "2024", "0501")),
            "202405010501 52.3 -7.0  5.0" + std::string(75, ' ') + blanks + "\r\n" +
                "2024050106051000.  0.0  4.0" + std::string(75, ' ') + blanks + "\r\n");
  // One line of 123 characters plus CR and LF.
  EXPECT_EQ(Read(Day("ZRNJRA", "2024", "0502")).size(), 125u);
  // The refused "1e3" row for the same race leaves nothing behind, and the extra seventh field of
  // the good row adds no fourth value.
  EXPECT_EQ(Read(Day("ZRNJRA", "2025", "0501")),
            "202505010501  9.0  8.0  7.0" + std::string(75, ' ') + blanks + "\r\n");
  // Both refusals come before the first day-file line, and 2024/0501 is named once although its
  // rows are not adjacent. A day file is therefore written once, after its rows have been
  // gathered.
  const std::vector<std::string> expected{"*** ゾラン指数取得開始 ***", "    開催年月日不正 20241301",
                                          "    使用文字不正 e",         "　2024/0501.DAT",
                                          "　2024/0502.DAT",           "　2025/0501.DAT",
                                          "*** ゾラン指数取得終了 ***"};
  EXPECT_EQ(lines, expected);
}

TEST_F(IndicesFixture, SplitterReplacesADayFileWhole) {
  Write(Day("QXINAR", "2024", "0501"), "old line 1\r\nold line 2\r\nold line 3\r\n");
  // The source line ends in LF alone, while the day file still gets CR and LF, as the size of 125
  // below shows.
  Write(download->TempFile("QXINAR"), "2024050130010201,1,0,2,0,3\n");
  EXPECT_EQ(download->SeparateFileQXI("QXINAR"), 0);
  EXPECT_EQ(Read(Day("QXINAR", "2024", "0501")).substr(0, 12), "202405013001");
  // The size of a single line proves that none of the three old lines survived behind the new one.
  EXPECT_EQ(Read(Day("QXINAR", "2024", "0501")).size(), 125u);
  // Nothing of the temporary write stays beside it.
  for (const auto& e : std::filesystem::directory_iterator(Day("QXINAR", "2024", "0501").parent_path()))
    EXPECT_EQ(e.path().filename(), "0501.DAT");
}

TEST_F(IndicesFixture, MvnSplitterUsesTheEvenFieldsAndChecksOnlyTheRaceId) {
  // Here the kind mark comes first, then the race id, and the values stand in fields 2, 4, 6 and 8
  // counted from 0. The x fields between them are not looked at. The second id has 14 characters
  // instead of 16, and the third names February 30.
  Write(download->TempFile("MVNJRA"),
        "S,2024050105010211,60.5,x,abc,x,,x,7\r\n"
        "A,20240501050102,1,x,2\r\n"
        "A,2024023005010211,1,x,2\r\n"
        ",2024050105010212,3\r\n");
  EXPECT_EQ(download->SeparateFileMVN("MVNJRA"), 0);
  // "abc" and the empty value are both written as 0.0 instead of refusing the row. An empty kind
  // mark becomes a blank, which keeps the later positions in place. Four values leave 14 * 5 = 70
  // blanks, one value leaves 17 * 5 = 85.
  EXPECT_EQ(Read(Day("MVNJRA", "2024", "0501")),
            "S202405010511 60.5  0.0  0.0  7.0" + std::string(70, ' ') + std::string(21, ' ') + "\r\n" +
                " 202405010512  3.0" + std::string(85, ' ') + std::string(21, ' ') + "\r\n");
  EXPECT_TRUE(Logged("    レースID長さ不正 20240501050102"));
  EXPECT_TRUE(Logged("    開催年月日不正 20240230"));
  EXPECT_EQ(lines.front(), "*** MORVENA2指数取得開始 ***");
}

TEST_F(IndicesFixture, SplitterAnswersForAMissingEmptyOrCancelledSource) {
  EXPECT_EQ(download->SeparateFilePLX("PLXJRA"), -902);
  EXPECT_TRUE(Logged("ダウンロードしたファイルが見つかりませんでした。"));

  Write(download->TempFile("PLXJRA"), "");
  // An empty source counts as success, unlike a missing one, but creates no folder.
  EXPECT_EQ(download->SeparateFilePLX("PLXJRA"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Data" / "PLXJRA"));

  Write(download->TempFile("PLXJRA"), "2024050105010211,1,0,2,0,3\r\n");
  // The source is now a good one, so the missing folder below can only come from the cancellation.
  download->CancelRequested = true;
  EXPECT_EQ(download->SeparateFilePLX("PLXJRA"), -901);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Data" / "PLXJRA"));
}

TEST_F(IndicesFixture, ANineteenthHorseFailsTheSplitAndWritesNothing) {
  std::string row = "2024050105010211";
  // Nineteen value pairs, one more than the 18 places of a line. Such a row gets past the row
  // check and fails only later, as an exception.
  for (int h = 1; h <= 19; ++h) row += ",1,0";
  Write(download->TempFile("ZRNJRA"), "2024050105010201,1,0,2,0,3\r\n" + row + "\r\n");
  EXPECT_EQ(download->SeparateFileZRN("ZRNJRA"), -999);
  EXPECT_EQ(lines.back(), "*** ゾラン指数の切り分け時に例外 ***");
  // The first row was good and is not written either: an exception in one row gives up the whole
  // split before any day file is made.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "Data" / "ZRNJRA"));
  // The error log gets the result code and the name of the method, besides the line shown to the
  // user.
  const std::string entry = ErrorLogText();
  EXPECT_NE(entry.find("エラー : -999"), std::string::npos);
  EXPECT_NE(entry.find("処理 : SeparateFileZRN"), std::string::npos);
}

TEST_F(IndicesFixture, FolderImportReadsEveryCsvFileOfTheFolder) {
  const auto folder = dir.path() / "algo";
  Write(folder / "a.csv", "2024050105010201,1,0,2,0,3\r\n2024050105010202,4,0,5,0,6\r\n");
  // The extension is matched without regard to case, and the refused first row does not stop the
  // second one from being imported.
  Write(folder / "b.CSV", "2024050205010201,1e3,0,2,0,3\r\n2024050205010203,7,0,8,0,9\r\n");
  Write(folder / "notes.txt", "2024050305010201,1,0,2,0,3\r\n");
  config->ImportDirALG = folder.string();
  EXPECT_EQ(download->ImportTargetGaibuSisu("ALG"), 0);
  const std::string first = Read(Day("ALG", "2024", "0501"));
  // Two lines of 125 bytes; the second starts at offset 125, and its first 17 characters are the
  // race id and the first value.
  EXPECT_EQ(first.size(), 250u);
  EXPECT_EQ(first.substr(125, 17), "202405010502  4.0");
  EXPECT_EQ(Read(Day("ALG", "2024", "0502")).substr(0, 17), "202405020503  7.0");
  // The row in notes.txt is a valid one, so the missing day file shows that the extension kept it
  // out.
  EXPECT_FALSE(std::filesystem::exists(Day("ALG", "2024", "0503")));
  EXPECT_EQ(lines.front(), "*** ALGO SPEEDER取得開始 ***");
  EXPECT_EQ(lines.back(), "*** ALGO SPEEDER取得終了 ***");
  EXPECT_TRUE(Logged("a.csv"));
  EXPECT_TRUE(Logged("    使用文字不正 e"));
  // This import names the files it reads, not the day files it writes, unlike the splitters.
  EXPECT_FALSE(Logged("　2024/0501.DAT"));
}

TEST_F(IndicesFixture, FolderImportWithoutFilesOrWithoutAFolder) {
  const auto folder = dir.path() / "katsuragi";
  std::filesystem::create_directories(folder);
  config->ImportDirKAT = folder.string();
  // An empty folder is reported in the log but still returns 0.
  EXPECT_EQ(download->ImportTargetGaibuSisu("KAT"), 0);
  const std::vector<std::string> empty{"*** カツラギ取得開始 ***",
                                       folder.string() + "フォルダ下に指数ファイルが見つかりませんでした。",
                                       "指数ファイルが出力されているか確認してください。",
                                       "他の場所に選択する場合はオプション→指数の読込先設定から変更できます。",
                                       "*** カツラギ取得終了 ***"};
  EXPECT_EQ(lines, empty);

  // No folder set: the choice is offered; cancelling it ends the import, choosing stores it.
  config->ImportDirKAT.clear();
  lines.clear();
  std::string caption;
  // The callback gets the caption, fills in the chosen folder through its second argument and
  // answers false for a cancelled choice.
  download->BrowseFolder = [&](const std::string& c, std::string&) {
    caption = c;
    return false;
  };
  // Cancelling returns 0 as well, so only the log line tells it from a finished import.
  EXPECT_EQ(download->ImportTargetGaibuSisu("KAT"), 0);
  EXPECT_EQ(caption, "カツラギフォルダの選択");
  EXPECT_EQ(lines.back(), "*** カツラギ取得キャンセル ***");

  Write(folder / "k.csv", "2024050105010201,1,0,2,0,3\r\n");
  download->BrowseFolder = [&](const std::string&, std::string& chosen) {
    chosen = folder.string();
    return true;
  };
  EXPECT_EQ(download->ImportTargetGaibuSisu("KAT"), 0);
  EXPECT_EQ(config->ImportDirKAT, folder.string());
  EXPECT_TRUE(std::filesystem::exists(Day("KAT", "2024", "0501")));
}

}  // namespace
