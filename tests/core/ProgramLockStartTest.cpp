// The program's start on a folder another process holds: a second program on the folder (a real
// second process) is refused in one error box naming the folder; an unattended start (autose,
// autobe) is refused on standard error and in the day's error log instead, with no box.

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "frame/FormMainEntry.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ProgramLock.h"
#include "platform/ScriptedDialogService.h"
#include "tests/platform/LockHolderProcess.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using platform::Clock;
using platform::MsgIcon;

namespace {

// What is written to standard error while it lives.
class CapturedStandardError {
 public:
  explicit CapturedStandardError(const fs::path& file) : file_(file) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ::dup2(::fileno(f), STDERR_FILENO);
    std::fclose(f);
  }
  ~CapturedStandardError() { Stop(); }
  std::string Text() {
    Stop();
    std::string bytes;
    platform::ReadWholeFile(file_, bytes);
    return bytes;
  }

 private:
  void Stop() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  fs::path file_;
  int saved_ = -1;
};

class ProgramLockStart : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::SetNowForTest(platform::MakeDateTime(2024, 3, 9, 9, 5, 3));
    fs::create_directories(folder_);
  }
  void TearDown() override { Clock::ReleaseForTest(); }

  std::string Running() const {
    return "プログラムフォルダ「" + folder_.string() +
           "」のフェンロウは既に起動しています。\r\n同じフォルダでは一つしか起動できません。";
  }
  std::string LogText() const {
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(folder_ / "Log/Log20240309.txt", bytes));
    return platform::SjisToUtf8(bytes);
  }

  TempDir dir_{"fenlow-lockstart"};
  fs::path folder_ = dir_.path() / "home";
  platform::ScopedScriptedDialogs dialogs_;
};

}  // namespace

TEST_F(ProgramLockStart, ASecondStartOnTheFolderIsRefusedInOneBox) {
  LockHolderProcess first(folder_);
  ASSERT_EQ(first.answer(), "Held");

  platform::ProgramLock lock;
  EXPECT_FALSE(HoldProgramFolder(lock, folder_, ""));
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, Running());
  EXPECT_EQ(dialogs_->boxes()[0].icon, MsgIcon::Error);
  // The refused start made nothing in the folder.
  EXPECT_FALSE(fs::exists(folder_ / "Log"));
  // Nor took anything: the first still holds the folder, and once it has ended a start gets it.
  LockHolderProcess third(folder_);
  EXPECT_EQ(third.answer(), "Running");
  first.Release();
  dialogs_->ClearBoxes();
  EXPECT_TRUE(HoldProgramFolder(lock, folder_, ""));
  EXPECT_TRUE(dialogs_->boxes().empty());
}

TEST_F(ProgramLockStart, AnUnattendedStartIsRefusedOnStandardErrorAndInTheDaysLog) {
  LockHolderProcess first(folder_);
  ASSERT_EQ(first.answer(), "Held");
  // The running program's log of the day is continued.
  const std::string earlier = "2024/03/09 8:00:00 アプリケーション起動\r\n";
  fs::create_directories(folder_ / "Log");
  ASSERT_TRUE(platform::WriteFileAtomically(folder_ / "Log/Log20240309.txt", platform::Utf8ToSjis(earlier)));

  std::string expectedLog = earlier;
  for (const char* parameter : {"autose", "autobe"}) {
    platform::ProgramLock lock;
    CapturedStandardError err(dir_.path() / (std::string("stderr-") + parameter));
    EXPECT_FALSE(HoldProgramFolder(lock, folder_, parameter));
    EXPECT_EQ(err.Text(), "fenlow: プログラムフォルダ「" + folder_.string() +
                              "」のフェンロウは既に起動しています。\n同じフォルダでは一つしか起動できません。\n")
        << parameter;
    expectedLog += "2024/03/09 9:05:03 エラー : -999\r\n処理 : メインフォーム - 起動処理\r\n内容 : " + Running() +
                   "\r\n詳細 : 起動パラメータ : " + parameter + "\r\n";
    EXPECT_EQ(LogText(), expectedLog) << parameter;
  }
  EXPECT_TRUE(dialogs_->boxes().empty());
}

TEST_F(ProgramLockStart, AStartDuringAnUpdateIsRefusedAsAnUpdate) {
  LockHolderProcess update(folder_, LockHolderProcess::As::Update);
  ASSERT_EQ(update.answer(), "Held");
  platform::ProgramLock lock;
  EXPECT_FALSE(HoldProgramFolder(lock, folder_, ""));
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "プログラムフォルダ「" + folder_.string() +
                                           "」はアップデート中です。\r\nアップデートが終わってから起動して下さい。");
}

TEST_F(ProgramLockStart, AStartThatHoldsTheFolderKeepsOthersOut) {
  platform::ProgramLock lock;
  CapturedStandardError err(dir_.path() / "stderr");
  ASSERT_TRUE(HoldProgramFolder(lock, folder_, "autose"));
  EXPECT_EQ(err.Text(), "");
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_FALSE(fs::exists(folder_ / "Log"));
  // A second program and the updater, each a process of its own.
  LockHolderProcess second(folder_);
  EXPECT_EQ(second.answer(), "Running");
  LockHolderProcess update(folder_, LockHolderProcess::As::Update);
  EXPECT_EQ(update.answer(), "Refused");
}

TEST_F(ProgramLockStart, AFolderWhoseLockCannotBeUsedIsRefused) {
  platform::ProgramLock lock;
  // A folder in the lock file's place: it cannot be opened for locking.
  fs::create_directories(folder_ / platform::kProgramLockFile);
  EXPECT_FALSE(HoldProgramFolder(lock, folder_, ""));
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  const std::string& text = dialogs_->boxes()[0].text;
  EXPECT_EQ(text.rfind("プログラムフォルダ「" + folder_.string() + "」のロックファイル「fenlow.lock」を使えません（", 0), 0u)
      << text;
  EXPECT_NE(text.find("）。\r\n二重起動を防げないため、起動できません。"), std::string::npos) << text;
}
