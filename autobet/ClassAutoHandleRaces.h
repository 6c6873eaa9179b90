#pragma once
// The races of an automatic run's day and the ticked conditions that select each of them. The
// run walks the list race by race; a race's condition slots lead back to the conditions' rows
// in the condition list.
//
// Built before a run or a pre-check: LoadDayRaces, then MatchJokenRaces; the run goes on only
// when both answer 0.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "autobet/ClassAutoHandleJoken.h"
#include "platform/Clock.h"

namespace platform {
class Database;
}

// One condition that selects a race.
struct _RaceKanriJoken {
  std::int32_t JokenRow = 0;  // the condition's row in the condition list; 0 ends the slots
  std::uint16_t MailNo = 0;   // the sequence number of its vote mail; 0 not yet handled
  std::int32_t Kingaku = 0;   // the amount of its bets, yen
};

// One race of the day.
struct _RaceKanriWork {
  std::string DataKubun;
  std::string KeibajoCode;
  std::uint8_t RaceNo = 0;
  std::uint16_t HassoJi = 0;
  std::uint16_t HassoFun = 0;
  // The post time was moved by the late post-time shift of a run with prediction output: the
  // run keeps the moved time against the race table.
  bool HassoShifted = false;
  std::uint8_t TrackCode = 0;
  std::uint16_t Kyori = 0;
  std::string CourseKubun;
  std::array<std::int32_t, 19> KishuCode{};  // horse numbers 1 .. 18; 0 when not read
  bool Shori = false;
  std::int32_t KonyuKingaku = 0;
  std::array<std::int32_t, 6> IpatKonyuKingaku{}, IpatZandaka{}, IpatKonyuKanouKensu{};  // accounts 1 .. 5
  std::array<std::int32_t, 6> NarKonyuKingaku{}, NarZandaka{}, NarKonyuKanouKensu{};
  bool TekichuHantei = false;
  bool MailAllSeiseki = false;
  std::uint16_t JokenCount = 0;
  std::array<_RaceKanriJoken, 101> Joken{};  // slots 1 .. 100
  platform::DateTime SaiShoriJikoku{};
};

// A ticked condition of the list: its row and its condition line.
struct AutoHandleTickedJoken {
  std::int32_t Row = 0;
  std::string Line;
};

class TAutoHandleRaces {
 public:
  static constexpr std::size_t kMaxRaces = 255;
  static constexpr std::uint16_t kMaxJoken = 100;

  // Run modes.
  static constexpr int kRunReal = 1;
  static constexpr int kRunPreCheck = 2;

  // The courses of the day's races for the ticked conditions, each code once in the order first
  // met: every condition's course list read in pieces of two characters (an odd last character
  // left out), only two-digit codes kept, as the condition's own race query keeps them (an
  // empty or "0" list reads as the courses of the condition's area). A condition whose list
  // still names no course selects races of every course: then the answer is none, so that no
  // race of a ticked condition is left out of the day. `current` holds the last ticked
  // condition afterwards.
  static std::vector<std::string> GetCourseCodes(const std::vector<AutoHandleTickedJoken>& ticked,
                                                 TAutoHandleJoken& current);
  // " AND 競馬場コード IN (:Course1, :Course2)" for the two-digit codes among `codes` (each once),
  // every code bound as (name, code) in `params` and never written into the text; empty for none.
  static std::string GetCourseInClause(const std::vector<std::string>& codes,
                                       std::vector<std::pair<std::string, std::string>>& params);

  // Builds the list of the day's races of the given courses (none: every course), ordered by
  // post time, then course. A real run drops the races whose post time has passed (today or a
  // past day: the time of day now; a later day keeps every race). 0; -902 no race (warning box
  // "指定された日付のレースデータが存在しません" or "対象となるレースデータが存在しません"); -999 a failure
  // (error box). mailAllSeiseki marks every race for the results mail.
  int LoadDayRaces(platform::Database& db, platform::Date runDay, int runMode,
                   const std::vector<std::string>& courseCodes, bool mailAllSeiseki);
  // Matches the ticked conditions against the list, loading each into `current` in turn. With
  // the jockey-change exclusion on, stores every selected race's jockeys by horse number. 0;
  // -902 no ticked condition; -900 the entries of a race do not match its entry count ("出馬表
  // データ不整合", error box); -999 a failure (error box).
  int MatchJokenRaces(platform::Database& db, platform::Date runDay, const std::vector<AutoHandleTickedJoken>& ticked,
                      TAutoHandleJoken& current, bool kishuHenkoJogai);

  // Where the refusals and failures go: unset, a warning (or with `error` an error) box; a
  // scheduled run that no person watches logs them instead.
  std::function<void(const std::string& text, const std::string& caption, bool error)> Report;

  std::vector<_RaceKanriWork> Races;
  std::uint16_t JokenRaceCount = 0;   // races with at least one condition
  std::uint16_t JokenMatchCount = 0;  // (race, condition) matches
  std::int32_t JokenDropCount = 0;    // matches beyond a race's 100 slots, not kept

 private:
  int ReadKishu(platform::Database& db, const std::string& day, _RaceKanriWork& race, std::int32_t torokuTosu);
  void Tell(const std::string& text, const std::string& caption, bool error) const;
};

// The run folder of a day: Auto/yyyy/mm/dd in the program folder, where the run's screen log,
// its bet reports and the pre-check's outputs go.
std::filesystem::path AutoRunFolder(platform::Date day);
