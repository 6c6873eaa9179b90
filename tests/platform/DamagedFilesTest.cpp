// Readers and writers facing files that are not what they should be: line ends of any editor,
// things that are not regular files, temporary files left by a killed write.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/TextLines.h"
#include "tests/support/Fifo.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

TEST(TextLines, EveryLineEndEndsALine) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"a\n\n", {"a", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::SplitTextLines(c.bytes), c.lines) << c.bytes;
    // Kept buffers of a longer earlier list do not survive as lines.
    std::vector<std::string> reused{"x", "y", "z", "w", "v"};
    platform::SplitTextLines(c.bytes, reused);
    EXPECT_EQ(reused, c.lines) << c.bytes;
  }
  // The line ends as they stood, so that a file can be written back byte for byte.
  const std::string bytes = "a\r\nb\nc\rd";
  std::size_t pos = 0;
  std::string_view text, end;
  std::string joined;
  while (platform::NextTextLine(bytes, pos, text, end)) joined += std::string(text) + "|" + std::string(end) + "|";
  EXPECT_EQ(joined, "a|\r\n|b|\n|c|\r|d||");
}

// A FIFO, a folder or a device in a data file's place is refused at once, never waited on.
TEST(DataFiles, OnlyRegularFilesAreOpened) {
  TempDir tmp;
  const fs::path fifo = tmp / "0105.DAT";
  ASSERT_TRUE(MakeFifo(fifo));
  fs::create_directory(tmp / "folder.csv");
  fs::create_symlink(tmp / "real.txt", tmp / "link.txt");
  ASSERT_TRUE(platform::WriteFileAtomically(tmp / "real.txt", "abc"));

  std::string bytes;
  bool read = true;
  int error = 0;
  ASSERT_TRUE(ReturnsWithoutWriter(fifo, [&] {
    read = platform::ReadWholeFile(fifo, bytes);
    error = errno;
  }));
  EXPECT_FALSE(read);
  EXPECT_EQ(error, EINVAL);
  EXPECT_FALSE(platform::ReadWholeFile(tmp / "folder.csv", bytes));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(platform::ReadWholeFile("/dev/null", bytes));
  EXPECT_EQ(errno, EINVAL);
  EXPECT_LT(platform::OpenDataFile("/dev/zero"), 0);
  // A link to a regular file is that file.
  EXPECT_TRUE(platform::ReadWholeFile(tmp / "link.txt", bytes));
  EXPECT_EQ(bytes, "abc");
  // A copy from a FIFO fails and leaves no temporary file.
  std::string why;
  ASSERT_TRUE(ReturnsWithoutWriter(fifo, [&] { read = platform::CopyFileAtomically(fifo, tmp / "copy.DAT", &why); }));
  EXPECT_FALSE(read);
  EXPECT_FALSE(fs::exists(tmp / "copy.DAT"));
}

// A write killed between its temporary file and the rename leaves ".<name>.XXXXXX"; the next
// start removes such files and nothing else.
TEST(DataFiles, TemporariesOfAnInterruptedWriteAreRemoved) {
  TempDir tmp;
  fs::create_directories(tmp / "Data" / "MVNJRA" / "2024");
  std::string temp;
  const int fd = platform::CreateFileBeside(tmp / "Data" / "MVNJRA" / "2024" / "0105.DAT", temp);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_TRUE(platform::IsTemporaryFileName(fs::path(temp).filename().string())) << temp;
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(temp, old);
  // Look-alikes the program never makes, a fresh temporary file that another running copy may
  // still be writing, and a folder of that name stay.
  const std::vector<std::string> kept = {".bashrc", ".name.abc", ".name.abcdef.txt", "name.abcdef", ".name.abc-ef",
                                         "..abcdef"};
  for (const std::string& name : kept) {
    ASSERT_TRUE(platform::WriteFileAtomically(tmp / "Data" / name, "x"));
    fs::last_write_time(tmp / "Data" / name, old);
  }
  ASSERT_TRUE(platform::WriteFileAtomically(tmp / "Data" / ".fresh.csv.Ab12Cd", "x"));
  fs::create_directory(tmp / "Data" / ".dir.csv.Ab12Cd");
  fs::last_write_time(tmp / "Data" / ".dir.csv.Ab12Cd", old);
  // Not below a link: the link's target is no folder of the program.
  TempDir outside;
  ASSERT_TRUE(platform::WriteFileAtomically(outside / ".x.csv.ZZZZZZ", "x"));
  fs::last_write_time(outside / ".x.csv.ZZZZZZ", old);
  fs::create_directory_symlink(outside.path(), tmp / "Data" / "linked");

  EXPECT_EQ(platform::RemoveInterruptedTemporaries(tmp / "Data", true), 1);
  EXPECT_FALSE(fs::exists(temp));
  for (const std::string& name : kept) EXPECT_TRUE(fs::exists(tmp / "Data" / name)) << name;
  EXPECT_TRUE(fs::exists(tmp / "Data" / ".fresh.csv.Ab12Cd"));
  EXPECT_TRUE(fs::exists(tmp / "Data" / ".dir.csv.Ab12Cd"));
  EXPECT_TRUE(fs::exists(outside / ".x.csv.ZZZZZZ"));
  // Without recursion only the folder itself is looked at.
  fs::last_write_time(tmp / "Data" / ".fresh.csv.Ab12Cd", old);
  EXPECT_EQ(platform::RemoveInterruptedTemporaries(tmp.path(), false), 0);
  EXPECT_EQ(platform::RemoveInterruptedTemporaries(tmp / "missing", true), 0);
}
