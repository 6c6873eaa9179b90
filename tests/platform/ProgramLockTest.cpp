// One program per program folder, between real processes: a program holds its folder's lock
// exclusively, a second program on the folder is refused at once, the updater is refused under a
// program and a program during an update, and the kernel drops the lock however a holder ends.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/ProgramLock.h"
#include "tests/platform/LockHolderProcess.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using platform::ProgramLock;
using platform::ProgramLockResult;

namespace {

class ProgramLockTest : public ::testing::Test {
 protected:
  TempDir dir_{"fenlow-lock"};
  fs::path folder_ = dir_.path();
};

}  // namespace

TEST_F(ProgramLockTest, ASecondProgramOnTheFolderIsRefusedAtOnce) {
  LockHolderProcess first(folder_);
  ASSERT_EQ(first.answer(), "Held");
  EXPECT_TRUE(platform::IsProgramRunning(folder_));

  ProgramLock second;
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(second.HoldForProgram(folder_), ProgramLockResult::Running);
  // Refused, not waiting for the first to end.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
  // Nor does a third process get it.
  LockHolderProcess third(folder_);
  EXPECT_EQ(third.answer(), "Running");

  // Once the first has ended the folder is free.
  first.Release();
  EXPECT_EQ(second.HoldForProgram(folder_), ProgramLockResult::Held);
  LockHolderProcess fourth(folder_);
  EXPECT_EQ(fourth.answer(), "Running");
  second.Release();
  EXPECT_FALSE(platform::IsProgramRunning(folder_));
}

TEST_F(ProgramLockTest, AKilledProgramLeavesTheFolderFree) {
  LockHolderProcess crashed(folder_);
  ASSERT_EQ(crashed.answer(), "Held");
  crashed.Kill();
  EXPECT_FALSE(platform::IsProgramRunning(folder_));
  ProgramLock next;
  EXPECT_EQ(next.HoldForProgram(folder_), ProgramLockResult::Held);
}

TEST_F(ProgramLockTest, TheUpdaterIsRefusedUnderARunningProgram) {
  LockHolderProcess program(folder_);
  ASSERT_EQ(program.answer(), "Held");
  ProgramLock update;
  EXPECT_FALSE(update.HoldForUpdate(folder_));
  EXPECT_TRUE(platform::IsProgramRunning(folder_));
  program.Release();
  EXPECT_FALSE(platform::IsProgramRunning(folder_));
  EXPECT_TRUE(update.HoldForUpdate(folder_));
}

TEST_F(ProgramLockTest, AStartDuringAnUpdateIsRefusedAsAnUpdate) {
  LockHolderProcess update(folder_, LockHolderProcess::As::Update);
  ASSERT_EQ(update.answer(), "Held");
  EXPECT_TRUE(platform::IsProgramRunning(folder_));
  ProgramLock program;
  EXPECT_EQ(program.HoldForProgram(folder_), ProgramLockResult::Updating);
  // A second update is refused as well.
  ProgramLock second;
  EXPECT_FALSE(second.HoldForUpdate(folder_));
  // The refused tries took nothing: once the update has ended the program starts.
  update.Release();
  EXPECT_EQ(program.HoldForProgram(folder_), ProgramLockResult::Held);
}

TEST_F(ProgramLockTest, AStartWhileTheUpdaterHoldsTheFolderInThisProcess) {
  ProgramLock update;
  ASSERT_TRUE(update.HoldForUpdate(folder_));
  LockHolderProcess program(folder_);
  EXPECT_EQ(program.answer(), "Updating");
  update.Release();
  LockHolderProcess later(folder_);
  EXPECT_EQ(later.answer(), "Held");
}

TEST_F(ProgramLockTest, AFolderWithoutRoomForTheLockFileIsUnavailable) {
  ProgramLock lock;
  std::string why;
  EXPECT_EQ(lock.HoldForProgram(folder_ / "missing", &why), ProgramLockResult::Unavailable);
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(lock.HoldForUpdate(folder_ / "missing"));
  EXPECT_FALSE(platform::IsProgramRunning(folder_ / "missing"));
}

TEST_F(ProgramLockTest, TheLockFileItselfIsKept) {
  {
    ProgramLock lock;
    ASSERT_EQ(lock.HoldForProgram(folder_), ProgramLockResult::Held);
    EXPECT_TRUE(fs::exists(folder_ / platform::kProgramLockFile));
  }
  // An ended holder leaves the file (an empty file, nothing in it to go stale) and no lock.
  EXPECT_TRUE(fs::exists(folder_ / platform::kProgramLockFile));
  EXPECT_FALSE(platform::IsProgramRunning(folder_));
}
