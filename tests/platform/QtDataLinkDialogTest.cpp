/*
 * Drives the data link settings dialog without a user and checks what reaches link.ini and the
 * DataLink object behind it. Some tests build the dialog and click its buttons directly; others
 * call the blocking ShowDataLinkSettings, with WhenShown queued beforehand to act inside its modal
 * loop. An accepted dialog saves to both the file and the link, while a cancelled or failed one
 * must leave both as they were.
 */
#include "platform/QtDataLinkDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/ScriptedDialogService.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class QtDataLinkDialogTest : public ::testing::Test {
 protected:
  // Qt needs the application object before a widget is built. The starting file has no SavePath,
  // so its default is exercised, and has a Keep entry that the dialog does not edit, to show that
  // a save preserves it.
  void SetUp() override {
    EnsureQApplication();
    fs::create_directories(root_);
    std::ofstream(root_ / "link.ini", std::ios::binary) << "[Link]\r\nVersion=0203\r\nStatusStep=2\r\nKeep=me\r\n";
  }
  std::string Ini() const {
    std::ifstream in(root_ / "link.ini", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Runs `act` on the settings dialog once the modal loop shows it, so nothing waits for a user.
  static void WhenShown(std::function<void(QtDataLinkDialog&)> act) {
    // Call this before the blocking call: the timer fires once an event loop runs. With interval 0
    // it looks again on each pass until the dialog is visible.
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QtDataLinkDialog*>(w);
        if (dialog != nullptr && dialog->isVisible()) {
          // Stopped before act runs, so an event loop started by act cannot trigger it again.
          // deleteLater is used because the timer is still emitting its own signal here.
          timer->stop();
          timer->deleteLater();
          act(*dialog);
          return;
        }
      }
    });
    timer->start();
  }

  TempDir tmp_{"fenlow-linkdlg"};
  fs::path root_ = tmp_ / "nv";
};

TEST_F(QtDataLinkDialogTest, ShowsTheSettingsAndOkWritesThemIntoLinkIni) {
  DataLink link(DataLinkFlavour::Local, root_);
  QtDataLinkDialog dialog(link);
  EXPECT_EQ(dialog.versionLabel->text(), "0203");
  // Without a SavePath entry the dialog shows the save folder below the link's root.
  EXPECT_EQ(dialog.savePathEdit->text().toStdString(), (root_ / "save").string());
  EXPECT_EQ(dialog.statusStepEdit->value(), 2);

  dialog.savePathEdit->setText("cache-here");
  dialog.statusStepEdit->setValue(7);
  dialog.buttons->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.SaveResult(), kLinkOk);
  // StatusStep changes from 2 to 7 in its own place, the untouched entries stay, and the new
  // SavePath goes to the end. The relative path is stored as typed; the link resolves it against
  // its root.
  EXPECT_EQ(Ini(), "[Link]\r\nVersion=0203\r\nStatusStep=7\r\nKeep=me\r\nSavePath=cache-here\r\n");
  EXPECT_EQ(link.SavePath(), root_ / "cache-here");
  EXPECT_EQ(link.StatusStep(), 7);
}

TEST_F(QtDataLinkDialogTest, CancelChangesNothing) {
  DataLink link(DataLinkFlavour::Central, root_);
  const std::string before = Ini();
  QtDataLinkDialog dialog(link);
  dialog.savePathEdit->setText("elsewhere");
  EXPECT_EQ(dialog.buttons->button(QDialogButtonBox::Cancel)->text(), QString("キャンセル"));
  dialog.buttons->button(QDialogButtonBox::Cancel)->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(Ini(), before);
  EXPECT_EQ(link.StatusStep(), 2);
}

TEST_F(QtDataLinkDialogTest, ShowAnswersZeroAfterOkOrCancelAndMinus100WhenTheSaveFails) {
  DataLink link(DataLinkFlavour::Central, root_);
  // Queued first, because ShowDataLinkSettings returns only after the dialog has closed.
  WhenShown([](QtDataLinkDialog& d) {
    d.statusStepEdit->setValue(5);
    d.accept();
  });
  EXPECT_EQ(ShowDataLinkSettings(link, nullptr), kLinkOk);
  EXPECT_EQ(link.StatusStep(), 5);

  // Cancelling is not an error: the answer is the same as after a good save.
  WhenShown([](QtDataLinkDialog& d) { d.reject(); });
  EXPECT_EQ(ShowDataLinkSettings(link, nullptr), kLinkOk);

  const std::string before = Ini();
  WhenShown([](QtDataLinkDialog& d) {
    // An empty save path is refused, and the file must stay byte for byte the same.
    d.savePathEdit->clear();
    d.accept();
  });
  EXPECT_EQ(ShowDataLinkSettings(link, nullptr), kLinkBadParameter);
  EXPECT_EQ(Ini(), before);
}

TEST_F(QtDataLinkDialogTest, AFailedSaveIsShownInAnErrorBox) {
  // Must be in place before a save can fail, so that the error box is recorded here instead of
  // waiting for a user.
  ScopedScriptedDialogs dialogs;
  DataLink link(DataLinkFlavour::Central, root_);
  {
    QtDataLinkDialog dialog(link);
    dialog.statusStepEdit->setValue(3);
    dialog.buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(dialog.SaveResult(), kLinkOk);
  }
  // The successful save above must not have raised a box, so the single box counted below comes
  // from the failed one.
  EXPECT_TRUE(dialogs->boxes().empty());

  // link.ini turned into a folder: the save cannot replace it.
  fs::remove(root_ / "link.ini");
  fs::create_directories(root_ / "link.ini");
  QtDataLinkDialog dialog(link);
  dialog.statusStepEdit->setValue(9);
  dialog.buttons->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(dialog.SaveResult(), kLinkBadParameter);
  ASSERT_EQ(dialogs->boxes().size(), 1u);
  EXPECT_EQ(dialogs->boxes()[0].text, "データリンクの設定（link.ini）を保存できませんでした。");
  EXPECT_EQ(dialogs->boxes()[0].icon, MsgIcon::Error);
  // Still 3 from the first save, not the 9 just entered: a failed save must not change the link in
  // memory either.
  EXPECT_EQ(link.StatusStep(), 3);
}

}  // namespace
