#pragma once
// Another program's Access (Jet) database, read only, through mdbtools' libmdb. Only what the
// importers need: whether a table is there, and the rows of a table as texts. Dates read as
// "yyyy/MM/dd HH:mm:ss"; numbers as the library writes them; a null value as no value.
//
// libmdb runs in the helper program fenlow-access-reader, one run per call: a damaged file can
// make libmdb crash, and that must not take the program with it. The helper is looked for beside
// the running program, then in the build folder (the tests run from a folder below it).

#include <chrono>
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

// The file could not be read at all: the reader crashed on it, stopped answering, gave no
// usable answer, or is not installed. The text says which, and the file.
class AccessDatabaseUnreadable : public AccessDatabaseError {
 public:
  using AccessDatabaseError::AccessDatabaseError;
};

class AccessDatabase {
 public:
  AccessDatabase() = default;
  ~AccessDatabase() = default;
  AccessDatabase(const AccessDatabase&) = delete;
  AccessDatabase& operator=(const AccessDatabase&) = delete;

  // Opens the file read only; false when it cannot be opened or is no Jet or ACE database, and
  // when the reader fails on it.
  bool Open(const std::filesystem::path& file);
  void Close();
  bool IsOpen() const { return open_; }
  // The open file; empty when none is.
  std::filesystem::path Path() const { return file_; }

  // The database has a table of this name (letter case as Access compares it).
  bool HasTable(const std::string& table);
  // Every row of the table, each the values of `columns` in that order. Throws
  // AccessDatabaseError when the table or a column is missing, AccessDatabaseUnreadable when the
  // file cannot be read. Rows libmdb finds damaged are left out and counted (DamagedRows).
  using Row = std::vector<std::optional<std::string>>;
  std::vector<Row> ReadRows(const std::string& table, const std::vector<std::string>& columns);

  // The rows the last ReadRows left out as damaged, and libmdb's first complaint about them.
  int DamagedRows() const { return damagedRows_; }
  const std::string& DamagedRowText() const { return damagedRowText_; }

  // How long the reader may stay silent before it is taken for hung and killed.
  std::chrono::milliseconds SilenceLimit() const { return silenceLimit_; }
  void SetSilenceLimit(std::chrono::milliseconds limit) { silenceLimit_ = limit; }

 private:
  bool open_ = false;
  std::filesystem::path file_;
  std::vector<std::string> tables_;
  int damagedRows_ = 0;
  std::string damagedRowText_;
  std::chrono::milliseconds silenceLimit_{std::chrono::seconds(60)};
};

}  // namespace platform
