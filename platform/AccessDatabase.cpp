#include "platform/AccessDatabase.h"

#include <mdbtools.h>

#include <memory>

namespace platform {

namespace {

MdbHandle* Mdb(void* handle) { return static_cast<MdbHandle*>(handle); }

constexpr const char* kDateFormat = "%Y/%m/%d %H:%M:%S";

struct TableCloser {
  void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};

}  // namespace

AccessDatabase::~AccessDatabase() { Close(); }

bool AccessDatabase::Open(const std::filesystem::path& file) {
  Close();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  MdbHandle* mdb = mdb_open(file.c_str(), MDB_NOFLAGS);
  if (mdb == nullptr) return false;
  mdb_set_date_fmt(mdb, kDateFormat);
  mdb_set_shortdate_fmt(mdb, kDateFormat);
  if (mdb_read_catalog(mdb, MDB_TABLE) == nullptr) {
    mdb_close(mdb);
    return false;
  }
  handle_ = mdb;
  return true;
}

void AccessDatabase::Close() {
  if (handle_ != nullptr) mdb_close(Mdb(handle_));
  handle_ = nullptr;
}

bool AccessDatabase::HasTable(const std::string& table) {
  if (handle_ == nullptr) return false;
  std::unique_ptr<MdbTableDef, TableCloser> def(
      mdb_read_table_by_name(Mdb(handle_), const_cast<gchar*>(table.c_str()), MDB_TABLE));
  return def != nullptr;
}

std::vector<AccessDatabase::Row> AccessDatabase::ReadRows(const std::string& table,
                                                         const std::vector<std::string>& columns) {
  if (handle_ == nullptr) throw AccessDatabaseError("データベースが開かれていません");
  std::unique_ptr<MdbTableDef, TableCloser> def(
      mdb_read_table_by_name(Mdb(handle_), const_cast<gchar*>(table.c_str()), MDB_TABLE));
  if (def == nullptr) throw AccessDatabaseError("テーブルがありません : " + table);
  if (mdb_read_columns(def.get()) == nullptr) throw AccessDatabaseError("列を読めません : " + table);
  std::vector<std::string> buffers(columns.size(), std::string(MDB_BIND_SIZE, '\0'));
  std::vector<int> lengths(columns.size(), 0);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (mdb_bind_column_by_name(def.get(), const_cast<gchar*>(columns[i].c_str()), buffers[i].data(), &lengths[i]) < 0)
      throw AccessDatabaseError("列がありません : " + table + "." + columns[i]);
  }
  mdb_rewind_table(def.get());
  std::vector<Row> rows;
  while (mdb_fetch_row(def.get())) {
    Row row(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (lengths[i] > 0) row[i] = std::string(buffers[i].c_str());
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace platform
