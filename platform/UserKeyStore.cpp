/*
 * Keeps typed values as lines of one INI section. OpenKey reads the file, sorts out the damaged
 * lines and hands the rest to file_; it has to succeed before any value is read or written. The
 * typed readers go through Get, which undoes the encoding, and the writers through Put, which
 * saves the whole file each time. Damaged lines are no longer in file_, so the first Put after
 * opening copies them to a second file before its save drops them from the main one.
 */
#include "platform/UserKeyStore.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/AtomicFile.h"
#include "platform/Base64.h"
#include "platform/TextLines.h"

namespace platform {
namespace {

// The file holds one section; each value is "<name>=<type>:<payload>", strings and binary data
// in base64 so that any byte survives and the file stays plain ASCII.
constexpr std::string_view kSection = "Software\\Fenlow";
constexpr std::string_view kString = "string:";
constexpr std::string_view kBinary = "binary:";
constexpr std::string_view kInteger = "integer:";

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Whether a stored payload decodes as its type says.
bool PayloadIntact(std::string_view stored) {
  if (StartsWith(stored, kString) || StartsWith(stored, kBinary)) {
    // Both prefixes are seven characters long, so one length cuts either: "binary:QUI=" leaves
    // "QUI=".
    return Base64Decode(stored.substr(kString.size())).has_value();
  }
  if (StartsWith(stored, kInteger)) {
    const std::string_view digits = stored.substr(kInteger.size());
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars stops at the first character that is no digit, so "12x" parses as 12 and is
    // refused by the end check; an empty text or a number beyond 32 bits fails through ec.
    return ec == std::errc() && end == digits.data() + digits.size();
  }
  return false;
}

// Whether a line of the file is damaged; `name` gets the value name it carries, if any. The
// file is plain ASCII as this program writes it: section lines, "name=type:payload" lines,
// blank lines and ";" comments.
bool LineDamaged(std::string_view line, std::string& name) {
  name.clear();
  for (const char c : line) {
    // This test comes before the one for comments, so a stray byte damages a comment line too. Tab
    // is the one control character let through; line ends were already cut off by NextTextLine.
    if (static_cast<unsigned char>(c) >= 0x80 || (static_cast<unsigned char>(c) < 0x20 && c != '\t')) {
      const std::size_t eq = line.find('=');
      if (eq != std::string_view::npos) {
        const std::string_view n = Trimmed(line.substr(0, eq));
        // The name is passed on when it is readable itself. An empty one also gets through here
        // and leaves `name` empty, so OpenKey reports the line number instead.
        if (std::all_of(n.begin(), n.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x20 && static_cast<unsigned char>(ch) < 0x80; })) {
          name = std::string(n);
        }
      }
      return true;
    }
  }
  const std::string_view t = Trimmed(line);
  if (t.empty() || t.front() == ';') return false;
  if (t.front() == '[') return t.back() != ']';
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return true;
  // Set before the payload is judged, so that a bad value can still be reported by name: "Pin=12"
  // has no type prefix and counts as damaged under "Pin".
  name = std::string(Trimmed(t.substr(0, eq)));
  return name.empty() || !PayloadIntact(Trimmed(t.substr(eq + 1)));
}

// The user's texts: the file and what to look at. `detail` is the system's reason, for the log.
[[noreturn]] void CannotRead(const std::filesystem::path& file, const std::string& detail) {
  throw UserKeyStoreError("認証情報の保存ファイル「" + file.string() +
                              "」を読み込めませんでした。ファイルの読み取り権限を確認してください。",
                          detail);
}
[[noreturn]] void CannotWrite(const std::filesystem::path& file, const std::string& detail) {
  throw UserKeyStoreError("認証情報の保存ファイル「" + file.string() +
                              "」に書き込めませんでした。ディスクの空き容量と、フォルダへの書き込み権限を確認してください。",
                          detail);
}

}  // namespace

UserKeyStore::UserKeyStore(std::filesystem::path folder) : folder_(std::move(folder)), file_(FilePath()) {
  file_.SetFileMode(0600);
}

bool UserKeyStore::OpenKey(bool canCreate) {
  // Closed first, so that an exception or a false answer below leaves the key closed even if it
  // was open before.
  open_ = false;
  std::error_code ec;
  const bool exists = std::filesystem::exists(FilePath(), ec);
  // An error here is not the same as a missing file: going on would treat a file that cannot be
  // looked at as absent and try to create it anew.
  if (ec) CannotRead(FilePath(), "cannot read " + FilePath().string() + ": " + ec.message());
  IniFile loaded(FilePath());
  // This object replaces file_ below, so the owner-only mode set in the constructor has to be set
  // on it again.
  loaded.SetFileMode(0600);
  damagedLines_.clear();
  damagedNames_.clear();
  if (exists) {
    std::string bytes;
    if (!ReadWholeFile(FilePath(), bytes)) {
      CannotRead(FilePath(), "cannot read " + FilePath().string() + ": " + std::strerror(errno));
    }
    std::string intact;
    std::size_t pos = 0;
    int number = 0;
    std::string_view line, end;
    std::string name;
    while (NextTextLine(bytes, pos, line, end)) {
      ++number;
      if (LineDamaged(line, name)) {
        damagedLines_.push_back(std::string(line) + "\r\n");
        damagedNames_.push_back(name.empty() ? "line " + std::to_string(number) : name);
        continue;
      }
      intact.append(line);
      intact.append(end);
    }
    std::string error;
    if (!loaded.LoadFromBytes(intact, &error)) CannotRead(FilePath(), error);
  } else {
    if (!canCreate) return false;
    std::string error;
    if (!CreatePrivateFolder(folder_, &error)) CannotWrite(FilePath(), error);
    // The key exists from now on, as an empty file.
    if (!loaded.Save(&error)) CannotWrite(FilePath(), error);
  }
  // Reached once loading or creating has succeeded; until then file_ keeps its earlier content.
  file_ = std::move(loaded);
  open_ = true;
  return true;
}

// The values stay in file_, but RequireOpen refuses access until OpenKey has read the file again.
void UserKeyStore::CloseKey() { open_ = false; }

void UserKeyStore::RequireOpen() const {
  if (!open_) {
    throw UserKeyStoreError("認証情報の保存ファイル「" + FilePath().string() + "」が開かれていません。",
                            "the key in " + FilePath().string() + " is not open");
  }
}

// Strings and binary data come back decoded, an integer as its digits, which ReadInteger parses.
// An absent value comes back as a default Value, which the readers test for as None.
UserKeyStore::Value UserKeyStore::Get(std::string_view name) const {
  RequireOpen();
  Value v;
  if (!file_.ValueExists(kSection, name)) return v;
  const std::string stored = file_.ReadString(kSection, name, "");
  // Lines whose payload does not decode were left out at opening.
  if (StartsWith(stored, kString) || StartsWith(stored, kBinary)) {
    auto bytes = Base64Decode(std::string_view(stored).substr(kString.size()));
    if (!bytes) return v;
    v.type = StartsWith(stored, kString) ? UserValueType::String : UserValueType::Binary;
    v.data = std::move(*bytes);
  } else if (StartsWith(stored, kInteger)) {
    v.type = UserValueType::Integer;
    v.data = stored.substr(kInteger.size());
  }
  return v;
}

// The payload must arrive already encoded, as base64 or digits; type None deletes the value
// instead.
void UserKeyStore::Put(std::string_view name, UserValueType type, std::string_view payload) {
  RequireOpen();
  std::string error;
  if (!CreatePrivateFolder(folder_, &error)) CannotWrite(FilePath(), error);
  // Change a copy, so that a failed save leaves the values in memory as they are on disk.
  IniFile changed = file_;
  if (type == UserValueType::None) {
    changed.DeleteKey(kSection, name);
  } else {
    const std::string_view prefix =
        type == UserValueType::String ? kString : (type == UserValueType::Binary ? kBinary : kInteger);
    changed.WriteString(kSection, name, std::string(prefix) + std::string(payload));
  }
  // Has to come before the save, which rewrites the main file without the damaged lines. If
  // setting them aside fails, the exception leaves the main file untouched.
  KeepDamagedAside();
  if (!changed.Save(&error)) CannotWrite(FilePath(), error);
  file_ = std::move(changed);
  // Cleared after the save, so that later writes do not append the same lines again; damagedNames_
  // stays filled until the next OpenKey.
  damagedLines_.clear();
}

void UserKeyStore::KeepDamagedAside() {
  if (damagedLines_.empty()) return;
  const std::filesystem::path aside = folder_ / kDamagedFileName;
  std::string bytes;
  std::error_code ec;
  // Lines set aside earlier are read back and kept in front of the new ones, since the write below
  // replaces the whole file. If they cannot be read, the write is given up rather than losing
  // them.
  if (std::filesystem::exists(aside, ec) && !ReadWholeFile(aside, bytes)) {
    CannotRead(aside, "cannot read " + aside.string());
  }
  for (const std::string& line : damagedLines_) bytes += line;
  std::string error;
  if (!WriteFileAtomically(aside, bytes, &error, 0600)) CannotWrite(aside, error);
}

bool UserKeyStore::ValueExists(std::string_view name) const {
  RequireOpen();
  return file_.ValueExists(kSection, name);
}

UserValueType UserKeyStore::GetValueType(std::string_view name) const { return Get(name).type; }

std::string UserKeyStore::ReadString(std::string_view name) const {
  Value v = Get(name);
  if (v.type == UserValueType::None) return {};
  if (v.type != UserValueType::String) {
    throw UserKeyStoreError("認証情報の値「" + std::string(name) + "」の形式が違います。",
                            "the value " + std::string(name) + " is not a string");
  }
  // A member of a local is not moved by a plain return, so the explicit move saves a copy.
  return std::move(v.data);
}

std::string UserKeyStore::ReadBinary(std::string_view name) const {
  Value v = Get(name);
  if (v.type == UserValueType::None) return {};
  if (v.type != UserValueType::Binary) {
    throw UserKeyStoreError("認証情報の値「" + std::string(name) + "」の形式が違います。",
                            "the value " + std::string(name) + " is not binary data");
  }
  return std::move(v.data);
}

// Unlike the string and binary readers, which answer empty for an absent value, this one throws,
// as any number it returned could be taken for a stored one.
std::int32_t UserKeyStore::ReadInteger(std::string_view name) const {
  const Value v = Get(name);
  if (v.type == UserValueType::None) {
    throw UserKeyStoreError("認証情報の値「" + std::string(name) + "」がありません。",
                            "there is no value " + std::string(name));
  }
  if (v.type != UserValueType::Integer) {
    throw UserKeyStoreError("認証情報の値「" + std::string(name) + "」の形式が違います。",
                            "the value " + std::string(name) + " is not an integer");
  }
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(v.data.data(), v.data.data() + v.data.size(), value);
  if (ec != std::errc() || end != v.data.data() + v.data.size()) {
    throw UserKeyStoreError("認証情報の保存ファイル「" + FilePath().string() + "」の値「" + std::string(name) +
                                "」が壊れています。",
                            "the value " + std::string(name) + " in " + FilePath().string() + " is damaged");
  }
  return value;
}

void UserKeyStore::WriteString(std::string_view name, std::string_view value) {
  Put(name, UserValueType::String, Base64Encode(value));
}

void UserKeyStore::WriteBinary(std::string_view name, std::string_view bytes) {
  Put(name, UserValueType::Binary, Base64Encode(bytes));
}

void UserKeyStore::WriteInteger(std::string_view name, std::int32_t value) {
  Put(name, UserValueType::Integer, std::to_string(value));
}

bool UserKeyStore::DeleteValue(std::string_view name) {
  // Checked first, so that deleting an absent value answers false without rewriting the file.
  if (!ValueExists(name)) return false;
  Put(name, UserValueType::None, {});
  return true;
}

}  // namespace platform
