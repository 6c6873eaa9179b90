#pragma once
// Values protected for the current user, in place of the Windows per-user data protection:
// libsodium secretbox (XSalsa20-Poly1305, a fresh random nonce per value) under a random key of
// the user, kept in a file only the user can read. The protected form is text,
// "FENLOWDP1:" + base64(nonce + ciphertext), so that it can be told from the plain values that
// earlier installations stored and sit in the same places as they did.

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/UserError.h"
#include "platform/UserFolders.h"

namespace platform {

class UserKeyStore;

// The key file cannot be made or read, or is damaged: what() for the user, in Japanese, with the
// file and what to look at; Detail() the call and the system's reason, for the log. Neither
// ever holds a protected value or its plain text.
class DataProtectionError : public UserError {
 public:
  using UserError::UserError;
};

class DataProtection {
 public:
  static constexpr std::string_view kPrefix = "FENLOWDP1:";
  static constexpr const char* kKeyFileName = "userkey";

  // `folder` holds the key file; the default is the user's config folder.
  explicit DataProtection(std::filesystem::path folder = UserConfigFolder());
  ~DataProtection();
  DataProtection(const DataProtection&) = delete;
  DataProtection& operator=(const DataProtection&) = delete;

  std::filesystem::path KeyFilePath() const { return folder_ / kKeyFileName; }

  // Makes the user's key on first use, and a new one in place of a damaged key file (kept aside
  // as "userkey.bad"). Throws DataProtectionError when it cannot.
  std::string Protect(std::string_view plain);
  // Nothing for a value that was not protected with this user's key, or was changed or cut, or
  // when the key file is damaged (KeyDamaged then says so). Throws DataProtectionError only when
  // the key file exists but cannot be read (no permission).
  std::optional<std::string> Unprotect(std::string_view stored);

  // Whether this object found the key file damaged (wrong size, not a regular file).
  bool KeyDamaged() const { return keyDamaged_; }

  static bool IsProtected(std::string_view value);
  // A protected value unprotected; any other value is a plain one from an earlier
  // installation and comes back unchanged.
  std::optional<std::string> ReadProtectedOrPlain(std::string_view value);
  // The secret kept under `name` in the open key store, unprotected; one an earlier installation
  // kept in clear is stored protected at once. Nothing when it does not open for this user.
  std::optional<std::string> ReadSecret(UserKeyStore& store, std::string_view name);

 private:
  // Loads the key, making it first when `create` is set; false when there is none.
  bool LoadKey(bool create);

  std::filesystem::path folder_;
  std::array<unsigned char, 32> key_{};
  bool haveKey_ = false;
  bool keyDamaged_ = false;
};

}  // namespace platform
