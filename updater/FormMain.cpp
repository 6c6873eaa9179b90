/*
 * Shows the update window and copies the ticked parts of an update package over an installation.
 * The constructor builds the controls, then FormCreate finds the installation and ticks what the
 * package holds. A click on the update button goes through btnUpdateClick, which checks the state
 * again, has CheckedFiles list the files, and hands them to CopyCheckedItems. The path box is the
 * shared state: the checks for a folder and for a running program work on its text, so it must be
 * filled before they are called.
 */
#include "updater/FormMain.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/DialogService.h"
#include "platform/ProgramLock.h"
#include "updater/ClassConfigShukei.h"
#include "updater/FormGetDirectory.h"
#include "updater/UnitUpdate.h"

namespace fs = std::filesystem;
using updater::UpdateItem;

namespace {

QString U(const char* text) { return QString::fromUtf8(text); }

// The error_code form keeps an unreadable path from throwing; it simply counts as no folder.
bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

}  // namespace

TfrmMain::TfrmMain(fs::path packageFolder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      packageFolder_(std::move(packageFolder)) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(U("競馬ソフトの更新"));
  // FormCreate works on the controls, so they must exist first. It can also show messages, which
  // then appear before this window does.
  BuildControls();
  FormCreate();
}

void TfrmMain::BuildControls() {
  auto* layout = new QVBoxLayout(this);

  auto* grpDir = new QGroupBox(U("ソフトのインストール先フォルダ"), this);
  auto* dirRow = new QHBoxLayout(grpDir);
  edtInstallDir = new QLineEdit(grpDir);
  edtInstallDir->setObjectName(QStringLiteral("edtInstallDir"));
  edtInstallDir->setMinimumWidth(420);
  btnInstallDir = new QPushButton(U("参照"), grpDir);
  btnInstallDir->setObjectName(QStringLiteral("btnInstallDir"));
  dirRow->addWidget(edtInstallDir);
  dirRow->addWidget(btnInstallDir);
  layout->addWidget(grpDir);

  auto* grpItems = new QGroupBox(U("更新対象"), this);
  auto* items = new QVBoxLayout(grpItems);
  const auto check = [&](const char* name, const char* caption) {
    auto* box = new QCheckBox(U(caption), grpItems);
    box->setObjectName(U(name));
    items->addWidget(box);
    return box;
  };
  chkPg = check("chkPg", "ソフト本体（FENLOW.exe）");
  chkDll = check("chkDll", "JRAネット投票ツール（ovbet.dll）");
  chkFMFList = check("chkFMFList", "父と母父リスト（馬券シミュレーションなどの馬名選択時に使用するファイル）");
  chkMasterDB = check("chkMasterDB", "masterDB（バージョン1.2.1以前から1.2.2以降に更新する際は必須）");
  // Hidden from the user, yet CheckUpdateFiles still ticks it when the package holds its files,
  // and CheckedFiles then adds them to the copy.
  chkMasterDB->setVisible(false);

  auto* grpShukei = new QGroupBox(grpItems);
  auto* shukei = new QGridLayout(grpShukei);
  chkShukeiFile = new QCheckBox(U("以下の集計ファイルを更新する"), grpShukei);
  chkShukeiFile->setObjectName(QStringLiteral("chkShukeiFile"));
  shukei->addWidget(chkShukeiFile, 0, 0, 1, 2);
  const char* const methods[] = {"１．こまかい集計ファイル", "２．ふつうの集計ファイル", "３．ざっくり集計ファイル"};
  // Pointers to the label members let the loop create all three; row i belongs to the set "_JRA" +
  // i.
  QLabel** periods[] = {&lblShukeiKikanJRA0, &lblShukeiKikanJRA1, &lblShukeiKikanJRA2};
  for (int i = 0; i < 3; ++i) {
    shukei->addWidget(new QLabel(U(methods[i]), grpShukei), i + 1, 0);
    *periods[i] = new QLabel(U("集計期間："), grpShukei);
    (*periods[i])->setObjectName(QStringLiteral("lblShukeiKikanJRA%1").arg(i));
    shukei->addWidget(*periods[i], i + 1, 1);
  }
  shukei->addWidget(new QLabel(U("※ご自分で集計ファイルを更新するのが面倒な方向けです。"), grpShukei), 4, 0, 1, 2);
  shukei->addWidget(new QLabel(U("更新すると今の集計ファイルは上書きされます。"), grpShukei), 5, 0, 1, 2);
  items->addWidget(grpShukei);
  layout->addWidget(grpItems);

  auto* buttons = new QHBoxLayout;
  btnUpdate = new QPushButton(U("以上の条件で更新する"), this);
  btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
  btnCancel = new QPushButton(U("閉じる"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch();
  buttons->addWidget(btnUpdate);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  // Keeps the window at the size its contents ask for, so it makes room for the period texts
  // FormCreate sets later.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnUpdate, &QPushButton::clicked, this, &TfrmMain::btnUpdateClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmMain::btnCancelClick);
  connect(btnInstallDir, &QPushButton::clicked, this, &TfrmMain::btnInstallDirClick);
  // clicked comes from the user's clicks and not from setChecked, so neither CheckUpdateFiles nor
  // the handler's own setChecked calls the handler again.
  connect(chkMasterDB, &QCheckBox::clicked, this, &TfrmMain::chkMasterDBClick);
}

void TfrmMain::FormCreate() {
  setWindowTitle(U("フェンロウ　ソフトの更新"));
  chkShukeiFile->setChecked(false);
  // The aggregation files do not count here: a package holding nothing else is reported as having
  // no update files.
  if (!CheckUpdateFiles()) {
    platform::ShowError("フェンロウ アップデータ・エラー\r\n\r\nアップデート・ファイルが存在しません");
    btnUpdate->setEnabled(false);
    return;
  }
  const std::string installDir = GetInstallDir();
  edtInstallDir->setText(QString::fromStdString(installDir));
  if (!IsFolder(installDir)) {
    LeaveFolderToUser();
    return;
  }
  // A folder found through the install record is locked in; the user can choose one only when the
  // record leads to no existing folder.
  edtInstallDir->setReadOnly(true);
  btnInstallDir->setEnabled(false);
  if (IsMainProgramRunning()) {
    platform::ShowWarning(
        "フェンロウ アップデータ・エラー\r\n\r\n「フェンロウ」が起動中です。\r\n"
        "アップデートは「フェンロウ」を終了させてからお願いいたします。");
    // The update button is still enabled, and btnUpdateClick asks again, so the user can end the
    // program and go on in this window.
    return;
  }
  TConfigShukei config(packageFolder_);
  config.LoadSettings();
  lblShukeiKikanJRA0->setText(QString::fromStdString(config.GetShukeiKikanJRA0()));
  lblShukeiKikanJRA1->setText(QString::fromStdString(config.GetShukeiKikanJRA1()));
  lblShukeiKikanJRA2->setText(QString::fromStdString(config.GetShukeiKikanJRA2()));
  btnUpdate->setEnabled(true);
}

void TfrmMain::LeaveFolderToUser() {
  edtInstallDir->setReadOnly(false);
  btnInstallDir->setEnabled(true);
  btnUpdate->setEnabled(false);
}

std::string TfrmMain::GetInstallDir() const {
  return updater::GetInstallDir(updater::InstallRecordFile(), updater::ProductCode(), kProductName);
}

// One present file of an item is enough to tick and enable its box; CheckedFiles later names the
// item's other files as missing. The aggregation box is left out, so it can be ticked even when
// the package lacks those files.
bool TfrmMain::CheckUpdateFiles() {
  struct Item {
    QCheckBox* box;
    UpdateItem item;
  };
  bool any = false;
  for (const Item& i : {Item{chkPg, UpdateItem::Pg}, Item{chkDll, UpdateItem::Dll},
                        Item{chkFMFList, UpdateItem::FMFList}, Item{chkMasterDB, UpdateItem::MasterDB}}) {
    const bool present = !updater::PresentFiles(packageFolder_, i.item).empty();
    i.box->setChecked(present);
    i.box->setEnabled(present);
    any = any || present;
  }
  return any;
}

bool TfrmMain::IsMainProgramRunning() const {
  return platform::IsProgramRunning(edtInstallDir->text().toStdString());
}

// The update button is enabled here and not by typing, so after entering a path by hand the user
// still has to go through the picker, which starts from that path.
void TfrmMain::btnInstallDirClick() {
  {
    TfrmGetDirectory picker(this);
    if (picker.Execute(U("フェンロウ既存インストールフォルダの指定"), edtInstallDir->text(), QString()) ==
        QDialog::Accepted) {
      edtInstallDir->setText(picker.GetPath());
    }
  }
  // Judges the box's text after a cancelled picker too, so cancelling with a valid folder in the
  // box also enables the update.
  if (IsFolder(edtInstallDir->text().toStdString())) {
    btnUpdate->setEnabled(true);
  } else {
    platform::ShowWarning("指定されたフェンロウインストールフォルダは存在しません");
    btnUpdate->setEnabled(false);
  }
}

void TfrmMain::chkMasterDBClick() {
  if (chkMasterDB->isChecked()) return;
  platform::ShowError("master.mdbの更新は必須です。");
  chkMasterDB->setChecked(true);
}

void TfrmMain::btnCancelClick() { close(); }

void TfrmMain::btnUpdateClick() {
  const std::string installText = edtInstallDir->text().toStdString();
  std::error_code ec;
  // When the package folder is itself the installation there is nothing to copy. equivalent
  // compares the real folders, so another spelling or a link matches as well; on an error it gives
  // false and the checks below deal with the path.
  if (!installText.empty() && fs::equivalent(packageFolder_, installText, ec)) {
    platform::ShowInformation("ソフトウェアの更新が完了しました");
    close();
    return;
  }
  if (IsMainProgramRunning()) {
    platform::ShowWarning("「フェンロウ」が起動中です。\r\nアップデートは「FENLOW.exe」を終了させてから行って下さい。");
    return;
  }
  if (!IsFolder(installText)) {
    platform::ShowWarning(installText.empty() ? "既存のフェンロウインストールフォルダが指定されていません"
                                              : "指定されたフェンロウインストールフォルダは存在しません");
    LeaveFolderToUser();
    return;
  }
  // The hidden database box is not counted, so on its own it does not start an update.
  if (!chkPg->isChecked() && !chkDll->isChecked() && !chkFMFList->isChecked() && !chkShukeiFile->isChecked()) {
    platform::ShowWarning("アップデート対象が指定されていません");
    return;
  }
  // A package without every file of a ticked item is refused before anything is copied.
  std::vector<std::string> missing;
  const std::vector<std::string> files = CheckedFiles(missing);
  if (!missing.empty()) {
    std::string text = "更新用のフォルダに以下のファイルが存在しません\r\n";
    for (const std::string& f : missing) text += "\r\n" + f;
    platform::ShowWarning(text);
    return;
  }
  // Prevents a second start during the copy. CopyCheckedItems enables the button again where
  // another try makes sense; after an exception or a missing FENLOW.exe it stays off.
  btnUpdate->setEnabled(false);
  bool done = false;
  {
    // The inner block ends before the closing message, so the wait cursor does not last into it.
    platform::WaitCursor wait;
    try {
      done = CopyCheckedItems(installText, files);
    } catch (const std::exception&) {
      platform::ShowError("更新処理中に例外が発生しました");
    }
  }
  if (!done) return;
  platform::ShowInformation("更新処理が完了しました");
  close();
}

std::vector<std::string> TfrmMain::CheckedFiles(std::vector<std::string>& missing) const {
  // The files to copy, in the window's order. Of the two sire lists the package may hold one;
  // any other file of a checked item missing from the package is listed in `missing`.
  std::vector<std::string> files;
  const auto take = [&](QCheckBox* box, UpdateItem item) {
    if (!box->isChecked()) return;
    const std::vector<std::string> present = updater::PresentFiles(packageFolder_, item);
    files.insert(files.end(), present.begin(), present.end());
    // With one list present the other is not reported. With neither, the loop below runs and names
    // both.
    if (item == UpdateItem::FMFList && !present.empty()) return;
    for (const std::string& f : updater::ItemFiles(item)) {
      if (std::find(present.begin(), present.end(), f) == present.end()) missing.push_back(f);
    }
  };
  take(chkPg, UpdateItem::Pg);
  take(chkDll, UpdateItem::Dll);
  take(chkFMFList, UpdateItem::FMFList);
  take(chkMasterDB, UpdateItem::MasterDB);
  take(chkShukeiFile, UpdateItem::ShukeiFile);
  return files;
}

bool TfrmMain::CopyCheckedItems(const fs::path& installDir, const std::vector<std::string>& files) {
  std::error_code ec;
  // When the program itself is to be replaced, the target must already hold it; this catches a
  // folder chosen by mistake before anything is touched.
  if (chkPg->isChecked() && !fs::exists(installDir / updater::kProgramFile, ec)) {
    platform::ShowWarning("インストールフォルダに以下のファイルが存在しません\r\n\r\nFENLOW.exe");
    return false;
  }
  // No program may start on the installation while its files are replaced.
  platform::ProgramLock lock;
  // Failing to get the hold does not stop the update by itself; it stops only when a program is
  // also found running on the folder.
  if (!lock.HoldForUpdate(installDir) && platform::IsProgramRunning(installDir)) {
    platform::ShowWarning("「フェンロウ」が起動中です。\r\nアップデートは「FENLOW.exe」を終了させてから行って下さい。");
    btnUpdate->setEnabled(true);
    return false;
  }
  // A program killed while it replaced a set of files (the aggregation files of one run) left a
  // record of the set. It is finished here, as the program's start would finish it, before any
  // file is copied: finished later, it would put the program's set over the package's files.
  for (const std::string& problem : platform::RecoverInterruptedWrites(installDir)) {
    std::fprintf(stderr, "fenlow-maintenance: %s\n", problem.c_str());
  }
  // Every database is settled before the first file is replaced: one in use or unreadable stops
  // the update with the installation as it was.
  for (const std::string& file : files) {
    std::string error;
    if (!updater::SettleDatabase(installDir / file, &error)) {
      // The message waits for the user, so the hold is given up first and the installation is not
      // blocked meanwhile.
      lock.Release();
      platform::ShowError("以下のファイルを更新できませんでした\r\n\r\n" + file + "\r\n" + error +
                          "\r\n\r\nどのファイルも更新していません。");
      btnUpdate->setEnabled(true);
      return false;
    }
  }
  // There is no rollback. If files[2] fails, files[0] and files[1] stay replaced and the message
  // points to their .bak copies; if files[0] fails, no earlier file was replaced and that hint is
  // left out.
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string error;
    if (!updater::ReplaceWithBackup(packageFolder_ / files[i], installDir / files[i], &error)) {
      lock.Release();
      std::string text = "以下のファイルを更新できませんでした\r\n\r\n" + files[i] + "\r\n" + error;
      if (i > 0) text += "\r\n\r\nそれまでに更新したファイルの元のファイルは、名前の後ろに「.bak」を付けて残してあります。";
      platform::ShowError(text);
      // Files already replaced hold the package's bytes and are left alone by a second try.
      btnUpdate->setEnabled(true);
      return false;
    }
  }
  return true;
}
