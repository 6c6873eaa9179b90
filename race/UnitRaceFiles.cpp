/*
 * Finds files below a base folder whatever the ASCII case of their names, stamps their state, and
 * reads them as lines, raw or converted from Shift-JIS to UTF-8. A path search first tries the
 * path as given, then walks down from the base one part at a time, backing out of folders that
 * lead nowhere. Reading splits the bytes first and converts line by line afterwards, so a failed
 * conversion can name its line. The functions share no state.
 */
#include "race/UnitRaceFiles.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <iterator>
#include <system_error>

#include "core/ProcessFormats.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/TextLines.h"

namespace fs = std::filesystem;

namespace {

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// The entries of `folder` whose names equal `name` ignoring case: the exact name first, the
// others in name order.
std::vector<fs::path> EntriesIgnoringCase(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  std::vector<std::string> names;
  // An error ends the loop, so a folder that cannot be listed, or a plain file in the middle of a
  // path, has no entries and Descend passes it over.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string candidate = it->path().filename().string();
    if (EqualIgnoringAsciiCase(candidate, name)) names.push_back(candidate);
  }
  // Directory order is unspecified; sorting makes the choice repeatable. For "Data", the entries
  // "data", "DATA" and "Data" become "Data", "DATA", "data".
  std::sort(names.begin(), names.end(), [&name](const std::string& a, const std::string& b) {
    return (a == name) != (b == name) ? a == name : a < b;
  });
  std::vector<fs::path> entries;
  for (const std::string& n : names) entries.push_back(folder / n);
  return entries;
}

// The first existing path below `found` that the parts from `part` on name in any case; a
// folder that leads nowhere is left for the next candidate.
std::optional<fs::path> Descend(const fs::path& found, fs::path::const_iterator part, fs::path::const_iterator end) {
  if (part == end) return found;
  const std::string name = part->string();
  if (name == "." || name == "..") return std::nullopt;
  for (const fs::path& entry : EntriesIgnoringCase(found, name)) {
    if (std::optional<fs::path> path = Descend(entry, std::next(part), end)) return path;
  }
  return std::nullopt;
}

}  // namespace

bool IsSafePathPart(std::string_view part) {
  return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return IsAsciiAlnum(c) || c == '_'; });
}

std::optional<fs::path> FindPathIgnoringCase(const fs::path& base, const fs::path& path) {
  const fs::path relative = path.lexically_normal().lexically_relative(base.lexically_normal());
  // Checked before the existence test, so an existing file outside `base`, or `base` itself
  // (relative path "."), is not answered.
  if (relative.empty() || relative == "." || *relative.begin() == "..") return std::nullopt;
  std::error_code ec;
  if (fs::exists(path, ec)) return path;
  return Descend(base, relative.begin(), relative.end());
}

bool FileStamp::Settled() const {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // At 10.5 s the limit is 9.5 s: a change at 9.4 s is settled, one at 9.5 s or in the future is
  // not.
  return modified < (static_cast<std::int64_t>(now.tv_sec) - 1) * 1000000000 + now.tv_nsec;
}

std::optional<FileStamp> StampOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::int64_t>(st.st_size),
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                   S_ISDIR(st.st_mode), S_ISREG(st.st_mode)};
}

void DayFileParts(platform::Date date, std::string& yyyy, std::string& mmdd) {
  const std::string text = FormatShortDate(date);  // yyyy/MM/dd
  yyyy = text.substr(0, 4);
  // "2024/03/09" gives "2024" and "0309". A shorter text gives an empty mmdd, which IsSafePathPart
  // refuses.
  mmdd = text.size() >= 10 ? text.substr(5, 2) + text.substr(8, 2) : std::string();
}

void SplitRawLines(std::string_view bytes, std::vector<std::string>& lines) { platform::SplitTextLines(bytes, lines); }

bool ReadRawLines(const fs::path& file, std::vector<std::string>& lines) {
  std::string bytes;
  if (!platform::ReadWholeFile(file, bytes)) return false;
  SplitRawLines(bytes, lines);
  return true;
}

void SjisLinesToUtf8(const fs::path& file, std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    try {
      lines[i] = platform::SjisToUtf8(lines[i]);
    } catch (const platform::ConversionError& e) {
      // The lines before this one are already UTF-8 and the rest still Shift-JIS; emptying the
      // list keeps a caller from seeing the mixture.
      lines.clear();
      throw platform::ConversionError(file.string() + " line " + std::to_string(i + 1) + ": " + e.what(), e.offset());
    }
  }
}

bool ReadSjisLines(const fs::path& file, std::vector<std::string>& lines) {
  // Splitting before conversion is sound because no Shift-JIS trail byte equals CR or LF.
  if (!ReadRawLines(file, lines)) return false;
  SjisLinesToUtf8(file, lines);
  return true;
}
