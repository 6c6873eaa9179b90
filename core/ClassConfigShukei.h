#pragma once
// The settings of the aggregation screens, kept in fenloWShukei.ini in the program folder: the
// periods over which the aggregation files of each aggregation set were made, the racing area
// and method chosen, and the size of the aggregation window.
//
// The updater reads the same file (the periods and ShukeiHohoIndex of "CustomSetting"), so the
// names, sections and value forms must not change.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/SettingsCatalogue.h"
#include "platform/ProgramFolder.h"

class TConfig;

// Every key of fenloWShukei.ini, in file order, as X(section, type, name, default). A default
// is an expression in the main settings `config` it is loaded with: a new installation starts
// with the periods and method kept in fenloW.ini. Sets: JRA0..JRA2 central, NAR0..NAR2 local,
// BAN0 Ban'ei; the number is the aggregation method of the set.
#define FENLOW_CONFIG_SHUKEI_KEYS(X)                                                           \
  X("CurrentInformation", std::int32_t, FormShukeiAllHeight, config.FormBakenSimulationHeight) \
  X("CurrentInformation", std::int32_t, FormShukeiAllWidth, config.FormBakenSimulationWidth)   \
  X("CustomSetting", std::int32_t, ShukeiBashoIndex, config.ShukeiHohoIndex)                   \
  X("CustomSetting", std::int32_t, ShukeiHohoIndex, config.ShukeiHohoIndex)                    \
  X("CustomSetting", std::string, ShukeiYYYY1, config.ShukeiYYYY1)                             \
  X("CustomSetting", std::string, ShukeiMM1, config.ShukeiMM1)                                 \
  X("CustomSetting", std::string, ShukeiDD1, config.ShukeiDD1)                                 \
  X("CustomSetting", std::string, ShukeiYYYY2, config.ShukeiYYYY2)                             \
  X("CustomSetting", std::string, ShukeiMM2, config.ShukeiMM2)                                 \
  X("CustomSetting", std::string, ShukeiDD2, config.ShukeiDD2)                                 \
  X("CustomSetting", std::string, ShukeiYYYY1_JRA0, config.ShukeiYYYY1_JRA0)                   \
  X("CustomSetting", std::string, ShukeiMM1_JRA0, config.ShukeiMM1_JRA0)                       \
  X("CustomSetting", std::string, ShukeiDD1_JRA0, config.ShukeiDD1_JRA0)                       \
  X("CustomSetting", std::string, ShukeiYYYY2_JRA0, config.ShukeiYYYY2_JRA0)                   \
  X("CustomSetting", std::string, ShukeiMM2_JRA0, config.ShukeiMM2_JRA0)                       \
  X("CustomSetting", std::string, ShukeiDD2_JRA0, config.ShukeiDD2_JRA0)                       \
  X("CustomSetting", std::string, ShukeiYYYY1_JRA1, config.ShukeiYYYY1_JRA1)                   \
  X("CustomSetting", std::string, ShukeiMM1_JRA1, config.ShukeiMM1_JRA1)                       \
  X("CustomSetting", std::string, ShukeiDD1_JRA1, config.ShukeiDD1_JRA1)                       \
  X("CustomSetting", std::string, ShukeiYYYY2_JRA1, config.ShukeiYYYY2_JRA1)                   \
  X("CustomSetting", std::string, ShukeiMM2_JRA1, config.ShukeiMM2_JRA1)                       \
  X("CustomSetting", std::string, ShukeiDD2_JRA1, config.ShukeiDD2_JRA1)                       \
  X("CustomSetting", std::string, ShukeiYYYY1_JRA2, config.ShukeiYYYY1_JRA2)                   \
  X("CustomSetting", std::string, ShukeiMM1_JRA2, config.ShukeiMM1_JRA2)                       \
  X("CustomSetting", std::string, ShukeiDD1_JRA2, config.ShukeiDD1_JRA2)                       \
  X("CustomSetting", std::string, ShukeiYYYY2_JRA2, config.ShukeiYYYY2_JRA2)                   \
  X("CustomSetting", std::string, ShukeiMM2_JRA2, config.ShukeiMM2_JRA2)                       \
  X("CustomSetting", std::string, ShukeiDD2_JRA2, config.ShukeiDD2_JRA2)                       \
  X("CustomSetting", std::string, ShukeiYYYY1_NAR0, config.ShukeiYYYY1_NAR0)                   \
  X("CustomSetting", std::string, ShukeiMM1_NAR0, config.ShukeiMM1_NAR0)                       \
  X("CustomSetting", std::string, ShukeiDD1_NAR0, config.ShukeiDD1_NAR0)                       \
  X("CustomSetting", std::string, ShukeiYYYY2_NAR0, config.ShukeiYYYY2_NAR0)                   \
  X("CustomSetting", std::string, ShukeiMM2_NAR0, config.ShukeiMM2_NAR0)                       \
  X("CustomSetting", std::string, ShukeiDD2_NAR0, config.ShukeiDD2_NAR0)                       \
  X("CustomSetting", std::string, ShukeiYYYY1_NAR1, config.ShukeiYYYY1_NAR1)                   \
  X("CustomSetting", std::string, ShukeiMM1_NAR1, config.ShukeiMM1_NAR1)                       \
  X("CustomSetting", std::string, ShukeiDD1_NAR1, config.ShukeiDD1_NAR1)                       \
  X("CustomSetting", std::string, ShukeiYYYY2_NAR1, config.ShukeiYYYY2_NAR1)                   \
  X("CustomSetting", std::string, ShukeiMM2_NAR1, config.ShukeiMM2_NAR1)                       \
  X("CustomSetting", std::string, ShukeiDD2_NAR1, config.ShukeiDD2_NAR1)                       \
  X("CustomSetting", std::string, ShukeiYYYY1_NAR2, config.ShukeiYYYY1_NAR2)                   \
  X("CustomSetting", std::string, ShukeiMM1_NAR2, config.ShukeiMM1_NAR2)                       \
  X("CustomSetting", std::string, ShukeiDD1_NAR2, config.ShukeiDD1_NAR2)                       \
  X("CustomSetting", std::string, ShukeiYYYY2_NAR2, config.ShukeiYYYY2_NAR2)                   \
  X("CustomSetting", std::string, ShukeiMM2_NAR2, config.ShukeiMM2_NAR2)                       \
  X("CustomSetting", std::string, ShukeiDD2_NAR2, config.ShukeiDD2_NAR2)                       \
  X("CustomSetting", std::string, ShukeiYYYY1_BAN0, "")                                        \
  X("CustomSetting", std::string, ShukeiMM1_BAN0, "")                                          \
  X("CustomSetting", std::string, ShukeiDD1_BAN0, "")                                          \
  X("CustomSetting", std::string, ShukeiYYYY2_BAN0, "")                                        \
  X("CustomSetting", std::string, ShukeiMM2_BAN0, "")                                          \
  X("CustomSetting", std::string, ShukeiDD2_BAN0, "")                                          \
  X("CustomSetting", bool, ShukeiBabaBetsuJRA0, false)                                         \
  X("CustomSetting", bool, ShukeiBabaBetsuJRA1, false)                                         \
  X("CustomSetting", bool, ShukeiBabaBetsuJRA2, false)                                         \
  X("CustomSetting", bool, ShukeiBabaBetsuNAR0, false)                                         \
  X("CustomSetting", bool, ShukeiBabaBetsuNAR1, false)                                         \
  X("CustomSetting", bool, ShukeiBabaBetsuNAR2, false)                                         \
  X("CustomSetting", bool, ShukeiKeito, false)

class TConfigShukei {
 public:
  // Every setting starts empty, false or 0; the defaults come with LoadSettings.
  explicit TConfigShukei(std::filesystem::path programDir = platform::ProgramFolder());

  // Takes each key's default from `config` (which must be loaded already), then reads every
  // key of the file; a key that is missing or does not parse keeps its default. A file that
  // cannot be read shows the read-error box and answers false.
  bool LoadSettings(const TConfig& config);
  // Writes every key under the hourglass; a failure shows the write-error box and answers false.
  bool SaveSettings();

  // The key table, in file order.
  static std::span<const SettingKey<TConfigShukei>> SettingKeys();

  std::string ProgramDir;   // "/" separators, no trailing "/"
  std::string DatabaseDir;  // ProgramDir + "/db/"

#define FENLOW_DECLARE_SETTING(section, type, name, def) type name{};
  FENLOW_CONFIG_SHUKEI_KEYS(FENLOW_DECLARE_SETTING)
#undef FENLOW_DECLARE_SETTING

 private:
  SettingsLoadState loadState_;
};

// The aggregation settings for the whole run: created and loaded by the main window at start,
// after Config, saved and freed at shutdown.
extern TConfigShukei* ConfigShukei;
