#pragma once
// Reading and writing a settings object's whole ini file through its key table, with the boxes
// every settings file shows when it cannot be read or written.
//
// Saving reads the file afresh and writes the keys into it, so lines the program does not own
// (other programs' keys, comments, keys of older versions) stay as they are, bytes included
// even where they are not Shift-JIS. A file that cannot be read is never overwritten: the save
// then fails with the write-error box.
//
// A value that a Shift-JIS line cannot hold is refused where the user enters it
// (UnstorableValueMessage); should one still reach a save, only that key is left out, with an
// error entry, and every other key is written.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ClassErrorLog.h"
#include "core/SettingsCatalogue.h"
#include "platform/DialogService.h"
#include "platform/IniFile.h"

namespace settings_file {

inline constexpr const char* kReadErrorText = "SYSTEM-ERROR\r\n設定ファイル読込エラー";
inline constexpr const char* kWriteErrorText = "SYSTEM-ERROR\r\n設定ファイル書込エラー";

// The process label of the error entry for a value left out of a save; it names the file.
inline std::string SaveProcessLabel(const std::filesystem::path& file) {
  return "設定ファイル保存 - " + file.filename().string();
}

// The characters as the user is told about them: each in its own brackets, line breaks and NUL
// by name.
inline std::string QuotedCharacters(std::string_view characters) {
  std::string out;
  std::size_t pos = 0;
  while (pos < characters.size()) {
    const auto lead = static_cast<unsigned char>(characters[pos]);
    const std::size_t width =
        std::min<std::size_t>(lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1, characters.size() - pos);
    const std::string_view c = characters.substr(pos, width);
    out += "「";
    if (c == "\r" || c == "\n") {
      out += "改行";
    } else if (c == std::string_view("\0", 1)) {
      out += "NUL";
    } else {
      out += c;
    }
    out += "」";
    pos += width;
  }
  return out;
}

// The warning for a value typed into a box whose setting lives in a Shift-JIS settings file,
// naming the characters that the file cannot hold; none when the value can be stored.
inline std::optional<std::string> UnstorableValueMessage(std::string_view value) {
  const std::string bad = platform::IniFile::UnstorableCharacters(value);
  if (bad.empty()) return std::nullopt;
  return "次の文字は設定ファイルに保存できません：" + QuotedCharacters(bad) +
         "\r\nこれらの文字を使わずに入力してください。";
}

// One error entry (code -900) for each value left out of a save.
inline void ReportUnstorable(const std::filesystem::path& file, const std::vector<UnstorableSetting>& skipped) {
  for (const UnstorableSetting& s : skipped) {
    const std::string content = "[" + s.section + "] " + s.key + " の値に保存できない文字" +
                                QuotedCharacters(s.characters) + "があるため、このキーは書き込みませんでした";
    if (ErrorLog != nullptr) {
      ErrorLog->WriteError(-900, SaveProcessLabel(file), content, "");
    } else {
      platform::ShowError(SaveProcessLabel(file) + "\r\n" + content);
    }
  }
}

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
          SettingsLoadState& state, const char* readErrorText = kReadErrorText) {
  platform::IniFile ini(file);
  ini.SetKeepUndecodableLines(true);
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
    platform::ShowError(readErrorText);
    return false;
  }
  if (!LoadSettingKeys(ini, owner, keys, state)) {
    platform::ShowError(readErrorText);
    return false;
  }
  return true;
}

// Writes every key of the table into the file; shows the write-error box when the file cannot
// be read back or written, leaving it as it was. Answers whether the file was written; a value
// left out is reported by its own error entry.
template <class Owner>
bool Save(const std::filesystem::path& file, const Owner& owner,
          std::span<const SettingKey<Owner>> keys, const SettingsLoadState& state,
          const char* writeErrorText = kWriteErrorText) {
  bool ok = false;
  std::vector<UnstorableSetting> skipped;
  try {
    platform::IniFile ini(file);
    ini.SetKeepUndecodableLines(true);
    ok = ini.Load();
    if (ok) {
      skipped = StoreSettingKeys(ini, owner, keys, state);
      ok = ini.Save();
    }
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) platform::ShowError(writeErrorText);
  ReportUnstorable(file, skipped);
  return ok;
}

}  // namespace settings_file
