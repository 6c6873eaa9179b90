#pragma once
// The database backup: copies the four database files and fenloW.ini into the backup folder
// after checking that its file system has room for them. The copy runs on the user-interface
// thread and lets messages through, so that the cancel button stops it between two files.
//
// Each database is copied through SQLite's backup API, so the copy is a consistent database
// even while the program has the file open; it is written under a temporary name in the backup
// folder and renamed over the previous copy only when complete, so a failed copy leaves the
// previous backup of that file as it was.

#include <QDialog>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

class TfrmBackUp : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kDatabaseCount = 4;
  // Room kept free beyond the copies themselves.
  static constexpr std::int64_t kSpareBytes = 500'000'000;

  // Reads the file names and folders from the settings object `Config`.
  explicit TfrmBackUp(QWidget* owner = nullptr);

  // Sizes of the database files as measured when the window was made (0 for a missing file),
  // in the order horse, race, master, code, and their total.
  const std::array<std::int64_t, kDatabaseCount>& SourceSizes() const { return sizes_; }
  std::int64_t TotalSize() const { return totalSize_; }
  // The free space found by the last CheckDestination.
  std::uintmax_t FreeSpace() const { return freeSpace_; }

  // 0 when the folder can take the copies; -900 when its file system cannot be used or is too
  // full, -901 when the user declined to create the missing folder. Each refusal shows its box.
  int CheckDestination(const std::string& folder);
  // Bytes the backup needs in the folder: the sources plus the spare room, less the copies
  // of the same names already there (they are replaced).
  std::int64_t NeededSpace(const std::filesystem::path& folder) const;

  QLineEdit* edtBackUpDir;
  QPushButton* btnRef;
  QProgressBar* prbProgress;
  QPushButton* btnStart;
  QPushButton* btnCancel;
  QPushButton* btnClose;
  QTimer* timProgressKanri;

 public slots:
  void btnRefClick();
  void edtBackUpDirExit();
  void btnStartClick();
  void btnCancelClick();
  void btnCloseClick();
  void timProgressKanriTimer();
  // Escape and the close box do nothing while a backup runs.
  void reject() override;

 private:
  void FormCreate();
  void MeasureSources();
  // The database files in copying order, with their folder.
  std::array<std::filesystem::path, kDatabaseCount> SourceFiles() const;
  // Copies the four databases, then fenloW.ini, into the folder; false when cancelled.
  // Throws on a failed copy.
  bool CopyAll(const std::filesystem::path& folder);
  // Sets and saves the backup folder and shows it in the box; a name the settings file cannot
  // hold is refused with a warning naming its characters, and the box shows the folder kept.
  bool StoreBackUpDir(const std::string& folder);
  void SetProgress(std::int64_t bytes);

  std::array<std::int64_t, kDatabaseCount> sizes_{};
  std::int64_t totalSize_ = 0;
  std::uintmax_t freeSpace_ = 0;
  bool cancel_ = false;
  bool running_ = false;
};
