// The aggregation files: key rules, line form and the round trip of each file kind.

#include "statistics/ClassShukeiFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "statistics/ClassShukeiAll.h"
#include "statistics/UnitShukeiRun.h"
#include "statistics/UnitShukeiDisplay.h"
#include "tests/support/Fifo.h"
#include "tests/support/TempDir.h"

namespace {

class ShukeiFileTest : public ::testing::Test {
 protected:
  TempDir tmp_{"fenlow-shukei-file"};
  TConfig config_{tmp_.path(), tmp_.path() / "user"};
  // Creates the Data folder as a side effect but not the file itself. Tests that take their path
  // from elsewhere call this with a dummy name just to get the folder.
  std::filesystem::path File(const std::string& name) {
    std::filesystem::create_directories(tmp_.path() / "Data");
    return tmp_.path() / "Data" / name;
  }
  // Gives the bytes undecoded, so that line ends and the Shift-JIS text can be compared as stored.
  std::string Bytes(const std::filesystem::path& p) {
    std::string b;
    platform::ReadWholeFile(p, b);
    return b;
  }
};

TEST_F(ShukeiFileTest, GoingKeyTable) {
  // going split, BabaTypeIndex, going code -> key
  struct Case { bool split; int type; int code; int key; };
  // Without the split, each case gives 5 whatever the type. With it, type 0 groups codes 1-2 as 6
  // and 3-4 as 8, while type 1 groups 1-3 as 7 and leaves 4 alone as 9. Codes outside 1 to 4 fall
  // back to 5.
  const Case cases[] = {
      {false, 0, 1, 5}, {false, 0, 2, 5}, {false, 0, 3, 5}, {false, 0, 4, 5}, {false, 0, 0, 5}, {false, 1, 4, 5},
      {true, 0, 1, 6},  {true, 0, 2, 6},  {true, 0, 3, 8},  {true, 0, 4, 8},  {true, 0, 0, 5},
      {true, 1, 1, 7},  {true, 1, 2, 7},  {true, 1, 3, 7},  {true, 1, 4, 9},  {true, 1, 5, 5},
  };
  for (const Case& c : cases) {
    // The type is read from the configuration when the key is made, so changing it between calls
    // is enough.
    config_.BabaTypeIndex = c.type;
    EXPECT_EQ(MakeShukeiKey(config_, 0, c.split, "05", 17, 1600, c.code).BabaKey, c.key)
        << c.split << " " << c.type << " " << c.code;
  }
}

TEST_F(ShukeiFileTest, KeysByMethod) {
  // method, course, track, distance -> course key, track key, distance key (default bands)
  struct Case { int method; const char* course; int track; int kyori; const char* courseKey; int trackKey; int kyoriKey; };
  // Method 0 keeps the raw values, method 1 groups track and distance but keeps the course, and
  // method 2 groups the course as well. The distances test both sides of band edges: 1399 gives
  // 7100 and 1400 gives 7200, 1799 and 1800 part 7200 from 7300, and 2999 and 3000 part 7400 from
  // 7500.
  const Case cases[] = {
      {0, "05", 17, 1400, "05", 17, 1400}, {1, "05", 17, 1400, "05", 71, 7200}, {2, "05", 17, 1400, "71", 71, 7200},
      {1, "09", 23, 1200, "09", 72, 7100}, {2, "44", 24, 1399, "72", 72, 7100}, {1, "06", 22, 1800, "06", 71, 7300},
      {1, "06", 29, 2200, "06", 72, 7400}, {1, "06", 30, 3000, "06", 73, 7500}, {2, "10", 59, 4250, "71", 73, 7500},
      {1, "06", 51, 2999, "06", 73, 7400}, {2, "60", 23, 1799, "72", 72, 7200},
  };
  for (const Case& c : cases) {
    const ShukeiKey k = MakeShukeiKey(config_, c.method, false, c.course, c.track, c.kyori, 1);
    EXPECT_EQ(k.CourseKey, c.courseKey) << c.method << c.course;
    EXPECT_EQ(k.TrackKey, c.trackKey) << c.method << c.track;
    EXPECT_EQ(k.KyoriKey, c.kyoriKey) << c.method << c.kyori;
  }
}

TEST_F(ShukeiFileTest, DistanceInGapIsZero) {
  config_.KyoriKubun2_1 = 1500;  // 1400 .. 1499 fall between the first two bands
  // Moving the start of one band does not stretch the band before it, so 1450 belongs to none and
  // gets key 0.
  EXPECT_EQ(MakeShukeiKey(config_, 1, false, "05", 17, 1450, 1).KyoriKey, 0);
  EXPECT_EQ(MakeShukeiKey(config_, 1, false, "05", 17, 1500, 1).KyoriKey, 7200);
  // Method 0 does not use the bands, so the gap has no effect on it.
  EXPECT_EQ(MakeShukeiKey(config_, 0, false, "05", 17, 1450, 1).KyoriKey, 1450);
}

TEST_F(ShukeiFileTest, KettoLineForm) {
  _ShukeiKetto r;
  r.CourseKey = "05";
  r.TrackKey = 17;
  r.KyoriKey = 1600;
  r.HanshokuNo = 1234567890;
  r.Name = "サンデー サイレンス";
  r.BabaKey = 6;
  r.Chaku[0] = 2;
  r.Chaku[17] = 1;
  r.RaceCount = 4;
  r.ChakuSum = 12.5;
  r.TanHaraimodoshi = 880;
  r.FukuHaraimodoshi = 310;
  // A line has 28 fields: six for the keys and the name, 18 placing counts, then runs, placing sum
  // and the two payouts. The out-of-places total is not among them. The space inside the name must
  // be kept.
  EXPECT_EQ(ShukeiKettoLine(r),
            "05,17,1600,1234567890,サンデー サイレンス,6,2,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,4,12.50,880,310");
  EXPECT_EQ(ShukeiKettoLine(r, ShukeiSumForm::Integer).substr(0, 2), "05");
  // The whole-number form drops the decimals: 12.5 is written as 12.
  EXPECT_NE(ShukeiKettoLine(r, ShukeiSumForm::Integer).find(",4,12,880,310"), std::string::npos);
}

TEST_F(ShukeiFileTest, KettoRoundTrip) {
  std::vector<_ShukeiKetto> rows(2);
  rows[0].CourseKey = "71";
  rows[0].TrackKey = 72;
  rows[0].KyoriKey = 7300;
  rows[0].HanshokuNo = 4294967297LL;  // beyond 32 bits
  rows[0].Name = "ディープ　インパクト";
  rows[0].BabaKey = 8;
  // A different count in each place, so that a shifted or swapped column shows up in the
  // comparison. Their total is 171, the run count set next.
  rows[0].Chaku = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  rows[0].RaceCount = 171;
  rows[0].ChakuSum = 12.5;
  rows[0].TanHaraimodoshi = 0;
  rows[0].FukuHaraimodoshi = 99999;
  rows[1].CourseKey = "05";
  // An empty name must keep its field, or the columns after it would move up and the line would
  // come out short.
  rows[1].Name = "";
  const auto path = File("ShukeiKettoJRAF2.csv");
  SaveShukeiKetto(path, rows);
  const std::string bytes = Bytes(path);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  EXPECT_NE(bytes.find(platform::Utf8ToSjis("ディープ　インパクト")), std::string::npos);
  std::vector<_ShukeiKetto> back;
  // The result is the number of lines skipped for having too few fields, so 0 means that each line
  // was taken.
  EXPECT_EQ(LoadShukeiKetto(path, back), 0);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].HanshokuNo, 4294967297LL);
  EXPECT_EQ(back[0].Name, "ディープ　インパクト");
  EXPECT_EQ(back[0].Chaku, rows[0].Chaku);
  // Rebuilt on loading from the counts of fourth place and below, since the file does not hold it:
  // 171 less 1, 2 and 3 gives 165.
  EXPECT_EQ(back[0].Chakugai, 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16 + 17 + 18);
  EXPECT_DOUBLE_EQ(back[0].ChakuSum, 12.5);
  EXPECT_EQ(back[0].FukuHaraimodoshi, 99999);
  EXPECT_EQ(back[1].CourseKey, "05");
}

TEST_F(ShukeiFileTest, KeitoRoundTripAndEmptyKeepsOld) {
  std::vector<_ShukeiKeito> rows(1);
  rows[0].CourseKey = "44";
  rows[0].KeitoID = "0102";
  rows[0].KeitoName = "ノーザンダンサー系";
  rows[0].BabaKey = 5;
  rows[0].RaceCount = 2;
  rows[0].ChakuSum = 3;
  const auto path = ShukeiKeitoFile(config_, false, 0);
  // A false second argument selects the NAR file.
  EXPECT_EQ(path, tmp_.path() / "Data" / "ShukeiKeitoNARF0.csv");
  File("x");
  EXPECT_TRUE(SaveShukeiKeito(path, rows));
  // An empty sire-line table is refused and the saved file stays as it was. SaveShukeiKetto
  // differs: it writes an empty table as an empty file.
  EXPECT_FALSE(SaveShukeiKeito(path, {}));
  std::vector<_ShukeiKeito> back;
  LoadShukeiKeito(path, back);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].KeitoID, "0102");
  EXPECT_EQ(back[0].KeitoName, "ノーザンダンサー系");
  EXPECT_DOUBLE_EQ(back[0].ChakuSum, 3.0);
}

TEST_F(ShukeiFileTest, EmptyTableWritesEmptyFile) {
  const auto path = File("ShukeiKettoJRAMF0.csv");
  // Old content is put there first, to show that it is replaced and not kept.
  platform::WriteFileAtomically(path, "old\r\n");
  SaveShukeiKetto(path, {});
  EXPECT_EQ(Bytes(path), "");
}

TEST_F(ShukeiFileTest, ReadingOddFields) {
  const auto path = File("ShukeiKettoNARF1.csv");
  platform::WriteFileAtomically(
      path, platform::Utf8ToSjis(
      "11,72,7100,x12,名 前,5,,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,3,12.50,0,120\r\n"
      "short,line\r\n"
      "11,72,7100,12,A,5,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,abc,7,8\r\n"));
  std::vector<_ShukeiKetto> rows;
  // The two-field line is skipped and counted, and the lines around it still load. Text that is no
  // number, such as "x12", "abc" or an empty field, reads as 0 without an error.
  EXPECT_EQ(LoadShukeiKetto(path, rows), 1);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].HanshokuNo, 0);
  EXPECT_EQ(rows[0].Name, "名 前");
  EXPECT_EQ(rows[0].Chaku[0], 0);
  EXPECT_EQ(rows[0].Chaku[1], 1);
  EXPECT_DOUBLE_EQ(rows[0].ChakuSum, 12.5);
  EXPECT_EQ(rows[0].TanHaraimodoshi, 0);
  EXPECT_DOUBLE_EQ(rows[1].ChakuSum, 0);
  std::vector<_ShukeiKetto> none;
  // A missing file is no error: it gives no rows and no skipped lines.
  EXPECT_EQ(LoadShukeiKetto(tmp_.path() / "Data" / "missing.csv", none), 0);
  EXPECT_TRUE(none.empty());
}

TEST_F(ShukeiFileTest, BaneiSumIsWhole) {
  // Method 2 is passed, yet the file name ends in 0.
  const auto path = ShukeiKettoFile(config_, "BAN", "F", 2);
  EXPECT_EQ(path.filename(), "ShukeiKettoBANF0.csv");
  File("x");
  std::vector<_ShukeiKetto> rows(1);
  rows[0].CourseKey = "83";
  rows[0].Name = "ばんば";
  rows[0].RaceCount = 3;
  rows[0].ChakuSum = 17;
  SaveShukeiKetto(path, rows, ShukeiSumForm::Integer);
  // The sum stands as 17, without the ".00" that the default form would write.
  EXPECT_NE(Bytes(path).find(",3,17,0,0\r\n"), std::string::npos);
  std::vector<_ShukeiKetto> back;
  LoadShukeiKetto(path, back, ShukeiSumForm::Integer);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_DOUBLE_EQ(back[0].ChakuSum, 17);
}

TEST(ShukeiCut, NamesCutOnCharacterBoundaryAndPadded) {
  // 18 bytes fit whole; one more half-width byte in front drops the last double-byte character.
  EXPECT_EQ(TShukeiAll::PaddedName("アイウエオカキクケ"), "アイウエオカキクケ");
  // The width is 18 bytes in Shift-JIS. "A" and nine double-byte characters need 19, so the ninth
  // is dropped whole, leaving 17 bytes, and one space fills the gap.
  EXPECT_EQ(TShukeiAll::PaddedName("Aアイウエオカキクケ"), "Aアイウエオカキク ");
  EXPECT_EQ(TShukeiAll::PaddedName("ab"), "ab" + std::string(16, ' '));
}

}  // namespace

namespace {

// A line of 28 fields with the counts and sums given as texts.
std::string Line(const std::string& id, const std::string& chaku4, const std::string& runs, const std::string& sum) {
  // The parameter chaku4 is the count of fourth places, the first count that goes into the
  // out-of-places total.
  return "05,11,1600," + id + ",Name,5,1,0,0," + chaku4 + ",0,0,0,0,0,0,0,0,0,0,0,0,0,0," + runs + "," + sum + ",100,200";
}

}  // namespace

// Damaged aggregation files: a file that cannot be read whole gives no rows at all and an error
// naming the file and line; every other damage reads as the rules say. Nothing is written.
TEST_F(ShukeiFileTest, DamagedFiles) {
  const std::string ok1 = Line("1", "0", "1", "1.00"), ok2 = Line("2", "3", "3", "12.50");
  struct Case {
    const char* what;
    std::string bytes;
    int errorLine;  // -1: reads; 0: the file cannot be opened
    std::size_t rows;
  };
  std::string many;
  for (int i = 1; i <= 443; ++i) many += Line(std::to_string(i), "0", "1", "1.00") + (i == 57 ? "\x81\r\n" : "\r\n");
  // Numbers too large for their column are errors, while a placing sum that is not finite reads as
  // 0. In the overflow case both counts fit in 32 bits, and only their sum for the out-of-places
  // total does not. CR, LF and CRLF all end a line, and the last line may lack an end.
  const Case cases[] = {
      {"bad byte at line 57 of 443", many, 57, 0},
      {"CR only", ok1 + "\r" + ok2 + "\r", -1, 2},
      {"LF only, last line without end", ok1 + "\n" + ok2, -1, 2},
      {"count near 2^31 overflows the out-of-places sum", ok1 + "\r\n" +
           "05,11,1600,3,N,5,0,0,0,2147483647,2147483647,0,0,0,0,0,0,0,0,0,0,0,0,0,1,1.00,0,0\r\n", 2, 0},
      {"count beyond 32 bits", ok1 + "\r\n" + Line("3", "0", "99999999999", "1.00") + "\r\n", 2, 0},
      {"registration number beyond 64 bits", Line("99999999999999999999", "0", "1", "1.00") + "\r\n", 1, 0},
      {"nan and inf place sums read 0", Line("1", "0", "1", "nan") + "\r\n" + Line("2", "0", "1", "inf") + "\r\n" +
           Line("3", "0", "1", "1e999") + "\r\n", -1, 3},
      {"binary", std::string("\0\1\2\xff\xfe,,,\r\n", 11), 1, 0},
      {"empty", "", -1, 0},
  };
  const auto path = File("ShukeiKettoJRAF0.csv");
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::WriteFileAtomically(path, c.bytes));
    // Loading must clear these old rows even when it throws, or a caller would go on showing
    // figures from another file.
    std::vector<_ShukeiKetto> rows(5);  // a table that held rows before
    if (c.errorLine < 0) {
      EXPECT_EQ(LoadShukeiKetto(path, rows), 0) << c.what;
      EXPECT_EQ(rows.size(), c.rows) << c.what;
      for (const _ShukeiKetto& r : rows) EXPECT_TRUE(std::isfinite(r.ChakuSum)) << c.what;
    } else {
      try {
        LoadShukeiKetto(path, rows);
        // Reached only if the load did not throw.
        ADD_FAILURE() << c.what;
      } catch (const TShukeiFileError& e) {
        EXPECT_EQ(e.Line(), c.errorLine) << c.what;
        EXPECT_EQ(e.File(), path);
        EXPECT_EQ(std::string(e.what()), "集計ファイル「" + path.string() + "」の" + std::to_string(c.errorLine) +
                                             "行目を読み込めません。")
            << c.what;
      }
      EXPECT_TRUE(rows.empty()) << c.what;
    }
    // Reading must leave the file untouched, damaged or not.
    EXPECT_EQ(Bytes(path), c.bytes) << c.what;
  }
  // The sums of a row as large as the columns hold give rates, not an overflow.
  ASSERT_TRUE(platform::WriteFileAtomically(
      path, "05,11,1600,3,N,5,2147483647,2147483647,2147483647,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2147483647,1.00,0,0\r\n"));
  std::vector<_ShukeiKetto> rows;
  ASSERT_EQ(LoadShukeiKetto(path, rows), 0);
  ASSERT_EQ(rows.size(), 1u);
  // Three counts of 2147483647 over as many runs make 300 percent. Added up in 32 bits they would
  // overflow, so the rate has to be worked out in a wider type.
  EXPECT_DOUBLE_EQ(ComputeShukeiRates(rows[0]).fukusho, 300.0);
}

// Things that are not a regular file in an aggregation file's place are refused at once.
TEST_F(ShukeiFileTest, FolderAndFifoAreUnreadable) {
  const auto folder = File("ShukeiKettoJRAF1.csv");
  std::filesystem::create_directory(folder);
  const auto fifo = File("ShukeiKettoJRAF2.csv");
  ASSERT_TRUE(MakeFifo(fifo));
  for (const auto& path : {folder, fifo}) {
    std::vector<_ShukeiKetto> rows(2);
    // Stays -1 if nothing is thrown, which the check for 0 below would report; 0 stands for a file
    // that could not be opened.
    int line = -1;
    // Opening a FIFO for reading normally waits for a writer. None ever comes here, so a plain
    // open would hang the program.
    ASSERT_TRUE(ReturnsWithoutWriter(path, [&] {
      try {
        LoadShukeiKetto(path, rows);
      } catch (const TShukeiFileError& e) {
        line = e.Line();
      }
    }));
    EXPECT_EQ(line, 0) << path;
    EXPECT_TRUE(rows.empty());
  }
}

// A window's read of a set: a file cut short (its last line has fewer than 28 fields) is as
// unreadable as a damaged one: no rows, the file marked, the message naming its line; the other
// files of the set read as usual.
TEST_F(ShukeiFileTest, WindowReadMarksACutFile) {
  const std::string whole = "05,11,1600,1,A,5,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,1.00,100,100\r\n";
  const auto cut = File("ShukeiKettoJRAF0.csv");
  const auto fine = File("ShukeiKettoJRAMF0.csv");
  // Thirty characters of the third line hold only 13 of its fields. LoadShukeiKetto alone would
  // skip that line, count it and keep the two before it; the window's read treats the file as
  // failed instead.
  ASSERT_TRUE(platform::WriteFileAtomically(cut, whole + whole + whole.substr(0, 30)));
  ASSERT_TRUE(platform::WriteFileAtomically(fine, whole));
  TShukeiUnreadableFiles unreadable;
  std::vector<_ShukeiKetto> rows;
  const auto message = unreadable.LoadKetto(cut, rows);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(*message, "集計ファイル「" + cut.string() + "」の3行目を読み込めません。");
  EXPECT_TRUE(rows.empty());
  EXPECT_TRUE(unreadable.Contains(cut));
  // The same table is used again, and a failure on one file does not affect the next.
  EXPECT_FALSE(unreadable.LoadKetto(fine, rows).has_value());
  EXPECT_EQ(rows.size(), 1u);
  EXPECT_FALSE(unreadable.Contains(fine));
  // A file that is not there gives no message, but the rows of the previous load are still
  // cleared.
  EXPECT_FALSE(unreadable.LoadKetto(File("missing.csv"), rows).has_value());
  EXPECT_TRUE(rows.empty());
}
