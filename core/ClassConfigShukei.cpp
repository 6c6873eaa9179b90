/*
 * Ties the aggregation settings to fenloWShukei.ini: loading first fills every listed field from
 * its default, mostly out of the main settings, then lets the file override it through the key
 * table that saving uses too.
 */
#include "core/ClassConfigShukei.h"

#include <array>

#include "core/ClassConfig.h"
#include "core/SettingsFile.h"
#include "platform/DialogService.h"

TConfigShukei* ConfigShukei = nullptr;

namespace {

#define FENLOW_SETTING_KEY(section, type, name, def) \
  SettingKey<TConfigShukei>{section, #name, &TConfigShukei::name},
const std::array kKeys{FENLOW_CONFIG_SHUKEI_KEYS(FENLOW_SETTING_KEY)};
#undef FENLOW_SETTING_KEY

std::filesystem::path IniPath(const std::string& programDir) {
  return std::filesystem::path(programDir) / "fenloWShukei.ini";
}

}  // namespace

TConfigShukei::TConfigShukei(std::filesystem::path programDir)
    : ProgramDir(settings_file::ProgramDirText(programDir)), DatabaseDir(ProgramDir + "/db/") {}

std::span<const SettingKey<TConfigShukei>> TConfigShukei::SettingKeys() { return kKeys; }

bool TConfigShukei::LoadSettings(const TConfig& config) {
// The defaults in the list name `config`, so the parameter must keep that name. They are set
// before the file is read; set afterwards, they would wipe out the values just loaded.
#define FENLOW_SET_DEFAULT(section, type, name, def) name = static_cast<type>(def);
  FENLOW_CONFIG_SHUKEI_KEYS(FENLOW_SET_DEFAULT)
#undef FENLOW_SET_DEFAULT
  return settings_file::Load(IniPath(ProgramDir), *this, SettingKeys(), loadState_);
}

bool TConfigShukei::SaveSettings() {
  platform::WaitCursor hourglass;
  return settings_file::Save(IniPath(ProgramDir), *this, SettingKeys(), loadState_);
}
