#pragma once
// Maintenance of the database files: making a missing file with its empty tables, the two
// column upgrades of the horse tables UM and NU, and compaction.
//
// The upgrades and the compaction report through their answer (0, -999, -900) as the screens
// expect; making a file throws.

#include <filesystem>
#include <string>

#include "core/DatabaseSchema.h"
#include "platform/Database.h"

// Makes a database file with every table and index of `database` (code.mdb also with its code
// rows), creating the folder when it is missing. The file is built under a free temporary
// name beside it and renamed into place only when complete, so a failure leaves no file at
// `file` and nothing half-made behind. Throws platform::DbError or std::filesystem's error.
void CreateDatabaseFile(const std::filesystem::path& file, DatabaseKind database);

// The first of file + "0", file + "1", ... that is free: neither the name nor its journal
// files ("-wal", "-shm", "-journal") exist, so that no stale journal is ever applied to it.
std::filesystem::path TemporaryDatabaseName(const std::filesystem::path& file);

// Adds the dam-sire's sire-line columns (母父系統ID, 母父系統名, 母父系統更新日) to TableName
// ("UM" or "NU") of the horse database DbFile, each only when it is missing. Runs on the data
// module's horse connection: it is pointed at DbFile first and is left open on it afterwards
// (closed when DbFile does not exist). 0, or -999 after writing the error entry (process
// "競走馬マスタへの項目追加処理"); a table name other than UM or NU is refused with -999.
int AddMFKeitoColumns(const std::string& DbFile, const std::string& TableName);

// The same for the colour columns 父背景色, 父文字色, 母父背景色, 母父文字色 (white 16777215,
// black 0) and 色の更新区分 (0): each missing one is added with its default, and every existing
// row gets that default. Columns already there are left as they are, with their values.
int AddColorColumns(const std::string& DbFile, const std::string& TableName);

// Makes the schema's indexes that an open database file of an earlier version lacks; the rows
// stay as they are. 0, or -999 after a failure (logged; the file is then as before).
int AddMissingIndexes(platform::Database& db, DatabaseKind database);

// Rewrites DbFile without its free space: the database is copied compactly into the temporary
// file (TemporaryDatabaseName), which is flushed to disk and renamed over DbFile. Every
// connection to the file must be closed first: while another one still has it open (its
// write-ahead log is still there) the compaction is refused. 0, or -900 with DbFile unchanged
// and the temporary file removed; nothing is logged, `reason` (when given) receives why.
int CompactJetDatabase(const std::string& DbFile, std::string* reason = nullptr);
