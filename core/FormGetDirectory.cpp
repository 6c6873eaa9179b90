/*
 * Lets the user choose a folder by typing a path or clicking in a tree. Execute sets the starting
 * text, opens the tree there and runs the dialog. A change of the tree's current folder rewrites
 * the text box, and both the OK check and GetPath read that box, not the tree. OK closes the
 * dialog once the folder exists or the user has agreed to create it.
 */
#include "core/FormGetDirectory.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <system_error>

#include "platform/DialogService.h"
#include "platform/ProgramFolder.h"
#include "platform/QtDialogButtons.h"
#include "platform/QtFolderPath.h"

// The program folder serves only as the starting point when Execute gets no initial path.
TfrmGetDirectory::TfrmGetDirectory(QWidget* parent, std::filesystem::path programFolder)
    : QDialog(parent),
      programFolder_(programFolder.empty() ? platform::ProgramFolder() : std::move(programFolder)) {
  setObjectName("frmGetDirectory");
  setWindowTitle("ディレクトリの設定");
  setModal(true);

  edtFullPath = new QLineEdit(this);
  edtFullPath->setObjectName("edtFullPath");

  folders_ = new QFileSystemModel(this);
  folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  folders_->setReadOnly(true);
  folders_->setRootPath(QDir::rootPath());

  dirList1 = new QTreeView(this);
  dirList1->setObjectName("dirList1");
  dirList1->setModel(folders_);
  // Column 0 holds the folder name; the model's other columns are hidden.
  for (int column = 1; column < folders_->columnCount(); ++column) dirList1->hideColumn(column);
  dirList1->header()->hide();
  dirList1->setSelectionMode(QAbstractItemView::SingleSelection);

  const platform::OkCancelRow closing = platform::MakeOkCancelRow(*this);
  btnOK = closing.ok;
  btnCancel = closing.cancel;

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("ディレクトリ：", this));
  layout->addWidget(edtFullPath);
  layout->addWidget(dirList1, 1);
  layout->addLayout(closing.row);
  resize(420, 400);

  // Must follow setModel, which gives the view a new selection model; an earlier connection would
  // watch the old one.
  connect(dirList1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &TfrmGetDirectory::dirList1Change);
  connect(btnOK, &QPushButton::clicked, this, &TfrmGetDirectory::btnOKClick);
}

// An initial path wins and is shown without the sub-folder. Otherwise "/opt/app" with "db" starts
// at "/opt/app/db", and without a sub-folder at "/opt/app". The sub-folder is remembered for later
// clicks in the tree.
int TfrmGetDirectory::Execute(const QString& caption, const QString& initialPath,
                              const QString& subFolder) {
  if (!caption.isEmpty()) setWindowTitle(caption);
  subFolder_ = subFolder;
  const QString program = QString::fromStdString(programFolder_.string());
  if (!initialPath.isEmpty()) {
    edtFullPath->setText(initialPath);
  } else if (!subFolder.isEmpty()) {
    edtFullPath->setText(platform::EndsWithSeparator(program) ? program + subFolder : program + "/" + subFolder);
  } else {
    edtFullPath->setText(platform::WithoutTrailingSeparator(program));
  }
  // Open the tree at the shown folder without selecting it, so that the box keeps its text.
  const QModelIndex shown = folders_->index(edtFullPath->text());
  // A path the model cannot find leaves the tree as it is, and the box still shows the text.
  if (shown.isValid()) {
    dirList1->expand(shown);
    dirList1->scrollTo(shown);
  }
  return exec();
}

QString TfrmGetDirectory::GetPath() const { return platform::WithoutTrailingSeparator(edtFullPath->text()); }

QString TfrmGetDirectory::JoinPath(const QString& folder, const QString& subFolder) {
  return platform::JoinFolderPath(folder, subFolder);
}

// Returns 0 to go on and 99 when the user declines to create the folder.
int TfrmGetDirectory::ConfirmFolder(const QString& path) {
  const std::filesystem::path folder(path.toStdString());
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return 0;
  const std::string question =
      "ディレクトリ " + path.toStdString() + " は存在しません" + "\r\n" + "新しく作成しますか？";
  if (!platform::AskYesNo(question)) return 99;
  // A folder that cannot be made shows up when the caller uses the path.
  std::filesystem::create_directories(folder, ec);
  return 0;
}

void TfrmGetDirectory::dirList1Change() {
  const QModelIndex current = dirList1->currentIndex();
  // The current index can become invalid, and then the typed text is kept.
  if (!current.isValid()) return;
  edtFullPath->setText(JoinPath(folders_->filePath(current), subFolder_));
}

void TfrmGetDirectory::btnOKClick() {
  if (ConfirmFolder(edtFullPath->text()) == 0) {
    accept();
  } else {
    // The dialog stays open with its text, ready for correction.
    edtFullPath->setFocus();
  }
}
