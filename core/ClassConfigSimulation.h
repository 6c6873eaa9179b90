/*
 * Declares the settings of the betting simulation screen from one macro list, which yields the
 * fields with their defaults here and the key table in the source file. An object starts with the
 * defaults, LoadSettings puts the file's values over them, and SaveSettings writes the fields back
 * through the same table. The list has two layers: a row in the inner one also changes the stored
 * condition record, while a row in the outer one changes this class alone. Both calls build the
 * path from ProgramDir and pass on the same loadState_.
 */
#pragma once
// The last conditions of the betting simulation screen, kept between runs in
// configSimulation.ini in the program folder. Every key except the last four is also a key of a
// stored simulation condition file (.sim), with the same name and meaning.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "core/SettingsCatalogue.h"
#include "platform/ProgramFolder.h"

// Every key of a stored simulation condition (.sim), in file order, as X(type, name, default):
// the condition record and the screen's last conditions are both declared and read from it, so
// a field is always stored under its own name and both agree on types and reading defaults.
#define FENLOW_SIM_JOKEN_KEYS(X)                      \
  /* race conditions */                                \
  X(std::string, SimJokenYYYY1, "")                    \
  X(std::string, SimJokenMM1, "")                      \
  X(std::string, SimJokenDD1, "")                      \
  X(std::string, SimJokenYYYY2, "")                    \
  X(std::string, SimJokenMM2, "")                      \
  X(std::string, SimJokenDD2, "")                      \
  X(std::int32_t, SimJokenJRAFlagIndex, 0)             \
  X(std::int32_t, SimJokenJomeiIndex, -1)              \
  X(std::int32_t, SimJokenTrackIndex, -1)              \
  X(std::string, SimJokenKyori1, "")                   \
  X(std::string, SimJokenKyori2, "")                   \
  X(bool, SimJokenBabaJotai1, true)                    \
  X(bool, SimJokenBabaJotai2, true)                    \
  X(bool, SimJokenBabaJotai3, true)                    \
  X(bool, SimJokenBabaJotai4, true)                    \
  X(std::int32_t, SimJokenShubetsuIndex, -1)           \
  X(std::string, SimJokenJokenName, "")                \
  X(std::int32_t, SimJokenJuryoIndex, -1)              \
  X(std::string, SimJokenTosu1, "")                    \
  X(std::string, SimJokenTosu2, "")                    \
  X(std::string, SimJokenRaceNo1, "")                  \
  X(std::string, SimJokenRaceNo2, "")                  \
  X(std::string, SimJokenOdds1banNinki1, "")           \
  X(std::string, SimJokenOdds1banNinki2, "")           \
  X(std::string, SimJokenRyakusyo10, "")               \
  X(std::int32_t, SimJokenKakeshikiIndex, -1)          \
  X(std::int32_t, SimJokenShukeiHohoIndex, 0)          \
  X(std::string, SimJokenOdds1, "")                    \
  X(std::string, SimJokenOdds2, "")                    \
  /* horse 1 */                                        \
  X(std::int32_t, SimJokenUma1HNumF, 0)                \
  X(std::string, SimJokenUma1BameiF, "")               \
  X(std::int32_t, SimJokenUma1HNumMF, 0)               \
  X(std::string, SimJokenUma1BameiMF, "")              \
  X(std::string, SimJokenUma1Ritsu1F, "")              \
  X(std::string, SimJokenUma1Ritsu2F, "")              \
  X(std::string, SimJokenUma1Ritsu3F, "")              \
  X(std::string, SimJokenUma1RCountF, "")              \
  X(std::string, SimJokenUma1RCountKeisuF, "")         \
  X(std::string, SimJokenUma1TanKaiRitsuF, "")         \
  X(std::string, SimJokenUma1FukuKaiRitsuF, "")        \
  X(std::string, SimJokenUma1Ritsu1MF, "")             \
  X(std::string, SimJokenUma1Ritsu2MF, "")             \
  X(std::string, SimJokenUma1Ritsu3MF, "")             \
  X(std::string, SimJokenUma1RCountMF, "")             \
  X(std::string, SimJokenUma1RCountKeisuMF, "")        \
  X(std::string, SimJokenUma1TanKaiRitsuMF, "")        \
  X(std::string, SimJokenUma1FukuKaiRitsuMF, "")       \
  X(std::string, SimJokenUma1TanshoNinki1, "")         \
  X(std::string, SimJokenUma1TanshoNinki2, "")         \
  X(std::string, SimJokenUma1TanshoOdds1, "")          \
  X(std::string, SimJokenUma1TanshoOdds2, "")          \
  X(std::string, SimJokenUma1Wakuban1, "")             \
  X(std::string, SimJokenUma1Wakuban2, "")             \
  X(std::string, SimJokenUma1Umaban1, "")              \
  X(std::string, SimJokenUma1Umaban2, "")              \
  X(std::string, SimJokenUma1Barei1, "")               \
  X(std::string, SimJokenUma1Barei2, "")               \
  X(bool, SimJokenUma1Sex1, true)                      \
  X(bool, SimJokenUma1Sex2, true)                      \
  X(bool, SimJokenUma1Sex3, true)                      \
  X(std::string, SimJokenUma1ZensoNinki1, "")          \
  X(std::string, SimJokenUma1ZensoNinki2, "")          \
  X(std::string, SimJokenUma1ZensoChakujun1, "")       \
  X(std::string, SimJokenUma1ZensoChakujun2, "")       \
  X(std::string, SimJokenUma1Zenso4Corner1, "")        \
  X(std::string, SimJokenUma1Zenso4Corner2, "")        \
  X(bool, SimJokenUma1ZensoShiba, false)               \
  X(bool, SimJokenUma1ZensoDirt, false)                \
  X(std::string, SimJokenUma1MingTIMRank1, "")         \
  X(std::string, SimJokenUma1MingTIMRank2, "")         \
  X(std::string, SimJokenUma1MingOPPRank1, "")         \
  X(std::string, SimJokenUma1MingOPPRank2, "")         \
  X(std::string, SimJokenUma1MingOPPScore1, "")        \
  X(std::string, SimJokenUma1MingOPPScore2, "")        \
  X(std::string, SimJokenUma1CustomSisuSisu1, "")      \
  X(std::string, SimJokenUma1CustomSisuSisu2, "")      \
  X(std::string, SimJokenUma1CustomSisuRank1, "")      \
  X(std::string, SimJokenUma1CustomSisuRank2, "")      \
  X(std::string, SimJokenUma1GaibuSisu1Sisu1, "")      \
  X(std::string, SimJokenUma1GaibuSisu1Sisu2, "")      \
  X(std::string, SimJokenUma1GaibuSisu1Rank1, "")      \
  X(std::string, SimJokenUma1GaibuSisu1Rank2, "")      \
  X(std::string, SimJokenUma1GaibuSisu2Sisu1, "")      \
  X(std::string, SimJokenUma1GaibuSisu2Sisu2, "")      \
  X(std::string, SimJokenUma1GaibuSisu2Rank1, "")      \
  X(std::string, SimJokenUma1GaibuSisu2Rank2, "")      \
  X(std::string, SimJokenUma1GaibuSisu3Sisu1, "")      \
  X(std::string, SimJokenUma1GaibuSisu3Sisu2, "")      \
  X(std::string, SimJokenUma1GaibuSisu3Rank1, "")      \
  X(std::string, SimJokenUma1GaibuSisu3Rank2, "")      \
  X(std::string, SimJokenUma1GaibuSisu4Sisu1, "")      \
  X(std::string, SimJokenUma1GaibuSisu4Sisu2, "")      \
  X(std::string, SimJokenUma1GaibuSisu4Rank1, "")      \
  X(std::string, SimJokenUma1GaibuSisu4Rank2, "")      \
  X(std::string, SimJokenUma1GaibuSisu5Sisu1, "")      \
  X(std::string, SimJokenUma1GaibuSisu5Sisu2, "")      \
  X(std::string, SimJokenUma1GaibuSisu5Rank1, "")      \
  X(std::string, SimJokenUma1GaibuSisu5Rank2, "")      \
  X(std::string, SimJokenUma1GaibuSisu6Sisu1, "")      \
  X(std::string, SimJokenUma1GaibuSisu6Sisu2, "")      \
  X(std::string, SimJokenUma1GaibuSisu6Rank1, "")      \
  X(std::string, SimJokenUma1GaibuSisu6Rank2, "")      \
  X(bool, SimJokenUma1ZensoKyoriJoken, false)          \
  X(std::string, SimJokenUma1ZensoKyori1, "")          \
  X(std::string, SimJokenUma1ZensoKyori2, "")          \
  X(bool, SimJokenUma1ZensoKyoriRange, false)          \
  X(std::int32_t, SimJokenUma1ZensoKyoriKubun, 0)      \
  X(std::int32_t, SimJokenUma1SelectBRPatternIndex, 0) \
  X(std::string, SimJokenUma1SelectBRRecord, "")       \
  /* horse 2 */                                        \
  X(std::string, SimJokenUma2Ritsu1F, "")              \
  X(std::string, SimJokenUma2Ritsu2F, "")              \
  X(std::string, SimJokenUma2Ritsu3F, "")              \
  X(std::string, SimJokenUma2RCountF, "")              \
  X(std::string, SimJokenUma2RCountKeisuF, "")         \
  X(std::string, SimJokenUma2TanKaiRitsuF, "")         \
  X(std::string, SimJokenUma2FukuKaiRitsuF, "")        \
  X(std::string, SimJokenUma2Ritsu1MF, "")             \
  X(std::string, SimJokenUma2Ritsu2MF, "")             \
  X(std::string, SimJokenUma2Ritsu3MF, "")             \
  X(std::string, SimJokenUma2RCountMF, "")             \
  X(std::string, SimJokenUma2RCountKeisuMF, "")        \
  X(std::string, SimJokenUma2TanKaiRitsuMF, "")        \
  X(std::string, SimJokenUma2FukuKaiRitsuMF, "")       \
  X(std::string, SimJokenUma2TanshoNinki1, "")         \
  X(std::string, SimJokenUma2TanshoNinki2, "")         \
  X(std::string, SimJokenUma2TanshoOdds1, "")          \
  X(std::string, SimJokenUma2TanshoOdds2, "")          \
  X(std::string, SimJokenUma2Wakuban1, "")             \
  X(std::string, SimJokenUma2Wakuban2, "")             \
  X(std::string, SimJokenUma2Umaban1, "")              \
  X(std::string, SimJokenUma2Umaban2, "")              \
  X(std::string, SimJokenUma2Barei1, "")               \
  X(std::string, SimJokenUma2Barei2, "")               \
  X(bool, SimJokenUma2Sex1, true)                      \
  X(bool, SimJokenUma2Sex2, true)                      \
  X(bool, SimJokenUma2Sex3, true)                      \
  X(std::string, SimJokenUma2ZensoNinki1, "")          \
  X(std::string, SimJokenUma2ZensoNinki2, "")          \
  X(std::string, SimJokenUma2ZensoChakujun1, "")       \
  X(std::string, SimJokenUma2ZensoChakujun2, "")       \
  X(std::string, SimJokenUma2Zenso4Corner1, "")        \
  X(std::string, SimJokenUma2Zenso4Corner2, "")        \
  X(bool, SimJokenUma2ZensoShiba, false)               \
  X(bool, SimJokenUma2ZensoDirt, false)                \
  X(std::string, SimJokenUma2MingTIMRank1, "")         \
  X(std::string, SimJokenUma2MingTIMRank2, "")         \
  X(std::string, SimJokenUma2MingOPPRank1, "")         \
  X(std::string, SimJokenUma2MingOPPRank2, "")         \
  X(std::string, SimJokenUma2MingOPPScore1, "")        \
  X(std::string, SimJokenUma2MingOPPScore2, "")        \
  X(std::string, SimJokenUma2CustomSisuSisu1, "")      \
  X(std::string, SimJokenUma2CustomSisuSisu2, "")      \
  X(std::string, SimJokenUma2CustomSisuRank1, "")      \
  X(std::string, SimJokenUma2CustomSisuRank2, "")      \
  X(std::string, SimJokenUma2GaibuSisu1Sisu1, "")      \
  X(std::string, SimJokenUma2GaibuSisu1Sisu2, "")      \
  X(std::string, SimJokenUma2GaibuSisu1Rank1, "")      \
  X(std::string, SimJokenUma2GaibuSisu1Rank2, "")      \
  X(std::string, SimJokenUma2GaibuSisu2Sisu1, "")      \
  X(std::string, SimJokenUma2GaibuSisu2Sisu2, "")      \
  X(std::string, SimJokenUma2GaibuSisu2Rank1, "")      \
  X(std::string, SimJokenUma2GaibuSisu2Rank2, "")      \
  X(std::string, SimJokenUma2GaibuSisu3Sisu1, "")      \
  X(std::string, SimJokenUma2GaibuSisu3Sisu2, "")      \
  X(std::string, SimJokenUma2GaibuSisu3Rank1, "")      \
  X(std::string, SimJokenUma2GaibuSisu3Rank2, "")      \
  X(std::string, SimJokenUma2GaibuSisu4Sisu1, "")      \
  X(std::string, SimJokenUma2GaibuSisu4Sisu2, "")      \
  X(std::string, SimJokenUma2GaibuSisu4Rank1, "")      \
  X(std::string, SimJokenUma2GaibuSisu4Rank2, "")      \
  X(std::string, SimJokenUma2GaibuSisu5Sisu1, "")      \
  X(std::string, SimJokenUma2GaibuSisu5Sisu2, "")      \
  X(std::string, SimJokenUma2GaibuSisu5Rank1, "")      \
  X(std::string, SimJokenUma2GaibuSisu5Rank2, "")      \
  X(std::string, SimJokenUma2GaibuSisu6Sisu1, "")      \
  X(std::string, SimJokenUma2GaibuSisu6Sisu2, "")      \
  X(std::string, SimJokenUma2GaibuSisu6Rank1, "")      \
  X(std::string, SimJokenUma2GaibuSisu6Rank2, "")      \
  X(bool, SimJokenUma2ZensoKyoriJoken, false)          \
  X(std::string, SimJokenUma2ZensoKyori1, "")          \
  X(std::string, SimJokenUma2ZensoKyori2, "")          \
  X(bool, SimJokenUma2ZensoKyoriRange, false)          \
  X(std::int32_t, SimJokenUma2ZensoKyoriKubun, 0)      \
  /* horse 3 */                                        \
  X(std::string, SimJokenUma3Ritsu1F, "")              \
  X(std::string, SimJokenUma3Ritsu2F, "")              \
  X(std::string, SimJokenUma3Ritsu3F, "")              \
  X(std::string, SimJokenUma3RCountF, "")              \
  X(std::string, SimJokenUma3RCountKeisuF, "")         \
  X(std::string, SimJokenUma3TanKaiRitsuF, "")         \
  X(std::string, SimJokenUma3FukuKaiRitsuF, "")        \
  X(std::string, SimJokenUma3Ritsu1MF, "")             \
  X(std::string, SimJokenUma3Ritsu2MF, "")             \
  X(std::string, SimJokenUma3Ritsu3MF, "")             \
  X(std::string, SimJokenUma3RCountMF, "")             \
  X(std::string, SimJokenUma3RCountKeisuMF, "")        \
  X(std::string, SimJokenUma3TanKaiRitsuMF, "")        \
  X(std::string, SimJokenUma3FukuKaiRitsuMF, "")       \
  X(std::string, SimJokenUma3TanshoNinki1, "")         \
  X(std::string, SimJokenUma3TanshoNinki2, "")         \
  X(std::string, SimJokenUma3TanshoOdds1, "")          \
  X(std::string, SimJokenUma3TanshoOdds2, "")          \
  X(std::string, SimJokenUma3Wakuban1, "")             \
  X(std::string, SimJokenUma3Wakuban2, "")             \
  X(std::string, SimJokenUma3Umaban1, "")              \
  X(std::string, SimJokenUma3Umaban2, "")              \
  X(std::string, SimJokenUma3Barei1, "")               \
  X(std::string, SimJokenUma3Barei2, "")               \
  X(bool, SimJokenUma3Sex1, true)                      \
  X(bool, SimJokenUma3Sex2, true)                      \
  X(bool, SimJokenUma3Sex3, true)                      \
  X(std::string, SimJokenUma3ZensoNinki1, "")          \
  X(std::string, SimJokenUma3ZensoNinki2, "")          \
  X(std::string, SimJokenUma3ZensoChakujun1, "")       \
  X(std::string, SimJokenUma3ZensoChakujun2, "")       \
  X(std::string, SimJokenUma3Zenso4Corner1, "")        \
  X(std::string, SimJokenUma3Zenso4Corner2, "")        \
  X(bool, SimJokenUma3ZensoShiba, false)               \
  X(bool, SimJokenUma3ZensoDirt, false)                \
  X(std::string, SimJokenUma3MingTIMRank1, "")         \
  X(std::string, SimJokenUma3MingTIMRank2, "")         \
  X(std::string, SimJokenUma3MingOPPRank1, "")         \
  X(std::string, SimJokenUma3MingOPPRank2, "")         \
  X(std::string, SimJokenUma3MingOPPScore1, "")        \
  X(std::string, SimJokenUma3MingOPPScore2, "")        \
  X(std::string, SimJokenUma3CustomSisuSisu1, "")      \
  X(std::string, SimJokenUma3CustomSisuSisu2, "")      \
  X(std::string, SimJokenUma3CustomSisuRank1, "")      \
  X(std::string, SimJokenUma3CustomSisuRank2, "")      \
  X(std::string, SimJokenUma3GaibuSisu1Sisu1, "")      \
  X(std::string, SimJokenUma3GaibuSisu1Sisu2, "")      \
  X(std::string, SimJokenUma3GaibuSisu1Rank1, "")      \
  X(std::string, SimJokenUma3GaibuSisu1Rank2, "")      \
  X(std::string, SimJokenUma3GaibuSisu2Sisu1, "")      \
  X(std::string, SimJokenUma3GaibuSisu2Sisu2, "")      \
  X(std::string, SimJokenUma3GaibuSisu2Rank1, "")      \
  X(std::string, SimJokenUma3GaibuSisu2Rank2, "")      \
  X(std::string, SimJokenUma3GaibuSisu3Sisu1, "")      \
  X(std::string, SimJokenUma3GaibuSisu3Sisu2, "")      \
  X(std::string, SimJokenUma3GaibuSisu3Rank1, "")      \
  X(std::string, SimJokenUma3GaibuSisu3Rank2, "")      \
  X(std::string, SimJokenUma3GaibuSisu4Sisu1, "")      \
  X(std::string, SimJokenUma3GaibuSisu4Sisu2, "")      \
  X(std::string, SimJokenUma3GaibuSisu4Rank1, "")      \
  X(std::string, SimJokenUma3GaibuSisu4Rank2, "")      \
  X(std::string, SimJokenUma3GaibuSisu5Sisu1, "")      \
  X(std::string, SimJokenUma3GaibuSisu5Sisu2, "")      \
  X(std::string, SimJokenUma3GaibuSisu5Rank1, "")      \
  X(std::string, SimJokenUma3GaibuSisu5Rank2, "")      \
  X(std::string, SimJokenUma3GaibuSisu6Sisu1, "")      \
  X(std::string, SimJokenUma3GaibuSisu6Sisu2, "")      \
  X(std::string, SimJokenUma3GaibuSisu6Rank1, "")      \
  X(std::string, SimJokenUma3GaibuSisu6Rank2, "")      \
  X(bool, SimJokenUma3ZensoKyoriJoken, false)          \
  X(std::string, SimJokenUma3ZensoKyori1, "")          \
  X(std::string, SimJokenUma3ZensoKyori2, "")          \
  X(bool, SimJokenUma3ZensoKyoriRange, false)          \
  X(std::int32_t, SimJokenUma3ZensoKyoriKubun, 0)      \
  /* stake and result table */                         \
  X(std::uint8_t, SimJokenKingakuHaibunIndex, 0)       \
  X(std::string, SimJokenHaibunKingaku, "100")         \
  X(std::uint8_t, SimJokenShukeiTanniIndex, 3)         \
  X(std::int32_t, SimJokenByebyeTorigamiIndex, 0)

// Every key of configSimulation.ini, in file order: those of a condition file, then the
// screen's own four. All of them lie in the section "CustomSetting".
#define FENLOW_CONFIG_SIMULATION_KEYS(X)               \
  FENLOW_SIM_JOKEN_KEYS(X)                             \
  X(bool, SimJokenExecShukei, true)                    \
  X(std::uint8_t, SimJokenShukeiKey1Index, 0)          \
  X(std::uint8_t, SimJokenShukeiKey2Index, 0)          \
  X(std::int32_t, SimJokenSSAlertIndex, -1)

// The fields are public and are changed by plain assignment, so a new value stays in memory until
// SaveSettings is called. The blocks for the three horses are not alike: horse 1 has six fields
// that horses 2 and 3 lack (HNumF, BameiF, HNumMF, BameiMF, SelectBRPatternIndex and
// SelectBRRecord), so code written for horse 1 cannot be carried over by changing the digit alone.
// Limits such as SimJokenTosu1 and SimJokenTosu2 are held as text, which keeps an empty entry
// distinct from "0"; code that computes with them has to convert them and handle the empty case.
class TConfigSimulation {
 public:
  // Sets the folder and leaves every setting at its default from the list; no file is read, so
  // LoadSettings must follow before the stored values can be seen. Saving without that call would
  // write the defaults, for example "100" for SimJokenHaibunKingaku. The default argument is
  // evaluated at each call that leaves the folder out. Passing another folder moves both loading
  // and saving there, which lets a separate copy of the settings be used without touching the one
  // in the program folder. `explicit` keeps a bare path from turning into a settings object by
  // accident.
  explicit TConfigSimulation(std::filesystem::path programDir = platform::ProgramFolder());

  // Reads every key of the file; a key that is missing or does not parse keeps its default.
  // A small integer outside 0..255, or a file that cannot be read, shows the read-error box,
  // ends the reading there and answers false.
  bool LoadSettings();
  // Writes every key; a failure shows the write-error box and answers false. The cursor is
  // left alone.
  bool SaveSettings();

  // The key table, in file order.
  static std::span<const SettingKey<TConfigSimulation>> SettingKeys();

  // The folder as text, made from the constructor's path by the same helper that the other
  // settings classes use. It is declared outside the key list, so it is neither read from the file
  // nor written to it. The full path is put together anew at each load and save: with "C:/App"
  // here, both use "C:/App/configSimulation.ini". Since the field is public and nothing else
  // remembers the path, changing it between the two calls makes the save go to the new folder
  // while the values still come from the old one.
  std::string ProgramDir;

// Turns one row into one field: X(std::string, SimJokenHaibunKingaku, "100") becomes std::string
// SimJokenHaibunKingaku = "100";. The preprocessor splits a row at its commas, so a type such as
// std::map<int, int> would count as two arguments and has to be given an alias first. The other
// settings headers define a macro of this same name with four parameters, the first being the
// section; without the #undef after its use, including two of these headers together would be a
// conflicting redefinition. The source file takes the same rows with another macro that drops the
// default and keeps the name.
#define FENLOW_DECLARE_SETTING(type, name, def) type name = def;
  FENLOW_CONFIG_SIMULATION_KEYS(FENLOW_DECLARE_SETTING)
#undef FENLOW_DECLARE_SETTING

 private:
  // Handed to both Load and Save, so the two calls must be made on the same object for the save to
  // see what the load left here. Each settings object has its own, and a second object for the
  // same file does not share it. It is kept out of the key list, so it does not reach the file,
  // and it is private because the two methods are its sole users.
  SettingsLoadState loadState_;
};

// The screen's settings for the whole run: created and loaded by the main window at start,
// saved and freed at shutdown.
extern TConfigSimulation* ConfigSimulation;
