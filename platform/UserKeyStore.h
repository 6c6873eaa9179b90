#pragma once
// The per-user key that stands in for HKEY_CURRENT_USER\Software\Fenlow: typed values in one
// file, readable by the user only (file 0600, folder 0700). Value names are case-insensitive,
// as in the registry. Every write saves the whole file atomically.
//
// A damaged line (bytes that are not text, a value whose payload does not decode, a line that
// is no value at all) is left out when the key is opened: its value reads as missing, so that
// one bad byte costs that value only. The next write keeps such lines aside, appended to
// "registry.ini.bad" beside the file, before it saves the file without them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IniFile.h"
#include "platform/UserError.h"
#include "platform/UserFolders.h"

namespace platform {

enum class UserValueType { None, String, Binary, Integer };

// A file that cannot be read or written, a value of another type than the one asked for, or use
// of a key that is not open: what() for the user, in Japanese, with the file or value and what
// to look at; Detail() the system's reason, for the log. The texts name values, never their
// contents.
class UserKeyStoreError : public UserError {
 public:
  using UserError::UserError;
};

class UserKeyStore {
 public:
  static constexpr const char* kFileName = "registry.ini";
  static constexpr const char* kDamagedFileName = "registry.ini.bad";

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

  // What the last OpenKey left out as damaged: the value names (or "line <n>" for a line that
  // names none), in file order; empty for an intact file.
  const std::vector<std::string>& DamagedValues() const { return damagedNames_; }

 private:
  struct Value {
    UserValueType type = UserValueType::None;
    std::string data;  // the bytes, or the decimal text of an integer
  };
  Value Get(std::string_view name) const;
  void Put(std::string_view name, UserValueType type, std::string_view encoded);
  void RequireOpen() const;

  // Appends the damaged lines to the side file; throws when it cannot be written.
  void KeepDamagedAside();

  std::filesystem::path folder_;
  IniFile file_;
  bool open_ = false;
  std::vector<std::string> damagedLines_;  // raw bytes of the lines left out, not yet kept aside
  std::vector<std::string> damagedNames_;
};

}  // namespace platform
