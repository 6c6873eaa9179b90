#include "platform/DataProtection.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Base64.h"
#include "platform/UserKeyStore.h"

namespace platform {
namespace {

static_assert(crypto_secretbox_KEYBYTES == 32);

void InitSodium() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = sodium_init() >= 0; });
  if (!ok) {
    throw DataProtectionError("認証情報を保護する暗号の機能を初期化できませんでした。",
                              "libsodium cannot be initialised");
  }
}

std::string Errno(const std::string& what, int error = errno) { return what + ": " + std::strerror(error); }

// What the user sees of the key file, whatever the call that failed: which file, and what can
// be looked at.
[[noreturn]] void CannotCreateKey(const std::string& path, const std::string& detail) {
  throw DataProtectionError("認証情報を保護する鍵ファイル「" + path +
                                "」を作成できませんでした。ディスクの空き容量と、フォルダへの書き込み権限を確認してください。",
                            detail);
}

// Reads exactly `size` bytes; false on a short file or a read error.
bool ReadExactly(int fd, unsigned char* out, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  unsigned char extra = 0;
  ssize_t n;
  do n = read(fd, &extra, 1);
  while (n < 0 && errno == EINTR);
  return n == 0;
}

}  // namespace

DataProtection::DataProtection(std::filesystem::path folder) : folder_(std::move(folder)) {}

DataProtection::~DataProtection() { sodium_memzero(key_.data(), key_.size()); }

bool DataProtection::LoadKey(bool create) {
  if (haveKey_) return true;
  InitSodium();
  const std::string path = KeyFilePath().string();
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Not blocking: a FIFO in the key file's place is damage, not something to wait on.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      struct stat st{};
      const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadExactly(fd, key_.data(), key_.size());
      close(fd);
      if (ok) {
        haveKey_ = true;
        return true;
      }
      sodium_memzero(key_.data(), key_.size());
      // A damaged key opens nothing that was protected with it: those values read as missing.
      // Protecting a new value first moves the damaged key aside and makes a new one.
      keyDamaged_ = true;
      if (!create) return false;
      const std::string aside = path + ".bad";
      std::error_code ec;
      std::filesystem::remove_all(aside, ec);
      if (rename(path.c_str(), aside.c_str()) != 0) {
        throw DataProtectionError("壊れた鍵ファイル「" + path +
                                      "」を別の名前に移せませんでした。フォルダへの書き込み権限を確認してください。",
                                  Errno("cannot move aside the key file " + path));
      }
      continue;
    }
    if (errno != ENOENT) {
      throw DataProtectionError("認証情報を保護する鍵ファイル「" + path +
                                    "」を読み込めませんでした。ファイルの読み取り権限を確認してください。",
                                Errno("cannot read the key file " + path));
    }
    if (!create) return false;

    // Write the new key to a private temporary file and link it to its name: the link fails
    // when another process was first, and a key file is never seen half written.
    std::string error;
    if (!CreatePrivateFolder(folder_, &error)) CannotCreateKey(path, error);
    std::string tmp = (folder_ / ".userkey.XXXXXX").string();
    const int tfd = mkstemp(tmp.data());  // mode 0600
    if (tfd < 0) CannotCreateKey(path, Errno("cannot create a key file in " + folder_.string()));
    std::array<unsigned char, 32> fresh{};
    randombytes_buf(fresh.data(), fresh.size());
    bool written = fchmod(tfd, 0600) == 0;
    int writeErrno = written ? 0 : errno;
    std::size_t done = 0;
    while (written && done < fresh.size()) {
      const ssize_t n = write(tfd, fresh.data() + done, fresh.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        written = false;
        writeErrno = n < 0 ? errno : ENOSPC;
      } else {
        done += static_cast<std::size_t>(n);
      }
    }
    sodium_memzero(fresh.data(), fresh.size());
    if (written && fsync(tfd) != 0) {
      written = false;
      writeErrno = errno;
    }
    if (close(tfd) != 0 && written) {
      written = false;
      writeErrno = errno;
    }
    const int linked = written ? link(tmp.c_str(), path.c_str()) : -1;
    const int linkErrno = errno;
    unlink(tmp.c_str());
    if (!written) CannotCreateKey(path, Errno("cannot write the key file " + path, writeErrno));
    if (linked != 0 && linkErrno != EEXIST) CannotCreateKey(path, Errno("cannot create the key file " + path, linkErrno));
    if (const int dfd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
      fsync(dfd);
      close(dfd);
    }
    // Read back whichever key won.
  }
  CannotCreateKey(path, "cannot create the key file " + path + ": it changed under every attempt");
}

std::string DataProtection::Protect(std::string_view plain) {
  LoadKey(true);
  std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
  unsigned char* nonce = box.data();
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                        plain.size(), nonce, key_.data());
  return std::string(kPrefix) + Base64Encode(std::string_view(reinterpret_cast<const char*>(box.data()), box.size()));
}

std::optional<std::string> DataProtection::Unprotect(std::string_view stored) {
  if (!IsProtected(stored)) return std::nullopt;
  const auto box = Base64Decode(stored.substr(kPrefix.size()));
  if (!box || box->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  if (!LoadKey(false)) return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(box->data());
  const std::size_t cipherSize = box->size() - crypto_secretbox_NONCEBYTES;
  std::string plain(cipherSize - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), bytes + crypto_secretbox_NONCEBYTES,
                                 cipherSize, bytes, key_.data()) != 0) {
    sodium_memzero(plain.data(), plain.size());
    return std::nullopt;
  }
  return plain;
}

bool DataProtection::IsProtected(std::string_view value) { return value.substr(0, kPrefix.size()) == kPrefix; }

std::optional<std::string> DataProtection::ReadProtectedOrPlain(std::string_view value) {
  if (IsProtected(value)) return Unprotect(value);
  return std::string(value);
}

std::optional<std::string> DataProtection::ReadSecret(UserKeyStore& store, std::string_view name) {
  const std::string stored = store.ReadString(name);
  auto plain = ReadProtectedOrPlain(stored);
  // A secret kept in clear must not stay so on disk.
  if (plain && !stored.empty() && !IsProtected(stored)) store.WriteString(name, Protect(*plain));
  return plain;
}

}  // namespace platform
