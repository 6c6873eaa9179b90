/*
 * Reads the seven aggregation periods of an update package from its settings file and turns the
 * three central ones into Japanese text. LoadSettings has to run before the getters, which only
 * format what Sets holds; until then they return empty texts.
 */
#include "updater/ClassConfigShukei.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/DialogService.h"
#include "platform/IniFile.h"

// The position in this list is the index into Sets, and the three getters rely on it: GetKikan(1)
// is "_JRA0". A new ending in the middle would shift them.
const char* const TConfigShukei::kSetEndings[kSetCount] = {"", "_JRA0", "_JRA1", "_JRA2", "_NAR0", "_NAR1", "_NAR2"};

namespace {
constexpr const char* kSection = "CustomSetting";
}

TConfigShukei::TConfigShukei(std::filesystem::path programDir) : programDir_(std::move(programDir)) {}

void TConfigShukei::LoadSettings() {
  try {
    platform::IniFile ini(programDir_ / "fenloWShukei.ini");
    std::string error;
    if (!ini.Load(&error)) throw std::runtime_error(error);
    // Everything is read into locals and assigned after the last read, so an exception leaves the
    // earlier values whole.
    Kikan read[kSetCount];
    for (int i = 0; i < kSetCount; ++i) {
      const std::string ending = kSetEndings[i];
      const auto key = [&](const char* name) { return ini.ReadString(kSection, name + ending, ""); };
      read[i] = {key("ShukeiYYYY1"), key("ShukeiMM1"), key("ShukeiDD1"),
                 key("ShukeiYYYY2"), key("ShukeiMM2"), key("ShukeiDD2")};
    }
    const std::int32_t hoho = ini.ReadInteger(kSection, "ShukeiHohoIndex", 0);
    for (int i = 0; i < kSetCount; ++i) Sets[i] = std::move(read[i]);
    ShukeiHohoIndex = hoho;
  } catch (const std::exception&) {
    platform::ShowError("SYSTEM-ERROR\r\n設定ファイル読込エラー");
  }
}

// The parts are joined as text, with no padding or check: "2024", "4", "" and "から" give
// "2024年4月から". A day without a month is dropped.
std::string TConfigShukei::FormatKikanPart(const std::string& y, const std::string& m, const std::string& d,
                                           const std::string& suffix) {
  if (y.empty()) return {};
  if (m.empty()) return y + "年" + suffix;
  if (!d.empty()) return y + "年" + m + "月" + d + "日" + suffix;
  return y + "年" + m + "月" + suffix;
}

// Either half may be empty on its own, so a period with just an end year 2024 reads "2024年まで". The
// index is not checked and must be 0 to 6.
std::string TConfigShukei::GetKikan(int set) const {
  const Kikan& k = Sets[set];
  return FormatKikanPart(k.YYYY1, k.MM1, k.DD1, "から") + FormatKikanPart(k.YYYY2, k.MM2, k.DD2, "まで");
}

std::string TConfigShukei::GetShukeiKikanJRA0() const { return GetKikan(1); }
std::string TConfigShukei::GetShukeiKikanJRA1() const { return GetKikan(2); }
std::string TConfigShukei::GetShukeiKikanJRA2() const { return GetKikan(3); }
