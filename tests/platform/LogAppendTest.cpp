// The log appender: every entry is in the file as soon as Append answers (another reader sees
// it, a crash keeps it), a file it makes is the user's alone, and an entry it cannot write
// leaves the file as it was and waits for nothing.

#include "platform/LogAppend.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/TempDir.h"

namespace {

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LogAppend, EachEntryIsInTheFileAtOnceAndAMissingFolderIsNoEntry) {
  TempDir dir;
  const auto file = dir.path() / "Log" / "Log20241201.txt";
  {
    platform::LogAppend log(file);
    EXPECT_FALSE(log.Append("lost\r\n"));  // no Log folder yet
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(log.Append("one\r\n"));
    EXPECT_EQ(Read(file), "one\r\n");
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(log.Append("two\r\n"));
    EXPECT_EQ(Read(file).size(), 5u + 100u * 5u);
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(log.Sync());
  }
  // A later appender continues the file.
  platform::LogAppend again(file);
  ASSERT_TRUE(again.Append("three\r\n"));
  EXPECT_EQ(Read(file).substr(Read(file).size() - 7), "three\r\n");
}

}  // namespace
