#include "updater/UnitUpdate.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/UserFolders.h"

#ifndef FENLOW_PRODUCT_CODE
#define FENLOW_PRODUCT_CODE "{6F1B3C2A-0E47-4C55-9B8D-2D7A1F5E8C31}"
#endif

namespace fs = std::filesystem;

namespace updater {

const std::vector<std::string>& ItemFiles(UpdateItem item) {
  static const std::vector<std::string> kPg{kProgramFile};
  static const std::vector<std::string> kNone{};
  static const std::vector<std::string> kFMFList{"Data/JRAFList.csv", "Data/JRAMFList.csv"};
  static const std::vector<std::string> kMasterDB{"db/master.mdb"};
  static const std::vector<std::string> kShukei{"Data/ShukeiKettoJRAF0.csv",  "Data/ShukeiKettoJRAF1.csv",
                                                "Data/ShukeiKettoJRAF2.csv",  "Data/ShukeiKettoJRAMF0.csv",
                                                "Data/ShukeiKettoJRAMF1.csv", "Data/ShukeiKettoJRAMF2.csv"};
  switch (item) {
    case UpdateItem::Pg: return kPg;
    case UpdateItem::Dll: return kNone;
    case UpdateItem::FMFList: return kFMFList;
    case UpdateItem::MasterDB: return kMasterDB;
    case UpdateItem::ShukeiFile: return kShukei;
  }
  return kNone;
}

std::vector<std::string> PresentFiles(const fs::path& package, UpdateItem item) {
  std::vector<std::string> present;
  for (const std::string& file : ItemFiles(item)) {
    std::error_code ec;
    if (fs::is_regular_file(package / file, ec)) present.push_back(file);
  }
  return present;
}

fs::path InstallRecordFile() { return platform::UserConfigFolder() / "uninstall.ini"; }

std::string ProductCode() { return FENLOW_PRODUCT_CODE; }

std::string GetInstallDir(const fs::path& recordFile, std::string_view productCode, std::string_view productName) {
  platform::IniFile record(recordFile);
  if (!record.Load()) return {};
  if (record.ReadString(productCode, "DisplayName", "") != productName) return {};
  std::string location = record.ReadString(productCode, "InstallLocation", "");
  if (location.size() > 1 && (location.back() == '/' || location.back() == '\\')) location.pop_back();
  return location;
}

namespace {

// Keeps the file about to be replaced as "<target>.bak": a second name of the same file, made
// under a temporary name and renamed, so an old .bak is replaced whole or not at all.
bool KeepBackup(const fs::path& target, std::string* error) {
  const fs::path backup = target.string() + ".bak";
  std::string temp;
  const int fd = platform::CreateFileBeside(backup, temp);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(temp.c_str());
  if (::link(target.c_str(), temp.c_str()) == 0) {
    if (::rename(temp.c_str(), backup.c_str()) == 0) return true;
    const int saved = errno;
    ::unlink(temp.c_str());
    if (error) *error = std::strerror(saved);
    return false;
  }
  // A file system without hard links gets a copy.
  return platform::CopyFileAtomically(target, backup, error);
}

// The two files hold the same bytes.
bool SameBytes(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  if (!fs::is_regular_file(a, ec) || !fs::is_regular_file(b, ec)) return false;
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> bx(1 << 16), by(1 << 16);
  while (x && y) {
    x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
    y.read(by.data(), static_cast<std::streamsize>(by.size()));
    if (x.gcount() != y.gcount() || !std::equal(bx.begin(), bx.begin() + x.gcount(), by.begin())) return false;
  }
  return x.eof() && y.eof();
}

}  // namespace

bool ReplaceWithBackup(const fs::path& source, const fs::path& target, std::string* error) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) {
    if (error) *error = ec.message();
    return false;
  }
  // A file already as the package has it stays, and so does its .bak: an update run again
  // after a stop never puts the new file into the backup of the old one.
  if (SameBytes(source, target)) return true;
  if (fs::exists(fs::symlink_status(target, ec)) && !KeepBackup(target, error)) return false;
  return platform::CopyFileAtomically(source, target, error);
}

}  // namespace updater
