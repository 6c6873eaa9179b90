#pragma once
// Another program's Access (Jet) database, read only, through mdbtools' libmdb. Only what the
// importers need: whether a table is there, and the rows of a table as texts. Dates read as
// "yyyy/MM/dd HH:mm:ss"; numbers as the library writes them; a null value as no value.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class AccessDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AccessDatabase {
 public:
  AccessDatabase() = default;
  ~AccessDatabase();
  AccessDatabase(const AccessDatabase&) = delete;
  AccessDatabase& operator=(const AccessDatabase&) = delete;

  // Opens the file read only; false when it cannot be opened or is no Jet or ACE database.
  bool Open(const std::filesystem::path& file);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

  // The database has a table of this name (letter case as Access compares it).
  bool HasTable(const std::string& table);
  // Every row of the table, each the values of `columns` in that order. Throws
  // AccessDatabaseError when the table or a column is missing.
  using Row = std::vector<std::optional<std::string>>;
  std::vector<Row> ReadRows(const std::string& table, const std::vector<std::string>& columns);

 private:
  void* handle_ = nullptr;
};

}  // namespace platform
