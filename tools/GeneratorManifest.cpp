/*
 * Turns a Manifest into tab-separated text and back, and answers lookups on one held in memory.
 * WriteManifest builds the whole text first and hands it to the atomic file writer in one piece.
 * ReadManifest splits each line into fields and picks the list to fill from the tag and the exact
 * number of fields, so the two functions must change together. The lookups scan their lists from
 * the front, and the first match wins.
 */
#include "tools/GeneratorManifest.h"

#include <sstream>

#include "platform/AtomicFile.h"

namespace gen {

namespace {

// Gives one field more than there are tabs, so even an empty line yields a field and f[0] exists.
// Empty fields are kept: "cell", area, name and a trailing tab make four fields, the last empty.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// Takes decimal digits only, without sign or blanks. On failure the value may hold the digits read
// so far ("12x" leaves 12), so use it only after true.
bool ParseSize(const std::string& text, std::size_t& value) {
  if (text.empty()) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  return true;
}

}  // namespace

std::size_t ManifestFile::Records() const {
  std::size_t n = 0;
  for (const auto& [kind, records] : kinds) n += records;
  return n;
}

// An absent cell and a cell stored with an empty value look the same to the caller.
std::string Manifest::Cell(std::string_view area, std::string_view name) const {
  for (const auto& c : cells) {
    if (c.area == area && c.name == name) return c.value;
  }
  return {};
}

// A data kind of 0 finds the stored total, an entry of its own; nothing is summed over the data
// kinds here.
std::size_t Manifest::Count(std::string_view area, std::string_view kind, char dataKind) const {
  for (const auto& c : counts) {
    if (c.area == area && c.kind == kind && c.dataKind == dataKind) return c.records;
  }
  return 0;
}

std::string Manifest::Root(std::string_view area) const {
  for (const auto& [a, folder] : roots) {
    if (a == area) return folder;
  }
  return {};
}

// Fields go out unescaped, so they must hold no tabs or line breaks: an extra tab changes the
// field count and the reader refuses the line.
bool WriteManifest(const Manifest& m, const std::filesystem::path& path, std::string* error) {
  std::ostringstream out;
  out << "fenlow-gen-manifest\t1\n";
  out << "seed\t" << m.seed << "\n";
  for (const auto& [name, value] : m.options) out << "option\t" << name << "\t" << value << "\n";
  for (const auto& [area, folder] : m.roots) out << "root\t" << area << "\t" << folder << "\n";
  for (const auto& f : m.files) {
    out << "file\t" << f.area << "\t" << f.path << "\t";
    for (std::size_t i = 0; i < f.kinds.size(); ++i)
      out << (i ? "," : "") << f.kinds[i].first << "=" << f.kinds[i].second;
    out << "\n";
  }
  for (const auto& c : m.counts) {
    // Totals have a tag of their own because their data kind is the character 0, which would put a
    // NUL byte into the text.
    if (c.dataKind == 0) out << "count\t" << c.area << "\t" << c.kind << "\t" << c.records << "\n";
  }
  for (const auto& c : m.counts) {
    if (c.dataKind != 0)
      out << "datakind\t" << c.area << "\t" << c.kind << "\t" << c.dataKind << "\t" << c.records << "\n";
  }
  for (const auto& c : m.cells) out << "cell\t" << c.area << "\t" << c.name << "\t" << c.value << "\n";
  for (const auto& v : m.variations) {
    out << "variation\t" << v.area << "\t" << v.kind << "\t" << v.file << "\t" << v.key << "\t" << v.dataKind << "\t"
        << v.created << "\t" << v.expect << "\t" << v.detail << "\n";
  }
  return platform::WriteFileAtomically(path, out.str(), error);
}

std::optional<Manifest> ReadManifest(const std::filesystem::path& path, std::string* error) {
  std::string text;
  if (!platform::ReadWholeFile(path, text)) {
    if (error) *error = "cannot read " + path.string();
    return std::nullopt;
  }
  Manifest m;
  std::istringstream in(text);
  std::string line;
  std::size_t number = 0;
  // Relies on the running line number, so errors read "path:line: reason"; what was parsed so far
  // is dropped.
  auto fail = [&](const std::string& why) {
    if (error) *error = path.string() + ":" + std::to_string(number) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++number;
    if (line.empty()) continue;
    const auto f = SplitTabs(line);
    const std::string& tag = f[0];
    if (number == 1) {
      if (tag != "fenlow-gen-manifest" || f.size() != 2 || f[1] != "1") return fail("not a manifest of version 1");
    } else if (tag == "seed" && f.size() == 2) {
      std::size_t seed = 0;
      if (!ParseSize(f[1], seed)) return fail("bad seed");
      m.seed = seed;
    } else if (tag == "option" && f.size() == 3) {
      m.options.emplace_back(f[1], f[2]);
    } else if (tag == "root" && f.size() == 3) {
      m.roots.emplace_back(f[1], f[2]);
    } else if (tag == "file" && f.size() == 4) {
      ManifestFile file{f[1], f[2], {}};
      std::size_t start = 0;
      // "RA=12,SE=180" gives RA 12 from the item before the comma at index 5, then SE 180 from
      // index 6 on. A file without records has an empty field and skips the loop.
      while (start < f[3].size()) {
        const std::size_t comma = f[3].find(',', start);
        const std::string item = f[3].substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const std::size_t eq = item.find('=');
        std::size_t records = 0;
        if (eq == std::string::npos || !ParseSize(item.substr(eq + 1), records)) return fail("bad record counts");
        file.kinds.emplace_back(item.substr(0, eq), records);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      m.files.push_back(std::move(file));
    } else if (tag == "count" && f.size() == 4) {
      std::size_t records = 0;
      if (!ParseSize(f[3], records)) return fail("bad count");
      m.counts.push_back({f[1], f[2], 0, records});
    } else if (tag == "datakind" && f.size() == 5 && f[3].size() == 1) {
      std::size_t records = 0;
      if (!ParseSize(f[4], records)) return fail("bad count");
      m.counts.push_back({f[1], f[2], f[3][0], records});
    } else if (tag == "cell" && f.size() == 4) {
      m.cells.push_back({f[1], f[2], f[3]});
    } else if (tag == "variation" && f.size() == 9 && f[5].size() == 1) {
      m.variations.push_back({f[1], f[2], f[3], f[4], f[5][0], f[6], f[7], f[8]});
    } else {
      // A known tag with the wrong number of fields also ends here.
      return fail("unknown line");
    }
  }
  if (number == 0) return fail("empty");
  return m;
}

}  // namespace gen
