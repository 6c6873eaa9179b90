#pragma once
// The updater's folder picker: a path box and a folder tree. It never creates a folder: OK
// closes only on an existing one.

#include <QDialog>
#include <QString>

class QComboBox;
class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

class TfrmGetDirectory : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmGetDirectory(QWidget* parent = nullptr);

  // Sets the caption when given, keeps the sub-folder, fills the path box (the initial path, else
  // the program's folder with the sub-folder) and shows the picker modally.
  int Execute(const QString& caption, const QString& initialPath, const QString& subFolder);
  // The path box without one trailing separator.
  QString GetPath() const;
  // Folder + "/" + sub-folder (both trimmed, one trailing separator of the folder removed); the
  // folder alone when the sub-folder is empty.
  static QString JoinPath(const QString& folder, const QString& subFolder);

  QLineEdit* edtFullPath;
  QComboBox* cboDrive;
  QTreeView* dirList1;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 public slots:
  void dirList1Change();
  void btnOKClick();

 private:
  void OpenAt(const QString& folder);

  QFileSystemModel* folders_;
  QString subFolder_;
};
