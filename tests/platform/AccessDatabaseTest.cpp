// The Access reader on a Jet 4 file written for the test.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <fstream>

#include "platform/AccessDatabase.h"
#include "tests/support/JetDamage.h"
#include "tests/support/JetTestFile.h"
#include "tests/support/TempDir.h"

namespace {

// A file of one table (a text, a number) with these codes, a row each.
jet4::Table CodeTable(const std::vector<std::string>& codes) {
  // Rows are numbered from 1 in the order of the codes, since the counter goes up before it is
  // used: the third code gets 3. Tests use this number to tell which rows came back. It is 16 bits
  // wide, so a list may hold at most 32767 codes.
  jet4::Table table{"出走馬T", {{"競走コード", jet4::kText}, {"馬番", jet4::kInt}}, {}};
  std::int16_t umaban = 0;
  for (const std::string& code : codes) table.rows.push_back({jet4::Text(code), jet4::Int(++umaban)});
  return table;
}

// With WNOHANG, waitpid gives 0 while a child still runs and a pid for one that ended but was not
// collected; only a process with no children at all gets -1 with ECHILD. The call itself collects
// an ended child, so a second call in a row could hide a leak that the first one reported.
bool NoChildLeft() {
  errno = 0;
  return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST(AccessDatabase, ReadsTheRowsOfATableAsTexts) {
  TempDir dir;
  const auto file = dir / "test.mdb";
  jet4::Table table{"出走馬T",
                    {{"競走コード", jet4::kText}, {"馬番", jet4::kInt}, {"年月日", jet4::kDateTime},
                     {"得点", jet4::kDouble}},
                    {}};
  table.rows.push_back({jet4::Text("124050105011"), jet4::Int(3), jet4::Date(2024, 5, 1), jet4::Double(52.25)});
  // Half-width kana beside kanji, and two empty columns to tell null from text.
  table.rows.push_back({jet4::Text("ｶﾅ漢字"), std::nullopt, jet4::Date(1999, 12, 31), std::nullopt});
  jet4::WriteDatabase(file, {table});

  platform::AccessDatabase db;
  ASSERT_TRUE(db.Open(file));
  EXPECT_TRUE(db.HasTable("出走馬T"));
  EXPECT_FALSE(db.HasTable("出走馬"));
  // The columns are asked for in another order than the table has them; the values must follow the
  // request, so index 0 is 馬番.
  const auto rows = db.ReadRows("出走馬T", {"馬番", "競走コード", "年月日", "得点"});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "3");
  EXPECT_EQ(rows[0][1], "124050105011");
  EXPECT_EQ(rows[0][2], "2024/05/01 00:00:00");
  // Compared as a number, so the test does not fix how many digits the text has.
  EXPECT_EQ(std::stod(*rows[0][3]), 52.25);
  EXPECT_EQ(rows[1][1], "ｶﾅ漢字");
  // A null column comes back as an empty optional, not as an empty string.
  EXPECT_FALSE(rows[1][0].has_value());
  EXPECT_FALSE(rows[1][3].has_value());
  EXPECT_EQ(rows[1][2], "1999/12/31 00:00:00");
  EXPECT_THROW(db.ReadRows("出走馬T", {"馬番", "着順"}), platform::AccessDatabaseError);
  EXPECT_THROW(db.ReadRows("レースT", {"馬番"}), platform::AccessDatabaseError);
}

TEST(AccessDatabase, AFileThatIsNoJetDatabaseDoesNotOpen) {
  TempDir dir;
  for (const std::string& bytes : {std::string("not a database"), std::string(8192, '\x01'), std::string()}) {
    // The stream is a temporary: it truncates the file of the round before and closes at the end
    // of the statement, so Open finds the bytes written.
    std::ofstream(dir / "x.mdb", std::ios::binary) << bytes;
    platform::AccessDatabase db;
    EXPECT_FALSE(db.Open(dir / "x.mdb"));
  }
  platform::AccessDatabase db;
  EXPECT_FALSE(db.Open(dir / "missing.mdb"));
  EXPECT_FALSE(db.Open(dir.path()));
}

TEST(AccessDatabase, AFileThatCrashesLibmdbIsUnreadableAndTheProgramLivesOn) {
  TempDir dir;
  const auto file = dir / "damaged.mdb";
  jet4::WriteDatabase(file, {CodeTable({"124050105011", "124050105012"})});
  jet4::BreakFirstTable(file);

  platform::AccessDatabase db;
  // The damage lies where only reading rows meets it: opening and listing tables must still work.
  ASSERT_TRUE(db.Open(file));
  EXPECT_EQ(db.Path(), file);
  EXPECT_TRUE(db.HasTable("出走馬T"));
  try {
    db.ReadRows("出走馬T", {"競走コード", "馬番"});
    ADD_FAILURE() << "read a damaged file";
  } catch (const platform::AccessDatabaseUnreadable& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
  EXPECT_TRUE(NoChildLeft());

  // The same object reads a sound file afterwards.
  jet4::WriteDatabase(dir / "sound.mdb", {CodeTable({"124050105011"})});
  ASSERT_TRUE(db.Open(dir / "sound.mdb"));
  EXPECT_EQ(db.ReadRows("出走馬T", {"競走コード"}).size(), 1u);
}

TEST(AccessDatabase, AReaderThatStaysSilentIsKilledAtTheLimit) {
  TempDir dir;
  const auto file = dir / "test.mdb";
  jet4::WriteDatabase(file, {CodeTable({"124050105011"})});
  platform::AccessDatabase db;
  ASSERT_TRUE(db.Open(file));
  EXPECT_EQ(db.SilenceLimit(), std::chrono::seconds(60));
  // The file becomes a named pipe nobody writes to: the reader waits in its open for ever.
  std::filesystem::remove(file);
  // The swap comes after Open, which needs the real file, and after the remove, since mkfifo fails
  // on an existing path.
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  db.SetSilenceLimit(std::chrono::milliseconds(300));

  const auto start = std::chrono::steady_clock::now();
  try {
    db.ReadRows("出走馬T", {"競走コード"});
    ADD_FAILURE() << "read a pipe";
  } catch (const platform::AccessDatabaseUnreadable& e) {
    EXPECT_NE(std::string(e.what()).find("応答しません"), std::string::npos) << e.what();
  }
  const auto took = std::chrono::steady_clock::now() - start;
  // The lower bound shows the limit was waited out, the upper one that the 300 ms were used and
  // not the default 60 seconds.
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_LT(took, std::chrono::seconds(20));
  EXPECT_TRUE(NoChildLeft());
}

TEST(AccessDatabase, RowsLibmdbRefusesAreCountedAndTheOthersRead) {
  TempDir dir;
  const auto file = dir / "test.mdb";
  jet4::WriteDatabase(file, {CodeTable({"124050105011", "124050105012", "124050105013", "124050105014"})});
  // Rows count from 0 here: 1 and 3 are the second and fourth codes, so the rows numbered 1 and 3
  // remain.
  jet4::BreakRow(file, 1, 2, 1);
  jet4::BreakRow(file, 3, 2, 1);

  platform::AccessDatabase db;
  ASSERT_TRUE(db.Open(file));
  const auto rows = db.ReadRows("出走馬T", {"競走コード", "馬番"});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], "124050105011");
  EXPECT_EQ(rows[0][1], "1");
  EXPECT_EQ(rows[1][0], "124050105013");
  EXPECT_EQ(rows[1][1], "3");
  EXPECT_EQ(db.DamagedRows(), 2);
  // rfind from position 0 is a prefix test; what follows the first message is left open.
  EXPECT_EQ(db.DamagedRowText().rfind("warning: Invalid data location detected in mdb_crack_row.", 0), 0u)
      << db.DamagedRowText();

  // A sound read forgets the count.
  jet4::WriteDatabase(file, {CodeTable({"124050105011"})});
  // No new Open after the rewrite: ReadRows must take the file as it is now.
  EXPECT_EQ(db.ReadRows("出走馬T", {"競走コード"}).size(), 1u);
  EXPECT_EQ(db.DamagedRows(), 0);
  EXPECT_EQ(db.DamagedRowText(), "");
}

TEST(AccessDatabase, ManyRowsComeThroughWhole) {
  // More than a pipe holds, so that the answer is read while the reader still writes.
  TempDir dir;
  const auto file = dir / "test.mdb";
  std::vector<std::string> codes;
  // 13 characters a code make 78,000 bytes for the codes alone, above the 65,536 a Linux pipe
  // holds by default.
  for (int i = 0; i < 6000; ++i) codes.push_back("1240501" + std::to_string(100000 + i));
  jet4::WriteDatabase(file, {CodeTable(codes)});
  platform::AccessDatabase db;
  // Listing the folder opens a descriptor of its own, but both counts include it. The second is
  // taken with the database still open, so an open object may hold none.
  const auto descriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const auto before = descriptors();
  ASSERT_TRUE(db.Open(file));
  const auto rows = db.ReadRows("出走馬T", {"競走コード", "馬番"});
  EXPECT_EQ(descriptors(), before);
  ASSERT_EQ(rows.size(), codes.size());
  EXPECT_EQ(rows.front()[0], codes.front());
  EXPECT_EQ(rows.back()[0], codes.back());
  EXPECT_EQ(rows.back()[1], "6000");
  EXPECT_EQ(db.DamagedRows(), 0);
}

TEST(AccessDatabase, TableNamesCompareAsAccessDoes) {
  TempDir dir;
  const auto file = dir / "test.mdb";
  jet4::Table table{"RaceT", {{"Code", jet4::kText}}, {{jet4::Text("x")}}};
  // Same name in full-width letters: both tables must live side by side in one file.
  jet4::Table wide{"ＲａｃｅT", {{"Code", jet4::kText}}, {{jet4::Text("y")}}};
  jet4::WriteDatabase(file, {table, CodeTable({"1"}), wide});
  platform::AccessDatabase db;
  EXPECT_FALSE(db.IsOpen());
  EXPECT_FALSE(db.HasTable("RaceT"));
  ASSERT_TRUE(db.Open(file));
  EXPECT_TRUE(db.IsOpen());
  EXPECT_TRUE(db.HasTable("racet"));
  EXPECT_TRUE(db.HasTable("RACET"));
  EXPECT_TRUE(db.HasTable("出走馬T"));
  EXPECT_TRUE(db.HasTable("出走馬t"));
  EXPECT_TRUE(db.HasTable("ＲａｃｅT"));
  EXPECT_FALSE(db.HasTable("ｒａｃｅT"));  // only ASCII letters fold
  EXPECT_FALSE(db.HasTable("Race"));
  // Column names fold like table names: "code" finds "Code".
  EXPECT_EQ(db.ReadRows("racet", {"code"}).at(0).at(0), "x");
  db.Close();
  EXPECT_FALSE(db.IsOpen());
  EXPECT_EQ(db.Path(), std::filesystem::path());
  // Without an open file HasTable just answers false, while ReadRows throws.
  EXPECT_FALSE(db.HasTable("RaceT"));
  EXPECT_THROW(db.ReadRows("RaceT", {"Code"}), platform::AccessDatabaseError);
}

}  // namespace
