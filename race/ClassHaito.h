#pragma once
// The payout lookup (`THaito`): what a bet paid, from the payout table 払戻 of the race
// database. Every user makes its own, seeks a race and asks any number of questions:
//
//   THaito haito;
//   if (haito.SeekHaraimodoshi(course, raceNo, date) == 0) {
//     const std::int32_t yen = haito.GetHaraimodoshi(4, 3, 5, 0);  // 馬連 3-5, per 100 yen
//     const std::uint8_t runners = haito.GetShussoTosu();
//   }
//
// A seek reads the race's whole payout row into the instance, through a statement that belongs
// to that instance alone: any number of lookups may be alive at once, and freeing one never
// disturbs another. After a seek that found no row (or failed) no row is current, so a later
// question can never read another race's payouts.
//
// Combinations are given as the row stores them: 単勝 and 複勝 one horse (Uma2 = Uma3 = 0);
// 枠連, 馬連 and ワイド the two numbers ascending; 馬単 first and second; ３連複 the three
// ascending; ３連単 in finishing order; 0 where the bet type has fewer numbers.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Clock.h"
#include "platform/DatabaseStatement.h"

namespace platform {
class Database;
}

// Bet types 1 .. 8: 単勝, 複勝, 枠連, 馬連, ワイド, 馬単, ３連複, ３連単; 99 asks the payout
// text for all of them.
inline constexpr std::uint8_t kHaitoAllBakenShubetsu = 99;
// Places of the payout row per bet type (index = bet type; element 0 unused).
inline constexpr int kHaitoPlaces[9] = {0, 3, 5, 3, 3, 7, 6, 3, 6};
inline constexpr int kHaitoMaxPlaces = 7;

class THaito {
 public:
  // Reads through the race connection of the data module (`dmdKV->conRace`), as it is at the
  // time of each seek (automatic betting closes and reopens it between races).
  THaito();
  // Reads through `connection`, which must outlive the lookup.
  explicit THaito(platform::Database& connection);
  ~THaito();
  THaito(const THaito&) = delete;
  THaito& operator=(const THaito&) = delete;

  // From now on a seek reads only the 単勝 and 複勝 payouts and the 出走頭数 (the aggregation
  // reads nothing else, over every race of years): the other bet types pay 0, no refund is
  // marked, and the mail text holds 単勝 and 複勝 alone. A seek then reads these columns of
  // every race of its year at once, and later seeks of that year answer from what was read
  // until the connection is opened again or writes through it (the aggregation seeks the races
  // of years grouped by course and distance, each group through the years again).
  void ReadWinAndPlaceOnly();

  // Stores the key and reads the race's payout row: 0 when found (its 出走頭数 is kept), -902
  // when the race has no payout row (nothing logged: the callers decide), -999 when the table
  // could not be read (logged). Unless found, no row is current afterwards and the runner count
  // of the last race found stays.
  int SeekHaraimodoshi(const std::string& keibajoCode, std::uint8_t raceNo, platform::Date kaisaiDate);

  // Yen per 100-yen ticket of the combination in the current row; 0 when it did not pay. A
  // failure (a bet type outside 1 .. 8, no current row, a payout that is no number) also
  // answers 0, and is logged; callers that must tell it from "did not pay" ask
  // TryGetHaraimodoshi.
  std::int32_t GetHaraimodoshi(std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2,
                               std::uint8_t uma3);
  // The same, with a failure as nullopt (logged as well).
  std::optional<std::int32_t> TryGetHaraimodoshi(std::uint8_t bakenShubetsu, std::uint8_t uma1,
                                                 std::uint8_t uma2, std::uint8_t uma3);

  // The payout lines of the current row for the result mail: bet type 1 .. 8 that type's
  // lines, 99 every type after the head "[払戻金]"; any other value an empty text. Each line is
  // "\r\n" + label + " " + numbers + " " + amount with thousands separators + "円". `text`
  // receives the result only at the end: 0; on a failure (no current row, a combination that is
  // no number) `text` becomes empty, the failure is logged and reported to the report hook
  // below, and the answer is -999.
  int MakeHaraimodoshiText(std::uint8_t bakenShubetsu, std::string& text);

  // The 出走頭数 of the last race found (0 before any).
  std::uint8_t GetShussoTosu() const { return shussoTosu_; }

  // One paying combination of the current row: its numbers in the stored order (0 where the
  // bet type has fewer) and its yen per 100 yen.
  struct Paid {
    std::array<int, 3> Numbers{};
    std::int32_t Yen = 0;
  };
  // The paying combinations of bet type 1 .. 8 in place order, up to the first place that is
  // empty or holds a number 0. Throws std::runtime_error when no row is current or a stored
  // combination is no number, so that a damaged row never judges a bet.
  std::vector<Paid> GetPaidList(std::uint8_t bakenShubetsu) const;

  // The refunds of the current row: the refund mark per bet type (index = bet type), the
  // refunded horses (1 .. 28), frames (1 .. 8) and same-frame 枠連 pairs (1 .. 8), and the
  // 登録頭数.
  struct Henkan {
    std::array<bool, 9> Flag{};
    std::array<bool, 29> Umaban{};
    std::array<bool, 9> Wakuban{};
    std::array<bool, 9> Dowaku{};
    std::uint8_t TorokuTosu = 0;
  };
  const Henkan& GetHenkan() const { return henkan_; }

  // The key of the last seek.
  const std::string& KeibajoCode() const { return keibajoCode_; }
  std::uint8_t RaceNo() const { return raceNo_; }
  platform::Date KaisaiDate() const { return kaisaiDate_; }
  // True while a payout row is current (the last seek found one).
  bool HasRow() const { return hasRow_; }

 private:
  struct Place {
    std::string Kumiban;     // the combination as stored
    std::int32_t Yen = 0;    // payout per 100 yen; 0 marks the first empty place
  };
  using Row = std::array<std::array<Place, kHaitoMaxPlaces>, 9>;  // [bet type][place - 1]
  // The numbers of a stored combination, split once per seek and bet type on the first question
  // about that type (callers ask about one or two types, many times per race).
  struct Split {
    std::array<int, 3> Numbers{};
    bool IsNumber = false;  // false: a part is missing or no number
  };
  using SplitPlaces = std::array<Split, kHaitoMaxPlaces>;

  // A race of a year read whole in the 単勝-and-複勝 mode, its combinations kept short.
  struct YearPlace {
    std::array<char, 7> Kumiban{};
    std::uint8_t Size = 0;
    std::int32_t Yen = 0;
  };
  struct YearRace {
    bool Kept = false;  // false: the row does not fit (a long text, a value that is no number)
    std::int32_t ShussoTosu = 0;
    std::array<YearPlace, 8> Places{};  // 単勝 1 .. 3, then 複勝 1 .. 5
  };
  // The races of a year in the order of their keys (course, day, race number): the aggregation
  // seeks a course's races in the order of their days, so its seeks walk forward through them.
  struct YearBlock {
    std::vector<std::uint64_t> Keys;
    std::vector<YearRace> Races;
  };

  platform::Database* Connection() const;
  int SeekInYear(platform::Database& connection);
  void ReadYear(int year, YearBlock& block);
  void PrepareFor(platform::Database& connection);
  std::string RaceDetail() const;
  void LogFailure(const std::string& process, const std::string& content, const std::string& detail) const;
  const SplitPlaces& SplitOf(std::uint8_t bakenShubetsu) const;

  platform::Database* connection_ = nullptr;  // nullptr: the data module's race connection
  std::uint8_t lastType_ = 8;                 // the bet types read are 1 .. lastType_
  platform::DbStatement statement_;           // this instance's own
  std::uint64_t preparedSerial_ = 0;          // the connection's opening it was prepared on
  std::string keibajoCode_;
  std::uint8_t raceNo_ = 0;
  platform::Date kaisaiDate_{};
  std::uint8_t shussoTosu_ = 0;
  bool hasRow_ = false;
  Row row_{};  // read into in place at every seek: its strings keep their buffers
  std::uint8_t writtenType_ = 0;  // bet types 1 .. writtenType_ of row_ may hold a place
  Henkan henkan_{};
  platform::DbStatement yearStatement_;
  std::uint64_t yearSerial_ = 0;
  const platform::Database* yearConnection_ = nullptr;
  std::int64_t yearChanges_ = 0;  // the connection's count of rows written when the years were read
  std::unordered_map<int, YearBlock> years_;  // the years read
  mutable std::array<SplitPlaces, 9> split_{};
  mutable std::uint16_t splitTypes_ = 0;  // bit b: bet type b of the current row is split
};

// Where a failed payout text is reported besides the error log: the automatic-betting window
// sets a hook while it is open (it adds the line to its run log with the time and saves the
// log) and sets an empty one when it closes. The line is "本文構成（払戻情報）処理時エラー（" +
// the failure's message + "）".
using THaitoReportHook = std::function<void(const std::string& line)>;
void SetHaitoReportHook(THaitoReportHook hook);
