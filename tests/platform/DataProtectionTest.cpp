#include "platform/DataProtection.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Base64.h"
#include "tests/support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class DataProtectionTest : public ::testing::Test {
 protected:
  TempDir tmp_{"fenlow-dp"};
  fs::path root_ = tmp_.path();
};

TEST_F(DataProtectionTest, RoundTripWithAFreshNonceEachTimeAndAPrivateKeyFile) {
  DataProtection dp(root_ / "fenlow");
  const std::string secret = "パスワード,\"1234\"\r\n";
  const std::string a = dp.Protect(secret);
  const std::string b = dp.Protect(secret);
  EXPECT_TRUE(DataProtection::IsProtected(a));
  EXPECT_NE(a, b);
  EXPECT_EQ(a.find("1234"), std::string::npos);
  EXPECT_EQ(dp.Unprotect(a), secret);
  EXPECT_EQ(dp.Unprotect(dp.Protect("")), "");

  struct stat st{};
  ASSERT_EQ(stat(dp.KeyFilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 32);

  // Another object of the same user reads the same key.
  DataProtection later(root_ / "fenlow");
  EXPECT_EQ(later.Unprotect(b), secret);
}

TEST_F(DataProtectionTest, ChangedCutOrForeignDataNeverUnprotects) {
  DataProtection mine(root_ / "mine");
  DataProtection other(root_ / "other");
  const std::string stored = mine.Protect("IPAT-CODES");
  std::string flipped = *Base64Decode(stored.substr(DataProtection::kPrefix.size()));
  flipped.back() ^= 1;
  std::string nonceFlipped = *Base64Decode(stored.substr(DataProtection::kPrefix.size()));
  nonceFlipped.front() ^= 1;

  const std::string cases[] = {
      other.Protect("IPAT-CODES"),  // another user's key
      std::string(DataProtection::kPrefix) + Base64Encode(flipped),
      std::string(DataProtection::kPrefix) + Base64Encode(nonceFlipped),
      stored.substr(0, stored.size() - 4),
      stored.substr(0, DataProtection::kPrefix.size() + 8),
      std::string(DataProtection::kPrefix),
      std::string(DataProtection::kPrefix) + "not base64!",
      stored + "AAAA",
  };
  for (const std::string& c : cases) EXPECT_EQ(mine.Unprotect(c), std::nullopt) << c;

  // Without a key file nothing can be unprotected, and no key is made for it.
  DataProtection none(root_ / "none");
  EXPECT_EQ(none.Unprotect(stored), std::nullopt);
  EXPECT_FALSE(fs::exists(none.KeyFilePath()));
}

TEST_F(DataProtectionTest, PlainValuesOfEarlierInstallationsReadUnchanged) {
  DataProtection dp(root_ / "fenlow");
  for (const std::string plain : {"", "1,名前,INET,加入者,暗証,PARS", "fenlowdp1:lower case is plain"}) {
    EXPECT_FALSE(DataProtection::IsProtected(plain));
    EXPECT_EQ(dp.ReadProtectedOrPlain(plain), plain);
  }
  EXPECT_EQ(dp.ReadProtectedOrPlain(dp.Protect("pw")), "pw");
  EXPECT_EQ(dp.ReadProtectedOrPlain(std::string(DataProtection::kPrefix) + "garbage"), std::nullopt);
}

// A damaged key file opens nothing and throws nothing: the values protected with it read as
// missing; protecting a new value moves the damaged key aside and makes a new one.
TEST_F(DataProtectionTest, ADamagedKeyFileOpensNothingAndIsReplacedOnProtect) {
  const fs::path folder = root_ / "fenlow";
  fs::create_directories(folder);
  std::string old;
  {
    DataProtection first(folder);
    old = first.Protect("topsecret");
  }
  { std::ofstream(folder / DataProtection::kKeyFileName, std::ios::binary) << "short"; }
  DataProtection dp(folder);
  EXPECT_EQ(dp.Unprotect(old), std::nullopt);
  EXPECT_TRUE(dp.KeyDamaged());
  const std::string fresh = dp.Protect("again");
  EXPECT_EQ(fs::file_size(folder / DataProtection::kKeyFileName), 32u);
  EXPECT_EQ(fs::file_size(folder / (std::string(DataProtection::kKeyFileName) + ".bad")), 5u);
  DataProtection later(folder);
  EXPECT_EQ(later.Unprotect(fresh), "again");
  EXPECT_EQ(later.Unprotect(old), std::nullopt);
  EXPECT_FALSE(later.KeyDamaged());
  // A FIFO in the key file's place is damage too, never waited on.
  fs::remove(folder / DataProtection::kKeyFileName);
  ASSERT_EQ(mkfifo((folder / DataProtection::kKeyFileName).c_str(), 0600), 0);
  DataProtection fifo(folder);
  EXPECT_EQ(fifo.Unprotect(fresh), std::nullopt);
  EXPECT_TRUE(fifo.KeyDamaged());
}

TEST_F(DataProtectionTest, ProcessesRacingForTheFirstKeyAgreeOnOne) {
  const fs::path folder = root_ / "fenlow";
  constexpr int kChildren = 6;
  // The children wait on a pipe and start together when it closes.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  pid_t pids[kChildren];
  for (pid_t& pid : pids) {
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(gate[1]);
      char c;
      while (read(gate[0], &c, 1) > 0) {
      }
      DataProtection dp(folder);
      const std::string stored = dp.Protect("shared");
      std::ofstream(folder.parent_path() / ("out" + std::to_string(getpid())), std::ios::binary) << stored;
      _exit(0);
    }
  }
  close(gate[0]);
  close(gate[1]);
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  DataProtection dp(folder);
  for (pid_t pid : pids) {
    std::ifstream in(root_ / ("out" + std::to_string(pid)), std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(dp.Unprotect(stored), "shared");
  }
  int keyFiles = 0;
  for (const auto& e : fs::directory_iterator(folder)) {
    ++keyFiles;
    EXPECT_EQ(e.path().filename(), "userkey");
  }
  EXPECT_EQ(keyFiles, 1);
}

}  // namespace
