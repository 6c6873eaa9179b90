#pragma once
// The updater's one window (form object frmMain): shows which items the update package holds
// and the periods of its aggregation files, finds the installation, and copies the chosen items
// over the installed ones while no program runs on the installation.

#include <QDialog>

#include <filesystem>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmMain : public QDialog {
  Q_OBJECT
 public:
  // The product name: the main program's title and the installation record's display name.
  static constexpr const char* kProductName = "フェンロウ";

  // `packageFolder` is the folder of the updater's own program file. Runs the start (FormCreate).
  explicit TfrmMain(std::filesystem::path packageFolder, QWidget* parent = nullptr);

  QLineEdit* edtInstallDir;
  QPushButton* btnInstallDir;
  QCheckBox* chkPg;
  QCheckBox* chkDll;
  QCheckBox* chkFMFList;
  QCheckBox* chkMasterDB;
  QCheckBox* chkShukeiFile;
  QLabel* lblShukeiKikanJRA0;
  QLabel* lblShukeiKikanJRA1;
  QLabel* lblShukeiKikanJRA2;
  QPushButton* btnUpdate;
  QPushButton* btnCancel;

  // The installation folder from the installation record; empty when there is none.
  std::string GetInstallDir() const;
  // Checks and enables each item the package holds; true when any does.
  bool CheckUpdateFiles();
  // A program runs on the installation folder now.
  bool IsMainProgramRunning() const;

 public slots:
  void btnUpdateClick();
  void btnInstallDirClick();
  void chkMasterDBClick();
  void btnCancelClick();

 private:
  void FormCreate();
  void BuildControls();
  // The folder is for the user to choose.
  void LeaveFolderToUser();
  // The package's files of the ticked items; files of theirs the package lacks go to `missing`.
  std::vector<std::string> CheckedFiles(std::vector<std::string>& missing) const;
  // Copies the files; false after a stop, which it has told.
  bool CopyCheckedItems(const std::filesystem::path& installDir, const std::vector<std::string>& files);

  std::filesystem::path packageFolder_;
};
