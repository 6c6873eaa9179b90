/*
 * Opens the version window, closes it through its button and then reads the log file to check that
 * creation was recorded before the end. The log is reached through the global ErrorLog, which must
 * be set before the window is built and stay set until it is destroyed.
 */
#include "core/FormAbout.h"

#include <QLabel>
#include <QPushButton>
#include <memory>
#include <gtest/gtest.h>

#include "core/ClassErrorLog.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

namespace {

TEST(FormAbout, ShowsTheVersionAndLogsOpenAndClose) {
  EnsureQApplication();
  platform::ScopedScriptedDialogs dialogs;
  TempDir tmp("fenlow-about");
  std::filesystem::create_directories(tmp / "Log");
  auto log = std::make_unique<TErrorLog>(tmp.path());
  ErrorLog = log.get();
  {
    TfrmAbout frm;
    EXPECT_EQ(frm.windowTitle().toStdString(), "バージョン情報");
    EXPECT_EQ(frm.lblVersion->text().toStdString(), "Ver.1.2.3");
    EXPECT_EQ(frm.btnOK->text().toStdString(), "閉じる");
    frm.show();
    frm.btnOK->click();
    EXPECT_FALSE(frm.isVisible());
  }
  // The global is cleared before its object goes, and the file name is fetched while the log still
  // exists.
  ErrorLog = nullptr;
  const auto file = log->GetLogFileName();
  log.reset();
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(file, bytes));
  // The log is converted from Shift-JIS because the expected texts are UTF-8.
  const std::string text = platform::SjisToUtf8(bytes);
  const auto opened = text.find("[バージョン情報] 生成");
  const auto closed = text.find("[バージョン情報] 終了");
  ASSERT_NE(opened, std::string::npos) << text;
  ASSERT_NE(closed, std::string::npos) << text;
  EXPECT_LT(opened, closed);
}

}  // namespace
