// What both import windows make of broken input: a record line beyond the link's read buffer,
// a read error at the start of a file, a record kind of raw bytes, and a stored from-time the
// link cannot take.

#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "tests/import/LinkImportTestSupport.h"

namespace {

using namespace linktest;

constexpr const char* kPayoutFile = "20241210000000_HR.txt";
constexpr const char* kRaceFile = "20241211000000_RA.txt";

std::unique_ptr<TfrmLinkImport> MakeWindow(bool central) {
  if (central) return std::make_unique<TfrmJVLink>(nullptr);
  return std::make_unique<TfrmNVLink>(nullptr);
}

void WriteStored(Installation& inst, bool central, const std::string& dataSpec, const std::string& file,
                 const std::string& bytes) {
  const fs::path path = inst.Root(central) / "stored" / dataSpec / file;
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(platform::WriteFileAtomically(path, bytes));
}

class LinkImportErrors : public LinkWindowTest {};

// A payout file, then a race file whose first line does not fit the read buffer: the error
// names the race file, and the payouts before it stay.
TEST_F(LinkImportErrors, ALineBeyondTheBufferNamesItsOwnFile) {
  const struct {
    bool central;
    const char* logLine;
  } cases[] = {
      {true, "JVRead()でエラー発生  -403 （ダウンロードしたファイルが異常（データ内容））"},
      {false, "ExecNVReadChikuseki#NVRead()でエラー発生：-403 （ダウンロードしたファイルが異常（データ内容））"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.central ? "central" : "local");
    Installation inst(false);
    WriteStored(inst, c.central, "RACE", kPayoutFile, tables_test::HRRecord('1', "20241201", 1, 230).text());
    const std::string huge = "RA7" + std::string(platform::kLinkReadBufferSize, '9') + "\r\n";
    WriteStored(inst, c.central, "RACE", kRaceFile, huge + tables_test::RARecord('7', "20241201", 1, "競走").text());
    auto window = MakeWindow(c.central);
    EXPECT_EQ(window->ImportDiffData("RACE"), kImportFailure);
    const auto memo = MemoLines(*window);
    EXPECT_TRUE(HasLine(memo, "> " + std::string(kPayoutFile) + " 1件"));
    EXPECT_TRUE(HasLine(memo, "> " + std::string(kRaceFile) + " エラー-403"));
    EXPECT_FALSE(HasLine(memo, "> " + std::string(kPayoutFile) + " エラー-403"));
    EXPECT_TRUE(HasLine(memo, "読込処理エラーコード = -403"));
    EXPECT_EQ(inst.Count(Db::Race, "払戻"), 1);
    EXPECT_EQ(inst.Count(Db::Race, "レース詳細"), 0);
    EXPECT_EQ(FromTime(c.central, "RACE"), Installation::kFromTime);
    EXPECT_NE(inst.LogText().find(c.logLine), std::string::npos);
  }
}

// A fault at the first read of the second file: the memo names that file, not the one before.
TEST_F(LinkImportErrors, AReadFaultNamesTheFileInHand) {
  Installation inst(false);
  WriteStored(inst, true, "RACE", kPayoutFile, tables_test::HRRecord('1', "20241201", 1, 230).text());
  WriteStored(inst, true, "RACE", kRaceFile, tables_test::RARecord('7', "20241201", 1, "競走").text());
  // Reads: the payout, the end of its file, then the race file's first record.
  inst.WriteLinkIni(true, "[Fault]\r\nRead=3,-502\r\n");
  TfrmJVLink window(nullptr);
  EXPECT_EQ(window.ImportDiffData("RACE"), kImportFailure);
  const auto memo = MemoLines(window);
  EXPECT_TRUE(HasLine(memo, "> " + std::string(kRaceFile) + " エラー-502"));
  EXPECT_FALSE(HasLine(memo, "> " + std::string(kPayoutFile) + " エラー-502"));
}

// Record kinds that are no text reach the memo as escapes, never as raw bytes.
TEST_F(LinkImportErrors, AnUnknownKindIsShownAsPrintableText) {
  const struct {
    const char* file;
    std::string firstLine;
    const char* shown;
  } cases[] = {
      {"20241210000000_X1.txt", "\x82\xa0" "7 unknown\r\n", "(\\x82\\xA0) スキップ"},
      {"20241211000000_X2.txt", std::string("\x01\xff", 2) + "7\r\n", "(\\x01\\xFF) スキップ"},
      {"20241212000000_X3.txt", "ZZ7\r\n", "(ZZ) スキップ"},
  };
  Installation inst(false);
  for (const auto& c : cases) WriteStored(inst, true, "RACE", c.file, c.firstLine + "ZZ7\r\n");
  TfrmJVLink window(nullptr);
  EXPECT_EQ(window.ImportDiffData("RACE"), 0);
  const auto memo = MemoLines(window);
  for (const auto& c : cases) EXPECT_TRUE(HasLine(memo, "> " + std::string(c.file) + " " + c.shown)) << c.file;
  for (const std::string& line : memo) {
    EXPECT_EQ(line.find("\xef\xbf\xbd"), std::string::npos) << "a replacement character: " << line;
  }
}

// A stored from-time that is no "yyyymmddhhnnss" stops the import of its data kind with an
// error entry naming the setting; the link is not asked.
TEST_F(LinkImportErrors, AnInvalidFromTimeIsReportedByItsKey) {
  const struct {
    bool central;
    const char* dataSpec;
    const char* value;
    const char* detail;
  } cases[] = {
      {true, "RACE", "abc", "詳細 : [CurrentInformation] RACE = abc"},
      {true, "DIFN", "", "詳細 : [CurrentInformation] DIFN = "},
      {true, "MING", "20241301000000", "詳細 : [CurrentInformation] MING = 20241301000000"},
      {false, "RACE", "2024120100000", "詳細 : [CurrentInformation] RACENV = 2024120100000"},
      {false, "DIFN", "20241201x00000", "詳細 : [CurrentInformation] DIFNNV = 20241201x00000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.central ? "central " : "local ") + c.dataSpec + "=" + c.value);
    Installation inst;
    if (c.central) {
      inst.config().SetJVFromTime(c.dataSpec, c.value);
    } else {
      inst.config().SetNVFromTime(c.dataSpec, c.value);
    }
    auto window = MakeWindow(c.central);
    EXPECT_EQ(window->ImportDiffData(c.dataSpec), kImportFailure);
    EXPECT_FALSE(fs::exists(inst.Root(c.central) / "save" / "cache")) << "the link was asked";
    EXPECT_EQ(FromTime(c.central, c.dataSpec), c.value);
    const std::string log = inst.LogText();
    const std::string process = std::string(c.central ? "FormJVLink" : "FormNVLink") + " - ImportDiffData";
    EXPECT_NE(log.find("エラー : -900\r\n処理 : " + process + "\r\n内容 : 取得開始日時が不正です\r\n" + c.detail),
              std::string::npos)
        << log;
  }
}

}  // namespace
