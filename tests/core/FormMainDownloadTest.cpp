// The main window's download of one file against a real web server on 127.0.0.1
// (tests/data/http_test_server.py): what is saved and what is answered for each kind of reply.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/ClassErrorLog.h"
#include "frame/FormMain.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/LocalServer.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct DownloadCase {
  const char* route;  // nullptr: a port nobody listens on
  int result;
  std::optional<std::string> saved;  // the file's bytes; nullopt: no file
  bool logged;                       // a quiet error entry
};

class FormMainDownload : public ::testing::TestWithParam<DownloadCase> {
 protected:
  void SetUp() override {
    EnsureQApplication();
    platform::SetProgramFolder(dir.path());
    fs::create_directories(dir.path() / "Log");
    log = std::make_unique<TErrorLog>(dir.path());
    ErrorLog = log.get();
  }
  void TearDown() override {
    ErrorLog = nullptr;
    log.reset();
    platform::SetProgramFolder({});
  }

  TempDir dir;
  platform::ScopedScriptedDialogs dialogs;
  std::unique_ptr<TErrorLog> log;
};

TEST_P(FormMainDownload, SavesTheBodyAndAnswersByTheReply) {
  const DownloadCase& c = GetParam();
  TestWebServer server;
  ASSERT_NE(server.Port(), 0);
  const int port = c.route != nullptr ? server.Port() : ClosedPort();
  TfrmMain frm;
  frm.DownloadTarget = (dir.path() / "Temp" / "VerInfo.txt").string();

  EXPECT_EQ(frm.DownloadToFile("http://127.0.0.1:" + std::to_string(port) + (c.route ? c.route : "/text")), c.result);

  std::string bytes;
  if (c.saved) {
    ASSERT_TRUE(platform::ReadWholeFile(frm.DownloadTarget, bytes));
    EXPECT_EQ(bytes, *c.saved);
  } else {
    EXPECT_FALSE(fs::exists(frm.DownloadTarget));
  }
  EXPECT_TRUE(dialogs->boxes().empty());  // failures are logged quietly
  const fs::path file = log->GetLogFileName();
  log.reset();
  ErrorLog = nullptr;
  bytes.clear();
  platform::ReadWholeFile(file, bytes);
  EXPECT_EQ(platform::SjisToUtf8(bytes).find("FormMain - データダウンロード") != std::string::npos, c.logged);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FormMainDownload,
    ::testing::Values(DownloadCase{"/text", 0, platform::Utf8ToSjis("RETURN=0\r\n中央競馬\r\n"), false},
                      // A missing file is an answer: its page is saved like any body.
                      DownloadCase{"/status/404", 0, std::string("<html>404 page</html>"), false},
                      DownloadCase{"/status/401", 401, std::nullopt, false},
                      DownloadCase{"/status/500", -900, std::nullopt, true},
                      DownloadCase{"/empty", 0, std::nullopt, false},
                      DownloadCase{nullptr, -900, std::nullopt, true}));

}  // namespace
