/*
 * Checks a two-line question dialog: its designed size, the texts it is given, and the number each
 * way of closing it returns. Since a modal dialog blocks its caller, the tests hand RunModal a
 * callback that acts from inside the dialog's own event loop. The last case pins down that texts
 * never change the layout.
 */
#include "core/FormAlarmDialog.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ScriptedDialogService.h"
#include "tests/support/QtApp.h"

namespace {

class FormAlarmDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureQApplication(); }

  // Runs the dialog modally and lets `answer` act on it once the modal loop runs.
  int RunModal(const std::function<void()>& answer) {
    // A zero timer fires only once an event loop runs, which here is the one inside exec(). The
    // callback must close the dialog, otherwise exec() does not return.
    QTimer::singleShot(0, &dlg, answer);
    return dlg.exec();
  }

  platform::ScopedScriptedDialogs dialogs;
  QMainWindow owner;
  // Declared after its parent so that it is destroyed first and detaches itself; a parent
  // destroyed earlier would try to delete this member.
  TfrmAlarmDialog dlg{&owner};
};

TEST_F(FormAlarmDialogTest, DesignState) {
  EXPECT_EQ(dlg.size(), QSize(346, 128));
  EXPECT_EQ(dlg.parentWidget(), &owner);
  EXPECT_EQ(dlg.btnOK->text().toStdString(), "OK");
  EXPECT_EQ(dlg.btnCancel->text().toStdString(), "キャンセル");
  EXPECT_FALSE(dlg.lblMsg1->wordWrap());
}

TEST_F(FormAlarmDialogTest, SetMessagesFillsCaptionLinesAndOkText) {
  dlg.SetMessages("確認", "データを削除します。", "よろしいですか？", "削除");
  EXPECT_EQ(dlg.windowTitle().toStdString(), "確認");
  EXPECT_EQ(dlg.lblMsg1->text().toStdString(), "データを削除します。");
  EXPECT_EQ(dlg.lblMsg2->text().toStdString(), "よろしいですか？");
  EXPECT_EQ(dlg.btnOK->text().toStdString(), "削除");
  EXPECT_EQ(dlg.btnCancel->text().toStdString(), "キャンセル");
}

TEST_F(FormAlarmDialogTest, OkAnswersOne) {
  dlg.SetMessages("確認", "a", "b", "実行");
  EXPECT_EQ(RunModal([this] { dlg.btnOK->click(); }), TfrmAlarmDialog::mrOk);
  EXPECT_EQ(dlg.result(), 1);
  EXPECT_FALSE(dlg.isVisible());
}

TEST_F(FormAlarmDialogTest, CancelAnswersTwo) {
  EXPECT_EQ(RunModal([this] { dlg.btnCancel->click(); }), TfrmAlarmDialog::mrCancel);
  EXPECT_EQ(dlg.result(), 2);
}

TEST_F(FormAlarmDialogTest, CloseBoxAnswersCancel) {
  EXPECT_EQ(RunModal([this] { dlg.close(); }), TfrmAlarmDialog::mrCancel);
}

// Cancel, OK and reject in a row must give 2, 1 and 2, so no run may return the answer of the one
// before.
TEST_F(FormAlarmDialogTest, ReusedInstanceAnswersEachRunAfresh) {
  EXPECT_EQ(RunModal([this] { dlg.btnCancel->click(); }), 2);
  EXPECT_EQ(RunModal([this] { dlg.btnOK->click(); }), 1);
  EXPECT_EQ(RunModal([this] { dlg.reject(); }), 2);
}

TEST_F(FormAlarmDialogTest, CallerMayResizeBeforeShowing) {
  dlg.resize(420, 150);
  dlg.btnOK->resize(120, 25);
  // The sizes are checked inside the modal loop, because showing the dialog is the step that could
  // undo them.
  EXPECT_EQ(RunModal([this] {
              EXPECT_EQ(dlg.size(), QSize(420, 150));
              EXPECT_EQ(dlg.btnOK->width(), 120);
              dlg.btnOK->click();
            }),
            1);
}

}  // namespace

// The client area is fixed by design: long texts, line breaks included, are cut off at the
// labels' edges and move nothing; only a caller changes the size, and new texts keep it.
TEST_F(FormAlarmDialogTest, MessagesNeverResizeTheDialog) {
  const std::string line1 = "続けてソフト起動時に、地方競馬データを自動取得するようにしますか？";
  const std::string line2 = "初回は少し時間がかかります。\r\nソフト起動時に自動で地方競馬データを取得するようにしますか？";
  QWidget* const parts[] = {dlg.lblMsg1, dlg.lblMsg2, dlg.btnOK, dlg.btnCancel};
  std::vector<QRect> designed;
  // Taken before any text is set, as the reference for the comparisons below.
  for (QWidget* part : parts) designed.push_back(part->geometry());

  dlg.SetMessages("自動データ取得", line1, line2, "はい");
  EXPECT_EQ(dlg.lblMsg2->text().toStdString(), line2);
  // Guards the test's own premise: if the text fitted, unchanged geometry would prove nothing.
  EXPECT_GT(dlg.lblMsg1->sizeHint().width(), dlg.lblMsg1->width()) << "the text is meant to be too long";
  EXPECT_EQ(dlg.size(), QSize(346, 128));
  for (std::size_t i = 0; i < designed.size(); ++i) EXPECT_EQ(parts[i]->geometry(), designed[i]) << i;
  EXPECT_EQ(RunModal([this] {
              EXPECT_EQ(dlg.size(), QSize(346, 128));
              dlg.btnOK->click();
            }),
            1);

  // A caller's size and button geometry outlive the next texts.
  dlg.resize(520, 160);
  dlg.btnOK->setGeometry(150, 120, 90, 25);
  dlg.SetMessages("確認", line1, line2, "OK");
  EXPECT_EQ(dlg.size(), QSize(520, 160));
  EXPECT_EQ(dlg.btnOK->geometry(), QRect(150, 120, 90, 25));
  // Index 0 is lblMsg1, the first entry of parts; the label keeps its place even though the dialog
  // has grown.
  EXPECT_EQ(dlg.lblMsg1->geometry(), designed[0]);
}
