/*
 * Checks how the folder dialog builds, shows and confirms a path. A pure joining function is
 * tested with a table of cases, while the window itself is run through Execute with a timer that
 * closes it again. Pressing OK passes through ConfirmFolder, which may create the folder after
 * asking, and the scripted dialogs supply that answer. Folders live in a temporary directory, so
 * creation is checked on the real file system.
 */
#include "core/FormGetDirectory.h"

#include <QApplication>
#include <QFileSystemModel>
#include <QTreeView>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ScriptedDialogService.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct JoinCase {
  const char* folder;
  const char* sub;
  const char* joined;
};

class FormGetDirectoryJoin : public ::testing::TestWithParam<JoinCase> {};

// JoinPath is called without a window or QApplication, so these cases need no dialog.
TEST_P(FormGetDirectoryJoin, JoinsFolderAndSubFolder) {
  const JoinCase& c = GetParam();
  EXPECT_EQ(TfrmGetDirectory::JoinPath(QString::fromUtf8(c.folder), QString::fromUtf8(c.sub)).toStdString(),
            c.joined);
}

// Both parts are trimmed first, so "  /data/  " and "  バックアップ " give /data/バックアップ. One trailing
// separator is then dropped, a backslash included, but a lone / stays because it is the root. An
// empty sub folder adds nothing, and one that differs from the last folder only by case, as in
// /data and Data, is still appended.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormGetDirectoryJoin,
    ::testing::Values(JoinCase{"/home/user/", "", "/home/user"},
                      JoinCase{"/home/user", "", "/home/user"},
                      JoinCase{"/home/user//", "", "/home/user/"},  // only one separator goes
                      JoinCase{"/", "X", "/X"}, JoinCase{"/", "", "/"},
                      JoinCase{"  /data/  ", "  バックアップ ", "/data/バックアップ"},
                      JoinCase{"/data", "Data", "/data/Data"},
                      JoinCase{"D:\\old\\", "X", "D:\\old/X"}));

// Runs Execute and closes the dialog as soon as it shows; answers the path box's text.
QString ShownPath(TfrmGetDirectory& frm, const QString& initial, const QString& sub) {
  QString shown;
  // The timer must be set before Execute, which blocks in the dialog's own event loop and returns
  // only once reject is called. That also makes it valid to capture the local string by reference.
  QTimer::singleShot(0, &frm, [&] {
    shown = frm.edtFullPath->text();
    frm.reject();
  });
  EXPECT_EQ(frm.Execute("保存先", initial, sub), QDialog::Rejected);
  return shown;
}

TEST(FormGetDirectory, ExecuteFillsThePathBox) {
  EnsureQApplication();
  TempDir tmp;
  TfrmGetDirectory frm(nullptr, tmp.path());
  EXPECT_EQ(frm.windowTitle().toStdString(), "ディレクトリの設定");
  const QString program = QString::fromStdString(tmp.path().string());
  // An empty initial folder falls back to the program folder, and the sub folder is joined to it.
  EXPECT_EQ(ShownPath(frm, "", "Data"), program + "/Data");
  EXPECT_EQ(frm.windowTitle().toStdString(), "保存先");
  EXPECT_EQ(ShownPath(frm, "", ""), program);
  // A given initial folder is taken as it is: Data is not appended to /srv/backup.
  EXPECT_EQ(ShownPath(frm, "/srv/backup", "Data"), "/srv/backup");
}

TEST(FormGetDirectory, ProgramFolderWithTrailingSeparator) {
  EnsureQApplication();
  TempDir tmp;
  // The program folder may arrive with its own separator; the shown path must contain neither a
  // double slash nor a trailing one.
  TfrmGetDirectory frm(nullptr, tmp.path().string() + "/");
  const QString program = QString::fromStdString(tmp.path().string());
  EXPECT_EQ(ShownPath(frm, "", "Data"), program + "/Data");
  EXPECT_EQ(ShownPath(frm, "", ""), program);
}

TEST(FormGetDirectory, GetPathRemovesOneTrailingSeparator) {
  EnsureQApplication();
  TempDir tmp;
  TfrmGetDirectory frm(nullptr, tmp.path());
  // One separator goes per call, so two become one, and the root keeps its only one.
  frm.edtFullPath->setText("/srv/backup//");
  EXPECT_EQ(frm.GetPath().toStdString(), "/srv/backup/");
  frm.edtFullPath->setText("/srv/backup");
  EXPECT_EQ(frm.GetPath().toStdString(), "/srv/backup");
  frm.edtFullPath->setText("/");
  EXPECT_EQ(frm.GetPath().toStdString(), "/");
}

TEST(FormGetDirectory, ConfirmFolderAsksAndYesCreatesMissingParents) {
  platform::ScopedScriptedDialogs dialogs;
  TempDir tmp;
  // An existing folder gives 0 without asking anything.
  EXPECT_EQ(TfrmGetDirectory::ConfirmFolder(QString::fromStdString(tmp.path().string())), 0);
  EXPECT_TRUE(dialogs->boxes().empty());

  // Three levels are missing, so creating only the last one would fail; a Yes must build the
  // parents too.
  const fs::path missing = tmp / "a" / "b" / "c";
  const QString path = QString::fromStdString(missing.string());
  dialogs->QueueAnswer(platform::MsgResult::Yes);
  EXPECT_EQ(TfrmGetDirectory::ConfirmFolder(path), 0);
  EXPECT_TRUE(fs::is_directory(missing));
  ASSERT_EQ(dialogs->boxes().size(), 1u);
  EXPECT_EQ(dialogs->boxes()[0].text,
            "ディレクトリ " + missing.string() + " は存在しません\r\n新しく作成しますか？");
  EXPECT_EQ(dialogs->boxes()[0].buttons, platform::MsgButtons::YesNo);
}

TEST(FormGetDirectory, ConfirmFolderNoGives99AndCreatesNothing) {
  platform::ScopedScriptedDialogs dialogs;
  TempDir tmp;
  const fs::path missing = tmp / "x";
  dialogs->QueueAnswer(platform::MsgResult::No);
  // The 99 tells the caller that the user declined, which is different from the 0 for a folder
  // that is ready to use.
  EXPECT_EQ(TfrmGetDirectory::ConfirmFolder(QString::fromStdString(missing.string())), 99);
  EXPECT_FALSE(fs::exists(missing));
}

TEST(FormGetDirectory, OkOnAMissingFolderAnsweredNoStaysOpenWithFocusInThePath) {
  EnsureQApplication();
  platform::ScopedScriptedDialogs dialogs;
  TempDir tmp;
  TfrmGetDirectory frm(nullptr, tmp.path());
  frm.show();
  frm.activateWindow();
  // The focus is first put elsewhere, so finding it in the path box later proves that the refused
  // OK moved it there. Events are processed because the application reports a focus widget only
  // for an active window.
  frm.btnCancel->setFocus();
  QApplication::processEvents();
  frm.edtFullPath->setText(QString::fromStdString((tmp / "missing").string()));
  dialogs->QueueAnswer(platform::MsgResult::No);
  frm.btnOKClick();
  EXPECT_TRUE(frm.isVisible());
  EXPECT_EQ(QApplication::focusWidget(), frm.edtFullPath);

  // The same path is tried again; this time the folder is created and the dialog closes as
  // accepted.
  dialogs->QueueAnswer(platform::MsgResult::Yes);
  frm.btnOKClick();
  EXPECT_FALSE(frm.isVisible());
  EXPECT_EQ(frm.result(), QDialog::Accepted);
  EXPECT_TRUE(fs::is_directory(tmp / "missing"));
}

TEST(FormGetDirectory, ChoosingAFolderJoinsTheKeptSubFolder) {
  EnsureQApplication();
  TempDir tmp;
  fs::create_directory(tmp / "dest");
  TfrmGetDirectory frm(nullptr, tmp.path());
  QTimer::singleShot(0, &frm, [&] { frm.reject(); });
  // The sub folder given to Execute must be remembered after the dialog closes, since the
  // selection below is made afterwards.
  frm.Execute("", "", "Data");
  auto* model = frm.dirList1->model();
  // The cast is unchecked, so the view has to use the file system model directly; with a proxy in
  // between it would be invalid.
  const QModelIndex dest = static_cast<QFileSystemModel*>(model)->index(
      QString::fromStdString((tmp / "dest").string()));
  ASSERT_TRUE(dest.isValid());
  // Changing the current index is enough to rewrite the path box, without a click.
  frm.dirList1->setCurrentIndex(dest);
  EXPECT_EQ(frm.edtFullPath->text().toStdString(), (tmp / "dest").string() + "/Data");
}

}  // namespace
