#pragma once
// The folder picker: a path box and a folder tree over the file system. A missing folder is
// offered for creation when the user presses OK. Callers create it, call Execute, read GetPath
// after OK and free it.

#include <QDialog>
#include <QString>
#include <filesystem>

class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

class TfrmGetDirectory : public QDialog {
  Q_OBJECT
 public:
  // The program folder fills the path box when the caller gives no initial path.
  explicit TfrmGetDirectory(QWidget* parent = nullptr,
                            std::filesystem::path programFolder = {});

  // Sets the caption when one is given, keeps the sub-folder, fills the path box and shows the
  // dialog modally. Answers QDialog::Accepted after OK.
  int Execute(const QString& caption, const QString& initialPath, const QString& subFolder);
  // The path box without one trailing separator.
  QString GetPath() const;

  // Folder + "/" + sub-folder, both trimmed, one trailing separator of the folder removed; the
  // folder alone when the sub-folder is empty.
  static QString JoinPath(const QString& folder, const QString& subFolder);
  // 0 when the folder exists; otherwise asks whether to create it: Yes creates it with all
  // missing parents and answers 0, No answers 99.
  static int ConfirmFolder(const QString& path);

  QLineEdit* edtFullPath;
  QTreeView* dirList1;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 public slots:
  void dirList1Change();
  void btnOKClick();

 private:
  std::filesystem::path programFolder_;
  QFileSystemModel* folders_;
  QString subFolder_;
};
