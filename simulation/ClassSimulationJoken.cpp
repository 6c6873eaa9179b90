/*
 * Clears, loads and saves a set of simulation conditions by walking one table, kKeys, that binds
 * each ini key to its field. The table and the record come from the same macro list, so a field
 * added there takes part in all three operations. Loading reads into a temporary record first and
 * then copies the keys that were read, which lets a damaged file yield the part before its first
 * bad key.
 */
#include "simulation/ClassSimulationJoken.h"

#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/jString.h"
#include "platform/IniFile.h"

// Does not own the object: the destructor resets the pointer but nothing here deletes through it.
TSimulationJoken* CurrentSimulationJoken = nullptr;

namespace {

constexpr const char* kSection = "SimulationJoken";

// The field's name is also its key text, so renaming a field makes the value in existing files
// unfindable and it then loads as the default.
#define FENLOW_SIM_JOKEN_KEY(type, name, def) SettingKey<_SimJokenRec>{kSection, #name, &_SimJokenRec::name},
const std::array kKeys{FENLOW_SIM_JOKEN_KEYS(FENLOW_SIM_JOKEN_KEY)};
#undef FENLOW_SIM_JOKEN_KEY

// Copies the field of one key from `from` into `to`.
void CopyField(const SettingKey<_SimJokenRec>& key, const _SimJokenRec& from, _SimJokenRec& to) {
  // The variant holds member pointers of different types; the generic lambda is compiled for each
  // of them.
  std::visit([&](auto member) { to.*member = from.*member; }, key.field);
}

}  // namespace

TSimulationJoken::TSimulationJoken() { Clear(); }

TSimulationJoken::~TSimulationJoken() {
  if (CurrentSimulationJoken == this) CurrentSimulationJoken = nullptr;
}

std::span<const SettingKey<_SimJokenRec>> TSimulationJoken::SettingKeys() { return kKeys; }

void TSimulationJoken::Clear() {
  for (const auto& key : kKeys) {
    std::visit(
        [&](auto member) {
          auto& v = Joken.*member;
          // `v` is a reference, so decay_t strips it to the plain type before the empty value is
          // built.
          v = std::decay_t<decltype(v)>{};
        },
        key.field);
  }
  // With a sex flag false, TSimulationFilter rejects the runners of that sex, so a cleared set has
  // to start with all of them admitted.
  for (bool* sex : {&Joken.SimJokenUma1Sex1, &Joken.SimJokenUma1Sex2, &Joken.SimJokenUma1Sex3,
                    &Joken.SimJokenUma2Sex1, &Joken.SimJokenUma2Sex2, &Joken.SimJokenUma2Sex3,
                    &Joken.SimJokenUma3Sex1, &Joken.SimJokenUma3Sex2, &Joken.SimJokenUma3Sex3}) {
    *sex = true;
  }
}

int TSimulationJoken::LoadFromFile(const std::filesystem::path& file) {
  std::error_code ec;
  // With an error code the check does not throw; a path that cannot be queried also counts as no
  // file.
  if (!std::filesystem::exists(file, ec)) return kSimJokenNoFile;
  try {
    platform::IniFile ini(file);
    // A line with bytes that are not Shift-JIS stops the reading at its key, not before the
    // first one.
    ini.SetKeepUndecodableLines(true);
    if (!ini.Load()) return kSimJokenFailure;
    _SimJokenRec read;  // reading defaults
    SettingsLoadState state;
    const bool ok = LoadSettingKeys<_SimJokenRec>(ini, read, kKeys, state);
    // failedIndex is the position of the key that stopped the reading: at 5, keys 0 to 4 are
    // copied and the rest of Joken is untouched.
    const std::size_t readCount = ok ? kKeys.size() : state.failedIndex;
    for (std::size_t i = 0; i < readCount; ++i) {
      CopyField(kKeys[i], read, Joken);
      if (std::string_view(kKeys[i].key) == "SimJokenJokenName") {
        Joken.SimJokenJokenName = TrimText(Joken.SimJokenJokenName);
      }
    }
    return ok ? kSimJokenOk : kSimJokenFailure;
  } catch (const std::exception&) {
    return kSimJokenFailure;
  }
}

int TSimulationJoken::SaveToFile(const std::filesystem::path& file) const {
  try {
    platform::IniFile ini(file);
    ini.SetKeepUndecodableLines(true);
    // The existing content is read first so that sections and keys not in the table survive the
    // rewrite.
    if (!ini.Load()) return kSimJokenFailure;
    const auto skipped = StoreSettingKeys<_SimJokenRec>(ini, Joken, kKeys, SettingsLoadState{});
    if (!ini.Save()) return kSimJokenFailure;
    return skipped.empty() ? kSimJokenOk : kSimJokenFailure;
  } catch (const std::exception&) {
    return kSimJokenFailure;
  }
}
