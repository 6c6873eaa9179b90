#include "platform/UserKeyStore.h"

#include <charconv>
#include <system_error>
#include <utility>

#include "platform/Base64.h"

namespace platform {
namespace {

// The file holds one section; each value is "<name>=<type>:<payload>", strings and binary data
// in base64 so that any byte survives and the file stays plain ASCII.
constexpr std::string_view kSection = "Software\\Fenlow";
constexpr std::string_view kString = "string:";
constexpr std::string_view kBinary = "binary:";
constexpr std::string_view kInteger = "integer:";

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

UserKeyStore::UserKeyStore(std::filesystem::path folder) : folder_(std::move(folder)), file_(FilePath()) {
  file_.SetFileMode(0600);
}

bool UserKeyStore::OpenKey(bool canCreate) {
  open_ = false;
  std::error_code ec;
  const bool exists = std::filesystem::exists(FilePath(), ec);
  if (ec) throw UserKeyStoreError("cannot read " + FilePath().string() + ": " + ec.message());
  IniFile loaded(FilePath());
  loaded.SetFileMode(0600);
  if (exists) {
    std::string error;
    if (!loaded.Load(&error)) throw UserKeyStoreError(error);
  } else {
    if (!canCreate) return false;
    std::string error;
    if (!CreatePrivateFolder(folder_, &error)) throw UserKeyStoreError(error);
    // The key exists from now on, as an empty file.
    if (!loaded.Save(&error)) throw UserKeyStoreError(error);
  }
  file_ = std::move(loaded);
  open_ = true;
  return true;
}

void UserKeyStore::CloseKey() { open_ = false; }

void UserKeyStore::RequireOpen() const {
  if (!open_) throw UserKeyStoreError("the key in " + FilePath().string() + " is not open");
}

UserKeyStore::Value UserKeyStore::Get(std::string_view name) const {
  RequireOpen();
  Value v;
  if (!file_.ValueExists(kSection, name)) return v;
  const std::string stored = file_.ReadString(kSection, name, "");
  auto damaged = [&]() {
    return UserKeyStoreError("the value " + std::string(name) + " in " + FilePath().string() + " is damaged");
  };
  if (StartsWith(stored, kString) || StartsWith(stored, kBinary)) {
    auto bytes = Base64Decode(std::string_view(stored).substr(kString.size()));
    if (!bytes) throw damaged();
    v.type = StartsWith(stored, kString) ? UserValueType::String : UserValueType::Binary;
    v.data = std::move(*bytes);
  } else if (StartsWith(stored, kInteger)) {
    v.type = UserValueType::Integer;
    v.data = stored.substr(kInteger.size());
  } else {
    throw damaged();
  }
  return v;
}

void UserKeyStore::Put(std::string_view name, UserValueType type, std::string_view payload) {
  RequireOpen();
  std::string error;
  if (!CreatePrivateFolder(folder_, &error)) throw UserKeyStoreError(error);
  // Change a copy, so that a failed save leaves the values in memory as they are on disk.
  IniFile changed = file_;
  if (type == UserValueType::None) {
    changed.DeleteKey(kSection, name);
  } else {
    const std::string_view prefix =
        type == UserValueType::String ? kString : (type == UserValueType::Binary ? kBinary : kInteger);
    changed.WriteString(kSection, name, std::string(prefix) + std::string(payload));
  }
  if (!changed.Save(&error)) throw UserKeyStoreError(error);
  file_ = std::move(changed);
}

bool UserKeyStore::ValueExists(std::string_view name) const {
  RequireOpen();
  return file_.ValueExists(kSection, name);
}

UserValueType UserKeyStore::GetValueType(std::string_view name) const { return Get(name).type; }

std::string UserKeyStore::ReadString(std::string_view name) const {
  Value v = Get(name);
  if (v.type == UserValueType::None) return {};
  if (v.type != UserValueType::String) throw UserKeyStoreError("the value " + std::string(name) + " is not a string");
  return std::move(v.data);
}

std::string UserKeyStore::ReadBinary(std::string_view name) const {
  Value v = Get(name);
  if (v.type == UserValueType::None) return {};
  if (v.type != UserValueType::Binary) throw UserKeyStoreError("the value " + std::string(name) + " is not binary data");
  return std::move(v.data);
}

std::int32_t UserKeyStore::ReadInteger(std::string_view name) const {
  const Value v = Get(name);
  if (v.type == UserValueType::None) throw UserKeyStoreError("there is no value " + std::string(name));
  if (v.type != UserValueType::Integer) throw UserKeyStoreError("the value " + std::string(name) + " is not an integer");
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(v.data.data(), v.data.data() + v.data.size(), value);
  if (ec != std::errc() || end != v.data.data() + v.data.size()) {
    throw UserKeyStoreError("the value " + std::string(name) + " in " + FilePath().string() + " is damaged");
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
  if (!ValueExists(name)) return false;
  Put(name, UserValueType::None, {});
  return true;
}

}  // namespace platform
