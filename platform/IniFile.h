#pragma once
// Initialization files as the Windows profile functions and TIniFile treat them: "[section]"
// lines, "key=value" lines, case-insensitive names, the first of duplicate keys wins. The file is
// Shift-JIS (CP932) with CRLF on disk and UTF-8 in memory. Lines the program never writes
// (comments, unknown sections and keys, text before the first section) keep their exact bytes,
// so a file that was loaded and saved without a write comes back byte for byte.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

namespace platform {

class IniFile {
 public:
  explicit IniFile(std::filesystem::path path);

  const std::filesystem::path& Path() const { return path_; }

  // Reads the file. A missing file is an empty file. A byte that is not Shift-JIS, or a file
  // that cannot be read, fails with a message naming the file (and the line); the contents in
  // memory are then left as they were.
  bool Load(std::string* error = nullptr);

  // Writes the whole file atomically (temporary file renamed over the old one). Fails, leaving
  // the old file and the contents in memory unchanged, when the folder cannot be written or a
  // written name or value cannot be stored (a character outside CP932, a line break, a key
  // holding "=").
  bool Save(std::string* error = nullptr) const;
  // The permissions a saved file gets; 0 (the default) keeps those of the old file, or gives a
  // new file the usual ones.
  void SetFileMode(unsigned mode) { fileMode_ = mode; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // Decimal with an optional sign, or hexadecimal after "0x", "0X" or "$"; anything else, or a
  // value outside 32 bits, gives the default.
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
  bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
  double ReadFloat(std::string_view section, std::string_view key, double defaultValue) const;
  // "yyyy/mm/dd" (also without leading zeros in month and day).
  Date ReadDate(std::string_view section, std::string_view key, Date defaultValue) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  void WriteFloat(std::string_view section, std::string_view key, double value);
  void WriteDate(std::string_view section, std::string_view key, Date value);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Key names of the section in file order (each once, as first spelled).
  std::vector<std::string> ReadSection(std::string_view section) const;
  // Section names in file order (each once).
  std::vector<std::string> ReadSections() const;
  // Removes every occurrence of the section with all its lines.
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

 private:
  struct Line {
    std::string text;                // UTF-8, without the line end
    std::optional<std::string> raw;  // the bytes as loaded; none once the line was written
    std::string eol;                 // "\r\n", "\n", or "" for a last line without one
    bool isKey = false;
    std::string key;    // trimmed name, for key lines
    std::string value;  // trimmed and unquoted value, for key lines
  };
  struct Section {
    bool hasHeader = false;  // false only for the lines before the first section
    std::string name;
    Line header;
    std::vector<Line> lines;
  };

  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;
  const Line* FindKey(std::string_view section, std::string_view key) const;

  std::filesystem::path path_;
  unsigned fileMode_ = 0;
  std::vector<Section> sections_;  // sections_[0] holds the lines before the first section
};

// Delphi's FloatToStr: general form with up to 15 significant digits and "." as separator.
std::string FormatGeneralFloat(double value);

}  // namespace platform
