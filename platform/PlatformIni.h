#pragma once
// <program folder>/platform.ini: the settings of the layers that stand in for Windows
// components (data-link folders, the practice betting account, network, mail, shell). Every key
// has a working default, so a missing file is a complete set of settings. Relative folders and
// files are taken from the program folder.

#include <filesystem>
#include <string>

#include "platform/IniFile.h"

namespace platform {

enum class OnlineMode { Auto, Online, Offline };

class PlatformIni {
 public:
  static constexpr const char* kFileName = "platform.ini";

  explicit PlatformIni(std::filesystem::path programFolder);
  // The program folder's settings, read now; a file that cannot be read leaves every default.
  static PlatformIni Current();

  // Reads the file; a missing file is no failure. On failure every key keeps its default.
  bool Load(std::string* error = nullptr);

  // Root folders of the data links; empty when the link is not installed.
  std::filesystem::path JVLinkRoot() const;
  std::filesystem::path NVLinkRoot() const;
  // The practice betting account's folder.
  std::filesystem::path BettingFolder() const;

  // auto asks the system; online and offline force the answer. Unknown texts mean auto.
  OnlineMode Online() const;
  std::string MakerBaseUrl() const;
  std::string PartnerBaseUrl() const;
  // The maker's end-of-version file; empty without a maker's server.
  std::string EndVersionUrl() const;
  // Pages the help and tool menus open in the browser.
  std::string InetIdPageUrl() const;
  std::string SupportPageUrl() const;
  std::string JraVanPageUrl() const;
  std::string ChihouPageUrl() const;
  // The operator's blog notice: the page on a sire line and the horse database site (a horse's
  // page lies under it as "horse/<number>/").
  std::string BlogKeitoPageUrl() const;
  std::string HorseDatabaseUrl() const;
  // CA file for the HTTP clients; empty = the system's certificates.
  std::filesystem::path NetCaFile() const;
  // CA file for the mail client; empty = the system's certificates.
  std::filesystem::path MailCaFile() const;
  std::string ShutdownCommand() const;
  // The demo's clock start "hh:mm" of today ([Demo] ClockStart); false when none or unreadable.
  bool DemoClockStart(int& hour, int& minute) const;

  const IniFile& File() const { return file_; }

 private:
  std::filesystem::path PathSetting(const char* section, const char* key, const std::filesystem::path& def) const;

  std::filesystem::path programFolder_;
  IniFile file_;
};

}  // namespace platform
