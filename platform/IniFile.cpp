/*
 * Keeps a settings file in memory as sections of lines, so that values can be read and changed
 * while untouched lines go back to disk byte for byte. Load or LoadFromBytes splits the bytes into
 * lines, decodes them from Shift-JIS to UTF-8 and sorts them into sections. Lookups go through
 * FindSection and FindKey, and the typed reads parse the text found there or fall back to the
 * caller's default. Writes and deletions change only the memory; nothing reaches the disk until
 * Save checks and encodes the new lines. The first element of sections_ has no header, holds the
 * lines above the first header and is never removed.
 */
#include "platform/IniFile.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/TextLines.h"

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Folds A to Z only, whatever the locale. Bytes of multi-byte UTF-8 characters are all 0x80 or
// above, so they pass through unchanged.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Section and key names match without regard to ASCII case: "Width" equals "WIDTH", while other
// letters must match byte for byte.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// The profile functions drop one pair of matching quotes around a value.
std::string_view Unquote(std::string_view v) {
  // The size test keeps a lone quote from counting as both ends of a pair. Only one pair goes, so
  // ""a"" with doubled quotes keeps the inner pair.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

// The name ends at the first "]" and what follows is ignored: "[ Main ] x" gives "Main". "[]" is a
// header with an empty name, which differs from nullopt, the answer for a line that is no header.
std::optional<std::string> HeaderName(std::string_view text) {
  const std::string_view t = Trim(text);
  if (t.empty() || t.front() != '[') return std::nullopt;
  const std::size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(Trim(t.substr(1, close - 1)));
}

struct KeyValue {
  std::string key;
  std::string value;
};

// The first "=" splits the line, so a value may itself contain "=": "a = 'b=c' " gives the key "a"
// and the value "b=c". Comment lines, lines starting with "[" and lines with nothing before the
// "=" give nullopt, and the caller keeps them as plain lines.
std::optional<KeyValue> ParseKeyLine(std::string_view text) {
  const std::string_view t = Trim(text);
  if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string_view key = Trim(text.substr(0, eq));
  if (key.empty()) return std::nullopt;
  // Trimming comes before unquoting, so that the quotes stand at the ends where Unquote looks for
  // them. Blanks inside the quotes survive.
  return KeyValue{std::string(key), std::string(Unquote(Trim(text.substr(eq + 1))))};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts a sign, then decimal or 0x digits, and nothing else: "-0x10" gives -16, while "12a",
// "0x" and an empty text give nullopt. Leading zeros do not mean octal.
std::optional<std::int32_t> ParseInteger(std::string_view s) {
  s = Trim(s);
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  // The negative side reaches one further, so "-2147483648" is read and "2147483648" is refused.
  // Hex follows the same limit: "0xFFFFFFFF" is out of range and does not become -1.
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  for (char c : s) {
    const int d = base == 16 ? HexDigit(c) : (IsDigit(c) ? c - '0' : -1);
    if (d < 0) return std::nullopt;
    magnitude = magnitude * base + d;
    // Testing after each digit keeps the 64-bit magnitude far from overflow, however long the text
    // is.
    if (magnitude > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// Checks the shape by hand first, then lets from_chars convert. "5.", ".5" and "1e3" pass; ".",
// "1e" and "1,5" give nullopt.
std::optional<double> ParseFloat(std::string_view s) {
  s = Trim(s);
  // from_chars does not accept a leading plus sign, so it is dropped here.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // Only the plain decimal form: from_chars alone would also take "inf", "nan" and hex.
  std::size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  // A well-formed number can still be out of range for a double, such as "1e999"; that gives
  // nullopt too.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Reads year/month/day with a four-digit year and one or two digits for the others: "2024/3/5" and
// "2024/03/05" are the same date. Both lambdas consume the front of s as they succeed, so the
// calls must follow the order of the text.
std::optional<Date> ParseDate(std::string_view s) {
  s = Trim(s);
  auto number = [&](std::size_t minDigits, std::size_t maxDigits) -> std::optional<unsigned> {
    std::size_t n = 0;
    unsigned v = 0;
    while (n < s.size() && IsDigit(s[n]) && n < maxDigits) v = v * 10 + static_cast<unsigned>(s[n++] - '0');
    if (n < minDigits) return std::nullopt;
    s.remove_prefix(n);
    return v;
  };
  auto slash = [&]() {
    if (s.empty() || s.front() != '/') return false;
    s.remove_prefix(1);
    return true;
  };
  const auto y = number(4, 4);
  if (!y || !slash()) return std::nullopt;
  const auto m = number(1, 2);
  if (!m || !slash()) return std::nullopt;
  const auto d = number(1, 2);
  // Whatever is left after the day, such as a time, makes the whole text invalid.
  if (!d || !s.empty()) return std::nullopt;
  const Date date{std::chrono::year(static_cast<int>(*y)), std::chrono::month(*m), std::chrono::day(*d)};
  // ok() refuses days the calendar lacks, such as 2023/02/29. Year 0 needs its own test because
  // chrono counts it as valid.
  if (*y == 0 || !date.ok()) return std::nullopt;
  return date;
}

std::string FormatDate(Date d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d/%02u/%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return buf;
}

bool IsBlankLine(std::string_view text) { return Trim(text).empty(); }

}  // namespace

// Takes the number apart into its significant digits and a power of ten, then places the decimal
// point itself. The result does not depend on the locale.
std::string FormatGeneralFloat(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";
  // Fifteen significant digits, rounded, as d.dddddddddddddde±x.
  char buf[64];
  // Fourteen digits after the point plus the one before it make the fifteen. 1234.5 becomes
  // 1.23450000000000e+03, which leaves the digits "12345" and exp10 3 after the trailing zeros are
  // dropped.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  std::string out;
  if (sci.front() == '-') {
    out = "-";
    sci.remove_prefix(1);
  }
  const std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exp10 = std::atoi(std::string(sci.substr(e + 1)).c_str());
  // Delphi counts the exponent of 0.d1d2... and switches to the exponent form outside -3..15.
  const int exponent = exp10 + 1;
  // 1e15 has the exponent 16 and gives "1E15"; 0.000012 has the exponent -4 and gives "1.2E-5".
  if (exponent > 15 || exponent < -3) {
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exp10);
    return out;
  }
  // 0.00012 has the exponent -3, so three zeros go between "0." and "12".
  if (exponent <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-exponent), '0') + digits;
  } else if (digits.size() <= static_cast<std::size_t>(exponent)) {
    // Whole numbers get back the zeros dropped above: 1200 has the digits "12" and the exponent 4,
    // so two zeros are added.
    out += digits + std::string(static_cast<std::size_t>(exponent) - digits.size(), '0');
  } else {
    // 1234.5 has the exponent 4, so the point goes after the fourth of the digits "12345".
    out += digits.substr(0, static_cast<std::size_t>(exponent)) + "." + digits.substr(static_cast<std::size_t>(exponent));
  }
  return out;
}

// Only stores the path and sets up the headerless first section; the disk is not read until Load.
IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)), sections_(1) {}

// A file that does not exist counts as an empty one and succeeds, so a first run starts from the
// defaults. On failure the sections held before stay as they were.
bool IniFile::Load(std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  std::error_code ec;
  const auto status = std::filesystem::status(path_, ec);
  // This test comes before the one on ec, because status may set ec for a missing file as well.
  if (status.type() == std::filesystem::file_type::not_found) {
    sections_.assign(1, Section{});
    return true;
  }
  if (ec) return fail("cannot read " + path_.string() + ": " + ec.message());
  if (status.type() == std::filesystem::file_type::directory) return fail("cannot read " + path_.string() + ": a folder");
  std::string bytes;
  if (!ReadWholeFile(path_, bytes)) return fail("cannot read " + path_.string());
  return LoadFromBytes(bytes, error);
}

bool IniFile::LoadFromBytes(std::string_view bytes, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  // The lines are gathered in a local list and moved into sections_ only at the end, so a failure
  // halfway leaves the earlier contents intact.
  std::vector<Section> sections(1);
  std::size_t pos = 0;
  std::size_t lineNo = 0;
  std::string_view piece, end;
  while (NextTextLine(bytes, pos, piece, end)) {
    ++lineNo;
    Line line;
    line.eol = std::string(end);
    std::size_t bad = 0;
    // Save writes raw back when it is present, so a line nobody changed does not pass through the
    // conversion again.
    line.raw = std::string(piece);
    if (!TryConvert(piece, Encoding::Cp932, Encoding::Utf8, line.text, &bad)) {
      std::string where = path_.string() + " line " + std::to_string(lineNo) + ": the byte at column " +
                          std::to_string(bad + 1) + " is not Shift-JIS text";
      // Without keepUndecodable_ one bad line fails the whole load. With it the message stays with
      // the line, where ValueError can report it.
      if (!keepUndecodable_) return fail(where);
      line.undecodable = std::move(where);
      AddUndecodableLine(sections, std::move(line));
      continue;
    }
    if (auto name = HeaderName(line.text)) {
      Section s;
      s.hasHeader = true;
      s.name = std::move(*name);
      s.header = std::move(line);
      sections.push_back(std::move(s));
      continue;
    }
    if (auto kv = ParseKeyLine(line.text)) {
      line.isKey = true;
      line.key = std::move(kv->key);
      line.value = std::move(kv->value);
    }
    // Comments, blank lines and lines of no known form are kept as well, with isKey false, so that
    // Save can put them back in place.
    sections.back().lines.push_back(std::move(line));
  }
  sections_ = std::move(sections);
  return true;
}

// The structure of a line that does not convert is read from its bytes: "[", "]" and "=" are
// ASCII, and "=" (0x3D) is never the second byte of a double-byte character. A name whose bytes
// convert is kept; the rest of the line stays unknown.
void IniFile::AddUndecodableLine(std::vector<Section>& sections, Line line) {
  const std::string_view raw = *line.raw;
  line.text = std::string(raw);
  for (char& c : line.text) {
    // One "?" replaces one byte, so text keeps the length of raw and a position in one is the same
    // position in the other.
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  }
  auto decoded = [&](std::string_view part) -> std::optional<std::string> {
    // The part must be a view into line.text, since its offset there picks the matching bytes of
    // raw.
    const std::size_t at = static_cast<std::size_t>(part.data() - line.text.data());
    std::string out;
    if (!TryConvert(raw.substr(at, part.size()), Encoding::Cp932, Encoding::Utf8, out)) return std::nullopt;
    return out;
  };
  const std::string_view t = Trim(line.text);
  if (!t.empty() && t.front() == '[' && t.find(']') != std::string_view::npos) {
    Section s;
    s.hasHeader = true;
    // Decoding has to happen before line is moved away, because raw and t both point into it.
    const auto name = decoded(t.substr(1, t.find(']') - 1));
    // A section with an unknown name still starts here, so that the keys below it are not taken
    // for keys of the section above. FindSection and ReadSections pass over it.
    s.nameKnown = name.has_value();
    if (name) s.name = std::string(Trim(*name));
    s.header = std::move(line);
    sections.push_back(std::move(s));
    return;
  }
  const std::size_t eq = line.text.find('=');
  if (!t.empty() && t.front() != ';' && eq != std::string::npos) {
    const std::string_view name = Trim(std::string_view(line.text).substr(0, eq));
    // With a readable key the line can be found and replaced although its value is unknown;
    // otherwise it is kept as a plain line.
    if (const auto key = name.empty() ? std::nullopt : decoded(name)) {
      line.isKey = true;
      line.key = *key;
    }
  }
  sections.back().lines.push_back(std::move(line));
}

// Lets a caller test a value before writing it: line breaks and NUL, which Save refuses, come
// first and once each, followed by what Shift-JIS lacks. An empty answer means nothing was found.
std::string IniFile::UnstorableCharacters(std::string_view value) {
  std::string found;
  for (const char c : {'\r', '\n', '\0'}) {
    if (value.find(c) != std::string_view::npos) found += c;
  }
  return found + UnconvertibleCharacters(value, Encoding::Cp932);
}

// Tells an unreadable value from a missing one, since the Read methods answer the default for
// both. A missing key gives nullopt, as does a readable one.
std::optional<std::string> IniFile::ValueError(std::string_view section, std::string_view key) const {
  const Line* l = FindKey(section, key);
  if (!l) return std::nullopt;
  return l->undecodable;
}

// Builds the complete output before touching the disk, so a line that cannot be stored leaves the
// existing file as it is.
bool IniFile::Save(std::string* error) const {
  auto fail = [&](const std::string& what) {
    if (error) *error = "cannot save " + path_.string() + ": " + what;
    return false;
  };
  // A flat list across the sections makes it easy to tell whether a line is the last of the file.
  std::vector<const Line*> all;
  for (const Section& s : sections_) {
    if (s.hasHeader) all.push_back(&s.header);
    for (const Line& l : s.lines) all.push_back(&l);
  }
  std::string out;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Line& line = *all[i];
    if (line.raw) {
      out += *line.raw;
    } else {
      // A written line must read back as what was written: no line break or NUL inside, and a
      // key or section name that the reader would see the same way.
      const bool header = !line.isKey;
      const std::string what = header ? "the section [" + line.key + "]" : "the key " + line.key;
      // The length 3 is needed, because a view made from the literal alone would stop before the
      // NUL.
      if (line.text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        return fail(what + " holds a line break");
      }
      if (header) {
        const auto name = HeaderName(line.text);
        // The header is parsed again and compared: the name "a]b" would read back as "a", and " a"
        // would lose its blank.
        if (!name || *name != line.key || line.key.find(']') != std::string::npos ||
            Trim(line.key).size() != line.key.size()) {
          return fail(what + " is not a valid section name");
        }
      } else {
        const auto kv = ParseKeyLine(line.text);
        // The same check for keys: the key "a=b" would read back as "a", and ";a" would be a
        // comment.
        if (!kv || kv->key != line.key) return fail(what + " is not a valid key name");
      }
      std::string sjis;
      if (!TryConvert(line.text, Encoding::Utf8, Encoding::Cp932, sjis)) {
        return fail(what + " holds a character that Shift-JIS cannot store");
      }
      out += sjis;
    }
    // The last line of a loaded file may have no line break. If WriteString has added a line after
    // it, a break is put in here so that the two do not run together; a line still at the end
    // stays without one.
    out += (line.eol.empty() && i + 1 < all.size()) ? std::string("\r\n") : line.eol;
  }
  std::string why;
  if (!WriteFileAtomically(path_, out, &why, fileMode_)) {
    if (error) *error = why;
    return false;
  }
  return true;
}

// The first section of a name wins; keys in a later section of the same name are not looked up.
// The headerless section is never found.
IniFile::Section* IniFile::FindSection(std::string_view name) {
  for (Section& s : sections_) {
    if (s.hasHeader && s.nameKnown && SameName(s.name, name)) return &s;
  }
  return nullptr;
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
  // The cast only shares the search; the other overload changes nothing.
  return const_cast<IniFile*>(this)->FindSection(name);
}

const IniFile::Line* IniFile::FindKey(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  for (const Line& l : s->lines) {
    // Of several lines with the same key, the first is the one read.
    if (l.isKey && SameName(l.key, key)) return &l;
  }
  return nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  const Line* l = FindKey(section, key);
  return l && !l->undecodable ? l->value : std::string(defaultValue);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const {
  const Line* l = FindKey(section, key);
  if (!l || l->undecodable) return defaultValue;
  // Text that is no integer or does not fit 32 bits gives the default, just as a missing key does.
  return ParseInteger(l->value).value_or(defaultValue);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
  // Goes by the number: any integer other than 0 is true, while a word such as "yes" is not a
  // number and gives the default.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double defaultValue) const {
  const Line* l = FindKey(section, key);
  if (!l || l->undecodable) return defaultValue;
  return ParseFloat(l->value).value_or(defaultValue);
}

Date IniFile::ReadDate(std::string_view section, std::string_view key, Date defaultValue) const {
  const Line* l = FindKey(section, key);
  if (!l || l->undecodable) return defaultValue;
  return ParseDate(l->value).value_or(defaultValue);
}

// Replaces the key's line where it stands, or adds the key, and the section too if needed. It
// reports no error; a name or value that cannot be stored shows up in Save. The new line has no
// raw, which is what makes Save check and encode it.
void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Line line;
  line.text = std::string(key) + "=" + std::string(value);
  line.eol = "\r\n";
  line.isKey = true;
  line.key = std::string(key);
  // Cleaned the way the parser does it, so a read gives the same value now as after saving and
  // loading again.
  line.value = std::string(Unquote(Trim(value)));

  Section* s = FindSection(section);
  if (!s) {
    // A new section goes to the end of the file, set off by a blank line.
    const Line* last = nullptr;
    for (const Section& sec : sections_) {
      // A section's header comes before its lines, so the later assignment wins and last ends on
      // the final line of the file.
      if (sec.hasHeader) last = &sec.header;
      if (!sec.lines.empty()) last = &sec.lines.back();
    }
    if (last && !IsBlankLine(last->text)) {
      Line blank;
      // An empty but present raw makes Save write the line as it is; without it the line would be
      // checked as a section header.
      blank.raw = std::string();
      blank.eol = "\r\n";
      sections_.back().lines.push_back(std::move(blank));
    }
    Section added;
    added.hasHeader = true;
    added.name = std::string(section);
    added.header.text = "[" + added.name + "]";
    added.header.eol = "\r\n";
    added.header.key = added.name;  // the name to check when saving
    added.lines.push_back(std::move(line));
    sections_.push_back(std::move(added));
    return;
  }
  std::size_t insertAt = 0;
  for (std::size_t i = 0; i < s->lines.size(); ++i) {
    Line& l = s->lines[i];
    if (!l.isKey) continue;
    if (SameName(l.key, key)) {
      // Replacing the first match is enough for reads, since FindKey stops there too. The old raw
      // and any decoding error go with the old line.
      l = std::move(line);
      return;
    }
    // A new key goes right after the section's last key, ahead of any blank lines or comments that
    // close the section. A section without keys gets it directly below the header.
    insertAt = i + 1;
  }
  s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  // At most fifteen significant digits are stored, so a number read back can differ in its last
  // places.
  WriteString(section, key, FormatGeneralFloat(value));
}

void IniFile::WriteDate(std::string_view section, std::string_view key, Date value) {
  WriteString(section, key, FormatDate(value));
}

bool IniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  // True for a key whose value could not be decoded as well, although the Read methods then give
  // the default.
  return FindKey(section, key) != nullptr;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  const Section* s = FindSection(section);
  if (!s) return keys;
  for (const Line& l : s->lines) {
    if (!l.isKey) continue;
    bool seen = false;
    // A repeated key is listed once, in its first spelling, which matches the line that FindKey
    // returns.
    for (const std::string& k : keys) seen = seen || SameName(k, l.key);
    if (!seen) keys.push_back(l.key);
  }
  return keys;
}

std::vector<std::string> IniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const Section& s : sections_) {
    if (!s.hasHeader || !s.nameKnown) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || SameName(n, s.name);
    if (!seen) names.push_back(s.name);
  }
  return names;
}

void IniFile::EraseSection(std::string_view section) {
  // Removes each section of that name, because a second one left behind would become the one
  // found.
  std::erase_if(sections_, [&](const Section& s) { return s.hasHeader && SameName(s.name, section); });
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  Section* s = FindSection(section);
  if (!s) return;
  // Removes the repeats as well; otherwise deleting the first line would bring the value of the
  // next one to light.
  std::erase_if(s->lines, [&](const Line& l) { return l.isKey && SameName(l.key, key); });
}

}  // namespace platform
