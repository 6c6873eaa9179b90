#pragma once
// Which runners of the loaded race may stand in the first, second and third leg of one
// automatic-betting condition, and the race-level tests that may cancel the condition for the
// race: the voting area and the favourite's odds. Also attaches the sire and dam-sire results
// from the aggregation files before the filter reads them.
//
// The runner tests are those of the betting simulation: the condition's runner boxes carry the
// same names there, so one filter serves both.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "autobet/ClassAutoHandleJoken.h"
#include "autobet/ClassAutoHandleLog.h"
#include "race/ClassRace.h"
#include "simulation/ClassSimulationJoken.h"

class TSimulationKetto;

// Leg flags by horse number 1 .. 24 (element 0 unused).
using TUmaSelect = std::array<bool, kMaxUma + 1>;

class TAutoHandleSelect {
 public:
  static constexpr int kBreederSlots = 20;

  explicit TAutoHandleSelect(TAutoHandleLog& log) : log_(log) {}

  // The breeder's name for a breeder code. Unset: the master table's name without the
  // legal-entity designation (empty when not found).
  std::function<std::string(std::string_view code)> GetBRName;

  // Clears the three legs, then sets runner n of leg k when it passes every test of leg k.
  // Writes the breeder lines of the log (none for 枠連, whose legs stay empty). ignoreNoSisu is
  // the window's 指数なし無視.
  void SelectKaimeUma(const TAutoHandleJoken& joken, const TRace& race, bool ignoreNoSisu);

  TUmaSelect UmaSelect1{};
  TUmaSelect UmaSelect2{};
  TUmaSelect UmaSelect3{};
  const TUmaSelect& UmaSelect(int leg) const { return leg == 1 ? UmaSelect1 : leg == 2 ? UmaSelect2 : UmaSelect3; }

  // Whether the sire (F) or dam-sire (MF) result bounds of a leg are in force: one of its seven
  // bounds is above 0 and the bet type has the leg.
  static bool UseSeiseki(const TAutoHandleJoken& joken, int leg, bool damSire);

  // Rebuilds the 20 breeder slots (code, name) from the first leg's breeder text: 8 characters
  // each, a shorter piece ends the list.
  void LoadSelectBRList(const TAutoHandleJoken& joken);
  bool IsSelectedBR(std::string_view code) const;
  const std::array<std::pair<std::string, std::string>, kBreederSlots>& SelectBRList() const { return breeders_; }

  // The course code (a number; 0 when not one) lies in the voting area: 0 中央 1..10, 1 地方
  // 11..84, 2 南関東 42..45, 3 南関東以外の地方 11..41 and 46..83; any other area none.
  static bool IsTohyoAreaRace(std::int32_t tohyoArea, std::string_view keibajoCode);
  // The favourite's win odds within the condition's favourite band (both bounds empty: true).
  // No popularity-1 runner: false, unlogged. Odds outside the band: false with a log line.
  bool CheckOdds1banNinki(const TAutoHandleJoken& joken, const TRace& race);
  // The distance change from the previous run (PrevPlace 0: false).
  static bool CheckZensoKyori(std::int32_t prevPlace, std::int32_t prevDistance, std::int32_t raceDistance,
                              std::int32_t low, std::int32_t high, std::int32_t direction, bool rangeGiven);

  // Whether the condition reads the sire (dam-sire) results in some leg of its bet type: then
  // it cannot be judged without that aggregation file. A sire or dam-sire name is compared with
  // the race's own pedigree and needs no file.
  static bool UsesKettoFile(const TAutoHandleJoken& joken, bool damSire);

  // An aggregation file that could not be read whole: its results are empty for the race.
  struct KettoFileFailure {
    bool DamSire = false;
    std::filesystem::path File;
    std::string Text;  // names the file and the line, for the user
  };
  // Loads the sire and dam-sire rows of the race's area at the condition's aggregation method
  // and attaches them to the runners: by registration number, or for Ban'ei ("83") by name and
  // moisture. Every runner's earlier results and both averages are cleared first, so nothing of
  // the previous condition stays. Each file stands alone: one that cannot be read whole leaves
  // only its own results empty and is answered; the other is attached all the same.
  static std::vector<KettoFileFailure> LoadKettoSeiseki(TSimulationKetto& ketto, TRace& race,
                                                        std::int32_t shukeiHoho);

  // The condition's runner boxes as the simulation's condition value.
  static _SimJokenRec ToSimJoken(const TAutoHandleJoken& joken);

 private:
  TAutoHandleLog& log_;
  std::array<std::pair<std::string, std::string>, kBreederSlots> breeders_;
};
