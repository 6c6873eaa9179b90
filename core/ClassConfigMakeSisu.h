#pragma once
// The settings of the index-making screen, kept in configMS.ini in the program folder: the race
// conditions of the index-accuracy check, how past indices are combined into a runner's index,
// and the Ban'ei correction coefficients.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/SettingsCatalogue.h"
#include "platform/ProgramFolder.h"

// Every key of configMS.ini, in file order, as X(section, type, name, default). The
// coefficients are decimals held in ten-thousandths (10000 is 1.0). The list declares the fields
// and builds the key table, so a field is always stored under its own name.
#define FENLOW_CONFIG_MAKE_SISU_KEYS(X)                             \
  X("Main", std::string, SeidoJokenYYYY1, "")                       \
  X("Main", std::string, SeidoJokenMM1, "")                         \
  X("Main", std::string, SeidoJokenDD1, "")                         \
  X("Main", std::string, SeidoJokenYYYY2, "")                       \
  X("Main", std::string, SeidoJokenMM2, "")                         \
  X("Main", std::string, SeidoJokenDD2, "")                         \
  X("Main", std::int32_t, SeidoJokenTohyoAreaIndex, 0)              \
  X("Main", std::int32_t, SeidoJokenJomeiIndex, -1)                 \
  X("Main", std::int32_t, SeidoJokenTrackIndex, -1)                 \
  X("Main", std::string, SeidoJokenKyori1, "")                      \
  X("Main", std::string, SeidoJokenKyori2, "")                      \
  X("Main", bool, SeidoJokenKyoriRange, false)                      \
  X("Main", bool, SeidoJokenBabaJotai1, true)                       \
  X("Main", bool, SeidoJokenBabaJotai2, true)                       \
  X("Main", bool, SeidoJokenBabaJotai3, true)                       \
  X("Main", bool, SeidoJokenBabaJotai4, true)                       \
  X("Main", std::int32_t, SeidoJokenShubetsuIndex, -1)              \
  X("Main", std::int32_t, SeidoJokenJokenIndex, -1)                 \
  X("Main", std::int32_t, SeidoJokenJuryoIndex, -1)                 \
  X("Main", std::string, SeidoJokenTosu1, "")                       \
  X("Main", std::string, SeidoJokenTosu2, "")                       \
  X("Main", bool, SeidoJokenTosuRange, false)                       \
  X("Main", std::string, SeidoJokenRaceNo1, "")                     \
  X("Main", std::string, SeidoJokenRaceNo2, "")                     \
  X("Main", std::string, SeidoJokenJusokuRitsu1, "")                \
  X("Main", std::string, SeidoJokenJusokuRitsu2, "")                \
  X("Main", bool, SeidoJokenJusokuRitsuRange, false)                \
  X("Main", std::string, SeidoJokenSisuKubun, "")                   \
  X("Main", std::string, SeidoJokenKairi, "20")                     \
  X("CustomSetting", std::int32_t, KakuninKakosoCount, 5)           \
  X("CustomSetting", bool, UseOriginalSisu, true)                   \
  X("CustomSetting", std::int32_t, KonkaiSisuKisyuSeisekiKikan, 90) \
  X("CustomSetting", std::int32_t, KakoSisuRatioMAX, 20)            \
  X("CustomSetting", std::int32_t, KakoSisuRatioAVG, 80)            \
  X("CustomSetting", std::int32_t, KakoSisuRatioKinso, 0)           \
  X("CustomSetting", std::int32_t, KakoSisuRatioSame, 0)            \
  X("Kako", bool, KakoHoseiSuibunKeisuBaneiEnabled, true)           \
  X("Kako", std::int64_t, KakoHoseiSuibunKeisuBanei, 10000)         \
  X("Kako", bool, KakoHoseiUmabanKeisuBaneiEnabled, true)           \
  X("Kako", std::int64_t, KakoHoseiUmabanKeisuBanei, 10000)         \
  X("Kako", bool, KakoHoseiKinryoKeisuBaneiEnabled, true)           \
  X("Kako", std::int64_t, KakoHoseiKinryoKeisuBanei, 10000)         \
  X("Kako", bool, KakoHoseiKisyuKeisuBaneiEnabled, true)            \
  X("Kako", std::int64_t, KakoHoseiKisyuKeisuBanei, 10000)          \
  X("Konkai", bool, KonkaiHoseiUmabanKeisuBaneiEnabled, true)       \
  X("Konkai", std::int64_t, KonkaiHoseiUmabanKeisuBanei, 10000)     \
  X("Konkai", bool, KonkaiHoseiKinryoKeisuBaneiEnabled, true)       \
  X("Konkai", std::int64_t, KonkaiHoseiKinryoKeisuBanei, 10000)     \
  X("Konkai", bool, KonkaiHoseiKisyuKeisuBaneiEnabled, true)        \
  X("Konkai", std::int64_t, KonkaiHoseiKisyuKeisuBanei, 10000)

class TConfigMakeSisu {
 public:
  explicit TConfigMakeSisu(std::filesystem::path programDir = platform::ProgramFolder());

  // Reads every key of the file; a key that is missing or does not parse keeps its default.
  // A file that cannot be read shows the read-error box and answers false.
  bool LoadSettings();
  // Writes every key; a failure shows the write-error box and answers false. The cursor is
  // left alone.
  bool SaveSettings();

  // The key table, in file order.
  static std::span<const SettingKey<TConfigMakeSisu>> SettingKeys();

  std::string ProgramDir;

#define FENLOW_DECLARE_SETTING(section, type, name, def) type name = def;
  FENLOW_CONFIG_MAKE_SISU_KEYS(FENLOW_DECLARE_SETTING)
#undef FENLOW_DECLARE_SETTING

 private:
  SettingsLoadState loadState_;
};

// The index-making settings for the whole run: created and loaded by the main window at start;
// the race model reads KakuninKakosoCount, KakoSisuRatioMAX and KakoSisuRatioAVG from it.
extern TConfigMakeSisu* ConfigMakeSisu;
