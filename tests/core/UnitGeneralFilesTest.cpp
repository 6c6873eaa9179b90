/*
 * Runs the file and folder helpers of UnitGeneral on real files in a temporary tree and then looks
 * at what is left on disk. The deleting calls return nothing that is checked, so a refusal shows
 * only in files that survive. Many tests put a link to an outside folder into the tree to prove
 * that a deletion does not follow it. HOME is redirected before each test and put back after it,
 * because the fence around the home folder depends on it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include <unistd.h>

#include "core/UnitGeneral.h"
#include "core/UnitGeneralDeleteGuard.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, with HOME pointed at a folder inside it so that the home-folder
// fence is exercised without ever putting the real home at risk.
class UnitGeneralFiles : public ::testing::Test {
 protected:
  // The old value is copied before setenv runs, since the pointer from getenv may not outlive a
  // change to the environment. It stays empty when HOME was not set.
  void SetUp() override {
    if (const char* home = std::getenv("HOME")) savedHome_ = home;
    fs::create_directories(root_ / "users" / "me");
    setenv("HOME", (root_ / "users" / "me").c_str(), 1);
  }
  // An unset HOME is unset again rather than set to an empty text, so later tests in the process
  // find the environment as it was.
  void TearDown() override {
    if (savedHome_) {
      setenv("HOME", savedHome_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }

  // Creates the parent folders too, so a test can name a deep path in one call. An existing file
  // is overwritten.
  static void Write(const fs::path& file, const std::string& text = "x") {
    fs::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the next check reads it.
    std::ofstream(file) << text;
  }

  TempDir tmp_{"fenlow-files"};
  // Must stay below tmp_: members are initialised in order of declaration, and this one reads the
  // path from it.
  fs::path root_ = tmp_.path();
  std::optional<std::string> savedHome_;
};

}  // namespace

TEST_F(UnitGeneralFiles, EnsureFileExistsCreatesFoldersAndKeepsAnExistingFile) {
  const fs::path file = root_ / "Log" / "sub" / "Log20240309.txt";
  EXPECT_TRUE(EnsureFileExists(file));
  ASSERT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(fs::file_size(file), 0u);

  // Four bytes go in, so a size of 4 after the second call shows that the existing file was not
  // truncated.
  Write(file, "kept");
  EXPECT_TRUE(EnsureFileExists(file));
  EXPECT_EQ(fs::file_size(file), 4u);
}

// Three obstacles, each reported by an exception and not by a false result: a parent that is a
// plain file, a target that is a folder, and a folder without write permission.
TEST_F(UnitGeneralFiles, EnsureFileExistsRaisesWhenItCannotCreate) {
  Write(root_ / "plain.txt");
  EXPECT_THROW(EnsureFileExists(root_ / "plain.txt" / "inner.txt"), fs::filesystem_error);
  fs::create_directories(root_ / "folder");
  EXPECT_THROW(EnsureFileExists(root_ / "folder"), fs::filesystem_error);

  fs::create_directories(root_ / "locked");
  fs::permissions(root_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  // Permission bits do not stop root, so the expectation holds only where the system itself says
  // the folder cannot be written.
  if (::access((root_ / "locked").c_str(), W_OK) != 0) {  // root may write anyway
    EXPECT_THROW(EnsureFileExists(root_ / "locked" / "new.txt"), fs::filesystem_error);
  }
  // Gives the owner full rights again, so no locked folder is left for the clean-up.
  fs::permissions(root_ / "locked", fs::perms::owner_all);
}

// Only writable, visible files directly in the folder go. Dot files, subfolders with their
// contents, read-only files and links to folders stay.
TEST_F(UnitGeneralFiles, DeleteFilesInFolderSparesHiddenFoldersAndReadOnlyFiles) {
  const fs::path dir = root_ / "Temp";
  Write(dir / "a.txt");
  Write(dir / "b.dat");
  Write(dir / ".hidden");
  Write(dir / "sub" / "inner.txt");
  Write(dir / "readonly.txt");
  // On POSIX systems unlinking depends on the rights of the folder, not of the file. The file
  // survives only because the function looks at its permissions first.
  fs::permissions(dir / "readonly.txt", fs::perms::owner_read);
  Write(root_ / "outside" / "keep.txt");
  fs::create_directory_symlink(root_ / "outside", dir / "linkdir");

  DeleteFilesInFolder(dir);

  EXPECT_FALSE(fs::exists(dir / "a.txt"));
  EXPECT_FALSE(fs::exists(dir / "b.dat"));
  EXPECT_TRUE(fs::exists(dir / ".hidden"));
  EXPECT_TRUE(fs::exists(dir / "sub" / "inner.txt"));
  EXPECT_TRUE(fs::exists(dir / "readonly.txt"));
  EXPECT_TRUE(fs::is_symlink(dir / "linkdir"));
  EXPECT_TRUE(fs::exists(root_ / "outside" / "keep.txt"));

  DeleteFilesInFolder(root_ / "missing");  // nothing to report
}

TEST_F(UnitGeneralFiles, DeleteFolderRemovesTheTreeButNeverALinkTarget) {
  const fs::path base = root_ / "Sokuho";
  Write(base / "20240101" / "a.txt");
  Write(base / "20240101" / "deep" / "b.txt");
  Write(root_ / "outside" / "keep.txt");
  // The link lies two levels down, so the recursive removal has to meet it and unlink it without
  // going through it.
  fs::create_directory_symlink(root_ / "outside", base / "20240101" / "deep" / "escape");

  DeleteFolder(base / "20240101", base);

  EXPECT_FALSE(fs::exists(base / "20240101"));
  EXPECT_TRUE(fs::exists(base));
  EXPECT_TRUE(fs::exists(root_ / "outside" / "keep.txt"));
}

// A link directly under the base may be deleted, but as an entry of its own: what it points to is
// left alone.
TEST_F(UnitGeneralFiles, DeleteFolderOfALinkRemovesOnlyTheLink) {
  const fs::path base = root_ / "Temp";
  Write(root_ / "outside" / "keep.txt");
  fs::create_directories(base);
  fs::create_directory_symlink(root_ / "outside", base / "link");

  DeleteFolder(base / "link", base);

  // symlink_status looks at the link itself. A plain exists follows it and would also say false
  // for a link left dangling.
  EXPECT_FALSE(fs::exists(fs::symlink_status(base / "link")));
  EXPECT_TRUE(fs::exists(root_ / "outside" / "keep.txt"));
}

TEST_F(UnitGeneralFiles, DeleteFolderIgnoresATrailingSeparator) {
  const fs::path base = root_ / "Temp";
  Write(base / "one" / "x.txt");
  Write(base / "two" / "x.txt");
  DeleteFolder(base.string() + "/one/", base);
  // A backslash is an ordinary character in a POSIX file name, so this folder is found only if the
  // ending is stripped before the lookup.
  DeleteFolder(base.string() + "/two\\", base);
  EXPECT_FALSE(fs::exists(base / "one"));
  EXPECT_FALSE(fs::exists(base / "two"));
}

// Every call here must be refused quietly, without an exception. The target has to lie strictly
// below the base once dots and links are resolved.
TEST_F(UnitGeneralFiles, DeleteFolderStaysInsideItsBase) {
  const fs::path base = root_ / "Temp";
  fs::create_directories(base);
  Write(root_ / "outside" / "keep.txt");
  fs::create_directory_symlink(root_ / "outside", base / "link");
  Write(base / "file.txt");

  DeleteFolder(root_ / "outside", base);                  // not under the base
  DeleteFolder(base / ".." / "outside", base);            // climbs out by name
  // With the dot at the end the path means the folder behind the link, not the link. That is why
  // this is refused while deleting base / "link" is allowed.
  DeleteFolder(base / "link" / ".", base);                // climbs out through a link
  DeleteFolder(base, base);                               // the base itself
  DeleteFolder(base / "file.txt", base);                  // not a folder
  DeleteFolder(base / "missing", base);                   // nothing there
  DeleteFolder(base / "link", fs::path{});                // no base given

  EXPECT_TRUE(fs::exists(root_ / "outside" / "keep.txt"));
  EXPECT_TRUE(fs::is_symlink(base / "link"));
  EXPECT_TRUE(fs::exists(base / "file.txt"));
}

// The home folder lies inside the given base, so the base check alone would let the first two
// calls through. Its parent is fenced as well, because deleting that would take the home folder
// along.
TEST_F(UnitGeneralFiles, DeleteFolderNeverTouchesTheHomeFolderOrWhatHoldsIt) {
  const fs::path home = root_ / "users" / "me";
  Write(home / "notes.txt");

  DeleteFolder(home, root_);
  DeleteFolder(root_ / "users", root_);
  DeleteFolderContents(home);
  DeleteFolderContents(root_ / "users");

  EXPECT_TRUE(fs::exists(home / "notes.txt"));
}

// Asks the guard functions directly, which makes it possible to test "/" without starting a
// deletion.
TEST_F(UnitGeneralFiles, TheRootAndTheHomeFolderAreFenced) {
  EXPECT_FALSE(MayDeleteFolder("/", "/"));
  EXPECT_FALSE(MayEmptyFolder("/"));
  // The path is judged by where it leads: "/tmp/.." is the root under another name, and a trailing
  // slash does not hide the home folder two lines below.
  EXPECT_FALSE(MayEmptyFolder("/tmp/.."));
  EXPECT_FALSE(MayDeleteFolder(root_ / "users" / "me", root_));
  EXPECT_FALSE(MayEmptyFolder(root_ / "users" / "me/"));
  EXPECT_FALSE(MayEmptyFolder(""));
  // This sibling of the home folder is not created by the test; the positive answers show that the
  // fence covers home and its parents, not their neighbours.
  EXPECT_TRUE(MayDeleteFolder(root_ / "users" / "other", root_));
  EXPECT_TRUE(MayEmptyFolder(root_ / "users" / "other"));
}

// Unlike DeleteFilesInFolder, this takes dot files and subfolders too. The folder itself stays,
// and both kinds of link are removed without touching their targets.
TEST_F(UnitGeneralFiles, DeleteFolderContentsEmptiesTheFolderOnly) {
  const fs::path dir = root_ / "Temp";
  Write(dir / "a.txt");
  Write(dir / ".hidden");
  Write(dir / "sub" / "deep" / "b.txt");
  Write(root_ / "outside" / "keep.txt");
  fs::create_directory_symlink(root_ / "outside", dir / "linkdir");
  fs::create_symlink(root_ / "outside" / "keep.txt", dir / "linkfile");

  DeleteFolderContents(dir);

  EXPECT_TRUE(fs::exists(dir));
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_TRUE(fs::exists(root_ / "outside" / "keep.txt"));
}

// Removes at most one trailing separator, slash or backslash. A lone backslash becomes empty, but
// a lone slash is kept, since an empty path would no longer name the root.
TEST(UnitGeneralFilesText, StripTrailingBackslash) {
  EXPECT_EQ(StripTrailingBackslash("C:\\"), "C:");
  EXPECT_EQ(StripTrailingBackslash(""), "");
  EXPECT_EQ(StripTrailingBackslash("data\\\\"), "data\\");  // one character only
  EXPECT_EQ(StripTrailingBackslash("/home/u/Temp/"), "/home/u/Temp");
  EXPECT_EQ(StripTrailingBackslash("/home/u/Temp"), "/home/u/Temp");
  EXPECT_EQ(StripTrailingBackslash("\\"), "");
  EXPECT_EQ(StripTrailingBackslash("/"), "/");  // the root stays the root
}
