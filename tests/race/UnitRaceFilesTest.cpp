// Plain names for paths, files found in any letter case, and the lines of a Shift-JIS file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "race/UnitRaceFiles.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(RaceFiles, SafePathPart) {
  // A part passes here only when made of ASCII letters, digits and underscores. The empty string,
  // dots, separators, a space, a leading hyphen and the full-width ａ are refused, so a name with
  // its extension, such as a.DAT, fails as a whole.
  const std::pair<const char*, bool> rows[] = {
      {"FWSJRA", true}, {"HOSEIO1", true}, {"a_b_9", true}, {"2014", true}, {"", false},   {".", false},
      {"..", false},    {"a/b", false},    {"a\\b", false}, {"a b", false}, {"ａ", false}, {"a.DAT", false},
      {"-x", false}};
  for (const auto& [part, safe] : rows) EXPECT_EQ(IsSafePathPart(part), safe) << part;
}

TEST(RaceFiles, FindIgnoringCase) {
  TempDir dir;
  const fs::path file = dir.path() / "data" / "Fws" / "0601.dat";
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(platform::WriteFileAtomically(file, "x"));
  // Folder and file names all differ in case from the request, and the result must carry the
  // spelling on disk.
  EXPECT_EQ(FindPathIgnoringCase(dir.path(), dir.path() / "Data" / "FWS" / "0601.DAT"), file);
  EXPECT_EQ(FindPathIgnoringCase(dir.path(), file), file);
  EXPECT_EQ(FindPathIgnoringCase(dir.path(), dir.path() / "Data" / "FWS" / "0602.DAT"), std::nullopt);
  // Nothing outside the base, even when it exists.
  const fs::path outside = dir.path() / "other.txt";
  // The file has to exist, or the nullopt results below would prove only that it is missing.
  ASSERT_TRUE(platform::WriteFileAtomically(outside, "x"));
  const fs::path base = dir.path() / "data";
  EXPECT_EQ(FindPathIgnoringCase(base, outside), std::nullopt);
  EXPECT_EQ(FindPathIgnoringCase(base, base / ".." / "other.txt"), std::nullopt);
  EXPECT_EQ(FindPathIgnoringCase(base, base / "Fws" / ".." / ".." / "OTHER.TXT"), std::nullopt);
  EXPECT_EQ(FindPathIgnoringCase(base, base), std::nullopt);
  // No folder x exists, so x/.. has to cancel out before the disk is searched.
  EXPECT_EQ(FindPathIgnoringCase(base, base / "x" / ".." / "FWS" / "0601.DAT"), file);
}

TEST(RaceFiles, ReadLines) {
  TempDir dir;
  const fs::path file = dir.path() / "lines.txt";
  // CR LF, LF and CR each end a line; blank lines inside are kept, and a final line end adds no
  // empty entry.
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"", {}},
      {platform::Utf8ToSjis("指数,ｱ\r\n"), {"指数,ｱ"}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::WriteFileAtomically(file, c.bytes));
    // The leftover entry shows that reading replaces the vector's contents, even for an empty
    // file.
    std::vector<std::string> lines = {"old"};
    ASSERT_TRUE(ReadSjisLines(file, lines));
    EXPECT_EQ(lines, c.lines);
  }
  // 0x81 opens a two-byte Shift-JIS character and CR cannot complete it, so the second line fails
  // to convert.
  ASSERT_TRUE(platform::WriteFileAtomically(file, "ok\r\n\x81\r\n"));
  std::vector<std::string> lines;
  try {
    ReadSjisLines(file, lines);
    ADD_FAILURE() << "no error";
  } catch (const platform::ConversionError& e) {
    EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
  }
  // A missing file is reported by the return value, unlike bad bytes, which throw.
  EXPECT_FALSE(ReadSjisLines(dir.path() / "missing.txt", lines));
}

}  // namespace
