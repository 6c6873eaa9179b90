#pragma once
// What the updater does to files, without its window: which items an update package holds,
// where the installation is, and the copy of one item's files into it.
//
// An installation is one folder holding the program `fenlow` and its program folder (db/,
// Data/ ...). The items of a package and their files:
//   program            fenlow
//   betting library    (none: the practice betting service is part of the program)
//   sire lists         Data/JRAFList.csv, Data/JRAMFList.csv
//   master database    db/master.mdb (an SQLite database)
//   aggregation files  Data/ShukeiKettoJRAF0..2.csv, Data/ShukeiKettoJRAMF0..2.csv

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

enum class UpdateItem { Pg, Dll, FMFList, MasterDB, ShukeiFile };

// The files of an item, relative to the package and installation folders.
const std::vector<std::string>& ItemFiles(UpdateItem item);
// The file of the main program in an installation.
inline constexpr const char* kProgramFile = "fenlow";

// The item's files that the package folder holds.
std::vector<std::string> PresentFiles(const std::filesystem::path& package, UpdateItem item);

// The installation record the install step writes, the stand-in for an uninstall entry: in the
// user's config folder, one section per product code with DisplayName and InstallLocation.
std::filesystem::path InstallRecordFile();
// The product code the build gives the installation record's section.
std::string ProductCode();
// InstallLocation of the product code's section when its DisplayName is the product name, with
// one trailing separator removed; empty when there is none or the record cannot be read.
std::string GetInstallDir(const std::filesystem::path& recordFile, std::string_view productCode,
                          std::string_view productName);

// The files SQLite keeps beside a database "<file>": its write-ahead log, the log's index and the
// rollback journal. Pages in a log or journal left beside a file are applied by SQLite to
// whatever file bears the name at the next opening, so none may outlive the file they belong to.
inline constexpr const char* kDatabaseCompanions[] = {"-wal", "-shm", "-journal"};

// Brings a database's last writes into its own file, so that the file alone is the whole
// database: when any companion file lies beside `target` (whatever the file's name: a log
// beside it makes it a database), opens it with SQLite, checkpoints and truncates the log and
// closes it again. Nothing to do (true) when none lies there. False with the reason, in
// Japanese, in *error when the database is in use by another connection or cannot be read as a
// database; the files are then left as they were (SQLite's own checkpoint of what another
// connection has committed aside, which changes no content).
bool SettleDatabase(const std::filesystem::path& target, std::string* error);

// Replaces `target` by a copy of `source`: the copy goes to a temporary file beside the target
// and is renamed over it, so a kill leaves the old file or the new one, never half of one; the
// file replaced stays as "<target>.bak". Missing folders of the target are made. A database is
// settled first (SettleDatabase) and its companion files go with the replaced file, before the
// new one arrives. Temporaries of the target and its .bak that an interrupted run left are
// removed: the caller holds the program folder's lock, so no write of anyone else's is under
// way. False with the reason in *error when the copy failed or the database cannot be settled
// (the target is then the old file).
bool ReplaceWithBackup(const std::filesystem::path& source, const std::filesystem::path& target,
                       std::string* error);

}  // namespace updater
