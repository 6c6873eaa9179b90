#pragma once
// The per-user key that stands in for HKEY_CURRENT_USER\Software\Fenlow: typed values in one
// file, readable by the user only (file 0600, folder 0700). Value names are case-insensitive,
// as in the registry. Every write saves the whole file atomically.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/IniFile.h"
#include "platform/UserFolders.h"

namespace platform {

enum class UserValueType { None, String, Binary, Integer };

// A file that cannot be read or written, a damaged value, a value of another type than the one
// asked for, or use of a key that is not open. The texts name values, never their contents.
class UserKeyStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class UserKeyStore {
 public:
  static constexpr const char* kFileName = "registry.ini";

  explicit UserKeyStore(std::filesystem::path folder = UserConfigFolder());

  std::filesystem::path FilePath() const { return folder_ / kFileName; }

  // Like TRegistry.OpenKey: false when the key does not exist and may not be created.
  bool OpenKey(bool canCreate);
  void CloseKey();
  bool IsOpen() const { return open_; }

  bool ValueExists(std::string_view name) const;
  // None for a missing value.
  UserValueType GetValueType(std::string_view name) const;

  // A missing value reads as empty; a value of another type throws.
  std::string ReadString(std::string_view name) const;
  std::string ReadBinary(std::string_view name) const;
  // A missing value or one of another type throws.
  std::int32_t ReadInteger(std::string_view name) const;

  void WriteString(std::string_view name, std::string_view value);
  void WriteBinary(std::string_view name, std::string_view bytes);
  void WriteInteger(std::string_view name, std::int32_t value);
  // False when there was no such value.
  bool DeleteValue(std::string_view name);

 private:
  struct Value {
    UserValueType type = UserValueType::None;
    std::string data;  // the bytes, or the decimal text of an integer
  };
  Value Get(std::string_view name) const;
  void Put(std::string_view name, UserValueType type, std::string_view encoded);
  void RequireOpen() const;

  std::filesystem::path folder_;
  IniFile file_;
  bool open_ = false;
};

}  // namespace platform
