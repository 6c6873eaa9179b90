/*
 * Loads and saves the automatic-betting settings, with one key table, built from the header's
 * macro list, serving both directions. LoadSettings sets the defaults, reads the ini file, derives
 * the numeric stop limits from their texts and, after a full read, fetches the mail account.
 * SaveSettings runs the other way: limits to texts, texts to file, then the account to the key
 * store. What the load found is kept in loadState_ and mailAccountRead_ for the save, so both
 * calls belong on the same object.
 */
#include "autobet/ClassAutoHandleConfig.h"

#include <array>
#include <charconv>
#include <exception>

#include "core/ClassErrorLog.h"
#include "core/SettingsFile.h"
#include "platform/DataProtection.h"
#include "platform/DialogService.h"
#include "platform/UserKeyStore.h"

TAutoHandleConfig* AutoHandleConfig = nullptr;

namespace {

constexpr SettingAccess AccessOf(std::string_view key) {
  return key == "TimeAdjust" ? kSettingRead : kSettingReadWrite;  // read, never written
}

// Turns a catalogue row into a key bound to its member pointer; the row's type and default are
// used by other expansions of the same list.
#define FENLOW_AUTO_SETTING_KEY(section, key, type, name, def) \
  SettingKey<TAutoHandleConfig>{section, key, &TAutoHandleConfig::name, AccessOf(key)},
const std::array kKeys{FENLOW_AUTO_HANDLE_CONFIG_KEYS(FENLOW_AUTO_SETTING_KEY)};
#undef FENLOW_AUTO_SETTING_KEY

constexpr const char* kRegistryProcess = "自動運転オプション レジストリ保存";
constexpr const char* kRegistryKeyPath = "\\Software\\Fenlow";

void ReportRegistryError(int code, const std::string& content, const std::string& detail) {
  if (ErrorLog != nullptr) {
    ErrorLog->WriteError(code, kRegistryProcess, content, detail);
  } else {
    platform::ShowError(std::string(kRegistryProcess) + "\r\n" + content);
  }
}

}  // namespace

// The whole text must be a number: "+500" gives 500, while "1,000" stops at the comma and gives 0,
// as does a value too large for 64 bits.
std::int64_t StopLimitFromText(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? v : 0;
}

// Reads nothing: the fields hold zeros, not the catalogue's defaults, until LoadSettings runs.
TAutoHandleConfig::TAutoHandleConfig(std::filesystem::path programDir, std::filesystem::path userFolder)
    : ProgramDir(std::move(programDir)), userFolder_(std::move(userFolder)) {}

std::span<const SettingKey<TAutoHandleConfig>> TAutoHandleConfig::SettingKeys() { return kKeys; }

bool TAutoHandleConfig::LoadSettings() {
#define FENLOW_SET_AUTO_DEFAULT(section, key, type, name, def) name = static_cast<type>(def);
  FENLOW_AUTO_HANDLE_CONFIG_KEYS(FENLOW_SET_AUTO_DEFAULT)
#undef FENLOW_SET_AUTO_DEFAULT
  const bool ok = settings_file::Load(ProgramDir / kFileName, *this, SettingKeys(), loadState_, kReadErrorText);
  if (!ok) {
    // The keys after the bad one stay as the object was made (zero, false, empty); their lines
    // in the file stay for the user unless a screen changes them.
    const TAutoHandleConfig zero(ProgramDir, userFolder_);
    // Starts after the failed key, so that key itself is not reset here.
    for (std::size_t i = loadState_.failedIndex + 1; i < kKeys.size(); ++i) {
      std::visit([&](auto member) { this->*member = zero.*member; }, kKeys[i].field);
      if (i < loadState_.unreadDefaults.size()) {
        loadState_.unreadDefaults[i] = settings_detail::Render(*this, kKeys[i].field);
      }
    }
  }
  // Must follow the reset above: a limit text emptied there gives 0 here.
  KonyuKingakuJogen = StopLimitFromText(KonyuKingakuJogenText);
  ShushiPlus = StopLimitFromText(ShushiPlusText);
  ShushiMinus = StopLimitFromText(ShushiMinusText);
  if (ok) ReadMailAccount();
  return ok;
}

bool TAutoHandleConfig::SaveSettings(std::string_view konyuKingakuJogen, std::string_view shushiPlus,
                                     std::string_view shushiMinus) {
  platform::WaitCursor hourglass;
  KonyuKingakuJogen = StopLimitFromText(konyuKingakuJogen);
  ShushiPlus = StopLimitFromText(shushiPlus);
  ShushiMinus = StopLimitFromText(shushiMinus);
  // The catalogue holds the texts, not the numbers, so they are rebuilt before the file is
  // written; "+500" is stored as "500" and "abc" as "0".
  KonyuKingakuJogenText = std::to_string(KonyuKingakuJogen);
  ShushiPlusText = std::to_string(ShushiPlus);
  ShushiMinusText = std::to_string(ShushiMinus);
  // The answer covers the file alone; the account step below runs even when this fails and reports
  // its own errors.
  const bool ok = settings_file::Save(ProgramDir / kFileName, *this, SettingKeys(), loadState_, kWriteErrorText);
  // After a load that stopped early the stored account was never read: empty fields then mean
  // "unknown", and writing them would wipe the user's account and password.
  if (mailAccountRead_ || !MailAccount.empty() || !MailPass.empty()) WriteMailAccount();
  return ok;
}

void TAutoHandleConfig::ReadMailAccount() {
  mailAccountRead_ = true;
  MailAccount.clear();
  MailPass.clear();
  try {
    platform::UserKeyStore store(userFolder_);
    if (!store.OpenKey(false)) return;
    const std::string account = store.ReadString(kMailAccountName);
    const auto pass = platform::DataProtection(userFolder_).ReadSecret(store, kMailPassName);
    if (!pass) return;  // protected for another user, or damaged
    // Both fields are set only once the password has been recovered, so an account name never
    // appears without its password having been read.
    MailAccount = account;
    MailPass = *pass;
  } catch (const std::exception&) {
    MailAccount.clear();
    MailPass.clear();
  }
}

void TAutoHandleConfig::WriteMailAccount() {
  try {
    platform::UserKeyStore store(userFolder_);
    if (!store.OpenKey(true)) {
      ReportRegistryError(-900, "レジストリキーを開けない", kRegistryKeyPath);
      return;
    }
    platform::DataProtection protection(userFolder_);
    // Protecting comes before the first write, so an exception here leaves both stored values as
    // they were. An empty password is stored as an empty text without being protected.
    const std::string pass = MailPass.empty() ? std::string() : protection.Protect(MailPass);
    store.WriteString(kMailAccountName, MailAccount);
    store.WriteString(kMailPassName, pass);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) {
      ErrorLog->WriteException(-999, kRegistryProcess, e);
    } else {
      platform::ShowError(std::string(kRegistryProcess) + "\r\n" + e.what());
    }
  }
}
