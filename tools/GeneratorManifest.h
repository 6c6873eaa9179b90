#pragma once
// What a generator run wrote: the roots, every file with its records per kind, totals per kind
// and per data kind, chosen cells for the import tests, and the records of the import's edge
// cases with the outcome the import should reach.
//
// On disk the manifest is UTF-8 text, one fact per line, fields separated by tabs:
//   fenlow-gen-manifest<TAB>1
//   seed<TAB><n>
//   option<TAB><name><TAB><value>
//   root<TAB><area><TAB><folder>
//   file<TAB><area><TAB><path under the root><TAB><KIND>=<records>[,<KIND>=<records>...]
//   count<TAB><area><TAB><KIND><TAB><records>
//   datakind<TAB><area><TAB><KIND><TAB><data kind><TAB><records>
//   cell<TAB><area><TAB><name><TAB><value>
//   variation<TAB><area><TAB><KIND><TAB><file><TAB><key><TAB><data kind><TAB><created><TAB><expect><TAB><detail>
// <area> is "central" or "local".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gen {

struct ManifestFile {
  std::string area;
  std::string path;                                        // under the area's root, "/" separated
  std::vector<std::pair<std::string, std::size_t>> kinds;  // record kind -> records, in first-seen order
  std::size_t Records() const;
};

struct ManifestCount {
  std::string area, kind;
  char dataKind = 0;  // 0: all data kinds
  std::size_t records = 0;
};

struct ManifestCell {
  std::string area, name, value;
};

// A record of the import's edge cases. `expect` is what the area's stored import does with it:
// "replace" (the stored row or day-file line takes the record), "keep" (the stored row is
// newer or wins; -907 for a table), "append", "delete", "ignore" (nothing is written), "none"
// (no row to change: nothing happens), "add" (a new day-file line). `detail` names the field
// that tells the outcome apart and the value the record carries, as "field=value".
struct ManifestVariation {
  std::string area, kind, file, key;
  char dataKind = ' ';
  std::string created;
  std::string expect;
  std::string detail;
};

struct Manifest {
  std::uint64_t seed = 0;
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::pair<std::string, std::string>> roots;  // area -> folder
  std::vector<ManifestFile> files;
  std::vector<ManifestCount> counts;
  std::vector<ManifestCell> cells;
  std::vector<ManifestVariation> variations;

  // The value of a cell; empty when there is none.
  std::string Cell(std::string_view area, std::string_view name) const;
  // Records of a kind (of one data kind, or all with 0) over all files of the area.
  std::size_t Count(std::string_view area, std::string_view kind, char dataKind = 0) const;
  std::string Root(std::string_view area) const;
};

bool WriteManifest(const Manifest& manifest, const std::filesystem::path& path, std::string* error = nullptr);
std::optional<Manifest> ReadManifest(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace gen
