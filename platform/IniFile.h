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

  // Reads the file. A missing file is an empty file. A file that cannot be read fails with a
  // message naming the file; the contents in memory are then left as they were. A byte that is
  // not Shift-JIS fails the same way, naming the line, unless undecodable lines are kept.
  bool Load(std::string* error = nullptr);
  // As Load, from the bytes of the file read elsewhere (messages still name Path()).
  bool LoadFromBytes(std::string_view bytes, std::string* error = nullptr);
  // Settings files keep lines holding bytes that are not Shift-JIS instead of refusing the whole
  // file: such a line is saved back byte for byte until a write replaces it, a key whose value
  // holds such bytes reads as its default and reports ValueError, and a section whose name
  // holds them is never found.
  void SetKeepUndecodableLines(bool keep) { keepUndecodable_ = keep; }
  // Why the value of the key cannot be read (the file, line and column of the first byte that
  // is not Shift-JIS), or none when it reads (or is missing).
  std::optional<std::string> ValueError(std::string_view section, std::string_view key) const;

  // Writes the whole file atomically (temporary file renamed over the old one). Fails, leaving
  // the old file and the contents in memory unchanged, when the folder cannot be written or a
  // written name or value cannot be stored (a character outside CP932, a line break, a key
  // holding "=").
  bool Save(std::string* error = nullptr) const;
  // The permissions a saved file gets; 0 (the default) keeps those of the old file, or gives a
  // new file the usual ones.
  void SetFileMode(unsigned mode) { fileMode_ = mode; }

  std::string ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
  // Decimal with an optional sign, or hexadecimal after "0x" or "0X"; anything else, or a value
  // outside 32 bits, gives the default.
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

  // The characters of a value that a line of the file cannot hold: those outside Shift-JIS,
  // line breaks and NUL, each once; empty when the value can be written.
  static std::string UnstorableCharacters(std::string_view value);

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
    // For a loaded line with bytes that are not Shift-JIS: where the first one is. Such a line
    // is a key line only when its name converts; its value is then unknown.
    std::optional<std::string> undecodable;
  };
  struct Section {
    bool hasHeader = false;  // false only for the lines before the first section
    bool nameKnown = true;   // false when the header's name holds bytes that are not Shift-JIS
    std::string name;
    Line header;
    std::vector<Line> lines;
  };

  static void AddUndecodableLine(std::vector<Section>& sections, Line line);
  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;
  const Line* FindKey(std::string_view section, std::string_view key) const;

  std::filesystem::path path_;
  unsigned fileMode_ = 0;
  bool keepUndecodable_ = false;
  std::vector<Section> sections_;  // sections_[0] holds the lines before the first section
};

// Delphi's FloatToStr: general form with up to 15 significant digits and "." as separator.
std::string FormatGeneralFloat(double value);

}  // namespace platform
