#pragma once
// The machinery shared by the settings objects: each object describes its ini keys once, in a
// table of (section, key, field, access), and this reads and writes the whole table. The field
// type decides the value form: int32 integer, uint8 small integer (0..255), uint16 word
// (0..65535), bool "1"/"0", text, int64 decimal held in ten-thousandths, and dates.
//
// Defaults are the values the fields hold when loading starts (the owner's constructor sets
// them), so a key that is missing or does not parse keeps its default.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/ProcessFormats.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

enum SettingAccess : std::uint8_t { kSettingRead = 1, kSettingWrite = 2, kSettingReadWrite = 3 };

template <class Owner>
struct SettingKey {
  using Field = std::variant<std::int32_t Owner::*, std::uint8_t Owner::*, std::uint16_t Owner::*,
                             bool Owner::*, std::string Owner::*, std::int64_t Owner::*,
                             platform::Date Owner::*>;
  const char* section;
  const char* key;
  Field field;
  SettingAccess access = kSettingReadWrite;
};

// What a load did. After a failure the keys from `failedIndex` on were not read; their fields
// keep the defaults, and a later save leaves their lines in the file alone unless a screen has
// changed the field since, so one bad line never costs the user the settings stored after it.
struct SettingsLoadState {
  bool failed = false;
  std::size_t failedIndex = 0;
  std::string failedKey;
  std::vector<std::optional<std::string>> unreadDefaults;  // by key index; set for unread keys
};

namespace settings_detail {

inline std::int64_t ToTenThousandths(double v) { return std::llround(v * 10000.0); }
inline double FromTenThousandths(std::int64_t v) { return static_cast<double>(v) / 10000.0; }

// The value of a field as it is written to the file.
template <class Owner>
std::string Render(const Owner& owner, const typename SettingKey<Owner>::Field& field) {
  return std::visit(
      [&](auto member) -> std::string {
        const auto& v = owner.*member;
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          return v ? "1" : "0";
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return platform::FormatGeneralFloat(FromTenThousandths(v));
        } else if constexpr (std::is_same_v<T, platform::Date>) {
          return FormatShortDate(v);
        } else {
          return std::to_string(static_cast<long long>(v));
        }
      },
      field);
}

// Records a load that stopped at key `i`: the keys after it keep their defaults, remembered so
// that a save leaves their stored values alone.
template <class Owner>
void StopLoadingAt(std::size_t i, const Owner& owner, std::span<const SettingKey<Owner>> keys,
                   SettingsLoadState& state) {
  state.failed = true;
  state.failedIndex = i;
  state.failedKey = keys[i].key;
  state.unreadDefaults.assign(keys.size(), std::nullopt);
  for (std::size_t j = i + 1; j < keys.size(); ++j) state.unreadDefaults[j] = Render(owner, keys[j].field);
}

}  // namespace settings_detail

// Reads the keys in table order. A small integer or word outside its range, or a value holding
// bytes that are not Shift-JIS, stops the reading there (the field keeps its default) and
// answers false.
template <class Owner>
bool LoadSettingKeys(const platform::IniFile& ini, Owner& owner, std::span<const SettingKey<Owner>> keys,
                     SettingsLoadState& state) {
  state = SettingsLoadState{};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const SettingKey<Owner>& k = keys[i];
    if (!(k.access & kSettingRead)) continue;
    if (ini.ValueError(k.section, k.key)) {
      settings_detail::StopLoadingAt(i, owner, keys, state);
      return false;
    }
    bool inRange = true;
    std::visit(
        [&](auto member) {
          auto& v = owner.*member;
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, bool>) {
            v = ini.ReadBool(k.section, k.key, v);
          } else if constexpr (std::is_same_v<T, std::string>) {
            v = ini.ReadString(k.section, k.key, v);
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            const double d = ini.ReadFloat(k.section, k.key, settings_detail::FromTenThousandths(v));
            if (std::isfinite(d) && std::fabs(d) < 9.0e14) v = settings_detail::ToTenThousandths(d);
          } else if constexpr (std::is_same_v<T, platform::Date>) {
            v = ini.ReadDate(k.section, k.key, v);
          } else if constexpr (std::is_same_v<T, std::int32_t>) {
            v = ini.ReadInteger(k.section, k.key, v);
          } else {
            const std::int32_t n = ini.ReadInteger(k.section, k.key, v);
            if (n < 0 || n > static_cast<std::int32_t>(std::numeric_limits<T>::max())) {
              inRange = false;
            } else {
              v = static_cast<T>(n);
            }
          }
        },
        k.field);
    if (!inRange) {
      settings_detail::StopLoadingAt(i, owner, keys, state);
      return false;
    }
  }
  return true;
}

// A key whose value a Shift-JIS line cannot hold, and the characters that are the reason.
struct UnstorableSetting {
  std::string section;
  std::string key;
  std::string characters;
};

// Puts every written key into the ini file in memory; the caller saves the file. A value that
// the file cannot hold is left out (the file keeps the key's line as it was) and answered, so
// that it never keeps the other keys from being saved.
template <class Owner>
std::vector<UnstorableSetting> StoreSettingKeys(platform::IniFile& ini, const Owner& owner,
                                                std::span<const SettingKey<Owner>> keys,
                                                const SettingsLoadState& state) {
  std::vector<UnstorableSetting> skipped;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const SettingKey<Owner>& k = keys[i];
    if (!(k.access & kSettingWrite)) continue;
    std::string value = settings_detail::Render(owner, k.field);
    if (std::string bad = platform::IniFile::UnstorableCharacters(value); !bad.empty()) {
      skipped.push_back({k.section, k.key, std::move(bad)});
      continue;
    }
    if (state.failed && i < state.unreadDefaults.size() && state.unreadDefaults[i] &&
        *state.unreadDefaults[i] == value && ini.ValueExists(k.section, k.key)) {
      continue;  // never loaded and not changed since: the file's value is the user's
    }
    ini.WriteString(k.section, k.key, value);
  }
  return skipped;
}
