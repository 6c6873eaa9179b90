#include "core/FormAlarmDialog.h"

#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "platform/ScriptedDialogService.h"
#include "tests/support/QtApp.h"

namespace {

class FormAlarmDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureQApplication(); }

  // Runs the dialog modally and lets `answer` act on it once the modal loop runs.
  int RunModal(const std::function<void()>& answer) {
    QTimer::singleShot(0, &dlg, answer);
    return dlg.exec();
  }

  platform::ScopedScriptedDialogs dialogs;
  QMainWindow owner;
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

TEST_F(FormAlarmDialogTest, ReusedInstanceAnswersEachRunAfresh) {
  EXPECT_EQ(RunModal([this] { dlg.btnCancel->click(); }), 2);
  EXPECT_EQ(RunModal([this] { dlg.btnOK->click(); }), 1);
  EXPECT_EQ(RunModal([this] { dlg.reject(); }), 2);
}

TEST_F(FormAlarmDialogTest, CallerMayResizeBeforeShowing) {
  dlg.resize(420, 150);
  dlg.btnOK->resize(120, 25);
  EXPECT_EQ(RunModal([this] {
              EXPECT_EQ(dlg.size(), QSize(420, 150));
              EXPECT_EQ(dlg.btnOK->width(), 120);
              dlg.btnOK->click();
            }),
            1);
}

}  // namespace

// The first-run question of the main window has a long first line and a two-line second one:
// both must show whole, with the buttons below them.
TEST_F(FormAlarmDialogTest, LongMessagesGrowTheDialogInsteadOfBeingCut) {
  dlg.SetMessages("自動データ取得", "続けてソフト起動時に、地方競馬データを自動取得するようにしますか？",
                  "初回は少し時間がかかります。\r\nソフト起動時に自動で地方競馬データを取得するようにしますか？", "はい");
  for (QLabel* label : {dlg.lblMsg1, dlg.lblMsg2}) {
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_GE(label->height(), label->sizeHint().height());
    EXPECT_LE(label->geometry().right(), dlg.width());
  }
  EXPECT_GT(dlg.lblMsg2->geometry().top(), dlg.lblMsg1->geometry().bottom());
  EXPECT_GT(dlg.btnOK->geometry().top(), dlg.lblMsg2->geometry().bottom());
  EXPECT_LE(dlg.btnOK->geometry().bottom(), dlg.height());

  // Short texts keep the designed size.
  TfrmAlarmDialog small(&owner);
  small.SetMessages("確認", "削除します。", "よろしいですか？", "OK");
  EXPECT_EQ(small.size(), QSize(346, 128));
}
