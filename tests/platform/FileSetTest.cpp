// Sets of files replaced as one (WriteFilesAtomically) and the start-up step that finishes a set
// a kill interrupted: after that step a reader finds every file of a set from the same write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The record as the writer leaves it: a first line, one "temporary<TAB>target" line a file and a
// closing line with the count.
std::string RecordText(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string text = "fenlow file set 1\n";
  for (const auto& [temp, target] : pairs) text += temp + "\t" + target + "\n";
  return text + "end " + std::to_string(pairs.size()) + "\n";
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void MakeOld(const fs::path& p) { fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::minutes(10)); }

// ---- Kills at random moments ---------------------------------------------------------------------

// Six files of a few MB, written over and over by a child process in two alternating generations,
// the child killed at a random moment: once the start-up step has run, all six are of one
// generation, whole, and neither a record nor a set's temporary is left.
TEST(FileSet, AKillAtAnyMomentLeavesOneGenerationAfterTheStartUp) {
  TempDir tmp("fenlow-fileset");
  const fs::path data = tmp / "Data";
  fs::create_directories(data);
  constexpr int kFiles = 6;
  constexpr std::size_t kSize = 2 * 1024 * 1024;
  std::vector<std::pair<fs::path, std::string>> sets[2];
  for (int g = 0; g < 2; ++g) {
    for (int i = 0; i < kFiles; ++i) {
      const char letter = g == 0 ? 'A' : 'B';
      std::string bytes(kSize + static_cast<std::size_t>(i) * 4099, letter);
      bytes.replace(0, 8, std::string("gen ") + letter + " " + std::to_string(i) + "\n");
      sets[g].emplace_back(data / ("ShukeiKettoJRA" + std::string(i < 3 ? "F" : "MF") + std::to_string(i % 3) + ".csv"),
                           std::move(bytes));
    }
  }
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(platform::WriteFilesAtomically(sets[0]));
  // A kill anywhere within about two writes of the set.
  const auto oneWrite =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<long> delay(0, std::max<long>(2 * oneWrite.count(), 1000));

  int finished = 0;
  for (int round = 0; round < 30; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int g = round % 2 == 0 ? 1 : 0;; g = 1 - g) {
        if (!platform::WriteFilesAtomically(sets[g])) _exit(3);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << " status " << status;

    const platform::FileSetRecovery recovery = platform::FinishInterruptedFileSets(data, false);
    EXPECT_TRUE(recovery.problems.empty()) << recovery.problems.front();
    finished += recovery.finished;
    platform::RemoveInterruptedTemporaries(data, false, std::chrono::seconds(0));

    int generation = -1;
    for (int i = 0; i < kFiles; ++i) {
      const std::string now = Read(sets[0][static_cast<std::size_t>(i)].first);
      const int g = now == sets[0][static_cast<std::size_t>(i)].second   ? 0
                    : now == sets[1][static_cast<std::size_t>(i)].second ? 1
                                                                         : -2;
      ASSERT_NE(g, -2) << "round " << round << ": file " << i << " is no whole file of either write";
      if (generation == -1) generation = g;
      EXPECT_EQ(g, generation) << "round " << round << ": file " << i << " is of the other write";
    }
    EXPECT_EQ(Names(data).size(), static_cast<std::size_t>(kFiles)) << "round " << round;
  }
  // How many kills came while a set was being renamed (and so needed the start-up step).
  std::cout << "[          ] " << finished << " of 30 kills fell between the record and its removal\n";
}

// ---- Records that are not used ---------------------------------------------------------------

class FileSetRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(data_ / "sub");
    Write(data_ / "F.csv", "old F");
    Write(data_ / "MF.csv", "old MF");
  }
  fs::path Record(const std::string& text) {
    const fs::path record = data_ / ".F.csv.Ab12Cd.fileset";
    Write(record, text);
    return record;
  }
  // Nothing was renamed, the record is set aside once and reported once.
  void ExpectRefused(const fs::path& record, const std::string& what) {
    SCOPED_TRACE(what);
    const platform::FileSetRecovery first = platform::FinishInterruptedFileSets(data_, true);
    EXPECT_EQ(first.finished, 0);
    ASSERT_EQ(first.problems.size(), 1u);
    EXPECT_NE(first.problems[0].find(record.string()), std::string::npos) << first.problems[0];
    EXPECT_NE(first.problems[0].find("どのファイルも置き換えていません"), std::string::npos) << first.problems[0];
    EXPECT_EQ(Read(data_ / "F.csv"), "old F");
    EXPECT_EQ(Read(data_ / "MF.csv"), "old MF");
    EXPECT_FALSE(fs::exists(record));
    EXPECT_TRUE(fs::exists(record.string() + "-broken"));
    const platform::FileSetRecovery again = platform::FinishInterruptedFileSets(data_, true);
    EXPECT_TRUE(again.problems.empty());
    fs::remove(record.string() + "-broken");
  }

  TempDir tmp_{"fenlow-fileset"};
  fs::path data_ = tmp_ / "Data";
};

// A record can only finish a write of its own kind: ".<name>.XXXXXX" renamed over "<name>" in
// the same folder, inside the folder searched. Anything else in it, in any line, and the whole
// record renames nothing.
TEST_F(FileSetRecord, ARecordNamingAnythingButATemporaryAndItsTargetIsRefused) {
  const std::string d = data_.string();
  Write(data_ / ".MF.csv.Zz9Yy8", "new MF");
  Write(data_ / "sub" / ".F.csv.Ab12Cd", "new F");
  Write(data_ / "new.csv", "new F");
  Write(data_ / ".other.csv.Ab12Cd", "new F");
  Write(tmp_ / ".F.csv.Ab12Cd", "new F");
  const std::pair<std::string, std::string> good{d + "/.MF.csv.Zz9Yy8", d + "/MF.csv"};

  // The temporary in another folder than its target (below it, above it, or through "..").
  ExpectRefused(Record(RecordText({good, {d + "/sub/.F.csv.Ab12Cd", d + "/F.csv"}})), "folder below");
  ExpectRefused(Record(RecordText({good, {tmp_.path().string() + "/.F.csv.Ab12Cd", d + "/F.csv"}})), "folder above");
  ExpectRefused(Record(RecordText({good, {d + "/sub/../.F.csv.Ab12Cd", d + "/F.csv"}})), "dot-dot");
  ExpectRefused(Record(RecordText({good, {"Data/.F.csv.Ab12Cd", "Data/F.csv"}})), "relative");
  // A temporary and its target outside the folder searched.
  ExpectRefused(Record(RecordText({good, {tmp_.path().string() + "/.F.csv.Ab12Cd", tmp_.path().string() + "/F.csv"}})),
                "outside");
  EXPECT_FALSE(fs::exists(tmp_ / "F.csv"));
  // A file that is no temporary, or the temporary of another file.
  ExpectRefused(Record(RecordText({good, {d + "/new.csv", d + "/F.csv"}})), "plain file");
  ExpectRefused(Record(RecordText({good, {d + "/.other.csv.Ab12Cd", d + "/F.csv"}})), "another file's temporary");
  // A temporary that is a symbolic link.
  fs::create_symlink(data_ / "new.csv", data_ / ".F.csv.Lnk123");
  ExpectRefused(Record(RecordText({good, {d + "/.F.csv.Lnk123", d + "/F.csv"}})), "symbolic link");
  // Unreadable lines: a cut record, a missing first line, a count that does not match, a line
  // without its tab, a bad escape.
  const std::string whole = RecordText({good});
  ExpectRefused(Record(whole.substr(0, whole.size() - 4)), "cut");
  ExpectRefused(Record(whole.substr(whole.find('\n') + 1)), "no first line");
  ExpectRefused(Record("fenlow file set 1\n" + good.first + "\t" + good.second + "\nend 2\n"), "count");
  ExpectRefused(Record("fenlow file set 1\n" + good.first + " " + good.second + "\nend 1\n"), "no tab");
  ExpectRefused(Record("fenlow file set 1\n" + good.first + "%G1\t" + good.second + "\nend 1\n"), "escape");
  ExpectRefused(Record(""), "empty");
  // Through all of it the temporaries stayed where they were.
  EXPECT_EQ(Read(data_ / ".MF.csv.Zz9Yy8"), "new MF");
  EXPECT_EQ(Read(data_ / "sub" / ".F.csv.Ab12Cd"), "new F");
}

// ---- Records that are finished ---------------------------------------------------------------

// Killed after some of the renames: the rest are made, the record goes.
TEST_F(FileSetRecord, ASetKilledHalfWayThroughItsRenamesIsFinished) {
  const std::string d = data_.string();
  Write(data_ / "K.csv", "old K");
  Write(data_ / "X.csv", "old X");
  // F and MF were renamed before the kill; K and X were not.
  Write(data_ / "F.csv", "new F");
  Write(data_ / "MF.csv", "new MF");
  Write(data_ / ".K.csv.Kk1111", "new K");
  Write(data_ / ".X.csv.Xx2222", "new X");
  const fs::path record = Record(RecordText({{d + "/.F.csv.Ab12Cd", d + "/F.csv"},
                                             {d + "/.MF.csv.Mm3333", d + "/MF.csv"},
                                             {d + "/.K.csv.Kk1111", d + "/K.csv"},
                                             {d + "/.X.csv.Xx2222", d + "/X.csv"}}));
  const platform::FileSetRecovery recovery = platform::FinishInterruptedFileSets(data_, false);
  EXPECT_EQ(recovery.finished, 1);
  EXPECT_TRUE(recovery.problems.empty());
  for (const char* name : {"F", "MF", "K", "X"})
    EXPECT_EQ(Read(data_ / (std::string(name) + ".csv")), std::string("new ") + name);
  EXPECT_EQ(Names(data_), (std::vector<std::string>{"F.csv", "K.csv", "MF.csv", "X.csv", "sub"}));
  EXPECT_FALSE(fs::exists(record));
}

// A record its writer still holds (a set being renamed by a running process) is left alone; once
// the writer is gone it is finished.
TEST_F(FileSetRecord, ARecordItsWriterStillHoldsIsLeftAlone) {
  const std::string d = data_.string();
  Write(data_ / ".F.csv.Ab12Cd", "new F");
  Write(data_ / ".MF.csv.Mm3333", "new MF");
  const fs::path record =
      Record(RecordText({{d + "/.F.csv.Ab12Cd", d + "/F.csv"}, {d + "/.MF.csv.Mm3333", d + "/MF.csv"}}));
  const int held = open(record.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const platform::FileSetRecovery busy = platform::FinishInterruptedFileSets(data_, false);
  EXPECT_EQ(busy.finished, 0);
  EXPECT_TRUE(busy.problems.empty());
  EXPECT_EQ(Read(data_ / "F.csv"), "old F");
  EXPECT_TRUE(fs::exists(record));
  close(held);
  EXPECT_EQ(platform::FinishInterruptedFileSets(data_, false).finished, 1);
  EXPECT_EQ(Read(data_ / "F.csv"), "new F");
  EXPECT_EQ(Read(data_ / "MF.csv"), "new MF");
}

// The start-up step of a program folder finishes the sets before it removes temporaries, however
// old the temporaries a record needs are; it reports a damaged record and removes what belongs
// to no set.
TEST_F(FileSetRecord, TheStartUpFinishesSetsBeforeItRemovesTemporaries) {
  const std::string d = data_.string();
  Write(data_ / ".F.csv.Ab12Cd", "new F");
  Write(data_ / ".MF.csv.Mm3333", "new MF");
  const fs::path record =
      Record(RecordText({{d + "/.F.csv.Ab12Cd", d + "/F.csv"}, {d + "/.MF.csv.Mm3333", d + "/MF.csv"}}));
  const fs::path damaged = data_ / "sub" / ".G.csv.Gg4444.fileset";
  Write(damaged, "fenlow file set 1\n");
  const fs::path leftOver = tmp_ / ".fenloW.ini.Qq5555";
  Write(leftOver, "half");
  for (const fs::path& p : {data_ / ".F.csv.Ab12Cd", data_ / ".MF.csv.Mm3333", leftOver}) MakeOld(p);

  const std::vector<std::string> problems = platform::RecoverInterruptedWrites(tmp_.path());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find(damaged.string()), std::string::npos) << problems[0];
  EXPECT_EQ(Read(data_ / "F.csv"), "new F");
  EXPECT_EQ(Read(data_ / "MF.csv"), "new MF");
  EXPECT_FALSE(fs::exists(record));
  EXPECT_FALSE(fs::exists(leftOver));
  EXPECT_EQ(Names(data_ / "sub"), std::vector<std::string>{".G.csv.Gg4444.fileset-broken"});
  EXPECT_TRUE(platform::RecoverInterruptedWrites(tmp_.path()).empty());
}

// A set written whole leaves nothing but its files; a single file needs no record; a set that
// cannot be written leaves neither a record nor a temporary.
TEST_F(FileSetRecord, AWriteLeavesNoRecordBehind) {
  ASSERT_TRUE(platform::WriteFilesAtomically({{data_ / "F.csv", "new F"}, {data_ / "sub" / "K.csv", "new K"}}));
  EXPECT_EQ(Names(data_), (std::vector<std::string>{"F.csv", "MF.csv", "sub"}));
  EXPECT_EQ(Names(data_ / "sub"), std::vector<std::string>{"K.csv"});
  std::string error;
  EXPECT_FALSE(
      platform::WriteFilesAtomically({{data_ / "F.csv", "newer F"}, {data_ / "missing" / "MF.csv", "x"}}, &error));
  EXPECT_EQ(Read(data_ / "F.csv"), "new F");
  EXPECT_EQ(Names(data_), (std::vector<std::string>{"F.csv", "MF.csv", "sub"}));
  EXPECT_TRUE(platform::IsFileSetRecordName(".F.csv.Ab12Cd.fileset"));
  EXPECT_FALSE(platform::IsFileSetRecordName(".F.csv.Ab12Cd.fileset-broken"));
  EXPECT_FALSE(platform::IsFileSetRecordName("F.csv.fileset"));
  EXPECT_FALSE(platform::IsTemporaryFileName(".F.csv.Ab12Cd.fileset-broken"));
}

}  // namespace
