#pragma once
// The synthetic data generator: writes a consistent data set of a chosen size and seed into two
// data-link roots (central <root>/jv, local and Ban'ei <root>/nv) in the record layouts the data
// links deliver, and answers a manifest of what it wrote. The import tests, the demo and the
// benchmarks take their data from it.

#include <filesystem>

#include "tools/GeneratorManifest.h"
#include "tools/GeneratorOptions.h"

namespace gen {

class Generator {
 public:
  explicit Generator(GeneratorOptions options);

  // Writes the data set; throws std::runtime_error when a file cannot be written. The same
  // options give the same bytes.
  Manifest Run();

  static std::filesystem::path CentralRoot(const std::filesystem::path& root) { return root / "jv"; }
  static std::filesystem::path LocalRoot(const std::filesystem::path& root) { return root / "nv"; }

 private:
  GeneratorOptions options_;
};

}  // namespace gen
