#pragma once
// Test helpers for the settings objects: every field of a key table set to a value of its own
// that differs from its default, and the stored form of every field.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "core/SettingsCatalogue.h"
#include "tests/support/TempDir.h"

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// Gives the field of key i a value derived from i, never its current (default) value, so that
// two keys wired to each other or to the wrong field cannot pass a round trip.
template <class Owner>
void SetDistinctValues(Owner& owner, std::span<const SettingKey<Owner>> keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::visit(
        [&](auto member) {
          auto& v = owner.*member;
          using T = std::decay_t<decltype(v)>;
          const auto n = static_cast<std::int32_t>(i);
          if constexpr (std::is_same_v<T, bool>) {
            v = !v;
          } else if constexpr (std::is_same_v<T, std::string>) {
            v = "値" + std::to_string(n) + "x";  // not ASCII: the file is Shift-JIS
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            v = v + 1234 + n;  // ten-thousandths
          } else if constexpr (std::is_same_v<T, platform::Date>) {
            v = platform::Date{std::chrono::sys_days{v} + std::chrono::days{n + 1}};
          } else if constexpr (std::is_same_v<T, std::int32_t>) {
            v = v - 1000 - n;  // negative values too
          } else {
            const T old = v;
            v = static_cast<T>(10 + n % 200);
            if (v == old) ++v;
          }
        },
        keys[i].field);
  }
}

// Every field in the form it is stored in, by key index.
template <class Owner>
std::vector<std::string> StoredForms(const Owner& owner, std::span<const SettingKey<Owner>> keys) {
  std::vector<std::string> forms;
  for (const auto& k : keys) forms.push_back(settings_detail::Render(owner, k.field));
  return forms;
}
