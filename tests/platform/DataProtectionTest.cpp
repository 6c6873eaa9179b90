#include "platform/DataProtection.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Base64.h"
#include "platform/UserKeyStore.h"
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

// What a full disk under the user's key store leaves the user to read: in a child process (so
// that nothing else of the tests meets the limit) a file-size limit fails every write, even for
// root, whom folder permissions do not stop. The key and the store then throw a text for the
// user, in Japanese, naming the file and what to look at; the system's reason is the detail for
// the log.
TEST_F(DataProtectionTest, AFullDiskUnderTheKeyStoreIsToldInJapaneseWithTheReasonForTheLog) {
  const fs::path folder = root_ / "fenlow";
  UserKeyStore store(folder);
  ASSERT_TRUE(store.OpenKey(true));  // the store file exists, empty
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(report[0]);
    signal(SIGXFSZ, SIG_IGN);
    rlimit tiny{};
    getrlimit(RLIMIT_FSIZE, &tiny);
    tiny.rlim_cur = 16;
    if (setrlimit(RLIMIT_FSIZE, &tiny) != 0) _exit(2);
    std::string out;
    const auto put = [&out](const std::string& text) { out += text + '\0'; };
    try {
      DataProtection(folder).Protect("password");
      put("no error");
      put("");
    } catch (const DataProtectionError& e) {
      put(e.what());
      put(e.Detail());
    }
    try {
      store.WriteString("MiradelID", std::string(64, 'm'));
      put("no error");
      put("");
    } catch (const UserKeyStoreError& e) {
      put(e.what());
      put(e.Detail());
    }
    const ssize_t n = write(report[1], out.data(), out.size());
    _exit(n == static_cast<ssize_t>(out.size()) ? 0 : 3);
  }
  close(report[1]);
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::vector<std::string> texts;
  for (std::size_t at = 0, end; (end = got.find('\0', at)) != std::string::npos; at = end + 1) {
    texts.push_back(got.substr(at, end - at));
  }
  ASSERT_EQ(texts.size(), 4u);

  const std::string keyFile = (folder / DataProtection::kKeyFileName).string();
  EXPECT_EQ(texts[0], "認証情報を保護する鍵ファイル「" + keyFile +
                          "」を作成できませんでした。ディスクの空き容量と、フォルダへの書き込み権限を確認してください。");
  EXPECT_EQ(texts[1], "cannot write the key file " + keyFile + ": " + std::strerror(EFBIG));
  EXPECT_EQ(texts[2], "認証情報の保存ファイル「" + store.FilePath().string() +
                          "」に書き込めませんでした。ディスクの空き容量と、フォルダへの書き込み権限を確認してください。");
  EXPECT_NE(texts[3].find("cannot"), std::string::npos) << texts[3];
  // Nothing half written is left behind.
  EXPECT_FALSE(fs::exists(keyFile));
  EXPECT_EQ(fs::file_size(store.FilePath()), 0u);

  // A box made of the error shows its text, never the system's words.
  try {
    throw DataProtectionError(texts[0], texts[1]);
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), texts[0]);
    EXPECT_EQ(ErrorDetailOf(e), texts[1]);
    EXPECT_EQ(ErrorLogTextOf(e), texts[0] + " (" + texts[1] + ")");
  }
  EXPECT_EQ(ErrorDetailOf(std::runtime_error("plain")), "");
  EXPECT_EQ(ErrorLogTextOf(std::runtime_error("plain")), "plain");
}

}  // namespace
