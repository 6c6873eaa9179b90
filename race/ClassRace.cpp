// The race object: creation, the reset between races, the race key, the small rules on the
// runners (sale, validity, brackets, popularity from the win odds) and the data a run keeps.

#include "race/ClassRace.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/ProcessFormats.h"
#include "race/UnitRaceQuery.h"

namespace {

// IsHatsubai names these two bet types because their sale depends on the date and the number of
// entries; the values are the same numbers that index Hatsubai and select the cases of
// IsValidKaime.
constexpr std::uint8_t kWakuren = 3;
constexpr std::uint8_t kUmaren = 4;

}  // namespace

// The per-item arrays are sized before ClearRace, which moves them across and so keeps their
// length. A negative item count gives empty arrays.
TRace::TRace(std::uint8_t useSimCursor, int sisuItemCount) : UseSimCursor(useSimCursor) {
  const std::size_t items = static_cast<std::size_t>(std::max(0, sisuItemCount));
  AllocKakoSeiseki();
  SisuLoaded.assign(items, 0);
  HoseiLoaded.assign(items, 0);
  SisuSelect.assign(items, 0);
  for (_MemberInfo& m : Member) {
    m.SisuValue.assign(items, 0);
    m.HoseiValue.assign(items, 0);
    m.SisuRank.assign(items, 0);
    m.SisuRitsu.assign(items, 0);
  }
  ClearRace();
}

std::string TRace::RaceDetail() const {
  return RaceKeyDetail(KaisaiDate, KeibajoCode, RaceNo);
}

// Header fields such as TorokuTosu and DataKubun keep their values here, and so does SisuSelect,
// which has its own reset.
void TRace::ClearRace() {
  KaisaiDate = platform::Date{};
  KeibajoCode.clear();
  RaceNo = 0;
  Suibun = 0;
  SuibunKubun = 0;
  WakuSelect.fill(0);
  Waku.fill(_WakuInfo{});
  GaibuSisuLoaded.fill(0);
  for (std::string& level : GaibuSisuLevel) level.clear();
  BaoTokLoaded = BaoYtsLoaded = MvnLoaded = ZrnLoaded = PlxLoaded = QxiLoaded = 0;
  DmDataKubun.clear();
  DmLoaded = 0;
  TmDataKubun.clear();
  TmLoaded = 0;
  // The win table's popularity goes too: the popularity conditions of the simulation and of the
  // automatic run read it, and a race whose odds never came must not be judged by an earlier
  // race's favourites.
  OddsTansho.ResetOdds(true);
  // With false the cells keep their Ninki; Ritsu stays whichever argument is given.
  OddsFukusho.ResetOdds(false);
  OddsWakuren.ResetOdds(false);
  OddsUmaren.ResetOdds(false);
  OddsWide.ResetOdds(false);
  OddsSanrenpuku.ResetOdds(false);
  OddsSanrentan.ResetOdds(false);
  OddsUmatan.ResetOdds(true);
  // With element 1 at 0, IsOddsLoaded answers false and IsHatsubai falls back on the date and
  // entry rules.
  Hatsubai.fill(0);
  OddsDataKubun.clear();
  KettoAvgRuns = 0;
  BoKettoAvgRuns = 0;
  // Every field of an entry is cleared except the corner positions, the colours, the index
  // arrays and the past runs, which their loaders overwrite whole.
  for (_MemberInfo& m : Member) {
    // Moving the vectors over keeps their sizes, so no new allocation is needed for the next race.
    // KettoSisuWork carries over as well.
    _MemberInfo kept;
    kept.Corner = m.Corner;
    kept.ChichiBackColor = m.ChichiBackColor;
    kept.ChichiFontColor = m.ChichiFontColor;
    kept.HahaChichiBackColor = m.HahaChichiBackColor;
    kept.HahaChichiFontColor = m.HahaChichiFontColor;
    kept.SisuValue = std::move(m.SisuValue);
    kept.HoseiValue = std::move(m.HoseiValue);
    kept.SisuRank = std::move(m.SisuRank);
    kept.SisuRitsu = std::move(m.SisuRitsu);
    kept.KettoSisuWork = m.KettoSisuWork;
    kept.Kako = std::move(m.Kako);
    m = std::move(kept);
  }
}

// The key is stored after ClearRace because that call blanks it. For the same reason keibajoCode
// must not refer to this object's own KeibajoCode.
void TRace::SetRace(const std::string& keibajoCode, std::uint8_t raceNo, platform::Date kaisaiDate) {
  ClearRace();
  KaisaiDate = kaisaiDate;
  KeibajoCode = keibajoCode;
  RaceNo = raceNo;
}

// Only resetSelect 1 drops the index selection; with another value it survives into the new race.
void TRace::SetRaceReset(const std::string& keibajoCode, std::uint8_t raceNo, platform::Date kaisaiDate,
                         std::uint8_t resetSelect) {
  if (resetSelect == 1) ClearSisuSelect();
  SetRace(keibajoCode, raceNo, kaisaiDate);
}

// One cell more than the configured count is made: 5 gives cells 0 to 5, and a negative count
// still leaves one.
void TRace::AllocKakoSeiseki() {
  const int count = Config != nullptr ? Config->KakosoCount : 5;
  const std::size_t cells = static_cast<std::size_t>(std::max(0, count) + 1);
  for (_MemberInfo& m : Member) m.Kako.resize(cells);
}

void TRace::ClearSisuSelect() { std::fill(SisuSelect.begin(), SisuSelect.end(), std::uint8_t{0}); }

// Scratches are subtracted from TorokuTosu, so 18 entries with two scratched give 16. Entries
// above 24 have no Member element and count as runners.
int TRace::CountShusso() const {
  const int entries = std::min<int>(TorokuTosu, kMaxUma);
  int count = TorokuTosu;
  for (int h = 1; h <= entries; ++h)
    if (Member[static_cast<std::size_t>(h)].Torikeshi != 0) --count;
  return count;
}

void TRace::ClearUmaSelect() {
  WakuSelect.fill(0);
  const int entries = std::min<int>(TorokuTosu, kMaxUma);
  for (int h = 1; h <= entries; ++h) Member[static_cast<std::size_t>(h)].UmaSelect.fill(0);
}

// Needs TorokuTosu and the entries' Torikeshi and Wakuban. ShussoCount is rebuilt along with the
// brackets; after a failure it covers the entries up to and including the bad one.
int TRace::SetWakuInfo() {
  ShussoCount = 0;
  Waku.fill(_WakuInfo{});
  const int entries = std::min<int>(TorokuTosu, kMaxUma);
  for (int h = 1; h <= entries; ++h) {
    const _MemberInfo& m = Member[static_cast<std::size_t>(h)];
    const bool runs = m.Torikeshi == 0;
    if (runs) ++ShussoCount;
    // An entry without a bracket yet still counts as a runner of the race.
    if (m.Wakuban == 0) continue;
    std::string fault;
    // The range test must come first, since the next test uses the number as an index into Waku.
    if (m.Wakuban > kMaxWaku) {
      fault = "枠番が範囲外です";
    } else if (Waku[m.Wakuban].UmaCount >= kUmabanPerWaku) {
      fault = "一つの枠に5頭以上います";
    }
    if (!fault.empty()) {
      if (ErrorLog != nullptr)
        ErrorLog->WriteError(kRaceFailure, "RaceClass - 枠情報設定", fault,
                             RaceDetail() + "\r\n馬番 = " + std::to_string(h) + "\r\n枠番 = " +
                                 std::to_string(m.Wakuban));
      return kRaceFailure;
    }
    _WakuInfo& waku = Waku[m.Wakuban];
    // UmaCount is the next free place, so the numbers stand in ascending order. Horses 5 and 6 in
    // one bracket, 6 scratched, give Umaban 5, 6, 0, 0 with UmaCount 2 and ShussoCount 1.
    waku.Umaban[waku.UmaCount] = static_cast<std::uint8_t>(h);
    ++waku.UmaCount;
    if (runs) ++waku.ShussoCount;
  }
  return kRaceOk;
}

// The win bet's sale flag stands for the odds as a whole.
bool TRace::IsOddsLoaded() const { return Hatsubai[1] != 0; }

bool TRace::IsHatsubai(std::uint8_t bakenShubetsu) const {
  if (bakenShubetsu < 1 || bakenShubetsu > 8) return false;
  if (Hatsubai[1] != 0) return Hatsubai[bakenShubetsu] != 0;
  const platform::Date ruleDate = Config != nullptr ? Config->WakurenRuleDate
                                                    : platform::Date{std::chrono::year{2005}, std::chrono::January,
                                                                     std::chrono::day{1}};
  // With the default date, a race of 8 entries on 31 December 2004 sells type 3 but not type 4,
  // and a day later the reverse; with 9 entries both are sold.
  if (bakenShubetsu == kWakuren) return KaisaiDate < ruleDate || TorokuTosu > 8;
  if (bakenShubetsu == kUmaren) return KaisaiDate >= ruleDate || TorokuTosu > 8;
  return true;
}

// Numbers a bet type does not use are range-checked too, so pass 0 for them. Type 3 takes bracket
// numbers and relies on SetWakuInfo having filled Waku.
bool TRace::IsValidKaime(std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2,
                         std::uint8_t uma3) const {
  if (uma1 > TorokuTosu || uma2 > TorokuTosu || uma3 > TorokuTosu) return false;
  // A number beyond the entry table is never valid, whatever the header says.
  if (uma1 > kMaxUma || uma2 > kMaxUma || uma3 > kMaxUma) return false;
  if (!IsHatsubai(bakenShubetsu)) return false;
  // Refuses 0, the unused element; the checks above already keep h within Member.
  const auto runs = [this](std::uint8_t h) { return h >= 1 && Member[h].Torikeshi == 0; };
  switch (bakenShubetsu) {
    case 1:
    case 2:
      return runs(uma1);
    case 3: {
      if (uma1 < 1 || uma2 < 1 || uma1 > kMaxWaku || uma2 > kMaxWaku) return false;
      // A pair within one bracket needs two horses still running there.
      if (uma1 == uma2) return Waku[uma1].ShussoCount >= 2;
      return uma1 < uma2 && Waku[uma1].ShussoCount >= 1 && Waku[uma2].ShussoCount >= 1;
    }
    case 4:
    case 5:
      // Order does not matter for these bets, so just the ascending form is valid: 3-7 passes, 7-3
      // does not.
      return uma1 < uma2 && runs(uma1) && runs(uma2);
    case 6:
      // Order matters here, so 3-7 and 7-3 are two different valid bets.
      return uma1 != uma2 && runs(uma1) && runs(uma2);
    case 7:
      return uma1 < uma2 && uma2 < uma3 && runs(uma1) && runs(uma2) && runs(uma3);
    case 8:
      return uma1 != uma2 && uma1 != uma3 && uma2 != uma3 && runs(uma1) && runs(uma2) && runs(uma3);
    default:
      return false;
  }
}

void TRace::ApplyOddsNinki() {
  // Runners in ascending win odds, ties in horse-number order; a runner whose win odds are 0
  // sorts before every priced runner, as the sorted key list orders them.
  struct Entry {
    std::uint8_t uma;
    std::int32_t odds;
  };
  std::array<Entry, kMaxUma> order{};
  std::size_t n = 0;
  const int entries = std::min<int>(TorokuTosu, kMaxUma);
  for (int h = 1; h <= entries; ++h) {
    if (Member[static_cast<std::size_t>(h)].Torikeshi != 0) continue;
    const _OddsCell* cell = OddsTansho.Find(h);
    order[n++] = {static_cast<std::uint8_t>(h), cell != nullptr ? cell->Odds : 0};
  }
  std::stable_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n),
                   [](const Entry& a, const Entry& b) { return a.odds < b.odds; });
  // Odds of 35, 0, 21 and 35 for horses 1 to 4 give them popularity 3, 1, 2 and 4. Scratched
  // horses keep the Ninki they had.
  for (std::size_t p = 0; p < n; ++p) Member[order[p].uma].Ninki = static_cast<std::uint8_t>(p + 1);
}

void TRace::SetOddsNinki() {
  // This compares text, so an empty DataKubun also passes; from "5" on the existing popularity is
  // left alone.
  if (DataKubun < "5" && IsOddsLoaded()) ApplyOddsNinki();
}

void TRace::SetOddsNinkiForce() {
  if (IsOddsLoaded()) ApplyOddsNinki();
}

// Switching off frees the horse records and day files together. Calling again with keep set
// retains what is gathered and changes just the limit, which is at least 1.
void TRace::KeepRunData(bool keep, std::size_t horsesPerGeneration) {
  if (!keep) {
    runData_.reset();
    return;
  }
  if (runData_ == nullptr) runData_ = std::make_unique<RunData>();
  runData_->horsesPerGeneration = horsesPerGeneration < 1 ? 1 : horsesPerGeneration;
}

// A new day empties the file maps but not the horse records, which stay useful across days.
TRace::RunData* TRace::KeptForDay() const {
  if (runData_ != nullptr && runData_->day != KaisaiDate) {
    runData_->day = KaisaiDate;
    runData_->dayFiles.clear();
    runData_->dayLines.clear();
  }
  return runData_.get();
}

// The result belongs to this object: it lasts until the day changes or keeping is switched off,
// or, when nothing is kept, until SisuLines is next filled. Use the returned pointer, as a kept
// file does not refresh SisuLines.
const std::vector<std::string>* TRace::DayLines(const std::string& file,
                                                const std::function<bool(std::vector<std::string>&)>& read) {
  RunData* kept = KeptForDay();
  if (kept == nullptr) return read(SisuLines) ? &SisuLines : nullptr;
  if (const auto it = kept->dayLines.find(file); it != kept->dayLines.end()) {
    return it->second ? &*it->second : nullptr;
  }
  if (!read(SisuLines)) {
    // The absence is remembered too, so a missing file is not looked for again that day.
    kept->dayLines.emplace(file, std::nullopt);
    return nullptr;
  }
  // The lines are copied because SisuLines is refilled by the next file read.
  return &*kept->dayLines.emplace(file, SisuLines).first->second;
}
