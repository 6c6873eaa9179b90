// The options dialog's upload account of the prediction files: host, user and password, kept
// in the user's key store (the password protected). Shown in operator mode only, where the
// prediction files exist.

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

#include "autobet/ClassYosoUpload.h"
#include "autobet/FormAutoHandleOption.h"
#include "core/ClassErrorLog.h"
#include "core/UnitMainFrame.h"
#include "platform/DialogService.h"
#include "platform/UserError.h"

namespace {

// Trims, which suits host and user name; SaveFtpAccount reads the password without it, since
// blanks may belong to a password.
std::string Text(const QLineEdit* e) { return e->text().trimmed().toStdString(); }

}  // namespace

// Needs pcOption. The boxes are created and filled even when the tab stays hidden, because
// SaveFtpAccount reads them on every accepted OK.
void TfrmAutoHandleOption::BuildFtpTab() {
  tabFtp = new QWidget;
  tabFtp->setObjectName(QStringLiteral("tabFtp"));
  auto* v = new QVBoxLayout(tabFtp);
  auto* grid = new QGridLayout;
  const auto box = [this](const char* name) {
    auto* e = new QLineEdit(tabFtp);
    e->setObjectName(QString::fromUtf8(name));
    return e;
  };
  edtFtpHost = box("edtFtpHost");
  edtFtpUser = box("edtFtpUser");
  edtFtpPass = box("edtFtpPass");
  edtFtpPass->setEchoMode(QLineEdit::Password);
  grid->addWidget(new QLabel(QStringLiteral("FTPサーバ："), tabFtp), 0, 0);
  grid->addWidget(edtFtpHost, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("ユーザー名："), tabFtp), 1, 0);
  grid->addWidget(edtFtpUser, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("パスワード："), tabFtp), 2, 0);
  grid->addWidget(edtFtpPass, 2, 1);
  v->addLayout(grid);
  v->addStretch();
  pcOption->addTab(tabFtp, QStringLiteral("予想ファイルのアップロード"));
  // Kept as the state to compare with when OK is pressed.
  shownFtp_ = TYosoUpload().ReadAccount();
  edtFtpHost->setText(QString::fromStdString(shownFtp_.Host));
  edtFtpUser->setText(QString::fromStdString(shownFtp_.User));
  edtFtpPass->setText(QString::fromStdString(shownFtp_.Password));
  // Without a main frame the mode counts as not operator, and the tab is hidden.
  const bool operatorMode = MainFrame() != nullptr && MainFrame()->IsOperatorMode();
  pcOption->setTabVisible(pcOption->indexOf(tabFtp), operatorMode);
}

// An account equal to the one shown returns true without touching the key store, so OK in a window
// with the tab hidden normally writes nothing.
bool TfrmAutoHandleOption::SaveFtpAccount() {
  const YosoFtpAccount account{Text(edtFtpHost), Text(edtFtpUser), edtFtpPass->text().toStdString()};
  if (account.Host == shownFtp_.Host && account.User == shownFtp_.User &&
      account.Password == shownFtp_.Password)
    return true;
  try {
    TYosoUpload().WriteAccount(account);
    // Updated only after the write succeeded; after a failure the account still differs, so the
    // next OK tries again.
    shownFtp_ = account;
    return true;
  } catch (const std::exception& e) {
    // The detail goes to the log, if there is one, and the user gets a short message. False keeps
    // the dialog open.
    if (ErrorLog != nullptr) {
      ErrorLog->WriteErrorQuiet(-999, "自動投票 - アップロード設定の保存", e.what(), platform::ErrorDetailOf(e));
    }
    platform::ShowError("予想ファイルのアップロード設定を保存できませんでした。");
    return false;
  }
}
