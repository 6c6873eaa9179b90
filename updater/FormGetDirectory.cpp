/*
 * Lets the user choose an existing folder by typing a path, clicking in a tree or jumping to one
 * of two starting points. The path box holds the answer: Execute fills it, a click in the tree
 * overwrites it, and btnOKClick and GetPath read it. The tree follows the box just once, when
 * Execute opens the dialog; text typed later does not move it.
 */
#include "updater/FormGetDirectory.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "platform/DialogService.h"
#include "platform/QtFolderPath.h"

namespace {
QString U(const char* text) { return QString::fromUtf8(text); }
}  // namespace

TfrmGetDirectory::TfrmGetDirectory(QWidget* parent) : QDialog(parent), folders_(new QFileSystemModel(this)) {
  setObjectName(QStringLiteral("frmGetDirectory"));
  setWindowTitle(U("ディレクトリの設定"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(U("フォルダを指定して下さい"), this);
  auto* form = new QFormLayout(group);
  edtFullPath = new QLineEdit(group);
  edtFullPath->setObjectName(QStringLiteral("edtFullPath"));
  edtFullPath->setMinimumWidth(380);
  form->addRow(U("フォルダ名："), edtFullPath);
  // The "drives" of this system: the root and the user's home folder.
  cboDrive = new QComboBox(group);
  cboDrive->setObjectName(QStringLiteral("cboDrive"));
  cboDrive->addItems({QDir::rootPath(), QDir::homePath()});
  form->addRow(U("ドライブ："), cboDrive);
  folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  folders_->setRootPath(QDir::rootPath());
  dirList1 = new QTreeView(group);
  dirList1->setObjectName(QStringLiteral("dirList1"));
  dirList1->setModel(folders_);
  // Column 0 is the folder name; the model's other columns, such as size and date, are hidden.
  for (int c = 1; c < folders_->columnCount(); ++c) dirList1->hideColumn(c);
  dirList1->header()->hide();
  dirList1->setMinimumHeight(260);
  form->addRow(dirList1);
  layout->addWidget(group);
  auto* buttons = new QHBoxLayout;
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(U("キャンセル"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  connect(btnOK, &QPushButton::clicked, this, &TfrmGetDirectory::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The view gets its selection model from setModel, so this connection has to come after that
  // call.
  connect(dirList1->selectionModel(), &QItemSelectionModel::currentChanged, this, &TfrmGetDirectory::dirList1Change);
  // Connected after addItems, so filling the list does not move the tree. Choosing a drive moves
  // the tree but leaves the path box as it is, since OpenAt keeps the selection signal quiet.
  connect(cboDrive, &QComboBox::currentTextChanged, this, [this](const QString& drive) { OpenAt(drive); });
}

int TfrmGetDirectory::Execute(const QString& caption, const QString& initialPath, const QString& subFolder) {
  if (!caption.isEmpty()) setWindowTitle(caption);
  subFolder_ = subFolder;
  const QString programFolder = QCoreApplication::applicationDirPath();
  if (!initialPath.isEmpty()) {
    edtFullPath->setText(initialPath);
  } else if (!subFolder.isEmpty()) {
    edtFullPath->setText(programFolder + QLatin1Char('/') + subFolder);
  } else {
    edtFullPath->setText(programFolder);
  }
  // Without an initial path the tree opens at the program's folder itself, while the box may
  // already show the sub-folder below it.
  OpenAt(initialPath.isEmpty() ? programFolder : initialPath);
  return exec();
}

void TfrmGetDirectory::OpenAt(const QString& folder) {
  const QModelIndex index = folders_->index(folder);
  // A path the model cannot find leaves the tree where it was.
  if (!index.isValid()) return;
  dirList1->scrollTo(index);
  dirList1->expand(index);
  // Otherwise dirList1Change would run and write over the path box: with the initial path /opt/x
  // and the sub-folder Data, the box would turn into /opt/x/Data before the user had clicked
  // anything.
  dirList1->selectionModel()->blockSignals(true);
  dirList1->setCurrentIndex(index);
  dirList1->selectionModel()->blockSignals(false);
}

// Runs on each move of the current row, by mouse or keyboard, and adds the sub-folder kept by
// Execute: /opt/x with Data gives /opt/x/Data. That folder need not exist; btnOKClick finds out.
void TfrmGetDirectory::dirList1Change() {
  const QString folder = folders_->filePath(dirList1->currentIndex());
  if (!folder.isEmpty()) edtFullPath->setText(JoinPath(folder, subFolder_));
}

QString TfrmGetDirectory::JoinPath(const QString& folder, const QString& subFolder) {
  return platform::JoinFolderPath(folder, subFolder);
}

// Tests the text of the box, so a typed path counts as much as a clicked one. When it is no folder
// the dialog stays open with the cursor in the box.
void TfrmGetDirectory::btnOKClick() {
  if (QFileInfo(edtFullPath->text()).isDir()) {
    accept();
    return;
  }
  platform::ShowError("指定されたフォルダは存在しません");
  edtFullPath->setFocus();
}

QString TfrmGetDirectory::GetPath() const { return platform::WithoutTrailingSeparator(edtFullPath->text()); }
