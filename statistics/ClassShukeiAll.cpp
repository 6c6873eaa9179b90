/*
 * Counts the runners of a period into three tables, by sire, dam-sire and sire line, each under
 * the key of its race. A run empties its state, loads the horse records into a cache, indexes them
 * by number, then reads runner rows in batches of sixteen, looks up their horses and table rows
 * together and counts them in the order read. Small integer references into shared lists link a
 * horse to its sires and line, and those lists point at text held in the horse cache and the line
 * memo. The cache must therefore be complete before it is indexed, and stay unchanged until the
 * run ends.
 */
#include "race/UnitRaceQuery.h"
#include "statistics/ClassShukeiAll.h"

#include <bit>
#include <charconv>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <system_error>

#include "core/ClassConfig.h"
#include "core/DataModuleKV.h"
#include "core/UnitGeneral.h"
#include "platform/CodePage.h"
#include "platform/DatabaseValue.h"
#include "platform/DialogService.h"
#include "platform/RunPace.h"
#include "statistics/UnitShukeiRun.h"

namespace {

constexpr const char* kUMQuery =
    "SELECT 血統登録番号, 馬名, 繁殖登録番号父, 繁殖登録番号父父, 繁殖登録番号母父, 繁殖登録番号父父父, "
    "繁殖登録番号母父父, 馬名父, 馬名母父, 系統ID, 系統名 FROM UM";
constexpr const char* kNUQuery =
    "SELECT 血統登録番号, 馬名, 繁殖登録番号父, 繁殖登録番号父父, 繁殖登録番号母父, 繁殖登録番号父父父, "
    "繁殖登録番号母父父, 馬名父, 馬名母父 FROM NU";

// A column as GetText reads it, the value's own text handed over instead of copied again.
std::string TextOf(const platform::DbStatement& q, int column) {
  platform::DbValue v = q.GetValue(column);
  return v.type() == platform::DbValue::Type::Text ? std::move(v.SetTextInPlace()) : v.AsText();
}

// A number column as ShukeiNumber reads its text; an integer stored as one is taken as it is
// (its text would read back the same).
std::int64_t NumberOf(const platform::DbStatement& q, int column) {
  const platform::DbValue v = q.GetValue(column);
  return v.type() == platform::DbValue::Type::Integer ? v.IntegerValue() : ShukeiNumber<std::int64_t>(v.AsText());
}

std::string TwoDigits(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.2d", n);
  return buffer;
}

}  // namespace

// ---- Stage timer -----------------------------------------------------------------------------

void TShukeiStageTimer::Reset() {
  totals_.fill(std::chrono::nanoseconds{0});
  stage_ = 0;
  started_ = {};
}

// The range is checked even when the timer is off. Only one stage is held at a time, so a second
// Start before Stop drops the time of the first; stages must not be nested.
void TShukeiStageTimer::Start(int stage) {
  if (stage < 0 || stage >= kStages) throw std::out_of_range("range error");
  if (!enabled_) return;
  stage_ = stage;
  started_ = std::chrono::steady_clock::now();
}

void TShukeiStageTimer::Stop() {
  if (enabled_) totals_[static_cast<std::size_t>(stage_)] += std::chrono::steady_clock::now() - started_;
}

std::string TShukeiStageTimer::Format(std::chrono::nanoseconds d) {
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  char buffer[32];
  // Minutes are not folded into hours: 83456 ms gives 01:23.456, and 3723004 ms gives 62:03.004.
  std::snprintf(buffer, sizeof buffer, "%.2lld:%.2lld.%.3lld", ms / 60000, ms / 1000 % 60, ms % 1000);
  return buffer;
}

// ---- The run ---------------------------------------------------------------------------------

std::size_t TShukeiAll::TripleHash::operator()(const Triple& t) const noexcept {
  // The shifts of the running value make the order of the three numbers count, so the same numbers
  // in other generations do not simply cancel out.
  std::size_t h = std::hash<std::int64_t>{}(t.a);
  h ^= std::hash<std::int64_t>{}(t.b) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  h ^= std::hash<std::int64_t>{}(t.c) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

std::string TShukeiAll::PaddedName(const std::string& name) {
  std::string cut = CutSjisBytes(name, 18);
  std::string sjis;
  // The conversion is needed only to measure the width: padding is counted in Shift-JIS bytes,
  // while the text returned stays UTF-8. Five full-width characters take 10 bytes and get 8
  // blanks. A name that cannot be converted becomes 18 blanks.
  if (!platform::TryConvert(cut, platform::Encoding::Utf8, platform::Encoding::Cp932, sjis)) {
    cut.clear();
    sjis.clear();
  }
  return cut + std::string(sjis.size() < 18 ? 18 - sjis.size() : 0, ' ');
}

void TShukeiAll::LoadHorses(bool central, TShukeiProgress& progress) {
  const char* process = central ? "SelectUMInfo" : "SetKettoInfoNAR";
  try {
    platform::DbStatement q = dmdKV->qryHorse.Prepare(central ? kUMQuery : kNUQuery);
    while (q.Step()) {
      _KyosobaMasterInfo h;
      h.KettoTorokuNo = q.GetInt32(0);
      h.Bamei = TextOf(q, 1);
      h.HanshokuNoF = NumberOf(q, 2);
      h.HanshokuNoFF = NumberOf(q, 3);
      h.HanshokuNoMF = NumberOf(q, 4);
      h.HanshokuNoFFF = NumberOf(q, 5);
      h.HanshokuNoMFF = NumberOf(q, 6);
      h.BameiF = TextOf(q, 7);
      h.BameiMF = TextOf(q, 8);
      // Columns 9 and 10 exist only in the UM query; the NU query ends at column 8.
      if (central) {
        h.KeitoID = TextOf(q, 9);
        h.KeitoName = TextOf(q, 10);
      }
      horses_.push_back(std::move(h));
    }
  } catch (const std::exception& e) {
    // The cache keeps what was read; the run goes on.
    LogShukeiFailure(progress, process, e);
  }
  // Runs after a failed read too, because the slot search needs a table that is not empty. From
  // here on horses_ must not grow: the sire references point at strings inside its records, and a
  // reallocation would leave them dangling.
  IndexHorses();
}

namespace {

std::size_t HorseHome(std::int32_t kettoNo, std::size_t mask) {
  // The cast to unsigned keeps a negative number from being sign-extended. The shift then folds
  // high bits of the product into the low ones, which are all that the mask keeps.
  std::uint64_t h = static_cast<std::uint32_t>(kettoNo) * 0x9e3779b97f4a7c15ULL;
  h ^= h >> 29;
  return static_cast<std::size_t>(h) & mask;
}

}  // namespace

std::size_t TShukeiAll::SireKeyHash::operator()(const std::pair<std::int64_t, std::string_view>& k) const noexcept {
  return std::hash<std::string_view>{}(k.second) ^ (static_cast<std::size_t>(k.first) * 0x9e3779b97f4a7c15ULL);
}

std::size_t TShukeiAll::LineKeyHash::operator()(const std::pair<std::string_view, std::string_view>& k) const noexcept {
  return std::hash<std::string_view>{}(k.first) * 31 ^ std::hash<std::string_view>{}(k.second);
}

std::int32_t TShukeiAll::SireRefOf(std::int64_t number, const std::string& name) {
  // Number and name together form the key, so one number spelled with two names gives two
  // references. The key views the caller's string and the entry keeps its address, so the name
  // must be one stored in horses_, not a temporary. The value offered is the size before the push,
  // which is the index of the new entry.
  const auto [it, added] = sireRefs_.try_emplace({number, name}, static_cast<std::int32_t>(sires_.size()));
  if (added) sires_.push_back({number, &name});
  return it->second;
}

void TShukeiAll::IndexHorses() {
  // At most two thirds full: a search ends after a few slots of the same cache line.
  const std::size_t size = std::bit_ceil(horses_.size() + horses_.size() / 2 + 16);
  // The size is a power of two because the search wraps with a mask: 1000 horses ask for 1516
  // slots and get 2048, and an empty cache still gets 16. Some slots are thus left free, without
  // which a search for an unknown number would never end.
  horseSlots_.assign(size, HorseSlot{});
  slotHorses_.assign(size, -1);
  for (std::size_t i = 0; i < horses_.size(); ++i) {
    const _KyosobaMasterInfo& h = horses_[i];
    const std::size_t at = HorseSlotOf(h.KettoTorokuNo);
    HorseSlot& slot = horseSlots_[at];
    if (slot.f >= 0) continue;  // a later record of the same number
    slot.kettoNo = h.KettoTorokuNo;
    slot.f = SireRefOf(h.HanshokuNoF, h.BameiF);
    slot.mf = SireRefOf(h.HanshokuNoMF, h.BameiMF);
    slotHorses_[at] = static_cast<std::int32_t>(i);
  }
}

void TShukeiAll::SetKeitoFromBT(std::int64_t f, std::int64_t ff, std::int64_t fff, Lineage& out) {
  // A sire's line depends on these three numbers only (and on BT and HN, fixed for the run).
  auto [it, added] = lineMemo_.try_emplace(Triple{f, ff, fff});
  if (added) {
    keito_.SetUMKeitoInfo(f, ff, fff);
    it->second = {keito_.KeitoID, keito_.KeitoName};
  }
  // The memo's elements keep their addresses when the map grows, so these pointers stay good while
  // further lines are added, until Run clears the memo.
  out.KeitoID = &it->second.first;
  out.KeitoName = &it->second.second;
}

std::size_t TShukeiAll::HorseSlotOf(std::int32_t kettoNo) const {
  const std::size_t mask = horseSlots_.size() - 1;
  std::size_t at = HorseHome(kettoNo, mask);
  while (horseSlots_[at].f >= 0 && horseSlots_[at].kettoNo != kettoNo) at = (at + 1) & mask;
  return at;
}

void TShukeiAll::FindRows(Ahead& a, bool keito) const {
  // The rows found here only serve WarmRows. Counting searches the tables again, since an earlier
  // runner of the same batch may add a row that is still missing now.
  a.rowF = a.rowMF = a.rowKeito = -1;
  const HorseSlot& slot = horseSlots_[a.slot];
  if (slot.f < 0) return;
  a.rowF = kettoF_.RowOf(a.keyNo, sires_[static_cast<std::size_t>(slot.f)].number);
  a.rowMF = kettoMF_.RowOf(a.keyNo, sires_[static_cast<std::size_t>(slot.mf)].number);
  if (keito && slot.line >= 0) a.rowKeito = keitoF_.RowOf(a.keyNo, lines_[static_cast<std::size_t>(slot.line)].no);
}

void TShukeiAll::WarmRows(const Ahead& a, bool keito) {
  warm_ += kettoF_.RunsOf(a.rowF) + kettoMF_.RunsOf(a.rowMF) + keitoF_.RunsOf(a.rowKeito);
  const HorseSlot& slot = horseSlots_[a.slot];
  if (keito && slot.f >= 0 && slot.line < 0) {
    // The horse's first run: its record is read for its line.
    const _KyosobaMasterInfo& h = horses_[static_cast<std::size_t>(slotHorses_[a.slot])];
    warm_ += static_cast<std::int64_t>(h.KeitoID.size()) + h.HanshokuNoFF;
  }
}

TShukeiAll::Lineage TShukeiAll::FindKetto(std::size_t at, bool central, bool keito) {
  Lineage out;
  HorseSlot& slot = horseSlots_[at];
  // A horse not in the cache leaves both numbers at 0, which Scan reports as missing lineage.
  if (slot.f < 0) return out;
  const SireRef& f = sires_[static_cast<std::size_t>(slot.f)];
  const SireRef& mf = sires_[static_cast<std::size_t>(slot.mf)];
  out.F = f.number;
  out.NameF = f.name;
  out.MF = mf.number;
  out.NameMF = mf.name;
  if (!keito) return out;
  timer_.Start(kStageKeito);
  // A horse's line is looked up once: `central` is the same for every runner of a run's area
  // (and only central horses have a line of their own).
  if (slot.line < 0) {
    const _KyosobaMasterInfo& h = horses_[static_cast<std::size_t>(slotHorses_[at])];
    Lineage found;
    if (central && !h.KeitoID.empty()) {
      found.KeitoID = &h.KeitoID;
      found.KeitoName = &h.KeitoName;
    } else {
      SetKeitoFromBT(h.HanshokuNoF, h.HanshokuNoFF, h.HanshokuNoFFF, found);
    }
    const auto [it, added] =
        lineRefs_.try_emplace({*found.KeitoID, *found.KeitoName}, static_cast<std::int32_t>(lines_.size()));
    // Lines are told apart by ID and name, but numbered by ID alone: two names under one ID make
    // two entries here that share one number, and so are looked up in the sire-line table by the
    // same number.
    if (added) {
      const std::int32_t no =
          keitoNumbers_.try_emplace(*found.KeitoID, static_cast<std::int32_t>(keitoNumbers_.size())).first->second;
      lines_.push_back({found.KeitoID, found.KeitoName, no});
    }
    slot.line = it->second;
  }
  const LineRef& line = lines_[static_cast<std::size_t>(slot.line)];
  out.KeitoID = line.id;
  out.KeitoName = line.name;
  out.KeitoNo = line.no;
  timer_.Stop();
  return out;
}

std::int32_t TShukeiAll::KeyNumber(ShukeiKey key) {
  // The tuple copies the key's fields, so the key can still be moved into keys_ afterwards. Its
  // number is its index there.
  const auto [it, added] = keyNumbers_.try_emplace({key.CourseKey, key.TrackKey, key.KyoriKey, key.BabaKey},
                                                   static_cast<std::int32_t>(keys_.size()));
  if (added) keys_.push_back(std::move(key));
  return it->second;
}

int TShukeiAll::Run(const TShukeiCondition& c, TShukeiProgress& progress) {
  const auto started = std::chrono::steady_clock::now();
  debug_.clear();
  kettoF_.Clear();
  kettoMF_.Clear();
  keitoF_.Clear();
  // The horse cache, the line memo and the lists and maps that point into them are emptied
  // together; an entry kept from the last run would refer to freed text.
  horses_.clear();
  horseSlots_.clear();
  slotHorses_.clear();
  sires_.clear();
  sireRefs_.clear();
  lines_.clear();
  lineRefs_.clear();
  keitoNumbers_.clear();
  keyNumbers_.clear();
  keys_.clear();
  lineMemo_.clear();
  keito_.BTCache.clear();
  timer_.Reset();
  timer_.Enable(c.OperatorMode);
  canceled_ = false;
  rowCount_ = rowsRead_ = 0;

  progress.Start("検索を開始します", true, true);
  if (c.Keito) {
    timer_.Start(kStageKeitoCache);
    keito_.SetKeitoInfo();  // logs its own failure ("SetKeitoInfo") and keeps what it read
    timer_.Stop();
  }
  timer_.Start(kStageHorseCache);
  LoadHorses(c.Central, progress);
  timer_.Stop();

  const int result = Scan(c, progress);
  // Also after a cancel or a failure: the tables keep what was counted, names included.
  kettoF_.TakeNames();
  kettoMF_.TakeNames();
  keitoF_.TakeNames();
  runTime_ = std::chrono::steady_clock::now() - started;
  return result;
}

int TShukeiAll::Scan(const TShukeiCondition& c, TShukeiProgress& progress) {
  try {
    TShukeiRunnerQuery query(c.Central ? TShukeiRunnerQuery::Area::Central : TShukeiRunnerQuery::Area::Local, c.From,
                             c.To);
    rowCount_ = query.Count();
    progress.Start("処理中です", true, true);
    progress.SetMax(rowCount_);
    progress.SetPosition(0);
    progress.AddMemo("対象頭数：" + std::to_string(rowCount_));

    std::string line2;
    // The callback reads the counter and the day line when it fires, so the window shows the row
    // being counted, not the rows read ahead.
    platform::RunPace pace([&] {
      progress.SetPosition(rowsRead_);
      progress.SetMessage2(line2);
    });
    TShukeiPayouts payouts;
    const bool operatorMode = c.OperatorMode;

    // The rows are read a few ahead and their horses, and the horses' rows in the tables, looked
    // up together: the lookups do not depend on one another, so the processor waits for their
    // memory once for the batch rather than once per runner. Then the rows are counted one by
    // one, in the order read; a row that could not be read fails the run after the rows before
    // it are counted, as it would without the batch.
    std::array<Ahead, kReadAhead> ahead;
    TShukeiRunnerRow last;  // the row read last: the next row continues it
    // Kept across batches because a key is made only at a race's first row. If a race starts at
    // the eleventh row of a batch, its runners from the seventh on fall in the next batch and
    // still need this number.
    std::int32_t keyNo = 0;
    std::exception_ptr readFailure;
    for (bool more = true; more;) {
      std::size_t n = 0;
      timer_.Start(kStageNextRow);
      try {
        for (; n < kReadAhead; ++n) {
          // Next continues the row before it, so each slot starts as a copy of that row, the first
          // one from the last row of the previous batch.
          ahead[n].row = n == 0 ? last : ahead[n - 1].row;
          if (!query.Next(ahead[n].row)) break;
        }
      } catch (const std::exception&) {
        // n still counts only the rows read completely, so the row that failed is never counted.
        readFailure = std::current_exception();
      }
      timer_.Stop();
      if (n < kReadAhead) more = false;
      if (n > 0) last = ahead[n - 1].row;
      for (std::size_t i = 0; i < n; ++i) {
        const TShukeiRunnerRow& row = ahead[i].row;
        if (row.newRace) {
          keyNo = KeyNumber(MakeShukeiKey(*Config, c.Method, c.BabaBetsu, row.course, row.track, row.kyori, row.BabaCode()));
        }
        ahead[i].keyNo = keyNo;
        ahead[i].slot = HorseSlotOf(row.kettoNo);
      }
      // Each step's reads depend on the step before, not on the other rows.
      for (std::size_t i = 0; i < n; ++i) FindRows(ahead[i], c.Keito);
      for (std::size_t i = 0; i < n; ++i) WarmRows(ahead[i], c.Keito);

      for (std::size_t i = 0; i < n; ++i) {
        const TShukeiRunnerRow& row = ahead[i].row;
        const std::int32_t rowKey = ahead[i].keyNo;
        if (progress.IsCanceled()) {
          canceled_ = true;
          platform::ShowInformation("集計をキャンセルします。");
          progress.HideCancel();
          progress.SetMessage1("集計した分の表示処理中");
          more = false;
          // A cancel outranks a read failure waiting behind it: the rest of the batch is dropped
          // and the run ends as done.
          readFailure = nullptr;
          break;
        }
        // Set while counting rather than while reading, so that messages name the day and course
        // of the row at hand.
        if (row.newRace) line2 = ShukeiDayLine(row.date, row.course);
        ++rowsRead_;
        pace.Tick();
        const int place = row.Place();
        // A negative place drops the row, though it is already in rowsRead_. A place of 0 goes on:
        // its missing lineage is still reported, but it adds no run.
        if (place < 0) continue;
        if (row.kettoNo == 0) {
          progress.AddMemo("血統番号なし！" + line2 + TwoDigits(row.raceNo) + "R " + TwoDigits(row.umaban) + "番");
        }
        const bool centralHorse = ShukeiNumber<std::int64_t>(row.course) <= 10;
        // With sire lines on, FindKetto times its own stage, and the timer cannot hold two at
        // once.
        if (!c.Keito) timer_.Start(kStageLineage);
        const Lineage lineage = FindKetto(ahead[i].slot, centralHorse, c.Keito);
        if (!c.Keito) timer_.Stop();
        const auto debugLine = [&](const char* head) {
          return std::string(head) + line2 + TwoDigits(row.raceNo) + "R " + TwoDigits(row.umaban) + "番／血番：" +
                 std::to_string(row.kettoNo) + "／馬名：" + PaddedName(query.Bamei(row)) + "／父番号：" +
                 std::to_string(lineage.F) + "／母父番号：" + std::to_string(lineage.MF) + "／";
        };
        // Only a horse with neither number is skipped. With one of them known the run counts in
        // both tables, the unknown side under number 0.
        if (lineage.F == 0 && lineage.MF == 0) {
          debug_.push_back(debugLine("血統情報なし："));
          continue;
        }
        timer_.Start(kStagePayout);
        payouts.For(row);
        const std::int32_t tan = payouts.Tan(row.umaban);
        const std::int32_t fuku = payouts.Fuku(row.umaban);
        timer_.Stop();
        const double value = operatorMode ? NormalizeChakujun(place, row.runners) : place;
        // The reference stays valid because keys are added only while a batch is prepared, never
        // while it is counted.
        const ShukeiKey& key = keys_[static_cast<std::size_t>(rowKey)];
        if (place > 0) {
          CheckShukeiPlace(place, line2, row.raceNo, row.umaban);
          timer_.Start(kStageAddF);
          kettoF_.Find(rowKey, key, lineage.F, lineage.F, *lineage.NameF).AddRun(place, value, tan, fuku);
          timer_.Stop();
          timer_.Start(kStageAddMF);
          kettoMF_.Find(rowKey, key, lineage.MF, lineage.MF, *lineage.NameMF).AddRun(place, value, tan, fuku);
          timer_.Stop();
        }
        if (c.Keito) {
          // By now the run is already in the sire and dam-sire tables; a missing line keeps it out
          // of the sire-line table only.
          if (lineage.KeitoID->empty()) {
            debug_.push_back(debugLine("系統情報なし："));
          } else if (place > 0) {
            timer_.Start(kStageAddKeito);
            keitoF_.Find(rowKey, key, lineage.KeitoNo, *lineage.KeitoID, *lineage.KeitoName).AddRun(place, value, tan, fuku);
            timer_.Stop();
          }
        }
      }
    }
    // Thrown again only after the loop, so the rows before the failure are in the tables when the
    // handler below logs it and answers kFailed.
    if (readFailure) std::rethrow_exception(readFailure);
    pace.Flush();
    progress.AddMemo("");
    progress.AddMemo("集計処理が終わりました。");
    return kDone;
  } catch (const std::exception& e) {
    LogShukeiFailure(progress, "一括集計", e);
    return kFailed;
  }
}
