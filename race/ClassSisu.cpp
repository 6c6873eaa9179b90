/*
 * Keeps a catalogue of index items read from a comma-separated file and turns names into codes and
 * items into data file paths. LoadSisuItem fills four parallel lists in which one position is one
 * row, and the lookups read them; before it has run, searches find nothing and access by index
 * throws. The lookups treat the first three characters of a code as its kind and the next three as
 * its area.
 */
#include "race/ClassSisu.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/ClassConfig.h"
#include "race/UnitRaceFiles.h"

namespace fs = std::filesystem;

TSisu* Sisu = nullptr;

namespace {

constexpr std::string_view kHoseiPrefix = "HOSEIO";
constexpr std::string_view kKakko = "「";

// The part of a name before the first "「"; the whole name when it has none.
std::string_view BaseName(std::string_view name) {
  const std::size_t at = name.find(kKakko);
  return at == std::string_view::npos ? name : name.substr(0, at);
}

// Characters `first` (0-based) to `first + count` of a code, as far as the code reaches.
std::string_view CodePart(std::string_view code, std::size_t first, std::size_t count) {
  // The test is needed because substr throws when its start lies past the end; a short code gives
  // empty text instead.
  return first >= code.size() ? std::string_view{} : code.substr(first, count);
}

// Whether `name` contains `part`; every name contains the empty text.
bool Contains(std::string_view name, std::string_view part) { return name.find(part) != std::string_view::npos; }

}  // namespace

TSisu::TSisu(fs::path programDir) : programDir_(std::move(programDir)) {}

void TSisu::LoadSisuItem() {
  // Emptied before the file is looked for, so a missing or unreadable file leaves an empty
  // catalogue and raises no error.
  names_.clear();
  codes_.clear();
  items3_.clear();
  items4_.clear();
  const std::optional<fs::path> file = FindPathIgnoringCase(programDir_, programDir_ / "Data" / "item.dat");
  std::vector<std::string> lines;
  if (!file || !fs::is_regular_file(*file) || !ReadSjisLines(*file, lines)) return;
  names_.reserve(lines.size());
  codes_.reserve(lines.size());
  items3_.reserve(lines.size());
  items4_.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> fields = SplitCommaText(lines[i]);
    // Checked before the first push_back, so the four lists stay equally long when a short row
    // throws; the rows before it remain loaded.
    if (fields.size() < 5) {
      throw SisuItemError(file->string() + " line " + std::to_string(i + 1) + ": fewer than five fields");
    }
    names_.push_back(fields[0]);
    codes_.push_back(fields[1]);
    items3_.push_back(fields[3]);
    items4_.push_back(fields[4]);
  }
}

std::size_t TSisu::CheckedIndex(std::int32_t index) const {
  if (index < 0 || index >= SisuCount()) throw std::out_of_range("index catalogue: no item " + std::to_string(index));
  return static_cast<std::size_t>(index);
}

void TSisu::GetSisuName(std::int32_t index, std::string& name) const { name = names_[CheckedIndex(index)]; }
void TSisu::GetSisuCode(std::int32_t index, std::string& code) const { code = codes_[CheckedIndex(index)]; }
void TSisu::GetSisuItem3(std::int32_t index, std::string& value) const { value = items3_[CheckedIndex(index)]; }
void TSisu::GetSisuItem4(std::int32_t index, std::string& value) const { value = items4_[CheckedIndex(index)]; }

std::int32_t TSisu::IndexOfSisuCode(std::string_view code) const {
  for (std::size_t i = 0; i < codes_.size(); ++i) {
    if (codes_[i] == code) return static_cast<std::int32_t>(i);
  }
  return -1;
}

void TSisu::BuildPath(std::int32_t index, std::string_view folder, std::string_view yyyy, std::string_view mmdd,
                      std::string& path) const {
  // A bad index throws before `path` is touched, whereas a rejected part leaves it empty, which
  // FindSisuFile answers with empty text.
  const std::string& code = codes_[CheckedIndex(index)];
  path.clear();
  // The code comes from a file the program does not own, the date parts from the caller: only
  // plain names become parts of a path.
  if (!IsSafePathPart(code) || !IsSafePathPart(yyyy) || !IsSafePathPart(mmdd)) return;
  fs::path p = programDir_ / "Data";
  if (!folder.empty()) p /= folder;
  p = p / code / yyyy / (std::string(mmdd) + ".DAT");
  path = p.string();
}

void TSisu::GetSisuPath(std::int32_t index, std::string_view yyyy, std::string_view mmdd, std::string& path) const {
  BuildPath(index, {}, yyyy, mmdd, path);
}

void TSisu::GetHoseiPath(std::int32_t index, std::string_view yyyy, std::string_view mmdd, std::string& path) const {
  BuildPath(index, "Hosei", yyyy, mmdd, path);
}

std::string TSisu::FindSisuFile(const std::string& path) const {
  if (path.empty()) return {};
  const std::optional<fs::path> found = FindPathIgnoringCase(programDir_, path);
  return found && fs::is_regular_file(*found) ? found->string() : std::string{};
}

// Names caught by the first test need an exact match, give the whole code and ignore the
// racecourse. Any other name matches the first row containing it: without a racecourse the result
// is the three-character kind, with one it is the whole code of the first such row in that area.
// No match leaves `code` empty. `name` must not view `code`, which is cleared first.
void TSisu::GetSisuCodeByName(std::string_view name, std::string_view keibajoCode, std::string& code) const {
  code.clear();
  if (Contains(name, "ﾃﾞｰﾀﾏｲﾆﾝｸﾞ") || name.starts_with("補正入力")) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name) {
        code = codes_[i];
        return;
      }
    }
    return;
  }
  std::string area;
  if (!keibajoCode.empty()) GetAreaCode(keibajoCode, area);
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (!Contains(names_[i], name)) continue;
    if (keibajoCode.empty()) {
      code = CodePart(codes_[i], 0, 3);
      return;
    }
    if (CodePart(codes_[i], 3, 3) == area) {
      code = codes_[i];
      return;
    }
  }
}

void TSisu::GetSisuKindCode(std::string_view name, std::string& code) const {
  code.clear();
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) {
      code = codes_[i];
      return;
    }
    // For a row "A「B" with code "123456", asking for "A" gives "123", while the full name gives
    // "123456" above. The first row to fit either test wins, so file order matters.
    if (names_[i].find(kKakko) != std::string::npos && BaseName(names_[i]) == name) {
      code = CodePart(codes_[i], 0, 3);
      return;
    }
  }
}

// Returns a position among the distinct base names, not a catalogue row: with base names A, A, B,
// the kind B is 1 although its row is 2. Only the first row of each base name lends its code to
// the comparison.
std::int32_t TSisu::IndexOfSisuKind(std::string_view code) {
  // Must precede the views below, which point into the lists it rebuilds. A short row in the file
  // makes this lookup throw.
  LoadSisuItem();
  std::vector<std::string_view> baseNames;
  std::vector<std::string_view> kindCodes;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const std::string_view base = BaseName(names_[i]);
    if (std::find(baseNames.begin(), baseNames.end(), base) != baseNames.end()) continue;
    baseNames.push_back(base);
    kindCodes.push_back(codes_[i]);
  }
  // Codes with this prefix all share their first three characters, so only the whole code can tell
  // them apart.
  const bool whole = code.starts_with(kHoseiPrefix);
  for (std::size_t k = 0; k < kindCodes.size(); ++k) {
    if (whole ? kindCodes[k] == code : CodePart(kindCodes[k], 0, 3) == code) return static_cast<std::int32_t>(k);
  }
  return -1;
}

bool TSisu::IsSisuArea(std::string_view area, std::string_view /*jomei*/, std::string_view code) const {
  // A code with the prefix passes whatever the area; otherwise the area must be one of the four
  // texts exactly, so an empty one fails.
  return code.starts_with(kHoseiPrefix) || area == "中央" || area == "地方" || area == "南関東" ||
         area == "南関東以外の地方";
}

void TSisu::GetAreaCode(std::string_view keibajoCode, std::string& area) { TConfig::GetAreaCode(keibajoCode, area); }
