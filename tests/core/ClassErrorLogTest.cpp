/*
 * Exercises the error log through the file it leaves on disk and the boxes it raises. Each test
 * pins the clock, builds a TErrorLog on a temporary folder, adds entries and compares the day's
 * file, either as raw Shift-JIS bytes or converted to UTF-8. Boxes go to a scripted dialog service
 * that records them, so a test can count them and compare their texts. Most tests keep the log in
 * an inner block, so that it is destroyed before the file is read; the last one reads while it
 * still lives.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/ClassErrorLog.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "platform/UserError.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using platform::Clock;
using platform::MakeDateTime;

namespace {

class ClassErrorLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hour is below ten on purpose: expected texts show 9:05:03, with no leading zero on the
    // hour but with one on minutes and seconds.
    Clock::SetNowForTest(MakeDateTime(2024, 3, 9, 9, 5, 3));
    // The log does not make this folder itself; without it nothing reaches the disk, as the
    // missing folder test shows.
    fs::create_directories(tmp_.path() / "Log");
  }
  // The fixed time is shared by the whole process and would carry over into later tests.
  void TearDown() override { Clock::ReleaseForTest(); }

  // The name is spelled out here instead of being asked from the log: "20240309" gives
  // Log/Log20240309.txt.
  fs::path LogFile(const char* yyyymmdd) const {
    return tmp_.path() / "Log" / (std::string("Log") + yyyymmdd + ".txt");
  }
  // A failed read marks the test as failed but does not stop it; the caller then compares whatever
  // was read.
  std::string RawFile(const char* yyyymmdd) const {
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(LogFile(yyyymmdd), bytes)) << yyyymmdd;
    return bytes;
  }
  std::string FileText(const char* yyyymmdd) const { return platform::SjisToUtf8(RawFile(yyyymmdd)); }

  TempDir tmp_{"fenlow-log"};
  platform::ScopedScriptedDialogs dialogs_;
};

}  // namespace

TEST_F(ClassErrorLog, SecondStartOnTheSameDayContinuesTheDaysFile) {
  {
    TErrorLog log(tmp_.path());
    log.AddLine("アプリケーション起動");
  }
  // Only the time of day moves, so the second log has to append to the file the first one left.
  Clock::SetNowForTest(MakeDateTime(2024, 3, 9, 21, 40, 0));
  {
    TErrorLog log(tmp_.path());
    log.AddTaggedLine("メインフォーム", "「オプション」起動");
  }
  const std::string firstDay =
      "2024/03/09 9:05:03 アプリケーション起動\r\n"
      "2024/03/09 21:40:00 [メインフォーム] 「オプション」起動\r\n";
  EXPECT_EQ(FileText("20240309"), firstDay);

  // The next day starts a file of its own and leaves the old one alone.
  Clock::SetNowForTest(MakeDateTime(2024, 3, 10, 8, 0, 0));
  {
    TErrorLog log(tmp_.path());
    log.AddLine("アプリケーション起動");
  }
  EXPECT_EQ(FileText("20240310"), "2024/03/10 8:00:00 アプリケーション起動\r\n");
  EXPECT_EQ(FileText("20240309"), firstDay);
}

// The file is chosen when the log is constructed, while each entry takes its stamp from the clock
// at the moment it is added.
TEST_F(ClassErrorLog, RunAcrossMidnightStaysInTheStartDaysFile) {
  Clock::SetNowForTest(MakeDateTime(2024, 3, 9, 23, 50, 0));
  {
    TErrorLog log(tmp_.path());
    log.AddLine("開始");
    Clock::SetNowForTest(MakeDateTime(2024, 3, 10, 0, 0, 0));
    log.AddLine("午前零時");
    Clock::AdvanceForTest(std::chrono::minutes(10));
    log.WriteErrorQuiet(-900, "処理", "内容", "詳細");
  }
  // Two entries carry the date of 10 March, yet no file exists for that day.
  EXPECT_FALSE(fs::exists(LogFile("20240310")));
  // At exactly midnight the time is left out.
  EXPECT_EQ(FileText("20240309"),
            "2024/03/09 23:50:00 開始\r\n"
            "2024/03/10 午前零時\r\n"
            "2024/03/10 0:10:00 エラー : -900\r\n処理 : 処理\r\n内容 : 内容\r\n詳細 : 詳細\r\n");
}

TEST_F(ClassErrorLog, ErrorBoxOnlyWhileTheDialogFlagIsOnButTheEntryIsAlwaysWritten) {
  {
    TErrorLog log(tmp_.path());
    // An hourglass is put up first so that the depth of 0 checked below proves the box took it
    // down.
    dialogs_->BeginWaitCursor();
    log.WriteError(-999, "RaceClass - 読込", "Access violation", "開催日 = 20240309");
    ASSERT_EQ(dialogs_->boxes().size(), 1u);
    const platform::RecordedBox& box = dialogs_->boxes()[0];
    EXPECT_EQ(box.text,
              "エラー : -999\r\n処理 : RaceClass - 読込\r\n内容 : Access violation\r\n"
              "詳細 : 開催日 = 20240309");
    EXPECT_EQ(box.icon, platform::MsgIcon::Error);
    EXPECT_EQ(box.buttons, platform::MsgButtons::Ok);
    EXPECT_EQ(dialogs_->waitDepth(), 0) << "the hourglass must not sit over the box";

    // The flag is still on here, so it is the quiet call itself that suppresses the box.
    log.WriteErrorQuiet(-1, "quiet", "", "");
    // SetShowDialog answers the log itself, which lets the calls below be chained.
    EXPECT_EQ(&log.SetShowDialog(0), &log);
    log.WriteError(-2, "off", "", "");
    EXPECT_EQ(dialogs_->boxes().size(), 1u);

    log.SetShowDialog(1).WriteError(-3, "on again", "", "");
    EXPECT_EQ(dialogs_->boxes().size(), 2u);
  }
  const std::string text = FileText("20240309");
  // The line end belongs to the pattern, so a code cannot match as the beginning of a longer one.
  for (const char* code : {"エラー : -999\r\n", "エラー : -1\r\n", "エラー : -2\r\n", "エラー : -3\r\n"}) {
    EXPECT_NE(text.find(code), std::string::npos) << code;
  }
}

// An exception's text for the user is the box; the system's words it keeps beside it are in the
// file only.
TEST_F(ClassErrorLog, AnExceptionsDetailIsLoggedButNotShown) {
  {
    TErrorLog log(tmp_.path());
    log.WriteException(-999, "オプション設定 - 認証IDレジストリ登録",
                       platform::UserError("鍵ファイルを作成できませんでした。", "cannot write: File too large"));
    // A plain exception has only its what() text, which becomes the content; the detail stays
    // empty.
    log.WriteException(-1, "処理", std::runtime_error("壊れたレコード"));
    log.SetShowDialog(0).WriteException(-2, "off", platform::UserError("表示しない", "quiet"));
  }
  ASSERT_EQ(dialogs_->boxes().size(), 2u);
  // The detail label is kept in the box with nothing after it, although the file has the system's
  // words there.
  EXPECT_EQ(dialogs_->boxes()[0].text,
            "エラー : -999\r\n処理 : オプション設定 - 認証IDレジストリ登録\r\n"
            "内容 : 鍵ファイルを作成できませんでした。\r\n詳細 : ");
  EXPECT_EQ(dialogs_->boxes()[1].text, "エラー : -1\r\n処理 : 処理\r\n内容 : 壊れたレコード\r\n詳細 : ");
  const std::string text = FileText("20240309");
  EXPECT_NE(text.find("内容 : 鍵ファイルを作成できませんでした。\r\n詳細 : cannot write: File too large\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("内容 : 表示しない\r\n詳細 : quiet\r\n"), std::string::npos) << text;
}

TEST_F(ClassErrorLog, EmptyContentAndDetailKeepAllFourLabels) {
  {
    TErrorLog log(tmp_.path());
    log.SetShowDialog(0).WriteError(-900, "ClassTablesJV - ReflectRA", "", "");
  }
  EXPECT_EQ(FileText("20240309"),
            "2024/03/09 9:05:03 エラー : -900\r\n"
            "処理 : ClassTablesJV - ReflectRA\r\n"
            "内容 : \r\n"
            "詳細 : \r\n");
}

TEST_F(ClassErrorLog, JapaneseTextIsShiftJisOnDiskWithCrLf) {
  {
    TErrorLog log(tmp_.path());
    log.AddTaggedLine("中央競馬データ取込", "①～③ ｶﾅ");
  }
  const std::string raw = RawFile("20240309");
  // Circled digits are two bytes each in code page 932 (① is 87 40), half-width kana one byte each
  // (ｶ is B6).
  EXPECT_EQ(raw, "2024/03/09 9:05:03 [\x92\x86\x89\x9b\x8b\xa3\x94\x6e\x83\x66\x81\x5b\x83\x5e"
                 "\x8e\xe6\x8d\x9e] \x87\x40\x81\x60\x87\x42 \xb6\xc5\r\n");
}

TEST_F(ClassErrorLog, EarlierLinesThatDoNotConvertAreKeptAsTheyAre) {
  // 0xFF is no byte of code page 932; the line must survive the rewrite untouched.
  const std::string earlier = "2024/03/09 8:00:00 \x83\x65\x83\x58\x83\x67\r\n2024/03/09 8:01:00 bad\xFF\xFE\r\n";
  ASSERT_TRUE(platform::WriteFileAtomically(LogFile("20240309"), earlier));
  {
    TErrorLog log(tmp_.path());
    log.AddLine("続き");
  }
  // Compared as raw bytes, because the earlier line holds bytes that have no converted form.
  EXPECT_EQ(RawFile("20240309"), earlier + "2024/03/09 9:05:03 \x91\xb1\x82\xab\r\n");
}

// The content literal is split before the b because a hex escape takes in every hex digit that
// follows it.
TEST_F(ClassErrorLog, TextThatCodePage932CannotHoldIsWrittenWithQuestionMarks) {
  {
    TErrorLog log(tmp_.path());
    // An emoji, a broken UTF-8 sequence and a lone lead byte at the end.
    log.WriteErrorQuiet(-999, "例外", "a\xF0\x9F\x98\x80" "b\xE3\x81z", "末尾\xE3");
  }
  // Each broken piece becomes one question mark, not one per byte: the four-byte emoji, the two
  // bytes E3 81 and the final E3 give one each.
  EXPECT_EQ(FileText("20240309"),
            "2024/03/09 9:05:03 エラー : -999\r\n処理 : 例外\r\n内容 : a?b?z\r\n詳細 : 末尾?\r\n");
}

TEST_F(ClassErrorLog, MissingFolderIsAnEmptyStartAndAnUnreadableFileRaises) {
  fs::remove(tmp_.path() / "Log");
  {
    TErrorLog log(tmp_.path());
    log.AddLine("no folder");
  }  // nowhere to write: reported, never thrown out of the destructor
  EXPECT_FALSE(fs::exists(tmp_.path() / "Log"));

  // A path that exists but cannot be read is treated differently from a missing one: the
  // constructor throws instead of starting empty.
  fs::create_directories(LogFile("20240309"));  // a folder where the day's file should be
  EXPECT_THROW(TErrorLog log(tmp_.path()), std::runtime_error);
}

// GetLogFileName works from the current date, so after midnight it names a file this log is not
// writing to.
TEST_F(ClassErrorLog, LogFileNameFollowsTodayWhileTheFileKeepsTheStartDay) {
  TErrorLog log(tmp_.path());
  EXPECT_EQ(log.GetLogFileName(), LogFile("20240309"));
  Clock::SetNowForTest(MakeDateTime(2025, 1, 2, 0, 0, 1));
  EXPECT_EQ(log.GetLogFileName(), LogFile("20250102"));
}

TEST_F(ClassErrorLog, EachItemIsOnDiskAsItIsMade) {
  // An older file cut off in its last line (a crash while it was written) gets its line end.
  ASSERT_TRUE(platform::WriteFileAtomically(LogFile("20240309"), "2024/03/09 8:00:00 torn"));
  // No inner block here: the log must still be alive when the file is read.
  TErrorLog log(tmp_.path());
  log.AddLine("アプリケーション起動");
  log.WriteErrorQuiet(-900, "処理", "内容", "詳細");
  // Read while the log lives: a crash now keeps both items.
  EXPECT_EQ(FileText("20240309"),
            "2024/03/09 8:00:00 torn\r\n2024/03/09 9:05:03 アプリケーション起動\r\n"
            "2024/03/09 9:05:03 エラー : -900\r\n処理 : 処理\r\n内容 : 内容\r\n詳細 : 詳細\r\n");
}
