#include "core/FormBackUp.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/FormGetDirectory.h"
#include "core/SettingsFile.h"
#include "core/UnitGeneral.h"
#include "platform/AtomicFile.h"
#include "platform/Database.h"
#include "platform/DialogService.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimerMs = 3000;
// Pages copied between two looks at the window (4 MB with SQLite's default page size).
constexpr int kPagesPerStep = 1024;

constexpr const char* kStartQuestion =
    "バックアップ処理を開始します。\r\nこの処理には数十分要することがあります。\r\n\r\nよろしいですか？";
constexpr const char* kFailureProcess = "データベースのバックアップに失敗しました";

std::string ErrnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

// Makes a rename in the folder durable.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// Removes a database file with the files SQLite keeps beside it.
void RemoveDatabaseFiles(const fs::path& file) {
  std::error_code ec;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(file.string() + suffix, ec);
}

// A fresh, uniquely named empty file beside the target, with the mode of the copy it replaces or
// that of an ordinary new file, removed again unless Keep() is called.
class TemporaryFile {
 public:
  explicit TemporaryFile(const fs::path& target) {
    std::string temp;
    const int fd = platform::CreateFileBeside(target, temp);
    if (fd < 0) throw std::runtime_error(ErrnoText("cannot create a temporary file beside " + target.string()));
    ::close(fd);
    path_ = temp;
  }
  ~TemporaryFile() {
    if (!kept_) RemoveDatabaseFiles(path_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const fs::path& path() const { return path_; }
  void Keep() { kept_ = true; }

 private:
  fs::path path_;
  bool kept_ = false;
};

// The SQLite connection to the copy being written.
class TargetConnection {
 public:
  explicit TargetConnection(const fs::path& file) : file_(file) {
    const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) Fail("cannot open", rc);
  }
  ~TargetConnection() { sqlite3_close_v2(db_); }
  TargetConnection(const TargetConnection&) = delete;
  TargetConnection& operator=(const TargetConnection&) = delete;

  sqlite3* db() const { return db_; }
  [[noreturn]] void Fail(const std::string& what, int rc) const {
    const char* message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    throw std::runtime_error(what + " " + file_.string() + ": " + message);
  }
  void Exec(const char* sql) const {
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Fail("cannot finish", rc);
  }
  void Close() {
    const int rc = sqlite3_close(db_);
    if (rc != SQLITE_OK) Fail("cannot close", rc);
    db_ = nullptr;
  }

 private:
  fs::path file_;
  sqlite3* db_ = nullptr;
};

// Copies one database into `target` as a consistent snapshot. The copy is complete and on disk
// before it replaces the previous one; on any failure the previous copy stays. Throws with the
// reason.
void CopyDatabaseFile(const fs::path& source, const fs::path& target) {
  platform::Database from;
  from.Open(source, platform::DbOpenMode::ReadOnly);

  TemporaryFile temp(target);
  TargetConnection to(temp.path());
  sqlite3_backup* backup = sqlite3_backup_init(to.db(), "main", from.Handle(), "main");
  if (backup == nullptr) to.Fail("cannot start the copy of " + source.string() + " into", sqlite3_errcode(to.db()));
  int rc;
  while ((rc = sqlite3_backup_step(backup, kPagesPerStep)) == SQLITE_OK) {
    // A change of the source by another connection meanwhile makes SQLite start over, so the
    // copy stays one consistent state of the database.
    platform::ProcessMessages();
  }
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) {
    throw std::runtime_error("cannot copy " + source.string() + " into " + temp.path().string() + ": " +
                             sqlite3_errstr(rc));
  }
  // A stand-alone file: the copy carries no journal of its own and can be moved or opened alone.
  to.Exec("PRAGMA journal_mode=DELETE");
  to.Close();

  // The journal files of the previous copy belong to it alone.
  std::error_code ec;
  fs::remove(target.string() + "-wal", ec);
  fs::remove(target.string() + "-shm", ec);
  if (::rename(temp.path().c_str(), target.c_str()) != 0) {
    throw std::runtime_error(ErrnoText("cannot replace " + target.string()));
  }
  temp.Keep();
  SyncFolder(target.parent_path());
}

// Copies a plain file through a temporary file and a rename. Throws with the reason.
void CopyPlainFile(const fs::path& source, const fs::path& target) {
  std::string bytes;
  if (!platform::ReadWholeFile(source, bytes)) throw std::runtime_error(ErrnoText("cannot read " + source.string()));
  std::string error;
  if (!platform::WriteFileAtomically(target, bytes, &error)) throw std::runtime_error(error);
}

// A folder's file system can be used when the folder is a full path and the file system that
// holds it (or its nearest existing parent) answers for its size.
bool FileSystemReady(const fs::path& folder) {
  if (!folder.is_absolute()) return false;
  fs::path existing = folder;
  std::error_code ec;
  while (!fs::exists(existing, ec) && existing.has_relative_path()) existing = existing.parent_path();
  (void)fs::space(existing, ec);
  return !ec;
}

void WriteFailure(const std::string& content) {
  if (ErrorLog != nullptr) {
    ErrorLog->WriteError(-999, kFailureProcess, content, "");
  } else {
    platform::ShowError(std::string(kFailureProcess) + "\r\n" + content);
  }
}

int ToBarUnits(std::int64_t bytes) {
  return static_cast<int>(std::clamp<std::int64_t>(bytes / 1000, 0, INT_MAX));
}

}  // namespace

TfrmBackUp::TfrmBackUp(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName("frmBackUp");
  setWindowTitle("データベースのバックアップ");
  setModal(true);

  edtBackUpDir = new QLineEdit(this);
  edtBackUpDir->setObjectName("edtBackUpDir");
  edtBackUpDir->setMinimumWidth(320);
  btnRef = new QPushButton("...", this);
  btnRef->setObjectName("btnRef");
  btnRef->setFixedWidth(32);
  prbProgress = new QProgressBar(this);
  prbProgress->setObjectName("prbProgress");
  prbProgress->setTextVisible(false);
  btnStart = new QPushButton("バックアップ開始", this);
  btnStart->setObjectName("btnStart");
  btnCancel = new QPushButton("キャンセル", this);
  btnCancel->setObjectName("btnCancel");
  btnClose = new QPushButton("閉じる", this);
  btnClose->setObjectName("btnClose");
  // Return in the folder box only finishes the box; it must not start a backup.
  for (QPushButton* button : {btnRef, btnStart, btnCancel, btnClose}) button->setAutoDefault(false);
  timProgressKanri = new QTimer(this);
  timProgressKanri->setObjectName("timProgressKanri");
  timProgressKanri->setInterval(kTimerMs);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("バックアップ先：", this), 0, 0);
  grid->addWidget(edtBackUpDir, 0, 1);
  grid->addWidget(btnRef, 0, 2);
  grid->addWidget(new QLabel("処理状況：", this), 1, 0);
  grid->addWidget(prbProgress, 1, 1, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnStart);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnRef, &QPushButton::clicked, this, &TfrmBackUp::btnRefClick);
  connect(edtBackUpDir, &QLineEdit::editingFinished, this, &TfrmBackUp::edtBackUpDirExit);
  connect(btnStart, &QPushButton::clicked, this, &TfrmBackUp::btnStartClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmBackUp::btnCancelClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmBackUp::btnCloseClick);
  connect(timProgressKanri, &QTimer::timeout, this, &TfrmBackUp::timProgressKanriTimer);

  FormCreate();
}

void TfrmBackUp::FormCreate() {
  MeasureSources();
  prbProgress->setMinimum(0);
  prbProgress->setMaximum(std::max(1, ToBarUnits(totalSize_)));
  prbProgress->setValue(0);
  edtBackUpDir->setText(QString::fromStdString(Config->BackUpDir));
}

std::array<fs::path, TfrmBackUp::kDatabaseCount> TfrmBackUp::SourceFiles() const {
  const fs::path folder(Config->DatabaseDir);
  return {folder / Config->HorseDbFile, folder / Config->RaceDbFile, folder / Config->MasterDbFile,
          folder / Config->CodeDbFile};
}

void TfrmBackUp::MeasureSources() {
  const auto files = SourceFiles();
  totalSize_ = 0;
  for (int i = 0; i < kDatabaseCount; ++i) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(files[i], ec);
    sizes_[i] = ec ? 0 : static_cast<std::int64_t>(size);
    totalSize_ += sizes_[i];
  }
}

std::int64_t TfrmBackUp::NeededSpace(const fs::path& folder) const {
  std::int64_t existing = 0;
  for (const fs::path& source : SourceFiles()) {
    std::error_code ec;
    const fs::path copy = folder / source.filename();
    if (!fs::is_regular_file(copy, ec)) continue;
    const std::uintmax_t size = fs::file_size(copy, ec);
    if (!ec) existing += static_cast<std::int64_t>(size);
  }
  return totalSize_ + kSpareBytes - existing;
}

int TfrmBackUp::CheckDestination(const std::string& folder) {
  const fs::path dir(folder);
  if (!FileSystemReady(dir)) {
    platform::ShowWarning(folder + "ドライブの準備ができていません");
    return -900;
  }
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    if (!platform::AskYesNo("ディレクトリ " + folder + "\r\nは存在しません。\r\n新しく作成しますか？")) return -901;
    fs::create_directories(dir);
  }
  const fs::space_info space = fs::space(dir, ec);
  if (ec) {
    platform::ShowWarning(folder + "ドライブには空き容量がありません");
    return -900;
  }
  freeSpace_ = space.available;
  const std::int64_t needed = NeededSpace(dir);
  if (needed > 0 && freeSpace_ < static_cast<std::uintmax_t>(needed)) {
    platform::ShowWarning("指定されたドライブの容量が足りない為、バックアップ出来ません");
    return -900;
  }
  return 0;
}

void TfrmBackUp::SetProgress(std::int64_t bytes) {
  prbProgress->setValue(std::min(ToBarUnits(bytes), prbProgress->maximum()));
}

bool TfrmBackUp::CopyAll(const fs::path& folder) {
  timProgressKanri->start();
  const auto files = SourceFiles();
  std::int64_t copied = 0;
  for (int i = 0; i < kDatabaseCount; ++i) {
    platform::ProcessMessages();
    if (cancel_) {
      platform::ShowInformation("処理を中止します");
      return false;
    }
    CopyDatabaseFile(files[i], folder / files[i].filename());
    copied += sizes_[i];
    SetProgress(copied);
  }
  CopyPlainFile(Config->IniFilePath(), folder / Config->IniFilePath().filename());
  timProgressKanri->stop();
  prbProgress->setValue(prbProgress->maximum());
  platform::ShowInformation("バックアップが完了しました");
  return true;
}

void TfrmBackUp::btnStartClick() {
  if (!platform::AskYesNo(kStartQuestion)) return;
  running_ = true;
  btnStart->setEnabled(false);
  btnClose->setEnabled(false);
  platform::Dialogs().BeginWaitCursor();
  cancel_ = false;
  try {
    const std::string folder = edtBackUpDir->text().toStdString();
    if (CheckDestination(folder) == 0) CopyAll(folder);
  } catch (const std::exception& e) {
    WriteFailure(e.what());
  } catch (...) {
    WriteFailure("unknown error");
  }
  cancel_ = false;
  timProgressKanri->stop();
  prbProgress->setValue(0);
  platform::Dialogs().EndWaitCursor();
  btnStart->setEnabled(true);
  btnClose->setEnabled(true);
  running_ = false;
}

bool TfrmBackUp::StoreBackUpDir(const std::string& folder) {
  // The folder is kept in fenloW.ini, a Shift-JIS file: a name it cannot hold is refused here,
  // and the box shows the folder that stays set.
  if (const auto message = settings_file::UnstorableValueMessage(folder)) {
    edtBackUpDir->setText(QString::fromStdString(Config->BackUpDir));
    platform::ShowWarning(*message);
    return false;
  }
  edtBackUpDir->setText(QString::fromStdString(folder));
  Config->BackUpDir = folder;
  Config->SaveSettings();
  return true;
}

void TfrmBackUp::btnRefClick() {
  TfrmGetDirectory picker(this, Config->ProgramDir);
  if (picker.Execute("バックアップ先ディレクトリ", edtBackUpDir->text(), "") != QDialog::Accepted) return;
  StoreBackUpDir(picker.GetPath().toStdString());
}

void TfrmBackUp::edtBackUpDirExit() {
  const std::string folder = StripTrailingBackslash(edtBackUpDir->text().toStdString());
  edtBackUpDir->setText(QString::fromStdString(folder));
  if (folder != Config->BackUpDir) StoreBackUpDir(folder);
}

void TfrmBackUp::btnCancelClick() { cancel_ = true; }

void TfrmBackUp::btnCloseClick() { close(); }

void TfrmBackUp::timProgressKanriTimer() { platform::ProcessMessages(); }

void TfrmBackUp::reject() {
  if (running_) return;
  QDialog::reject();
}
