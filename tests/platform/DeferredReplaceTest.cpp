// Replacements that wait for a commit point (DeferredReplacements): the files stay as they are
// until Commit, readers find the waiting contents, a failed rename keeps the rest for the next
// Commit, and a kill at any moment leaves each file whole, old or new, never behind the progress
// recorded after a Commit.

#include "platform/DeferredReplace.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::string bytes;
  if (!platform::ReadWholeFile(p, bytes)) return "(unreadable)";
  return bytes;
}

void Put(const fs::path& p, const std::string& bytes) { ASSERT_TRUE(platform::WriteFileAtomically(p, bytes)); }

// The temporaries of the program's pattern in a folder.
std::vector<fs::path> Temporaries(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (platform::IsTemporaryFileName(entry.path().filename().string())) found.push_back(entry.path());
  }
  return found;
}

class DeferredReplace : public ::testing::Test {
 protected:
  TempDir tmp_{"fenlow-deferred"};
  fs::path a_ = tmp_ / "A.DAT";
  fs::path b_ = tmp_ / "B.DAT";
};

}  // namespace

// Until the commit point the files keep their old bytes and the new ones wait in one temporary
// each, with the file's mode; a second write for a file takes the place of the first.
TEST_F(DeferredReplace, FilesStayAsTheyAreUntilTheCommit) {
  Put(a_, "old A\r\n");
  ASSERT_EQ(chmod(a_.c_str(), 0640), 0);
  platform::DeferredReplacements waiting;
  ASSERT_TRUE(waiting.Write(a_, {"first A"}, "\r\n"));
  ASSERT_TRUE(waiting.Write(a_, {"new A", "", "A again"}, "\r\n"));
  ASSERT_TRUE(waiting.Write(b_, {"new B"}, "\n"));
  EXPECT_EQ(Read(a_), "old A\r\n");
  EXPECT_FALSE(fs::exists(b_));
  EXPECT_EQ(Temporaries(tmp_.path()).size(), 2u);
  EXPECT_EQ(waiting.Count(), 2u);
  EXPECT_EQ(waiting.Bytes(), std::string("new A\r\n\r\nA again\r\nnew B\n").size());
  ASSERT_NE(waiting.Waiting(a_), nullptr);
  EXPECT_EQ(Read(*waiting.Waiting(a_)), "new A\r\n\r\nA again\r\n");
  EXPECT_EQ(waiting.Waiting(tmp_ / "C.DAT"), nullptr);

  std::string error;
  ASSERT_TRUE(waiting.Commit(tmp_.path(), &error)) << error;
  EXPECT_EQ(Read(a_), "new A\r\n\r\nA again\r\n");
  EXPECT_EQ(Read(b_), "new B\n");
  struct stat st{};
  ASSERT_EQ(stat(a_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(Temporaries(tmp_.path()).empty());
  EXPECT_EQ(waiting.Count(), 0u);
  EXPECT_EQ(waiting.Bytes(), 0u);
  EXPECT_EQ(waiting.Waiting(a_), nullptr);
  // Nothing waiting: the commit is one sync and nothing else.
  EXPECT_TRUE(waiting.Commit(tmp_.path()));
}

// A file replaced otherwise lets go of its waiting bytes, and a run that ends without its commit
// leaves the old files and no temporary.
TEST_F(DeferredReplace, DroppedOrAbandonedReplacementsLeaveTheOldFiles) {
  Put(a_, "old A");
  Put(b_, "old B");
  {
    platform::DeferredReplacements waiting;
    ASSERT_TRUE(waiting.Write(a_, {"new A"}, "\r\n"));
    ASSERT_TRUE(waiting.Write(b_, {"new B"}, "\r\n"));
    waiting.Drop(a_);
    waiting.Drop(tmp_ / "C.DAT");  // nothing waits for it
    EXPECT_EQ(waiting.Count(), 1u);
    EXPECT_EQ(waiting.Bytes(), 7u);
    EXPECT_EQ(Temporaries(tmp_.path()).size(), 1u);
  }
  EXPECT_EQ(Read(a_), "old A");
  EXPECT_EQ(Read(b_), "old B");
  EXPECT_TRUE(Temporaries(tmp_.path()).empty());
}

// A temporary that cannot be made, or a rename that fails, answers false with the file's name;
// what still waits is put in place by the next commit.
TEST_F(DeferredReplace, AFailureKeepsWhatWaitsForTheNextCommit) {
  platform::DeferredReplacements waiting;
  std::string error;
  EXPECT_FALSE(waiting.Write(tmp_ / "missing" / "A.DAT", {"x"}, "\r\n", &error));
  EXPECT_NE(error.find("missing/A.DAT"), std::string::npos) << error;
  EXPECT_EQ(waiting.Count(), 0u);

  // A folder in the place of one file: its rename fails, whenever it comes.
  const fs::path blocked = tmp_ / "C.DAT";
  fs::create_directory(blocked);
  Put(a_, "old A");
  Put(b_, "old B");
  ASSERT_TRUE(waiting.Write(a_, {"new A"}, "\r\n"));
  ASSERT_TRUE(waiting.Write(blocked, {"new C"}, "\r\n"));
  ASSERT_TRUE(waiting.Write(b_, {"new B"}, "\r\n"));
  EXPECT_FALSE(waiting.Commit(tmp_.path(), &error));
  EXPECT_NE(error.find("C.DAT"), std::string::npos) << error;
  ASSERT_NE(waiting.Waiting(blocked), nullptr);
  EXPECT_EQ(Read(*waiting.Waiting(blocked)), "new C\r\n");
  for (const fs::path& file : {a_, b_}) {
    // Renamed before the failure, or still waiting with the old file in place.
    EXPECT_EQ(Read(file), waiting.Waiting(file) == nullptr ? "new " + file.stem().string() + "\r\n"
                                                           : "old " + file.stem().string());
  }

  fs::remove(blocked);
  ASSERT_TRUE(waiting.Commit(tmp_.path(), &error)) << error;
  EXPECT_EQ(Read(a_), "new A\r\n");
  EXPECT_EQ(Read(b_), "new B\r\n");
  EXPECT_EQ(Read(blocked), "new C\r\n");
  EXPECT_TRUE(Temporaries(tmp_.path()).empty());
}

// A child replaces eight files generation after generation, each generation committed and then
// recorded as done in a progress file, and is killed at a random moment: every file is whole,
// of the recorded generation or the one after it, and after the start-up's removal of
// temporaries nothing else is left.
TEST_F(DeferredReplace, AKillAtAnyMomentLeavesEachFileOldOrNewAndNeverBehindTheProgress) {
  constexpr int kFiles = 8;
  const fs::path progress = tmp_ / "progress";
  // Generation g of file i: about a hundred KB of lines that name both.
  const auto contents = [](int g, int i) {
    std::vector<std::string> lines(1000 + static_cast<std::size_t>(i) * 37,
                                   "generation " + std::to_string(g) + " file " + std::to_string(i) +
                                       std::string(100, static_cast<char>('a' + g % 26)));
    return lines;
  };
  const auto bytesOf = [](const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
  };
  const auto file = [&](int i) { return tmp_ / ("F" + std::to_string(i) + ".DAT"); };
  // Generation 0 is on disk and recorded.
  for (int i = 0; i < kFiles; ++i) Put(file(i), bytesOf(contents(0, i)));
  Put(progress, "0");

  const auto started = std::chrono::steady_clock::now();
  {
    platform::DeferredReplacements once;
    for (int i = 0; i < kFiles; ++i) ASSERT_TRUE(once.Write(tmp_ / "probe.DAT", contents(0, i), "\r\n"));
    ASSERT_TRUE(once.Commit(tmp_.path()));
    fs::remove(tmp_ / "probe.DAT");
  }
  const auto oneGeneration =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<long> delay(0, std::max<long>(3 * oneGeneration.count(), 2000));

  int recorded = 0;
  int mixed = 0;  // kills that fell between two renames of one commit
  for (int round = 0; round < 16; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int g = recorded + 1;; ++g) {
        platform::DeferredReplacements waiting;
        for (int i = 0; i < kFiles; ++i) {
          if (!waiting.Write(file(i), contents(g, i), "\r\n")) _exit(3);
        }
        if (!waiting.Commit(tmp_.path())) _exit(4);
        if (!platform::WriteFileAtomically(progress, std::to_string(g))) _exit(5);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << " status " << status;

    recorded = std::stoi(Read(progress));
    std::vector<int> generations;
    for (int i = 0; i < kFiles; ++i) {
      const std::string now = Read(file(i));
      const int g = now == bytesOf(contents(recorded, i))       ? recorded
                    : now == bytesOf(contents(recorded + 1, i)) ? recorded + 1
                                                                : -1;
      ASSERT_NE(g, -1) << "round " << round << ": file " << i << " is neither of generation " << recorded
                       << " nor of the next";
      generations.push_back(g);
    }
    if (std::count(generations.begin(), generations.end(), recorded) % kFiles != 0) ++mixed;
    platform::RemoveInterruptedTemporaries(tmp_.path(), false, std::chrono::seconds(0));
    EXPECT_TRUE(Temporaries(tmp_.path()).empty());
    // The next child starts from what the disk holds: the files of the recorded generation that
    // it will replace again (written plainly: the child's first sync takes them along).
    for (int i = 0; i < kFiles; ++i) {
      if (generations[static_cast<std::size_t>(i)] == recorded) continue;
      std::ofstream(file(i), std::ios::binary | std::ios::trunc) << bytesOf(contents(recorded, i));
    }
  }
  std::cout << "[          ] " << recorded << " generations recorded, " << mixed
            << " kills fell between two renames of one commit\n";
}
