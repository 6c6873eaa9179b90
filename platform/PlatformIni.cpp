/*
 * Answers settings from an IniFile held in memory, so the getters reflect the last successful
 * Load, and an object that was only constructed gives defaults. Folder and file settings go
 * through PathSetting, which joins relative ones to the program folder. Addresses below a
 * configured server go through UnderBase and are empty while that server is unset.
 */
#include "platform/PlatformIni.h"

#include <utility>

#include "platform/ProgramFolder.h"

namespace platform {
namespace {

// Folds A to Z alone, so the bytes of UTF-8 characters compare exactly and no locale takes part.
bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

PlatformIni::PlatformIni(std::filesystem::path programFolder)
    : programFolder_(std::move(programFolder)), file_(programFolder_ / kFileName) {}

PlatformIni PlatformIni::Current() {
  PlatformIni ini(ProgramFolder());
  ini.Load();
  return ini;
}

// Reads into a fresh IniFile and moves it in on success, so a failed read leaves file_ as it was,
// with the settings of an earlier Load if there was one.
bool PlatformIni::Load(std::string* error) {
  IniFile loaded(file_.Path());
  if (!loaded.Load(error)) return false;
  file_ = std::move(loaded);
  return true;
}

std::filesystem::path PlatformIni::PathSetting(const char* section, const char* key,
                                               const std::filesystem::path& def) const {
  const std::string value = file_.ReadString(section, key, "");
  // An empty value counts as unset; joined to the program folder it would name that folder itself.
  if (value.empty()) return def;
  const std::filesystem::path p(NormalizeSettingsPath(value));
  return p.is_absolute() ? p : programFolder_ / p;
}

std::filesystem::path PlatformIni::JVLinkRoot() const { return PathSetting("JVLink", "Root", {}); }

std::filesystem::path PlatformIni::NVLinkRoot() const { return PathSetting("NVLink", "Root", {}); }

std::filesystem::path PlatformIni::BettingFolder() const {
  return PathSetting("Betting", "Folder", programFolder_ / "Betting");
}

OnlineMode PlatformIni::Online() const {
  const std::string value = file_.ReadString("Net", "Online", "auto");
  if (SameAscii(value, "online")) return OnlineMode::Online;
  if (SameAscii(value, "offline")) return OnlineMode::Offline;
  return OnlineMode::Auto;
}

std::string PlatformIni::MakerBaseUrl() const { return file_.ReadString("Net", "MakerBaseUrl", ""); }

std::string PlatformIni::PartnerBaseUrl() const { return file_.ReadString("Net", "PartnerBaseUrl", ""); }

namespace {
// A base URL with a path behind it; empty without a base.
std::string UnderBase(std::string base, const char* path) {
  // Without this, an unset server would yield a bare path that looks like a configured address.
  if (base.empty()) return {};
  while (!base.empty() && base.back() == '/') base.pop_back();
  // The trailing slashes are gone by now, so "base//" and "/db/" join to "base/db/".
  return base + path;
}
}  // namespace

std::string PlatformIni::EndVersionUrl() const { return UnderBase(MakerBaseUrl(), "/EndVerFenlow.txt"); }

std::string PlatformIni::InetIdPageUrl() const {
  return file_.ReadString("Net", "InetIdPageUrl", "https://www.ipat.jra.go.jp/");
}

std::string PlatformIni::SupportPageUrl() const {
  return file_.ReadString("Net", "SupportPageUrl", UnderBase(MakerBaseUrl(), "/support/"));
}

std::string PlatformIni::JraVanPageUrl() const {
  return file_.ReadString("Net", "JraVanPageUrl", "https://jra-van.jp/");
}

std::string PlatformIni::ChihouPageUrl() const { return UnderBase(PartnerBaseUrl(), "/members/chihou/"); }

std::string PlatformIni::BlogKeitoPageUrl() const { return UnderBase(PartnerBaseUrl(), "/keito/godolphin/"); }

std::string PlatformIni::HorseDatabaseUrl() const { return UnderBase(PartnerBaseUrl(), "/db/"); }

std::filesystem::path PlatformIni::NetCaFile() const { return PathSetting("Net", "CaFile", {}); }

std::filesystem::path PlatformIni::MailCaFile() const { return PathSetting("Mail", "CaFile", {}); }

// Takes exactly five characters, so "9:30" is refused. The outputs are written before the range
// check: "24:00" returns false with hour already 24, so they count only on true.
bool PlatformIni::DemoClockStart(int& hour, int& minute) const {
  const std::string value = file_.ReadString("Demo", "ClockStart", "");
  if (value.size() != 5 || value[2] != ':') return false;
  for (int i : {0, 1, 3, 4}) {
    if (value[static_cast<std::size_t>(i)] < '0' || value[static_cast<std::size_t>(i)] > '9') return false;
  }
  hour = (value[0] - '0') * 10 + (value[1] - '0');
  minute = (value[3] - '0') * 10 + (value[4] - '0');
  return hour < 24 && minute < 60;
}

std::string PlatformIni::ShutdownCommand() const {
  const std::string value = file_.ReadString("Shell", "ShutdownCommand", "");
  // The default passed to ReadString covers a missing key; this covers a key that is present but
  // empty.
  return value.empty() ? std::string("systemctl poweroff") : value;
}

}  // namespace platform
