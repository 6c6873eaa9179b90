#pragma once
// Reading and writing a settings object's whole ini file through its key table, with the boxes
// every settings file shows when it cannot be read or written.
//
// Saving reads the file afresh and writes the keys into it, so lines the program does not own
// (other programs' keys, comments, keys of older versions) stay as they are. A file that cannot
// be read is never overwritten: the save then fails with the write-error box.

#include <cstddef>
#include <exception>
#include <filesystem>
#include <span>
#include <string>

#include "core/SettingsCatalogue.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"

namespace settings_file {

inline constexpr const char* kReadErrorText = "SYSTEM-ERROR\r\n設定ファイル読込エラー";
inline constexpr const char* kWriteErrorText = "SYSTEM-ERROR\r\n設定ファイル書込エラー";

// The program folder as the settings keep it: "/" separators, no trailing separator.
inline std::string ProgramDirText(const std::filesystem::path& programDir) {
  std::string dir = programDir.generic_string();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// Reads every key of the table in order. A missing file is an empty one. When the file cannot
// be read, or a key stops the reading, the read-error box is shown; the keys not read keep their
// defaults and `state` remembers them so that a save leaves their stored values alone.
template <class Owner>
bool Load(const std::filesystem::path& file, Owner& owner, std::span<const SettingKey<Owner>> keys,
          SettingsLoadState& state) {
  platform::IniFile ini(file);
  bool readable = false;
  try {
    readable = ini.Load();
  } catch (const std::exception&) {
  }
  if (!readable) {
    state = SettingsLoadState{};
    state.failed = true;
    state.failedIndex = 0;
    if (!keys.empty()) state.failedKey = keys.front().key;
    state.unreadDefaults.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      state.unreadDefaults[i] = settings_detail::Render(owner, keys[i].field);
    }
    platform::ShowError(kReadErrorText);
    return false;
  }
  if (!LoadSettingKeys(ini, owner, keys, state)) {
    platform::ShowError(kReadErrorText);
    return false;
  }
  return true;
}

// Writes every key of the table into the file; shows the write-error box when the file cannot
// be read back or written, leaving it as it was.
template <class Owner>
bool Save(const std::filesystem::path& file, const Owner& owner,
          std::span<const SettingKey<Owner>> keys, const SettingsLoadState& state) {
  bool ok = false;
  try {
    platform::IniFile ini(file);
    ok = ini.Load();
    if (ok) {
      StoreSettingKeys(ini, owner, keys, state);
      ok = ini.Save();
    }
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) platform::ShowError(kWriteErrorText);
  return ok;
}

}  // namespace settings_file
