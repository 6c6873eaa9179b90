/*
 * Ties the index-making settings to configMS.ini: the key list of the header becomes the table
 * kKeys, and loading and saving both pass that table on with the same path and the same
 * loadState_.
 */
#include "core/ClassConfigMakeSisu.h"

#include <array>

#include "core/SettingsFile.h"

TConfigMakeSisu* ConfigMakeSisu = nullptr;

namespace {

#define FENLOW_SETTING_KEY(section, type, name, def) \
  SettingKey<TConfigMakeSisu>{section, #name, &TConfigMakeSisu::name},
// The element type and the count are deduced, so a key added to the header list needs no change
// here.
const std::array kKeys{FENLOW_CONFIG_MAKE_SISU_KEYS(FENLOW_SETTING_KEY)};
#undef FENLOW_SETTING_KEY

std::filesystem::path IniPath(const std::string& programDir) {
  return std::filesystem::path(programDir) / "configMS.ini";
}

}  // namespace

TConfigMakeSisu::TConfigMakeSisu(std::filesystem::path programDir)
    : ProgramDir(settings_file::ProgramDirText(programDir)) {}

std::span<const SettingKey<TConfigMakeSisu>> TConfigMakeSisu::SettingKeys() { return kKeys; }

bool TConfigMakeSisu::LoadSettings() {
  return settings_file::Load(IniPath(ProgramDir), *this, SettingKeys(), loadState_);
}

bool TConfigMakeSisu::SaveSettings() {
  return settings_file::Save(IniPath(ProgramDir), *this, SettingKeys(), loadState_);
}
