/*
 * Checks how the program's folder is chosen from the command line and the environment, made
 * absolute and created, and how an unusable one is reported. Resolve builds an argv for
 * ResolveProgramFolder, while ScopedEnv objects set the variables it depends on and put them back
 * afterwards. The remaining tests cover ProgramArguments, which strips the folder option, and
 * NormalizeSettingsPath, which turns backslashes round.
 */
#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Sets or clears an environment variable for the life of the object.
class ScopedEnv {
 public:
  // The old value is copied before the variable changes, because setenv may invalidate the pointer
  // from getenv. An empty optional clears the variable, whereas an empty string sets it to empty,
  // which is a case of its own below. The name is kept as a pointer, so it must outlive the
  // object.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  // A variable that was not set before is removed again, not left empty.
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class ProgramFolderTest : public ::testing::Test {
 protected:
  TempDir tmp_{"fenlow-home"};

  // Taken by value so that the program name can be put in front. The pointers are gathered after
  // that insert, since it may move the strings; the closing null is not counted in argc.
  fs::path Resolve(std::vector<std::string> args) {
    args.insert(args.begin(), "fenlow");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return ResolveProgramFolder(static_cast<int>(args.size()), argv.data());
  }

  fs::path root_ = tmp_.path();
};

TEST_F(ProgramFolderTest, OptionBeforeEnvironmentBeforeXdgBeforeHome) {
  const std::string r = root_.string();
  // Of two --home options the last wins, and its trailing slash is dropped: /first then /last/
  // gives /last. An empty FENLOW_HOME counts as unset and a relative XDG_DATA_HOME is ignored. The
  // XDG and HOME choices get a fenlow folder below them; the option and FENLOW_HOME are used as
  // given.
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> fenlowHome, xdgDataHome;
    std::string expected;
  } cases[] = {
      {{"--home", r + "/opt"}, r + "/env", r + "/xdg", r + "/opt"},
      {{"autose", "--home=" + r + "/eq"}, r + "/env", r + "/xdg", r + "/eq"},
      {{"--home", r + "/first", "--home=" + r + "/last/"}, std::nullopt, std::nullopt, r + "/last"},
      {{"autobe"}, r + "/env", r + "/xdg", r + "/env"},
      {{}, std::string(), r + "/xdg", r + "/xdg/fenlow"},
      {{}, std::nullopt, std::string("relative"), r + "/home/.local/share/fenlow"},
      {{}, std::nullopt, std::nullopt, r + "/home/.local/share/fenlow"},
  };
  // Points HOME into the temporary folder, so the fallback cases create nothing in the user's real
  // home.
  ScopedEnv home("HOME", r + "/home");
  for (const auto& c : cases) {
    ScopedEnv env("FENLOW_HOME", c.fenlowHome);
    ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
    const fs::path folder = Resolve(c.args);
    EXPECT_EQ(folder, fs::path(c.expected)) << c.expected;
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
  }
}

TEST_F(ProgramFolderTest, ARelativeFolderIsMadeAbsolute) {
  // The working directory belongs to the whole process, so it is put back before the results are
  // checked.
  const fs::path cwd = fs::current_path();
  fs::current_path(root_);
  const fs::path folder = Resolve({"--home", "demo/./home"});
  fs::current_path(cwd);
  EXPECT_EQ(folder, root_ / "demo" / "home");
  EXPECT_TRUE(fs::is_directory(root_ / "demo" / "home"));
}

TEST_F(ProgramFolderTest, AMissingOrUnusableFolderIsAnError) {
  EXPECT_THROW(Resolve({"--home"}), ProgramFolderError);
  EXPECT_THROW(Resolve({"--home="}), ProgramFolderError);
  { std::ofstream(root_ / "file") << "x"; }
  // A plain file stands where a parent folder is needed, so the inner folder cannot be created.
  EXPECT_THROW(Resolve({"--home", (root_ / "file" / "inner").string()}), ProgramFolderError);
}

TEST_F(ProgramFolderTest, AFolderThatCannotBeWrittenIsNamedOnce) {
  // Root may write anywhere but in the process file system.
  fs::path folder = root_ / "locked";
  if (geteuid() == 0) {
    folder = "/proc/self";
  } else {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  }
  try {
    Resolve({"--home", folder.string()});
    ADD_FAILURE() << "no error";
  } catch (const ProgramFolderError& e) {
    const std::string message = e.what();
    // rfind from position 0 is a prefix test: the message must begin with this text and may go on
    // with a reason.
    EXPECT_EQ(message.rfind("プログラムフォルダ " + folder.string() + " を使用できません", 0), 0u) << message;
  }
  std::error_code ec;
  // Gives the owner write access back so the temporary folder can be removed. Under root this
  // folder was not made, and the error code takes up that failure instead of an exception.
  fs::permissions(root_ / "locked", fs::perms::owner_all, fs::perm_options::add, ec);
}

TEST_F(ProgramFolderTest, ArgumentsLeaveOutTheHomeOption) {
  std::string a[] = {"fenlow", "--home", "/x", "autose", "--home=/y", "z"};
  char* argv[] = {a[0].data(), a[1].data(), a[2].data(), a[3].data(), a[4].data(), a[5].data(), nullptr};
  // --home takes the next argument with it and --home=/y goes alone; with the program name gone
  // too, two of the six remain.
  EXPECT_EQ(ProgramArguments(6, argv), (std::vector<std::string>{"autose", "z"}));
  EXPECT_TRUE(ProgramArguments(1, argv).empty());
}

TEST(NormalizeSettingsPath, BackslashesBecomeSlashes) {
  // The closing separator is converted but kept.
  EXPECT_EQ(NormalizeSettingsPath("C:\\FENLOW\\db\\"), "C:/FENLOW/db/");
  EXPECT_EQ(NormalizeSettingsPath("ExpJoken\\自動出力対象"), "ExpJoken/自動出力対象");
  EXPECT_EQ(NormalizeSettingsPath("/already/unix"), "/already/unix");
}

}  // namespace
