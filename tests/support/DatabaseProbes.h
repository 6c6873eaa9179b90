#pragma once
// Small looks into a database file for the maintenance tests.

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/Database.h"

inline std::string PragmaText(const std::filesystem::path& file, const char* pragma) {
  platform::Database db;
  db.Open(file);
  platform::DbStatement statement = db.Prepare(std::string("PRAGMA ") + pragma);
  return statement.Step() ? statement.GetText(0) : std::string();
}

inline std::int64_t FreePages(const std::filesystem::path& file) {
  return std::stoll(PragmaText(file, "freelist_count"));
}

// Leaves free pages in the file, as deleted rows do.
inline void AddFreePages(const std::filesystem::path& file) {
  platform::Database db;
  db.Open(file);
  db.Execute(
      "CREATE TABLE scratch(x); "
      "INSERT INTO scratch WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 100) "
      "SELECT randomblob(3000) FROM c; "
      "DROP TABLE scratch");
}
