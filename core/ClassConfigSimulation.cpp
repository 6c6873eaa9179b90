/*
 * Builds the key table of the simulation screen's settings and hands it, with the file path and
 * loadState_, to the shared routines that load and save configSimulation.ini.
 */
#include "core/ClassConfigSimulation.h"

#include <array>

#include "core/SettingsFile.h"

TConfigSimulation* ConfigSimulation = nullptr;

namespace {

// The rows of this list carry no section of their own, unlike those of the two other settings
// classes, so the table adds this one to each.
constexpr const char* kSection = "CustomSetting";

#define FENLOW_SETTING_KEY(type, name, def) \
  SettingKey<TConfigSimulation>{kSection, #name, &TConfigSimulation::name},
const std::array kKeys{FENLOW_CONFIG_SIMULATION_KEYS(FENLOW_SETTING_KEY)};
#undef FENLOW_SETTING_KEY

std::filesystem::path IniPath(const std::string& programDir) {
  return std::filesystem::path(programDir) / "configSimulation.ini";
}

}  // namespace

TConfigSimulation::TConfigSimulation(std::filesystem::path programDir)
    : ProgramDir(settings_file::ProgramDirText(programDir)) {}

std::span<const SettingKey<TConfigSimulation>> TConfigSimulation::SettingKeys() { return kKeys; }

bool TConfigSimulation::LoadSettings() {
  return settings_file::Load(IniPath(ProgramDir), *this, SettingKeys(), loadState_);
}

bool TConfigSimulation::SaveSettings() {
  return settings_file::Save(IniPath(ProgramDir), *this, SettingKeys(), loadState_);
}
