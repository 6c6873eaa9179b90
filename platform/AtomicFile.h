#pragma once
// Whole-file rewrites go to a temporary file in the same folder, are flushed to disk and then
// renamed over the old file, so that a crash leaves either the old or the new file.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Writes the bytes; on failure returns false and puts the reason in *error (when given), and
// the old file is untouched. `mode` is applied to the new file before it becomes visible
// (0 keeps the default permissions).
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error = nullptr, unsigned mode = 0);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

}  // namespace platform
