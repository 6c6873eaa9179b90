/*
 * Runs TKeitoInfo against a real horse database in a temporary folder and checks which line and
 * colours it gives a horse. The fixture points the globals Config, ErrorLog and dmdKV at objects
 * it owns, and fills BT with three founders. Most tests first call SetKeitoInfo, which fills
 * BTCache from BT. The lookups then search that cache and walk the HN father links when none of
 * the given numbers is a founder. The colour tests need no cache, because the setters work from
 * the line ID fields, the configuration and a CSV file named by the horse's number.
 */
#include "import/ClassKeitoInfo.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/UnitDBUtility.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSundayId = "0101080201010201";  // a line with configured colours
constexpr const char* kSundayName = "サンデーサイレンス系";
constexpr const char* kNorthernId = "0101080301";
constexpr const char* kNorthernName = "ノーザンダンサー系";
constexpr const char* kPlainId = "0199";  // a line without configured colours
constexpr const char* kPlainName = "その他系";

// All 24 colour bits set: 255 * 65536 + 255 * 256 + 255 = 16777215.
constexpr std::int32_t kWhite = 16777215;
constexpr std::int32_t kBlack = 0;

class KeitoInfoTest : public ::testing::Test {
 protected:
  // The globals hold plain pointers into this fixture, so each object is built before its global
  // is set. The three AddLine calls come last because they need the open horse database. Their
  // order is the one the cache test expects in BTCache.
  void SetUp() override {
    fs::create_directories(tmp_.path() / "Log");
    config_ = std::make_unique<TConfig>(tmp_.path(), tmp_.path() / "user");
    config_->BackColorSundaySilence = 255;
    config_->FontColorSundaySilence = kWhite;
    Config = config_.get();
    log_ = std::make_unique<TErrorLog>(tmp_.path());
    log_->SetShowDialog(0);
    ErrorLog = log_.get();
    dm_ = std::make_unique<TdmdKV>();
    dmdKV = dm_.get();

    const fs::path horse = tmp_.path() / "db" / "horse.mdb";
    CreateDatabaseFile(horse, DatabaseKind::Horse);
    dm_->conHorse.Open(horse);
    AddLine(1000, kSundayId, kSundayName);
    AddLine(2000, kNorthernId, kNorthernName);
    AddLine(3000, kPlainId, kPlainName);
  }
  // The globals are cleared here because the objects behind them die with the fixture right
  // afterwards.
  void TearDown() override {
    dmdKV = nullptr;
    ErrorLog = nullptr;
    Config = nullptr;
  }

  void AddLine(std::int64_t number, const std::string& id, const std::string& name) {
    dm_->conHorse.Prepare("INSERT INTO BT (繁殖登録番号, 系統ID, 系統名) VALUES (?, ?, ?)")
        .Bind(1, number)
        .Bind(2, id)
        .Bind(3, name)
        .Run();
  }
  // A breeding horse and its father; no father given stores NULL.
  void AddHN(std::int64_t number, std::optional<std::int64_t> father) {
    // BT and HN share the breeding number as key. A number may stand in both, as 2000 does in the
    // walk test, where it is a founder and also has a father.
    platform::DbStatement insert = dm_->conHorse.Prepare("INSERT INTO HN (繁殖登録番号, 父繁殖登録番号) VALUES (?, ?)");
    insert.Bind(1, number);
    insert.Bind(2, father ? platform::DbValue(*father) : platform::DbValue());
    insert.Run();
  }
  // The text is given in UTF-8 and stored as Shift_JIS. A failed ASSERT_TRUE leaves only this
  // helper, so the calling test runs on with the failure recorded.
  void WriteColorFile(std::int64_t number, const std::string& utf8Text) {
    const fs::path folder = tmp_.path() / "Data" / "Color";
    fs::create_directories(folder);
    ASSERT_TRUE(platform::WriteFileAtomically(folder / (std::to_string(number) + ".csv"),
                                              platform::Utf8ToSjis(utf8Text)));
  }
  // The day's log as written when the log is freed.
  std::string LogText() {
    // The path is fetched first because the log object is gone two lines later. Since ErrorLog is
    // null from then on, a test calls this once and after everything that may log.
    const fs::path path = log_->GetLogFileName();
    ErrorLog = nullptr;
    log_.reset();
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes)) return {};
    return platform::SjisToUtf8(bytes);
  }

  platform::ScopedScriptedDialogs dialogs_;
  // Members are destroyed in reverse order, so the database, the log and the configuration are
  // released before the temporary folder that holds their files.
  TempDir tmp_;
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TErrorLog> log_;
  std::unique_ptr<TdmdKV> dm_;
  TKeitoInfo keito_;
};

TEST_F(KeitoInfoTest, LoadsEveryLineInQueryOrderAndKeepsTheCacheWhenBTIsEmpty) {
  keito_.SetKeitoInfo();
  ASSERT_EQ(keito_.BTCache.size(), 3u);
  EXPECT_EQ(keito_.BTCache[0].HanshokuNo, 1000);
  EXPECT_EQ(keito_.BTCache[0].KeitoID, kSundayId);
  EXPECT_EQ(keito_.BTCache[0].KeitoName, kSundayName);
  EXPECT_EQ(keito_.BTCache[2].KeitoID, kPlainId);

  // An empty BT is no reason to drop what is loaded: the three cached lines survive the reload.
  dm_->conHorse.Execute("DELETE FROM BT");
  keito_.SetKeitoInfo();
  EXPECT_EQ(keito_.BTCache.size(), 3u);

  // A number that is not one reads as 0; the cache now holds exactly the rows of the table.
  AddLine(4000, "02", "二");
  // The number is written as a text literal because AddLine can bind only an integer. BT was
  // emptied above, so the reload must give these two rows alone and not 3 + 2.
  dm_->conHorse.Prepare("INSERT INTO BT (繁殖登録番号, 系統ID, 系統名) VALUES ('x1', '03', '三')").Run();
  keito_.SetKeitoInfo();
  ASSERT_EQ(keito_.BTCache.size(), 2u);
  EXPECT_EQ(keito_.BTCache[0].HanshokuNo, 4000);
  EXPECT_EQ(keito_.BTCache[1].HanshokuNo, 0);
}

// The arguments are tried in order and the first one found in BTCache decides. For 11, 2000, 1000
// the sire 11 founds nothing, so 2000 wins and 1000 is not reached.
TEST_F(KeitoInfoTest, FirstOfSireSiresSireAndThirdGenerationThatFoundsALineWins) {
  keito_.SetKeitoInfo();
  struct Case {
    std::int64_t f, ff, fff;
    const char* id;
    const char* name;
  } cases[] = {
      {1000, 2000, 3000, kSundayId, kSundayName},  // the sire's own line, though its sire founds one
      {11, 2000, 1000, kNorthernId, kNorthernName},
      {11, 12, 3000, kPlainId, kPlainName},
      {11, 12, 13, "", ""},  // 13 is not in HN
  };
  for (const Case& c : cases) {
    // The stale values show that both fields are overwritten even when no line is found, so one
    // horse's line cannot carry over to the next.
    keito_.KeitoID = "stale";
    keito_.KeitoName = "stale";
    keito_.SetUMKeitoInfo(c.f, c.ff, c.fff);
    EXPECT_EQ(keito_.KeitoID, c.id) << c.f << " " << c.ff << " " << c.fff;
    EXPECT_EQ(keito_.KeitoName, c.name);
    EXPECT_TRUE(keito_.MFKeitoID.empty());
  }
}

TEST_F(KeitoInfoTest, WalksHNUpFromTheThirdGenerationToTheNearestFounder) {
  // 13 -> 14 -> 15 -> 2000 (founder) -> 1000 (founder, farther up)
  AddHN(13, 14);
  AddHN(14, 15);
  AddHN(15, 2000);
  AddHN(2000, 1000);
  keito_.SetKeitoInfo();
  // Neither 11, 12 nor 13 founds a line, so the walk starts at 13 and passes 14 and 15. It must
  // stop at 2000 instead of going on to 1000.
  keito_.SetUMKeitoInfo(11, 12, 13);
  EXPECT_EQ(keito_.KeitoID, kNorthernId);
  EXPECT_EQ(keito_.KeitoName, kNorthernName);
}

TEST_F(KeitoInfoTest, ABreakInTheFatherLinksGivesNoLine) {
  AddHN(21, 22);  // 22 has no HN row
  AddHN(31, 32);
  AddHN(32, std::nullopt);  // father unknown
  AddHN(41, 0);
  keito_.SetKeitoInfo();
  // Four ways for the chain to end: a father without a row (21), an unknown father (31, by way of
  // 32), father number 0 (41) and a start that has no row itself (51).
  for (std::int64_t fff : {21, 31, 41, 51}) {
    keito_.KeitoID = "stale";
    keito_.SetUMKeitoInfo(1, 2, fff);
    EXPECT_EQ(keito_.KeitoID, "") << fff;
    EXPECT_EQ(keito_.KeitoName, "") << fff;
  }
}

// A loop counts as an ordinary "no line": the walk has to end by itself, with neither a dialog nor
// an error entry. The dam-sire lookup is held to the same rule.
TEST_F(KeitoInfoTest, ALoopInTheFatherLinksEndsTheWalkWithNoLineAndNoError) {
  AddHN(61, 62);
  AddHN(62, 63);
  AddHN(63, 61);  // 61 -> 62 -> 63 -> 61 ...
  AddHN(71, 71);  // its own father
  keito_.SetKeitoInfo();
  for (std::int64_t fff : {61, 62, 71}) {
    keito_.KeitoID = "stale";
    keito_.KeitoName = "stale";
    keito_.SetUMKeitoInfo(1, 2, fff);
    EXPECT_EQ(keito_.KeitoID, "") << fff;
    EXPECT_EQ(keito_.KeitoName, "") << fff;
  }
  keito_.MFKeitoID = "stale";
  keito_.SetUMMFKeitoInfo(1, 61);
  EXPECT_EQ(keito_.MFKeitoID, "");
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(LogText().find("エラー"), std::string::npos);
}

TEST_F(KeitoInfoTest, AnEndlessChainWithoutALoopStopsAfterTheGenerationLimit) {
  // 100 -> 101 -> ... -> 100 + n, whose father founds a line.
  const auto chain = [&](std::int64_t first, int generations) {
    // A chain of n generations adds n + 1 rows, the last one leading to founder 1000. The first
    // chain therefore has exactly kMaxGenerations links and is still resolved; the second has
    // kMaxGenerations + 6 and is given up. The number ranges stay apart only while kMaxGenerations
    // is at most 400.
    for (int i = 0; i < generations; ++i) AddHN(first + i, first + i + 1);
    AddHN(first + generations, 1000);
  };
  chain(100, TKeitoInfo::kMaxGenerations - 1);
  chain(500, TKeitoInfo::kMaxGenerations + 5);
  keito_.SetKeitoInfo();
  keito_.SetUMKeitoInfo(1, 2, 100);
  EXPECT_EQ(keito_.KeitoID, kSundayId);
  keito_.SetUMKeitoInfo(1, 2, 500);
  EXPECT_EQ(keito_.KeitoID, "");
}

// The dam-sire lookup takes two numbers and walks HN from the second. With 81 and 82 neither is a
// founder, so it goes 82, 83, 3000. With 84, which has no HN row, the field is emptied.
TEST_F(KeitoInfoTest, DamSireLineGoesToItsOwnFieldsOnly) {
  AddHN(82, 83);
  AddHN(83, 3000);
  keito_.SetKeitoInfo();
  keito_.KeitoID = kSundayId;
  keito_.KeitoName = kSundayName;

  keito_.SetUMMFKeitoInfo(2000, 1000);
  EXPECT_EQ(keito_.MFKeitoID, kNorthernId);
  keito_.SetUMMFKeitoInfo(81, 1000);
  EXPECT_EQ(keito_.MFKeitoID, kSundayId);
  keito_.SetUMMFKeitoInfo(81, 82);  // walk from the dam-sire's sire's father
  EXPECT_EQ(keito_.MFKeitoID, kPlainId);
  EXPECT_EQ(keito_.MFKeitoName, kPlainName);
  keito_.SetUMMFKeitoInfo(81, 84);
  EXPECT_EQ(keito_.MFKeitoID, "");

  EXPECT_EQ(keito_.KeitoID, kSundayId);
  EXPECT_EQ(keito_.KeitoName, kSundayName);
}

TEST_F(KeitoInfoTest, DatabaseFailuresAreLoggedAndNeverThrown) {
  keito_.SetKeitoInfo();
  // With the connection closed, the reload fails and keeps the old cache. The numbers 1, 2 and 3
  // are not in that cache, so the lookup has to query HN and fails there too, giving an empty line
  // and a log entry of its own.
  dm_->conHorse.Close();

  keito_.SetKeitoInfo();
  EXPECT_EQ(keito_.BTCache.size(), 3u);
  keito_.KeitoID = "stale";
  EXPECT_NO_THROW(keito_.SetUMKeitoInfo(1, 2, 3));
  EXPECT_EQ(keito_.KeitoID, "");

  const std::string log = LogText();
  EXPECT_NE(log.find("エラー : -999\r\n処理 : SetKeitoInfo\r\n内容 : platform::DbError "), std::string::npos) << log;
  EXPECT_NE(log.find("エラー : -999\r\n処理 : SetUMKeitoInfoSubFromHN\r\n内容 : platform::DbError "), std::string::npos)
      << log;
}

TEST_F(KeitoInfoTest, ColourFileWinsOverTheLineColours) {
  // The third field is the background and the fourth the font colour. 12345 differs from the
  // configured 255, so the source of the result can be told.
  WriteColorFile(1000, "1000,サンデーサイレンス,12345,16777215\r\n");
  EXPECT_TRUE(keito_.ColorFileExists(1000));
  EXPECT_FALSE(keito_.ColorFileExists(2000));

  keito_.KeitoID = kNorthernId;  // configured colours of that line lose to the file
  keito_.SetKeitoColor(1000);
  EXPECT_EQ(keito_.KeitoBackColor, 12345);
  EXPECT_EQ(keito_.KeitoFontColor, kWhite);

  keito_.KeitoID.clear();  // also when no line was found
  keito_.KeitoBackColor = 1;
  keito_.SetKeitoColor(1000);
  EXPECT_EQ(keito_.KeitoBackColor, 12345);
}

TEST_F(KeitoInfoTest, WithoutAColourFileTheLineGivesTheColours) {
  struct Case {
    const char* id;
    std::int32_t back, font;
  } cases[] = {
      {kSundayId, 255, kWhite},
      {kPlainId, kWhite, kBlack},  // a line without configured colours
      {"", kWhite, kBlack},        // no line
  };
  for (const Case& c : cases) {
    // 7 is none of the expected colours, so a setter that left a field untouched would show. The
    // 255 and white of the first case come from the configuration made in SetUp.
    keito_.KeitoBackColor = 7;
    keito_.KeitoFontColor = 7;
    keito_.KeitoID = c.id;
    keito_.SetKeitoColor(1000);
    EXPECT_EQ(keito_.KeitoBackColor, c.back) << c.id;
    EXPECT_EQ(keito_.KeitoFontColor, c.font) << c.id;
  }
  // The dam-sire step reads MFKeitoID, not KeitoID.
  keito_.KeitoID = "";
  keito_.MFKeitoID = kSundayId;
  keito_.SetMFKeitoColor(2000);
  EXPECT_EQ(keito_.KeitoBackColor, 255);
  WriteColorFile(2000, "2000,名,99,0");
  keito_.SetMFKeitoColor(2000);
  EXPECT_EQ(keito_.KeitoBackColor, 99);
}

// Each field falls back alone: background to white, font to black. In "300, 5" the blank makes the
// font field no number while 300 is kept. 4294967296 is 2 to the power 32 and does not fit, yet
// the 5 after it is read. The second line of the file is not used.
TEST_F(KeitoInfoTest, ColourFieldsThatAreNoNumberGiveWhiteAndBlack) {
  struct Case {
    const char* line;
    std::int32_t back, font;
  } cases[] = {
      {"1,名,abc,def", kWhite, kBlack},
      {"1,名,,", kWhite, kBlack},
      {"1,名,255,", 255, kBlack},
      {"1,名,1.5,16777215", kWhite, kWhite},
      {"1,名 前,300, 5", 300, kBlack},         // a blank separates nothing
      {"1,名,4294967296,5,extra", kWhite, 5},  // beyond a colour value
  };
  for (const Case& c : cases) {
    WriteColorFile(1, std::string(c.line) + "\r\nsecond,line,1,1\r\n");
    keito_.LoadColorFile(1);
    EXPECT_EQ(keito_.KeitoBackColor, c.back) << c.line;
    EXPECT_EQ(keito_.KeitoFontColor, c.font) << c.line;
  }
}

TEST_F(KeitoInfoTest, ColourFileThatCannotServeThrows) {
  // The first line must hold all four fields. A complete second line does not make up for a short
  // or empty first one.
  for (const char* text : {"", "1,名,255\r\n2,x,1,1\r\n", "\r\n1,名,255,0\r\n"}) {
    WriteColorFile(5, text);
    EXPECT_THROW(keito_.SetKeitoColor(5), std::runtime_error) << text;
  }
  EXPECT_THROW(keito_.LoadColorFile(6), std::runtime_error);  // no file
}

TEST_F(KeitoInfoTest, OnlyPositiveNumbersNameAColourFile) {
  // The file 0.csv really exists here, so the refusal comes from the number and not from a missing
  // file.
  WriteColorFile(0, "0,名,1,1");
  EXPECT_FALSE(keito_.ColorFileExists(0));
  EXPECT_FALSE(keito_.ColorFileExists(-1));
  EXPECT_TRUE(keito_.ColorFilePath(-1).empty());
  EXPECT_EQ(keito_.ColorFilePath(1234567890), tmp_.path() / "Data" / "Color" / "1234567890.csv");
  keito_.KeitoID.clear();
  keito_.SetKeitoColor(0);  // a horse without a known sire
  EXPECT_EQ(keito_.KeitoBackColor, kWhite);
  EXPECT_EQ(keito_.KeitoFontColor, kBlack);
}

}  // namespace
