#pragma once
// The settings of automatic betting (`TAutoHandleConfig`): timing of votes and hit checks,
// retries, options of the per-race task, the three stop limits and the mail settings, kept in
// `fenloWauto.ini` in the program folder. The mail account and its password live in the user's
// key store (values MAILACCOUNT and MAILPASS); the password only in protected form.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "core/SettingsCatalogue.h"
#include "platform/ProgramFolder.h"
#include "platform/UserFolders.h"

// X(section, key, type, field, default), in the order the keys are written. The three stop limits are
// held as 64-bit numbers and stored through their texts (see the class).
#define FENLOW_AUTO_HANDLE_CONFIG_KEYS(X)                                          \
  X("Kanri", "SimYMD", std::string, SimYMD, "")                                    \
  X("Kanri", "LatestDate", std::string, LatestDate, "2006/01/01")                  \
  X("Kanri", "MailLatestDate", std::string, MailLatestDate, "2006/01/01")          \
  X("Kihon", "ShoriTimeNN", std::uint16_t, ShoriTimeNN, 1)                         \
  X("Kihon", "ShoriTimeSS", std::uint16_t, ShoriTimeSS, 0)                         \
  X("Kihon", "SokuhoSpan", std::uint16_t, SokuhoSpan, 10)                          \
  X("Kihon", "TekichuHanteiStart", std::uint16_t, TekichuHanteiStart, 10)          \
  X("Kihon", "TekichuHanteiSpan", std::uint16_t, TekichuHanteiSpan, 3)             \
  X("Kihon", "CourseHenkoCancel", bool, CourseHenkoCancel, false)                  \
  X("Kihon", "GetJustBeforeSisu", bool, GetJustBeforeSisu, false)                  \
  X("Kihon", "JokenGendogakuTekiyo", bool, JokenGendogakuTekiyo, false)            \
  X("Kihon", "JokenGendogaku", std::int32_t, JokenGendogaku, 0)                    \
  X("Kihon", "JokenGendogakuKind", std::uint8_t, JokenGendogakuKind, 0)            \
  X("Kihon", "TsushinRetryCount", std::uint8_t, TsushinRetryCount, 1)              \
  X("Kihon", "TohyoRetryCount", std::uint8_t, TohyoRetryCount, 0)                  \
  X("Kihon", "RetryWaitTime", std::uint8_t, RetryWaitTime, 3)                      \
  X("Kihon", "NagashiMatome", bool, NagashiMatome, false)                          \
  X("Kihon", "KonyuKingakuJogen", std::string, KonyuKingakuJogenText, "0")         \
  X("Kihon", "ShushiPlus", std::string, ShushiPlusText, "0")                       \
  X("Kihon", "ShushiMinus", std::string, ShushiMinusText, "0")                     \
  X("Kihon", "TimeAdjust", std::uint8_t, TimeAdjust, 1)                            \
  X("Kihon", "Shutdown", bool, Shutdown, false)                                    \
  X("Option", "KishuHenkoJogai", bool, KishuHenkoJogai, false)                     \
  X("Option", "HaibunTekichuRitsuKubun", std::uint8_t, HaibunTekichuRitsuKubun, 2) \
  X("Mail", "MailHoshiki", std::uint8_t, MailHoshiki, 0)                           \
  X("Mail", "MailEnabled", bool, MailEnabled, false)                               \
  X("Mail", "MailServer", std::string, MailServer, "")                             \
  X("Mail", "MailFrom", std::string, MailFrom, "")                                 \
  X("Mail", "MailTo", std::string, MailTo, "")                                     \
  X("Mail", "MailNaiyoKubun", std::uint8_t, MailNaiyoKubun, 1)                     \
  X("Mail", "MailTekichuHantei", bool, MailTekichuHantei, false)                   \
  X("Mail", "MailAllSeisekiInfo", bool, MailAllSeisekiInfo, false)                 \
  X("Mail", "MailSeisekiInfoPay", bool, MailSeisekiInfoPay, true)                  \
  X("Mail", "MailSeisekiInfoChakujun", bool, MailSeisekiInfoChakujun, true)        \
  X("Mail", "MailSmtpPort", std::int32_t, MailSmtpPort, 25)

class TAutoHandleConfig {
 public:
  static constexpr const char* kFileName = "fenloWauto.ini";
  static constexpr const char* kReadErrorText = "SYSTEM-ERROR\r\n自動運転設定ファイル読込エラー";
  static constexpr const char* kWriteErrorText = "SYSTEM-ERROR\r\n自動運転設定ファイル書込エラー";
  static constexpr const char* kMailAccountName = "MAILACCOUNT";
  static constexpr const char* kMailPassName = "MAILPASS";

  // Every setting zero, false or empty; `userFolder` holds the key store and the user's key.
  explicit TAutoHandleConfig(std::filesystem::path programDir = platform::ProgramFolder(),
                             std::filesystem::path userFolder = platform::UserConfigFolder());

  // Reads every key with its default, then the mail account. A value out of its range stops
  // the reading with the read-error box: the keys after it stay zero, false or empty (their
  // lines in the file are kept by a later save) and the account is not read. Answers whether
  // everything was read.
  bool LoadSettings();
  // Takes the three stop limits from the texts of the window's stop boxes (0 when empty or no
  // number), writes every key but TimeAdjust, then the mail account. A file that cannot be
  // written shows the write-error box; answers whether the file was written. The account is
  // written only when it was read, or set since.
  bool SaveSettings(std::string_view konyuKingakuJogen, std::string_view shushiPlus, std::string_view shushiMinus);
  // Empty account and password when the key or the values cannot be read. A password that an
  // earlier installation kept in clear is stored protected at once.
  void ReadMailAccount();
  // Error entries (with their box) when the key cannot be opened or written.
  void WriteMailAccount();

  static std::span<const SettingKey<TAutoHandleConfig>> SettingKeys();

  std::filesystem::path ProgramDir;

#define FENLOW_DECLARE_AUTO_SETTING(section, key, type, name, def) type name{};
  FENLOW_AUTO_HANDLE_CONFIG_KEYS(FENLOW_DECLARE_AUTO_SETTING)
#undef FENLOW_DECLARE_AUTO_SETTING

  // The stop limits of a run in yen, kept in the file through the three texts above, 0 for none (the minus limit as a positive loss).
  std::int64_t KonyuKingakuJogen = 0;
  std::int64_t ShushiPlus = 0;
  std::int64_t ShushiMinus = 0;

  std::string MailAccount;
  std::string MailPass;

 private:
  std::filesystem::path userFolder_;
  SettingsLoadState loadState_;
  bool mailAccountRead_ = false;
};

// A stop box's text as yen: 0 when it is empty or no whole number.
std::int64_t StopLimitFromText(std::string_view text);

// The automatic-betting settings while the automatic-betting window is open; empty otherwise.
extern TAutoHandleConfig* AutoHandleConfig;
