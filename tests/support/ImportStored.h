#pragma once
// A generated link root's stored files put straight into the databases through a record store,
// without the import windows: for the sets of benchmarks and end-to-end tests.

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "import/ClassTablesCommon.h"
#include "platform/AtomicFile.h"

namespace stored_import {

// The stored files of a link root in file-name order through the store: the breeding data
// (BLDN) alone, or everything else.
inline void ImportFolder(TTablesCommon& store, const std::filesystem::path& root, bool breeding) {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const auto& kind : fs::directory_iterator(root / "stored")) {
    if ((kind.path().filename() == "BLDN") != breeding) continue;
    for (const auto& file : fs::directory_iterator(kind.path())) files.push_back(file.path());
  }
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
  for (const fs::path& path : files) {
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes) || bytes.size() < 2) continue;
    const std::string kind = bytes.substr(0, 2);
    if (store.OpenTables(kind) != kTablesOk) continue;
    for (std::size_t start = 0; start < bytes.size();) {
      std::size_t end = bytes.find("\r\n", start);
      end = end == std::string::npos ? bytes.size() : end + 2;
      if (store.ReflectRecord(std::string_view(bytes).substr(start, end - start)) == kTablesNotHandled) break;
      start = end;
    }
    store.CloseTables(kind, true);
  }
}

}  // namespace stored_import
