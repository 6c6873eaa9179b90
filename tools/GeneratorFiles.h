#pragma once
// The files of one data-link root: link.ini, stored files <root>/stored/<KIND>/<stamp>_<name>.txt
// (one record kind each) and live files <root>/rt/<KIND>/<key>.txt. Records are gathered in
// memory and written by Flush, so that a day's files are each written once.

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/GeneratorManifest.h"
#include "tools/GeneratorRecord.h"

namespace gen {

// "yyyymmddhhnnss".
std::string Stamp(Date date, int hour, int minute, int second = 0);

class LinkFiles {
 public:
  LinkFiles(std::filesystem::path root, std::string area, std::string version);

  const std::filesystem::path& root() const { return root_; }
  const std::string& area() const { return area_; }

  // [Link] Version, SavePath and StatusStep of the stand-in data link.
  void WriteLinkIni();

  // Path under the root of a stored file.
  static std::string StoredPath(const std::string& dataSpec, const std::string& stamp, const std::string& name);
  static std::string LivePath(const std::string& dataSpec, const std::string& key);

  // Appends a record; a stored file holds one record kind only.
  void Stored(const std::string& dataSpec, const std::string& stamp, const std::string& name, const Record& record);
  void Live(const std::string& dataSpec, const std::string& key, const Record& record);

  // Writes every gathered file and forgets its bytes; throws std::runtime_error when a file
  // cannot be written.
  void Flush();

  // The written files and the record counts, into the manifest.
  void AddTo(Manifest& manifest) const;

 private:
  struct Pending {
    std::string path;
    std::string bytes;
    bool stored = true;
    std::vector<std::pair<std::string, std::size_t>> kinds;
  };
  void Add(const std::string& path, bool stored, const Record& record);

  std::filesystem::path root_;
  std::string area_;
  std::string version_;
  std::vector<Pending> pending_;
  std::map<std::string, std::size_t> pendingIndex_;
  std::vector<ManifestFile> written_;
  std::set<std::string> writtenPaths_;
  std::map<std::string, std::size_t> kindCounts_;
  std::map<std::pair<std::string, char>, std::size_t> dataKindCounts_;
};

}  // namespace gen
