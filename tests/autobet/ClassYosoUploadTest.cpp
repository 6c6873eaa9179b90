// The upload of the day's prediction files against a real FTP server on 127.0.0.1
// (tests/data/ftp_test_server.py, pyftpdlib), and the account in the user's key store.

#include "autobet/ClassYosoUpload.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "autobet/ClassYosoXml.h"
#include "platform/CodePage.h"
#include "platform/DataProtection.h"
#include "platform/ScriptedDialogService.h"
#include "platform/UserKeyStore.h"
#include "tests/support/LocalServer.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class YosoUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 10, 30));
    fs::create_directories(server_.path());
  }
  void TearDown() override { platform::Clock::ReleaseForTest(); }

  // A started server or a skipped test.
  bool Start(std::vector<std::string> options = {}) {
    ftp_ = std::make_unique<TestFtpServer>(server_.path(), "yoso:secret", std::move(options));
    if (ftp_->FirstLine() == "NOFTP") return false;
    return ftp_->Port() != 0;
  }
  TYosoUpload Uploader(const std::string& password = "secret") {
    TYosoUpload upload(dir_ / "user");
    upload.Account = {"127.0.0.1:" + std::to_string(ftp_ ? ftp_->Port() : ClosedPort()), "yoso", password};
    upload.AccountSet = true;
    upload.Limits.ConnectTimeoutMs = 5000;
    upload.TimeoutMs = 20000;
    upload.OnFailure = [this](const std::string& caption, const std::string&) { failures_.push_back(caption); };
    return upload;
  }
  // One prediction file with Japanese text, as the writer saves it.
  fs::path Write(TYosoXml& xml) {
    xml.BeginYosoXml();
    for (int i = 0; i < 20; ++i) xml.AddYosoLine("<kenkai>特選血統：サンデーサイレンス系 ◎</kenkai>");
    return xml.WriteYosoXml(20).File;
  }

  TempDir dir_;
  TempDir server_;
  std::unique_ptr<TestFtpServer> ftp_;
  std::vector<std::string> failures_;
};

// 001, 002 and 003 across uploads: each file arrives byte for byte in EUC-JP under "/" + its
// name and is then renamed ".done" locally; a second press sends nothing again.
TEST_F(YosoUploadTest, FilesArriveByteIdenticalAndBecomeDone) {
  if (!Start()) GTEST_SKIP() << "pyftpdlib is not installed";
  TYosoXml xml(dir_.path());
  TYosoUpload upload = Uploader();
  std::vector<std::string> sentBytes;
  for (int i = 1; i <= 3; ++i) {
    const fs::path file = Write(xml);
    const std::string name = "FLW+20240601+00" + std::to_string(i) + ".xml";
    ASSERT_EQ(file.filename(), name);
    sentBytes.push_back(Bytes(file));
    EXPECT_EQ(upload.UploadTodayFiles(xml), 1);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::exists(file.string() + ".done"));
    EXPECT_EQ(Bytes(server_.path() / name), sentBytes.back());
  }
  EXPECT_NE(sentBytes[0].find(platform::Convert("特選血統", platform::Encoding::Utf8, platform::Encoding::EucJp)),
            std::string::npos);
  EXPECT_EQ(xml.UploadedYosoFiles,
            (std::vector<std::string>{"FLW+20240601+001.xml", "FLW+20240601+002.xml", "FLW+20240601+003.xml"}));
  EXPECT_EQ(upload.UploadTodayFiles(xml), 0);
  EXPECT_TRUE(failures_.empty());
}

// Only today's files: one of yesterday stays as it is, unsent.
TEST_F(YosoUploadTest, YesterdaysFilesAreNeitherSentNorMoved) {
  if (!Start()) GTEST_SKIP() << "pyftpdlib is not installed";
  TYosoXml xml(dir_.path());
  fs::create_directories(xml.Folder());
  std::ofstream(xml.Folder() / "FLW+20240531+001.xml") << "old";
  std::ofstream(xml.Folder() / "FLW+2024053x+001.xml") << "bad date";
  Write(xml);
  TYosoUpload upload = Uploader();
  EXPECT_EQ(upload.UploadTodayFiles(xml), 1);
  EXPECT_TRUE(fs::exists(xml.Folder() / "FLW+20240531+001.xml"));
  EXPECT_TRUE(fs::exists(xml.Folder() / "FLW+2024053x+001.xml"));
  EXPECT_FALSE(fs::exists(server_.path() / "FLW+20240531+001.xml"));
  EXPECT_TRUE(fs::exists(server_.path() / "FLW+20240601+001.xml"));
}

// One report per fault: a refused connection (nothing listens, or the login is refused) reports
// the connection only, and ends the run there rather than failing again for the next file; a
// refused transfer reports the transfer, for each file. The files keep their names, so the next
// upload sends them.
TEST_F(YosoUploadTest, RefusedConnectionAndTransferKeepTheFile) {
  struct Case {
    const char* what;
    bool serve;
    std::vector<std::string> options;
    std::string password;
    std::vector<std::string> failures;
  };
  const std::vector<Case> cases{
      {"nothing listens", false, {}, "secret", {TYosoUpload::kConnectFailure}},
      {"login refused", true, {}, "wrong", {TYosoUpload::kConnectFailure}},
      {"store refused", true, {"--read-only"}, "secret", {TYosoUpload::kTransferFailure, TYosoUpload::kTransferFailure}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    failures_.clear();
    ftp_.reset();
    if (c.serve && !Start(c.options)) GTEST_SKIP() << "pyftpdlib is not installed";
    TempDir program;
    TYosoXml xml(program.path());
    const std::vector<fs::path> files{Write(xml), Write(xml)};
    TYosoUpload upload = Uploader(c.password);
    EXPECT_EQ(upload.UploadTodayFiles(xml), 0);
    EXPECT_EQ(failures_, c.failures);
    for (const fs::path& file : files) {
      EXPECT_TRUE(fs::exists(file));
      EXPECT_FALSE(fs::exists(file.string() + ".done"));
    }
    EXPECT_TRUE(xml.UploadedYosoFiles.empty());
  }
}

// A server that accepts the connection and never says a word ends the upload within the stall
// limit (lowered here to two seconds) with one report, not at the total limit.
TEST_F(YosoUploadTest, SilentServerEndsWithinTheStallLimit) {
  if (!Start({"--silent"})) GTEST_SKIP() << "pyftpdlib is not installed";
  TYosoXml xml(dir_.path());
  const fs::path file = Write(xml);
  TYosoUpload upload = Uploader();
  upload.Limits.StallSeconds = 2;
  // The window's timers keep firing while the server is silent.
  platform::ScopedScriptedDialogs dialogs;
  dialogs->SetOnProcessMessages([] { QCoreApplication::processEvents(); });
  int ticks = 0;
  QTimer timer;
  timer.setInterval(50);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(upload.UploadTodayFiles(xml), 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 1.5);
  EXPECT_LT(seconds, 10.0);
  EXPECT_GE(ticks, 10);
  EXPECT_EQ(failures_, std::vector<std::string>{TYosoUpload::kConnectFailure});
  EXPECT_TRUE(fs::exists(file));
}

// The account lives in the key store; the password only protected, and a clear one from
// elsewhere is protected at the first read.
TEST_F(YosoUploadTest, AccountInTheKeyStore) {
  const fs::path user = dir_ / "user";
  TYosoUpload upload(user);
  upload.WriteAccount({"ftp.example.jp:2121", "yoso", "pa55"});
  {
    platform::UserKeyStore store(user);
    ASSERT_TRUE(store.OpenKey(false));
    EXPECT_TRUE(platform::DataProtection::IsProtected(store.ReadString("FTPPASS")));
    EXPECT_EQ(Bytes(store.FilePath()).find("pa55"), std::string::npos);
    store.WriteString("FTPPASS", "clear");
  }
  const YosoFtpAccount account = upload.ReadAccount();
  EXPECT_EQ(account.Host, "ftp.example.jp:2121");
  EXPECT_EQ(account.User, "yoso");
  EXPECT_EQ(account.Password, "clear");
  platform::UserKeyStore store(user);
  ASSERT_TRUE(store.OpenKey(false));
  EXPECT_TRUE(platform::DataProtection::IsProtected(store.ReadString("FTPPASS")));
}

}  // namespace
