#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {
std::atomic<int> umaskCalls{0};
}  // namespace

// Every umask call of this test program passes here and is counted: writing a file must not
// change the process's umask, not even for a moment, since other threads create files too.
extern "C" mode_t umask(mode_t mask) noexcept {
  ++umaskCalls;
  return static_cast<mode_t>(syscall(SYS_umask, mask));
}

namespace {

unsigned Mode(const fs::path& p) {
  struct stat st{};
  EXPECT_EQ(stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// Sets the process's umask for one test and puts the old one back.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) { umaskCalls = 0; }
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

std::string Read(const fs::path& p) {
  std::string bytes;
  EXPECT_TRUE(platform::ReadWholeFile(p, bytes)) << p;
  return bytes;
}

// Nothing but the written file is left in the folder.
void ExpectOnly(const fs::path& folder, const fs::path& file) {
  for (const auto& entry : fs::directory_iterator(folder)) EXPECT_EQ(entry.path(), file);
}

struct ModeCase {
  mode_t umask;
  unsigned existing;  // mode of the file replaced; 0 for none
  unsigned asked;     // mode the caller passes; 0 for none
  unsigned expected;
};

void PrintTo(const ModeCase& c, std::ostream* out) {
  *out << std::oct << "umask 0" << c.umask << ", existing 0" << c.existing << ", asked 0" << c.asked << std::dec;
}

class AtomicFileMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(AtomicFileMode, Mode) {
  const ModeCase& c = GetParam();
  TempDir tmp("fenlow-atomic");
  const fs::path file = tmp / "Config.ini";
  if (c.existing != 0) {
    ASSERT_TRUE(platform::WriteFileAtomically(file, "old"));
    fs::permissions(file, static_cast<fs::perms>(c.existing));
  }
  ScopedUmask mask(c.umask);
  std::string error;
  ASSERT_TRUE(platform::WriteFileAtomically(file, "new\r\n", &error, c.asked)) << error;
  EXPECT_EQ(Mode(file), c.expected);
  EXPECT_EQ(Read(file), "new\r\n");
  ExpectOnly(tmp.path(), file);
  EXPECT_EQ(umaskCalls, 0);
}

// A new file gets what any new file gets under the umask; a replaced file keeps its mode; a mode
// the caller passes wins over both.
INSTANTIATE_TEST_SUITE_P(Cases, AtomicFileMode,
                         ::testing::Values(ModeCase{022, 0, 0, 0644}, ModeCase{027, 0, 0, 0640},
                                           ModeCase{077, 0, 0, 0600}, ModeCase{002, 0, 0, 0664},
                                           ModeCase{022, 0640, 0, 0640}, ModeCase{077, 0664, 0, 0664},
                                           ModeCase{022, 0604, 0, 0604}, ModeCase{022, 0, 0600, 0600},
                                           ModeCase{022, 0644, 0600, 0600}, ModeCase{077, 0, 0644, 0644}));

TEST(AtomicFile, UmaskIsNeverTouched) {
  TempDir tmp("fenlow-atomic");
  ScopedUmask mask(027);
  ASSERT_TRUE(platform::WriteFileAtomically(tmp / "a.txt", "1"));
  ASSERT_TRUE(platform::WriteFileAtomically(tmp / "a.txt", "2", nullptr, 0600));
  std::string temp;
  const int fd = platform::CreateFileBeside(tmp / "b.db", temp);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(Mode(temp), 0640u);
  EXPECT_EQ(fs::path(temp).parent_path(), tmp.path());
  EXPECT_EQ(fs::path(temp).filename().string().rfind(".b.db.", 0), 0u) << temp;
  EXPECT_EQ(umaskCalls, 0);
  EXPECT_EQ(::umask(027), 027u);
}

// A failure names what failed and leaves no temporary file behind (root may write anywhere, so
// the failures are a missing folder and a folder in the file's place).
TEST(AtomicFile, FailuresLeaveNothingBehind) {
  TempDir tmp("fenlow-atomic");
  std::string error;
  EXPECT_FALSE(platform::WriteFileAtomically(tmp / "missing" / "a.ini", "new", &error));
  EXPECT_EQ(error.rfind("cannot create a temporary file beside", 0), 0u) << error;

  const fs::path folder = tmp / "Config.ini";
  fs::create_directories(folder / "inside");
  EXPECT_FALSE(platform::WriteFileAtomically(folder, "new", &error));
  EXPECT_EQ(error.rfind("cannot replace", 0), 0u) << error;
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  ExpectOnly(tmp.path(), folder);
}

// Files that belong together are replaced together: when one cannot be written, none is, and no
// temporary stays behind.
TEST(AtomicFile, ASetIsReplacedOnlyWhenEveryFileIsWritten) {
  TempDir tmp("fenlow-atomic");
  const fs::path f = tmp / "F.csv", mf = tmp / "MF.csv";
  ASSERT_TRUE(platform::WriteFilesAtomically({{f, "old F"}, {mf, "old MF"}}));
  EXPECT_EQ(Read(f), "old F");
  EXPECT_EQ(Read(mf), "old MF");

  std::string error;
  EXPECT_FALSE(platform::WriteFilesAtomically({{f, "new F"}, {tmp / "missing" / "MF.csv", "new MF"}}, &error));
  EXPECT_EQ(error.rfind("cannot create a temporary file beside", 0), 0u) << error;
  EXPECT_EQ(Read(f), "old F");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(tmp.path())) ++files;
  EXPECT_EQ(files, 2u);

  ASSERT_TRUE(platform::WriteFilesAtomically({{f, "new F"}, {mf, ""}}));
  EXPECT_EQ(Read(f), "new F");
  EXPECT_EQ(Read(mf), "");
}

// The ways to replace a file whole give the same bytes and leave nothing else behind; the
// copy reads a file bigger than its pieces.
TEST(AtomicFile, EveryWayOfReplacingLeavesTheNewBytes) {
  TempDir tmp("fenlow-atomic");
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  const fs::path source = tmp / "source.bin";
  ASSERT_TRUE(platform::WriteFileAtomically(source, big));
  EXPECT_EQ(Read(source), big);

  const fs::path unsynced = tmp / "unsynced.DAT";
  ASSERT_TRUE(platform::WriteFileAtomically(unsynced, "old"));
  ASSERT_TRUE(platform::ReplaceFileUnsynced(unsynced, "new\r\n"));
  EXPECT_EQ(Read(unsynced), "new\r\n");

  const fs::path copy = tmp / "copy.bin";
  ASSERT_TRUE(platform::WriteFileAtomically(copy, "old"));
  ASSERT_TRUE(platform::CopyFileAtomically(source, copy));
  EXPECT_EQ(Read(copy), big);
  std::string error;
  EXPECT_FALSE(platform::CopyFileAtomically(tmp / "missing.bin", copy, &error));
  EXPECT_EQ(error.rfind("cannot open", 0), 0u) << error;
  EXPECT_EQ(Read(copy), big);

  EXPECT_TRUE(platform::SyncFileSystemOf(tmp.path()));
  EXPECT_FALSE(platform::SyncFileSystemOf(tmp / "missing", &error));

  const fs::path empty = tmp / "empty";
  ASSERT_TRUE(platform::WriteFileAtomically(empty, ""));
  std::string bytes = "stale";
  EXPECT_TRUE(platform::ReadWholeFile(empty, bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(platform::ReadWholeFile(tmp / "missing", bytes));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(tmp.path())) ++files;
  EXPECT_EQ(files, 4u);
}

// Lines written straight from a list give the bytes of the joined lines, synced or not: empty
// lines, an empty list, and more lines than one gathered write takes (a multi-megabyte line
// among them).
TEST(AtomicFile, LinesGiveTheJoinedBytes) {
  TempDir tmp("fenlow-atomic");
  std::vector<std::string> many;
  for (int i = 0; i < 1500; ++i) many.push_back(i % 7 == 0 ? std::string() : "line " + std::to_string(i));
  many[700] = std::string(2 * 1024 * 1024 + 3, 'x');
  const std::vector<std::vector<std::string>> cases = {{}, {""}, {"a"}, {"a", "", "bc"}, many};
  for (const bool sync : {true, false}) {
    for (const auto& lines : cases) {
      std::string joined;
      for (const std::string& line : lines) joined += line + "\r\n";
      const fs::path file = tmp / "lines.DAT";
      ASSERT_TRUE(platform::WriteFileAtomically(file, "old"));
      ASSERT_TRUE(platform::WriteLinesAtomically(file, lines, "\r\n", sync));
      EXPECT_EQ(Read(file), joined) << lines.size() << " lines, sync " << sync;
      ExpectOnly(tmp.path(), file);
    }
  }
  std::string error;
  EXPECT_FALSE(platform::WriteLinesAtomically(tmp / "missing" / "a.DAT", {"a"}, "\r\n", false, &error));
  EXPECT_EQ(error.rfind("cannot create a temporary file beside", 0), 0u) << error;
}

// Appends land after what the file holds; a missing file is made readable by the user only, and
// a missing folder fails.
TEST(AtomicFile, AppendsGoAfterTheOldBytes) {
  TempDir tmp("fenlow-atomic");
  const fs::path file = tmp / "ledger.csv";
  ASSERT_TRUE(platform::AppendFileDurably(file, "a,1\r\n"));
  EXPECT_EQ(Mode(file), 0600u);
  ASSERT_TRUE(platform::AppendFileDurably(file, "b,2\r\n"));
  EXPECT_EQ(Read(file), "a,1\r\nb,2\r\n");
  EXPECT_FALSE(platform::AppendFileDurably(tmp / "missing" / "ledger.csv", "c"));
}

}  // namespace
