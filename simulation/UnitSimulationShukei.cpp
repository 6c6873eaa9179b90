/*
 * Collects one record for each runner handed over by a simulation run, groups the records by two
 * chosen keys and turns the groups into rates, grid rows and export lines. TSimShukeiTargets::Add
 * stores the runners with the values their race has loaded, plus a stamp per race; Complete later
 * uses the stamps to read value groups the run left out, and held_ remembers which groups are
 * present. SummarizeShukei then builds the rows, so Complete has to come before it when a key
 * needs a group that is not held. The grid functions expect SetupShukeiGrid first, then one append
 * per row, then the sort. The period functions at the end compare the tally's dates with those of
 * the simulation.
 */
#include "simulation/UnitSimulationShukei.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "core/ClassConfig.h"
#include "core/ClassConfigShukei.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "core/jString.h"
#include "platform/LargePages.h"
#include "race/ClassRace.h"
#include "race/UnitRaceQuery.h"
#include "simulation/ClassSimulationRun.h"
#include "simulation/UnitKaimeJoken.h"

namespace {

std::string Num(std::int64_t v) { return std::to_string(v); }

std::string Pad2(std::int64_t v) {
  // At least two digits, so that codes below 100 line up as text: 7 becomes "07" and 12 stays
  // "12", while 105 keeps its three digits.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2lld", static_cast<long long>(v));
  return buf;
}

std::int32_t Trunc(double v) {
  // Converting a NaN, an infinity or a value beyond the 32-bit range to an integer is undefined in
  // C++, so these become 0. Other values are cut toward zero: 12.9 gives 12.
  if (!std::isfinite(v) || std::fabs(v) > 2147483647.0) return 0;
  return static_cast<std::int32_t>(std::trunc(v));
}

// A whole number as typed, or nothing (also for "12.5").
std::optional<std::int64_t> WholeNumber(const std::string& text) {
  std::int64_t v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  // from_chars does not accept a leading plus, so one is stepped over. A lone "+" then leaves
  // nothing to read and gives no value, as does text with blanks around the number.
  if (b != e && *b == '+') ++b;
  const auto r = std::from_chars(b, e, v);
  if (b == e || r.ec != std::errc{} || r.ptr != e) return std::nullopt;
  return v;
}

std::string RemoveAll(std::string s, const std::string& what) {
  // Each search starts again at the front, so a match formed by an erasure goes too. `what` must
  // not be empty: an empty text is found at 0 every time and the loop would not end.
  for (std::size_t at; (at = s.find(what)) != std::string::npos;) s.erase(at, what.size());
  return s;
}

std::int32_t KyoriKubun(int level, std::int32_t kyori) {
  // Without a configuration the distance itself serves as its own group.
  return Config != nullptr ? Config->GetKyoriKubunCode(level, kyori) : kyori;
}

}  // namespace

// Key1Of compares against these exact texts, so a change of wording has to be made in both places.
// The first item matches none of its branches and puts all targets under one empty code.
const std::vector<std::string>& ShukeiKey1Items() {
  static const std::vector<std::string> items = {"指定なし", "競馬場",     "競馬場トラック", "コースこまかく", "コースざっくり",
                                                 "競走種別", "競走条件",   "重量種別",       "頭数",           "馬場状態"};
  return items;
}

// Key2Of and ShukeiValuesOfKey compare against these texts. An item missing from the first would
// no longer split the rows; one missing from the second would report that it needs no extra
// values.
const std::vector<std::string>& ShukeiKey2Items() {
  static const std::vector<std::string> items = {
      "指定なし",       "父",           "母父",           "単勝人気",         "性別",
      "馬齢",           "枠番",         "馬番",           "前走着順",         "前走４角",
      "タイム型順位",   "対戦型順位",   "対戦型スコア",   "カスタム指数",     "カスタム指数順位",
      "馬王Ｚ（得点）", "馬王Ｚ（得点）順位", "馬王Ｚ（タイム指数）", "馬王Ｚ（タイム指数）順位", "MORVENA2指数",
      "MORVENA2指数順位", "ゾラン指数", "ゾラン指数順位", "ＰＬＸ指数",     "ＰＬＸ指数順位",
      "ＱＸＩ指数",     "ＱＸＩ指数順位", "生産者"};
  return items;
}

const std::vector<std::string>& ShukeiKeyNameTable() {
  static const std::vector<std::string> names = {
      "中央", "地方", "札幌", "函館", "福島", "新潟", "東京", "中山", "中京", "京都", "阪神", "小倉", "門別", "盛岡", "水沢",
      "浦和", "船橋", "大井", "川崎", "金沢", "笠松", "名古屋", "園田", "姫路", "高知", "佐賀", "芝", "ダート", "障害"};
  return names;
}

namespace {

// The parts of a target, each from the race model's values as one load left them.

// What every runner of the race shares; the local class of the race's class name is in `narClass`.
void TakeRace(_SimTaishoRec& t, const TRace& race, const std::string& narClass) {
  t.KeibajoCode = race.KeibajoCode;
  t.TrackCode = race.TrackCode;
  t.Kyori = race.Kyori;
  t.SyubetuCode = race.ShubetsuCode;
  t.JuryoCode = race.JuryoCode;
  t.JokenCode = race.JokenCode;
  t.NARClass = narClass;
  t.ShussoTosu = race.ShussoTosu;
  // The codes compare as text, which agrees with number order while they have two digits. From
  // "80" up, the record keeps its default going.
  if (race.KeibajoCode < std::string("80")) t.BabaCode = race.BabaCode;
}

// The entry and the past run: loaded by every run.
void TakeEntry(_SimTaishoRec& t, const _MemberInfo& m, int umaban, bool zenso) {
  t.Wakuban = m.Wakuban;
  t.Umaban = static_cast<std::uint8_t>(umaban);
  t.Bamei = m.Bamei;
  t.SexCode = m.SeibetsuCode;
  t.Barei = m.Barei;
  t.TanshoNinki = m.Ninki;
  // Without `zenso` or without a past run both fields keep their defaults. The first element of
  // Kako is the run that counts as the previous one.
  if (zenso && !m.Kako.empty()) {
    t.ZensoChakujun = m.Kako[0].Chakujun;
    t.Zenso4Corner = m.Kako[0].Corner4;
  }
}

void TakePedigree(_SimTaishoRec& t, const _MemberInfo& m) {
  // Complete writes these same six fields from the horse table; a field added here needs its
  // counterpart there.
  t.FHanshokuNum = m.ChichiHanshoku;
  t.MFHanshokuNum = m.HahaChichiHanshoku;
  t.FBamei = m.ChichiName;
  t.MFBamei = m.HahaChichiName;
  t.BreederCode = m.SeisanshaCode;
  t.BreederName = m.SeisanshaName;
}

void TakeMining(_SimTaishoRec& t, const TRace& race, const _MemberInfo& m) {
  // A loaded mark of 0 leaves the record's defaults in place. The two kinds have separate marks,
  // so one can be present without the other.
  if (race.DmLoaded != 0) t.MingTimeRank = m.DmRank;
  if (race.TmLoaded != 0) {
    t.MingTaisenScore = Trunc(m.TmValue);
    t.MingTaisenRank = m.TmRank;
  }
}

void TakeCustom(_SimTaishoRec& t, const _MemberInfo& m) {
  // No loaded mark is tested here, unlike the mining and index values: whatever the entry holds is
  // copied.
  t.CustomSisu = Trunc(m.MatomeSisu);
  t.CustomSisuRank = m.MatomeSisuRank;
}

// 馬王Ｚ（得点）, 馬王Ｚ（タイム指数）, MORVENA2指数, ゾラン指数, ＰＬＸ指数, ＱＸＩ指数 (i = 0 .. 5).
void TakeIndex(_SimTaishoRec& t, const TRace& race, const _MemberInfo& m, std::size_t i) {
  // The position i means the same index in these three arrays, in the name tables of
  // ShukeiValuesOfKey and Key2Of, in the loader table of Complete and in the bit kShukeiIndex0 <<
  // i. Reordering one of them alone would file values under the wrong index.
  const std::array<std::uint8_t, 6> loaded = {race.BaoTokLoaded, race.BaoYtsLoaded, race.MvnLoaded,
                                              race.ZrnLoaded,    race.PlxLoaded,    race.QxiLoaded};
  if (loaded[i] == 0) return;
  const std::array<double, 6> values = {m.BaoTok, m.BaoYts, m.Mvn, m.Zrn, m.Plx, m.Qxi};
  const std::array<std::int32_t, 6> ranks = {m.BaoTokRank, m.BaoYtsRank, m.MvnRank, m.ZrnRank, m.PlxRank, m.QxiRank};
  t.Sisu[i] = Trunc(values[i]);
  t.SisuRank[i] = ranks[i];
}

void TakeResult(_SimTaishoRec& t, int chakujun, std::int32_t tan, std::int32_t fuku) {
  t.Chakujun = static_cast<std::uint8_t>(chakujun);
  t.TanHaraimodoshi = tan;
  t.FukuHaraimodoshi = fuku;
}

// Guards each use of Member by runner number here: entries are addressed from 1, so 0 and numbers
// above kMaxUma must be turned away first.
bool RunnerNumber(int umaban) { return umaban >= 1 && umaban <= kMaxUma; }

}  // namespace

// Builds a single record without any collection behind it, from the same parts as
// TSimShukeiTargets::Add. Only values already loaded into the race are taken, and the horse's
// registration number is not stored.
_SimTaishoRec MakeShukeiTaisho(const TRace& race, int umaban, int chakujun, bool zenso, std::int32_t tan,
                               std::int32_t fuku) {
  _SimTaishoRec t;
  TakeRace(t, race, NARJokenToClass(race.JokenName));
  // A number outside the range yields the race's values alone; even the finish and payouts passed
  // in are left out.
  if (!RunnerNumber(umaban)) return t;
  const _MemberInfo& m = race.Member[static_cast<std::size_t>(umaban)];
  TakeEntry(t, m, umaban, zenso);
  TakePedigree(t, m);
  TakeMining(t, race, m);
  for (std::size_t i = 0; i < 6; ++i) TakeIndex(t, race, m, i);
  TakeCustom(t, m);
  TakeResult(t, chakujun, tan, fuku);
  return t;
}

// Gives the bit of the value group a key depends on, in the form Complete expects. The result is 0
// for keys such as 枠番 that need no optional group.
std::uint32_t ShukeiValuesOfKey(const std::string& key2) {
  if (key2 == "父" || key2 == "母父" || key2 == "生産者") return kShukeiPedigree;
  if (key2 == "タイム型順位" || key2 == "対戦型順位" || key2 == "対戦型スコア") return kShukeiMining;
  if (key2 == "カスタム指数" || key2 == "カスタム指数順位") return kShukeiCustom;
  static const std::array<const char*, 6> sisu = {"馬王Ｚ（得点）", "馬王Ｚ（タイム指数）", "MORVENA2指数",
                                                  "ゾラン指数",     "ＰＬＸ指数",           "ＱＸＩ指数"};
  // An index and its rank share one bit, as one load supplies both: "ゾラン指数" and "ゾラン指数順位" both
  // match at i = 3 and give kShukeiIndex0 << 3.
  for (std::size_t i = 0; i < sisu.size(); ++i)
    if (key2 == sisu[i] || key2 == std::string(sisu[i]) + "順位") return kShukeiIndex0 << i;
  return 0;
}

// Translates a run's load switches into the same bits. The six indices hang on a single switch, so
// they are reported together.
std::uint32_t ShukeiValuesLoadedBy(const TSimLoadNeeds& needs) {
  std::uint32_t groups = 0;
  if (needs.UmaInfo) groups |= kShukeiPedigree;
  if (needs.Mining) groups |= kShukeiMining;
  if (needs.SisuFWS) groups |= kShukeiCustom;
  if (needs.OtherSisu) groups |= kShukeiAllIndices;
  return groups;
}

void TSimShukeiTargets::Clear() {
  targets_.clear();
  races_.clear();
  narClasses_.clear();
  // An empty collection counts as holding all groups, so Complete returns at once until held_ is
  // set to less.
  held_ = kShukeiAllValues;
}

void TSimShukeiTargets::Grow() {
  // A period of years collects a hundred thousand targets and more, tens of megabytes touched for
  // the first time during the run: in small pages each first touch is a fault, which costs more
  // than filling the target. The larger store is asked for in large pages before anything is
  // written to it (the moved targets included); the request is a hint that may be ignored.
  std::vector<_SimTaishoRec> grown;
  // Capacity goes from nothing to 4096, then doubles to 8192 and so on, which keeps the moves
  // rare.
  grown.reserve(std::max<std::size_t>(4096, targets_.capacity() * 2));
  platform::AdviseLargePages(grown.data(), grown.capacity() * sizeof(_SimTaishoRec));
  std::move(targets_.begin(), targets_.end(), std::back_inserter(grown));
  // The old store leaves with `grown` at the end of the function. References into targets_ taken
  // before this call are no longer valid.
  targets_.swap(grown);
}

// Only the newest stamp is compared, so a race whose runners arrive in two separate stretches gets
// two stamps. Each stamp covers the unbroken range of targets_ from First over Count elements, and
// Complete walks these ranges.
void TSimShukeiTargets::Add(const TRace& race, int umaban, int chakujun, bool zenso, std::int32_t tan,
                            std::int32_t fuku) {
  // The runners of a race come together: the race's part and its key are made at its first.
  if (races_.empty() || races_.back().RaceNo != race.RaceNo || races_.back().Date != race.KaisaiDate ||
      races_.back().Course != race.KeibajoCode) {
    RaceStamp s;
    s.Date = race.KaisaiDate;
    s.Course = race.KeibajoCode;
    s.RaceNo = race.RaceNo;
    s.TorokuTosu = race.TorokuTosu;
    for (int h = 1; h <= race.EntryCount(); ++h)
      if (race.Member[static_cast<std::size_t>(h)].Torikeshi != 0) s.Scratched |= 1u << h;
    // Course numbers up to 10 count as central, and so does a code that cannot be read, which
    // becomes 0. The mark later picks the horse table and decides whether mining values are read.
    s.Central = ReadJokenInteger(race.KeibajoCode).value_or(0) <= 10;
    // Taken before this runner is appended, so it is the position the first target of the race
    // will get.
    s.First = targets_.size();
    races_.push_back(std::move(s));
    // A period has few class names: each is turned into its local class once.
    auto known = narClasses_.find(race.JokenName);
    if (known == narClasses_.end()) known = narClasses_.emplace(race.JokenName, NARJokenToClass(race.JokenName)).first;
    // A fresh record, so nothing of the previous race stays in the part that is copied for each
    // runner.
    racePart_ = _SimTaishoRec{};
    TakeRace(racePart_, race, known->second);
  }
  // Growing here rather than leaving it to push_back keeps the page advice in effect; push_back
  // then finds room and does not reallocate.
  if (targets_.size() == targets_.capacity()) Grow();
  targets_.push_back(racePart_);
  // Counted before the runner number is tested, because the target is already in the list.
  // Otherwise the ranges of the stamps would no longer match targets_.
  ++races_.back().Count;
  _SimTaishoRec& t = targets_.back();
  if (!RunnerNumber(umaban)) return;
  const _MemberInfo& m = race.Member[static_cast<std::size_t>(umaban)];
  TakeEntry(t, m, umaban, zenso);
  // The key by which Complete finds the horse's pedigree; a target with 0 here is passed over
  // there.
  t.KettoTorokuBango = m.KettoTorokuBango;
  // The values of the groups the run loaded; the others are read by Complete.
  TakePedigree(t, m);
  TakeMining(t, race, m);
  for (std::size_t i = 0; i < 6; ++i) TakeIndex(t, race, m, i);
  TakeCustom(t, m);
  TakeResult(t, chakujun, tan, fuku);
}

namespace {

// The pedigree values of a horse record, as TRace::LoadUmaInfo puts them into a runner's entry.
struct Pedigree {
  std::int64_t Sire = 0, DamSire = 0;
  std::string SireName, DamSireName, BreederCode, BreederName;
};

// The records of `horses` (sorted) in the central (UM) or local (NU) horse table into `out`,
// `step` after every few hundred. Only the six columns are read, under one read scope for many
// horses, with the race model's conversions of them; a horse without a record keeps the empty
// values, as a runner does.
void ReadPedigrees(bool central, const std::vector<std::int64_t>& horses, std::vector<Pedigree>& out,
                   const std::function<void()>& step) {
  // out[k] belongs to horses[k]. It gets its full size even when there is no database, because
  // Complete indexes it without a check.
  out.assign(horses.size(), Pedigree{});
  if (horses.empty() || dmdKV == nullptr) return;
  platform::DbStatement record = dmdKV->conHorse.Prepare(
      std::string("SELECT 繁殖登録番号父, 馬名父, 繁殖登録番号母父, 馬名母父, 生産者コード, 生産者名法人格無 FROM ") +
      (central ? "UM" : "NU") + " WHERE 血統登録番号 = ?1");
  // A number column that holds text makes the conversion throw; catching it here costs that one
  // value and keeps the rest of the record.
  const auto int64Or0 = [&record](int column) -> std::int64_t {
    try {
      return record.GetValue(column).AsInt64();
    } catch (const platform::DbError&) {
      return 0;  // a stored number that is text
    }
  };
  // Complete works out its progress total with the same block size, so both have to change
  // together.
  constexpr std::size_t kPerScope = 256;
  for (std::size_t first = 0; first < horses.size(); first += kPerScope) {
    {
      // The scope ends with each block, before `step` is called, so the callback does not run
      // inside it.
      platform::DbReadScope scope(dmdKV->conHorse);
      for (std::size_t k = first; k < std::min(horses.size(), first + kPerScope); ++k) {
        try {
          record.Bind(1, platform::DbValue(horses[k]));
          if (!record.Step()) continue;
          Pedigree p;
          p.Sire = int64Or0(0);
          p.SireName = TrimText(record.GetValue(1).AsText());
          p.DamSire = int64Or0(2);
          p.DamSireName = TrimText(record.GetValue(3).AsText());
          char code[16];
          // Eight digits with leading zeros: 1234 becomes "00001234".
          std::snprintf(code, sizeof code, "%.8d", record.GetValue(4).AsInt32());
          p.BreederCode = code;
          p.BreederName = record.GetValue(5).AsText();
          record.Reset();
          // Stored only after all the columns were read, so a failure midway leaves the horse with
          // empty values rather than half a record.
          out[k] = std::move(p);
        } catch (const std::exception& e) {
          // The statement must be ready for the next Bind; the error is logged with the horse's
          // number and the loop goes on with the next one.
          record.Reset();
          if (ErrorLog != nullptr)
            ErrorLog->WriteErrorQuiet(-999, "馬券購入シミュレーション - 集計", e.what(),
                                      "血統登録番号 = " + std::to_string(horses[k]));
        }
      }
    }
    if (step) step();
  }
}

}  // namespace

void TSimShukeiTargets::Complete(std::uint32_t groups, const std::function<void(int done, int count)>& step) {
  // Drops unknown bits and groups already present. Asking twice for the same group therefore reads
  // nothing the second time and makes no progress call.
  groups &= kShukeiAllValues & ~held_;
  if (groups == 0) return;
  const bool pedigree = (groups & kShukeiPedigree) != 0;
  // The pedigree is read per horse, all other groups per race, hence the two separate passes.
  const std::uint32_t perRace = groups & ~kShukeiPedigree;

  // The horses of the targets, each once: central and local horses are in different tables.
  std::vector<std::int64_t> horses[2];
  if (pedigree) {
    for (const RaceStamp& s : races_) {
      for (std::size_t i = s.First; i < s.First + s.Count; ++i)
        if (targets_[i].KettoTorokuBango != 0 && RunnerNumber(targets_[i].Umaban))
          horses[s.Central ? 0 : 1].push_back(targets_[i].KettoTorokuBango);
    }
    // In number order the seeks walk the table's index forward.
    for (auto& list : horses) {
      std::sort(list.begin(), list.end());
      // unique removes only neighbouring duplicates, so it needs the sort above; the binary search
      // further down relies on the same order.
      list.erase(std::unique(list.begin(), list.end()), list.end());
    }
  }
  const auto steps = [](std::size_t n) { return static_cast<int>((n + 255) / 256); };
  // For example 600 central horses make 3 blocks, 100 local ones 1, and 36 races add 36 when day
  // files are needed: 40 steps in all.
  const int count = steps(horses[0].size()) + steps(horses[1].size()) + (perRace != 0 ? static_cast<int>(races_.size()) : 0);
  int done = 0;
  const auto stepped = [&] {
    if (step) step(++done, count);
  };

  if (pedigree) {
    std::vector<Pedigree> read[2];
    for (int area = 0; area < 2; ++area) ReadPedigrees(area == 0, horses[area], read[area], stepped);
    for (const RaceStamp& s : races_) {
      const int area = s.Central ? 0 : 1;
      for (std::size_t i = s.First; i < s.First + s.Count; ++i) {
        _SimTaishoRec& t = targets_[i];
        // The same test as when the horses were collected. It has to stay the same, because it
        // guarantees that the search below finds the number and needs no check for the end.
        if (t.KettoTorokuBango == 0 || !RunnerNumber(t.Umaban)) continue;
        const auto at = std::lower_bound(horses[area].begin(), horses[area].end(), t.KettoTorokuBango);
        const Pedigree& p = read[area][static_cast<std::size_t>(at - horses[area].begin())];
        // Written even when the horse has no record; the target then gets zeros and empty names.
        t.FHanshokuNum = p.Sire;
        t.MFHanshokuNum = p.DamSire;
        t.FBamei = p.SireName;
        t.MFBamei = p.DamSireName;
        t.BreederCode = p.BreederCode;
        t.BreederName = p.BreederName;
      }
    }
  }

  // The index and mining day files: each race as the run had it (its key, entries and scratched
  // runners: what those loaders read), a day's files read once.
  if (perRace != 0) {
    // One race object serves for all stamps, so each pass has to overwrite what the previous race
    // left in it.
    TRace race(1, 0);
    race.KeepRunData(true);
    for (const RaceStamp& s : races_) {
      race.SetRaceReset(s.Course, s.RaceNo, s.Date, 0);
      race.TorokuTosu = s.TorokuTosu;
      // Writes 0 as well as 1, undoing the bit mask made in Add: with 40, runners 3 and 5 are
      // marked and the others cleared.
      for (int h = 1; h <= race.EntryCount(); ++h)
        race.Member[static_cast<std::size_t>(h)].Torikeshi = (s.Scratched >> h & 1u) != 0 ? 1 : 0;
      // Hands each target of this race to `take` with its entry in the reloaded race. It has to be
      // called after the load, since it copies what the entry holds at that moment.
      const auto targets = [&](auto&& take) {
        for (std::size_t i = s.First; i < s.First + s.Count; ++i) {
          _SimTaishoRec& t = targets_[i];
          if (RunnerNumber(t.Umaban)) take(t, race.Member[t.Umaban]);
        }
      };
      // An index file that cannot be read costs that index only, as in the run.
      const auto index = [&](int (TRace::*load)()) {
        // The caller goes on to copy after a failure too; for the six indices the loaded mark then
        // decides whether anything is taken.
        try {
          (race.*load)();
        } catch (const std::exception& e) {
          LogSimIndexFailure(e, s.Date, s.Course, s.RaceNo);
        }
      };
      // Targets of local races keep the mining values they have. These two loads run outside the
      // guard above, so an exception from them ends Complete.
      if ((perRace & kShukeiMining) != 0 && s.Central) {
        race.LoadMiningTime();
        race.LoadMiningTaisen();
        targets([&](_SimTaishoRec& t, const _MemberInfo& m) { TakeMining(t, race, m); });
      }
      if ((perRace & kShukeiCustom) != 0) {
        index(&TRace::LoadSisuFWS);
        targets([](_SimTaishoRec& t, const _MemberInfo& m) { TakeCustom(t, m); });
      }
      // Same order as the arrays in TakeIndex, because i selects the loader, the bit and the field
      // alike.
      static constexpr std::array<int (TRace::*)(), 6> kIndexLoads = {&TRace::LoadSisuBAOTOK, &TRace::LoadSisuBAOYTS,
                                                                       &TRace::LoadSisuMVN,    &TRace::LoadSisuZRN,
                                                                       &TRace::LoadSisuPLX,    &TRace::LoadSisuQXI};
      for (std::size_t i = 0; i < kIndexLoads.size(); ++i) {
        if ((perRace & (kShukeiIndex0 << i)) == 0) continue;
        index(kIndexLoads[i]);
        targets([&](_SimTaishoRec& t, const _MemberInfo& m) { TakeIndex(t, race, m, i); });
      }
      // One step per race, whatever number of files was read for it, to agree with the total
      // above.
      stepped();
    }
  }
  // Marked last: if an exception leaves the function earlier, the groups still count as absent and
  // the next call reads them again.
  held_ |= groups;
}

namespace {

void Key1Of(const _SimTaishoRec& t, const std::string& key, std::string& code, std::string& name) {
  // The caller reuses these strings for every target. A key without a branch must leave them
  // empty, not filled with the previous target's values.
  code.clear(), name.clear();
  const auto track = static_cast<std::uint8_t>(t.TrackCode);
  if (key == "競馬場") {
    code = t.KeibajoCode, name = CourseCodeToName(t.KeibajoCode);
  } else if (key == "競馬場トラック") {
    // The code is the course followed by the track type, so course "05" with type 1 gives "051".
    code = t.KeibajoCode + Num(TrackCodeToTrackType(track));
    name = CourseCodeToName(t.KeibajoCode) + TrackCodeToName(track);
  } else if (key == "コースこまかく" || key == "コースざっくり") {
    // Both keys share the branch and differ in the level passed to the grouping calls, 0 for fine
    // and 2 for coarse.
    const int level = key == "コースこまかく" ? 0 : 2;
    const std::string course = CourseGroupCode(level, t.KeibajoCode);
    const int trackPart = TrackGroupCode(level, t.TrackCode);
    const std::int32_t kyori = KyoriKubun(level, t.Kyori);
    code = course + Num(trackPart) + Num(kyori);
    // On the fine level the name comes from the target's own course and track. On the coarse level
    // it comes from the group codes, so that all members of a group show the same name.
    if (level == 0) {
      name = CourseCodeToName(t.KeibajoCode) + "　" + RemoveAll(TrackCodeToDetailName(track), "　") + "　" + KyoriKeyToName(kyori);
    } else {
      name = CourseCodeToName(course) + "　" + TrackCodeToDetailName(static_cast<std::uint8_t>(trackPart)) + "　" +
             KyoriKeyToName(kyori);
    }
  } else if (key == "競走種別") {
    code = Num(t.SyubetuCode), name = ShubetsuCodeToName(t.SyubetuCode);
  } else if (key == "競走条件") {
    // Above course 10 the class text from NARJokenToClass serves as both code and name; up to 10
    // the numeric condition code does.
    if (DecimalTextOr0(t.KeibajoCode) > 10) {
      code = name = t.NARClass;
    } else {
      code = Num(t.JokenCode), name = JokenCodeToName(t.JokenCode);
    }
  } else if (key == "重量種別") {
    code = Num(t.JuryoCode), name = JuryoCodeToName(t.JuryoCode);
  } else if (key == "頭数") {
    code = name = Num(t.ShussoTosu);
  } else if (key == "馬場状態") {
    code = Num(t.BabaCode), name = BabaCodeToName(static_cast<std::uint8_t>(t.BabaCode));
  }
}

// False when the key skips the target.
bool Key2Of(const _SimTaishoRec& t, const std::string& key, std::string& code, std::string& name) {
  code.clear(), name.clear();
  const auto plain = [&](std::int64_t v) { code = name = Num(v); };
  // Returns `keep` so that a branch can fill the texts and decide on skipping in one statement.
  // The code is padded and the name is not: 7 gives "07" and "7".
  const auto padded = [&](std::int64_t v, bool keep) {
    code = Pad2(v), name = Num(v);
    return keep;
  };
  static const std::array<const char*, 6> sisu = {"馬王Ｚ（得点）", "馬王Ｚ（タイム指数）", "MORVENA2指数",
                                                  "ゾラン指数",     "ＰＬＸ指数",           "ＱＸＩ指数"};
  if (key == "父") {
    code = Num(t.FHanshokuNum), name = t.FBamei;
  } else if (key == "母父") {
    code = Num(t.MFHanshokuNum), name = t.MFBamei;
  } else if (key == "性別") {
    code = Num(t.SexCode), name = SexCodeToName(static_cast<std::uint8_t>(t.SexCode));
  } else if (key == "馬齢") {
    plain(t.Barei);
  } else if (key == "枠番") {
    plain(t.Wakuban);
  } else if (key == "馬番") {
    plain(t.Umaban);
  } else if (key == "単勝人気") {
    plain(t.TanshoNinki);
  } else if (key == "前走着順" || key == "前走４角") {
    const std::int32_t v = key == "前走着順" ? t.ZensoChakujun : t.Zenso4Corner;
    plain(v);
    // A 0 stands for no usable previous run, so such runners are left out of the tally rather than
    // grouped under 0.
    return v != 0;
  } else if (key == "タイム型順位") {
    return padded(t.MingTimeRank, t.MingTimeRank != 0);
  } else if (key == "対戦型順位") {
    return padded(t.MingTaisenRank, t.MingTaisenRank != 0);
  } else if (key == "対戦型スコア") {
    return padded(t.MingTaisenScore, t.MingTaisenScore != 0);
  } else if (key == "カスタム指数") {
    // Only a positive value counts here, whereas the score above is skipped just at 0.
    return padded(t.CustomSisu, t.CustomSisu > 0);
  } else if (key == "カスタム指数順位") {
    return padded(t.CustomSisuRank, t.CustomSisuRank != 0);
  } else if (key == "生産者") {
    code = t.BreederCode, name = t.BreederName;
  } else {
    for (std::size_t i = 0; i < sisu.size(); ++i) {
      // The index at position 1 accepts 0 as a value; the other five need more than 0. Ranks are
      // skipped at 0 for all six.
      if (key == sisu[i]) return padded(t.Sisu[i], i == 1 ? t.Sisu[i] >= 0 : t.Sisu[i] > 0);
      if (key == std::string(sisu[i]) + "順位") return padded(t.SisuRank[i], t.SisuRank[i] != 0);
    }
  }
  // A key that matched nothing, such as 指定なし, also ends here: the target is kept under an empty
  // code.
  return true;
}

}  // namespace

std::vector<_SimShukeiRec> SummarizeShukei(const std::vector<_SimTaishoRec>& targets, const std::string& key1,
                                           const std::string& key2) {
  std::vector<_SimShukeiRec> rows;
  // Rows stay in the order their pair first appeared; the index finds a pair's row without a
  // walk over every row per runner.
  std::unordered_map<std::string, std::size_t> index;
  std::string c1, n1, c2, n2, pair;
  for (const _SimTaishoRec& t : targets) {
    Key1Of(t, key1, c1, n1);
    if (!Key2Of(t, key2, c2, n2)) continue;
    // The two codes, apart by a character no code holds.
    pair.assign(c1).push_back('\0');
    // Without the separator, codes "1" and "23" would fall into the same row as "12" and "3".
    pair.append(c2);
    const auto [at, added] = index.try_emplace(pair, rows.size());
    if (added) rows.emplace_back();
    // Taken after emplace_back, which may move the rows.
    _SimShukeiRec* row = &rows[at->second];
    // Rewritten for each target, so when one code comes with different names the last one seen
    // stands.
    row->Key1Code = c1, row->Key1Name = n1, row->Key2Code = c2, row->Key2Name = n2;
    ++row->RaceCount;
    // A finish of 5 is counted twice on purpose of the two tables: in Chakusu[5] and, by the next
    // line, in Chakugai. A finish of 0 enters neither but still raises RaceCount, which lowers the
    // rates.
    if (t.Chakujun >= 1 && t.Chakujun <= 18) ++row->Chakusu[t.Chakujun];
    if (t.Chakujun > 3) ++row->Chakugai;
    row->ChakujunSum += t.Chakujun;
    row->TanSum += t.TanHaraimodoshi;
    row->FukuSum += t.FukuHaraimodoshi;
  }
  return rows;
}

TShukeiRates ShukeiRatesOf(const _SimShukeiRec& row) {
  TShukeiRates r;
  // A row without runs keeps the default rates, which avoids a division by zero.
  if (row.RaceCount <= 0) return r;
  const double n = row.RaceCount;
  // The places add up: with 20 runs and 3, 2 and 1 finishes in the first three places the rates
  // are 15, 25 and 30 percent.
  r.Ritsu1 = row.Chakusu[1] / n * 100;
  r.Ritsu2 = (row.Chakusu[1] + row.Chakusu[2]) / n * 100;
  r.Ritsu3 = (row.Chakusu[1] + row.Chakusu[2] + row.Chakusu[3]) / n * 100;
  r.AvgChakujun = row.ChakujunSum / n;
  // Payouts are averaged without a factor of 100: a sum of 1800 over 20 runs gives 90.
  r.TanKaishu = static_cast<double>(row.TanSum) / n;
  r.FukuKaishu = static_cast<double>(row.FukuSum) / n;
  return r;
}

bool PassesShukeiDisp(const _SimShukeiRec& row, const TShukeiDispJoken& joken) {
  const TShukeiRates r = ShukeiRatesOf(row);
  // The order must match that of joken.Boxes, since each value is tested against the box at its
  // own position.
  const std::array<double, 9> values = {static_cast<double>(row.Chakusu[1]), static_cast<double>(row.Chakusu[2]),
                                        static_cast<double>(row.Chakusu[3]), static_cast<double>(row.RaceCount),
                                        r.Ritsu1, r.Ritsu2, r.Ritsu3, r.TanKaishu, r.FukuKaishu};
  for (std::size_t i = 0; i < values.size(); ++i) {
    // A blank box or one like "12.5" sets no limit: it becomes -1, or 0 for the ninth, and a value
    // of 0 passes both. A value equal to its limit passes too.
    const std::int64_t limit = WholeNumber(joken.Boxes[i]).value_or(i == 8 ? 0 : -1);
    if (values[i] < static_cast<double>(limit)) return false;
  }
  // Blanks alone mean no name filter, but any other text is compared as typed, including blanks
  // around it.
  if (!TrimText(joken.Bamei).empty() && row.Key2Name != joken.Bamei) return false;
  return true;
}

void SetupShukeiGrid(platform::Grid& grid, const std::string& key1, const std::string& key2) {
  static const std::array<const char*, kShukeiColCount> headers = {
      "集計１キーコード", "集計１キー名称", "集計２キーコード", "集計２キー名称", "１着", "２着", "３着",
      "着外",             "出走数",         "勝率",             "連対率",         "複勝率", "単回率", "複回率",
      "平均着順",         "指数",           "ソートキー１",     "ソートキー２",   "選択"};
  grid.SetColCount(kShukeiColCount);
  grid.SetFixedRows(1);
  grid.SetFixedCols(0);
  if (grid.RowCount() < 1) grid.SetRowCount(1);
  for (int c = 0; c < kShukeiColCount; ++c) {
    grid.SetCells(c, 0, headers[static_cast<std::size_t>(c)]);
    // All columns are shown first, so a key column hidden by an earlier setup comes back when the
    // key changes.
    grid.UnHideColumn(c);
  }
  // Replaces the general header by the chosen key; an empty key gets a neutral title.
  grid.SetCells(kShukeiColKey1Name, 0, key1.empty() ? "キー１名称" : key1);
  grid.SetCells(kShukeiColKey2Name, 0, key2.empty() ? "キー２名称" : key2);
  // Hides the codes, the average finish, the index derived from it, the sort keys and the
  // selection. They stay filled, because the sort and the export read some of them.
  for (const int c : {0, 2, 14, 15, 16, 17, 18}) grid.HideColumn(c);
  if (key1 == "指定なし") grid.HideColumn(kShukeiColKey1Name);
  if (key2 == "指定なし") grid.HideColumn(kShukeiColKey2Name);
}

void AppendShukeiGridRow(platform::Grid& grid, const _SimShukeiRec& row) {
  const TShukeiRates r = ShukeiRatesOf(row);
  const int y = grid.AddRow();
  grid.SetCells(kShukeiColKey1Code, y, row.Key1Code);
  grid.SetCells(kShukeiColKey1Name, y, row.Key1Name);
  grid.SetCells(kShukeiColKey2Code, y, row.Key2Code);
  grid.SetCells(kShukeiColKey2Name, y, row.Key2Name);
  grid.SetCells(kShukeiColChaku1, y, Num(row.Chakusu[1]));
  grid.SetCells(kShukeiColChaku2, y, Num(row.Chakusu[2]));
  grid.SetCells(kShukeiColChaku3, y, Num(row.Chakusu[3]));
  grid.SetCells(kShukeiColChakugai, y, Num(row.Chakugai));
  grid.SetCells(kShukeiColRaceCount, y, Num(row.RaceCount));
  grid.SetCells(kShukeiColRitsu1, y, FormatFixed(r.Ritsu1, 1, 4));
  grid.SetCells(kShukeiColRitsu2, y, FormatFixed(r.Ritsu2, 1, 4));
  grid.SetCells(kShukeiColRitsu3, y, FormatFixed(r.Ritsu3, 1, 4));
  grid.SetCells(kShukeiColTanKaishu, y, FormatFixed(r.TanKaishu, 1, 4));
  grid.SetCells(kShukeiColFukuKaishu, y, FormatFixed(r.FukuKaishu, 1, 4));
  grid.SetCells(kShukeiColAvg, y, FormatFixed(r.AvgChakujun, 1, 3));
  // The reciprocal of the average finish in percent: an average of 4 gives 25, and lower finishes
  // give higher values. An average of 0 gives 0 instead of a division by zero.
  grid.SetCells(kShukeiColSisu, y, FormatFixed(r.AvgChakujun > 0 ? 1 / r.AvgChakujun * 100 : 0.0, 1, 3));
  grid.SetCells(kShukeiColSort1, y, row.Key1Code);
  char key[32];
  // Weighs the first three places into one number: 3, 2 and 1 give 3210, written "003210". The
  // padding makes text order equal number order as long as the value stays below 1000000.
  std::snprintf(key, sizeof key, "%.6d", row.Chakusu[1] * 1000 + row.Chakusu[2] * 100 + row.Chakusu[3] * 10);
  grid.SetCells(kShukeiColSort2, y, key);
  grid.SetCells(kShukeiColSelect, y, "");
}

void SortShukeiGrid(platform::Grid& grid) {
  // Rows sharing a first key end up together, the best weighted results on top. The second column
  // can be compared as text because of its padded form.
  grid.Sort({{kShukeiColSort1, platform::GridSortDirection::Ascending, platform::GridSortKind::Text},
             {kShukeiColSort2, platform::GridSortDirection::Descending, platform::GridSortKind::Text}});
}

std::optional<TShukeiKikan> ShukeiKikanOf(const TConfigShukei& c, const std::string& areaText, int level) {
  if (level < 0 || level > 2) return std::nullopt;
  // Any other area text selects the local periods.
  const bool jra = areaText == "中央";
// Pastes area and level onto the field names: level 1 with JRA reads ShukeiYYYY1_JRA1 and its five
// companions. The fields are separate members, so no index can reach them.
#define FENLOW_KIKAN(L, A)                                                                                       \
  TShukeiKikan{c.ShukeiYYYY1_##A##L, c.ShukeiMM1_##A##L, c.ShukeiDD1_##A##L, c.ShukeiYYYY2_##A##L, c.ShukeiMM2_##A##L, \
               c.ShukeiDD2_##A##L}
  switch (level) {
    case 0:
      return jra ? FENLOW_KIKAN(0, JRA) : FENLOW_KIKAN(0, NAR);
    case 1:
      return jra ? FENLOW_KIKAN(1, JRA) : FENLOW_KIKAN(1, NAR);
    default:
      return jra ? FENLOW_KIKAN(2, JRA) : FENLOW_KIKAN(2, NAR);
  }
#undef FENLOW_KIKAN
}

std::string FormatKikanPart(const std::string& year, const std::string& month, const std::string& day,
                            const std::string& suffix) {
  // A part counts only when the larger one before it is given: without a year the result is empty,
  // and year 2018 with a day but no month gives "2018年" and the suffix.
  if (year.empty()) return "";
  if (month.empty()) return year + "年" + suffix;
  if (!day.empty()) return year + "年" + month + "月" + day + "日" + suffix;
  return year + "年" + month + "月" + suffix;
}

std::string ShukeiKikanText(const TShukeiKikan& k) {
  const std::string text = FormatKikanPart(k.YYYY1, k.MM1, k.DD1, "から") + FormatKikanPart(k.YYYY2, k.MM2, k.DD2, "まで");
  // The title appears when at least one end of the period is given, as in
  // "集計期間：2018年1月から2019年12月まで".
  return text.empty() ? "" : "集計期間：" + text;
}

int CheckShukeiKikan(const TShukeiKikan& k, platform::Date from, platform::Date to) {
  // Text that is not a whole number becomes 0 and is passed on to the date functions, which may
  // give no date.
  const auto n = [](const std::string& s) { return static_cast<int>(WholeNumber(s).value_or(0)); };
  const auto start = MakeFromDate(n(k.YYYY1), n(k.MM1), n(k.DD1));
  const auto end = MakeToDate(n(k.YYYY2), n(k.MM2), n(k.DD2));
  // The simulation ends before the tally begins. This is tested first, because such a period would
  // usually meet the next condition as well.
  if (start && to < *start) return -1;
  // The simulation starts before the tally's end, so the two overlap. A tally up to 2019-12-31
  // with a simulation from 2020-01-01 passes. An end without a date skips its test.
  if (end && from < *end) return -2;
  return 0;
}

// Takes the result of CheckShukeiKikan; for 0 there is nothing to warn about and the text is
// empty.
std::string MakeShukeiKikanWarning(int result, const std::string& caption) {
  const std::string head = "指定された集計ファイル（" + caption + "）が、\r\n";
  const std::string tail =
      "自動投票は最新（例えば直近２年間など）の集計ファイルを使うのがベストですが、\r\n";
  const std::string example =
      "例えば２０１８年１月から２０１９年１２月末までの集計ファイルで\r\n"
      "２０２０年のシミュレーションをするというやり方です。\r\n"
      "父や母父の成績を条件として指定しない場合は何も気にすることはございません。\r\n"
      "\r\n"
      "この警告を今後も表示するようにしますか？";
  if (result == -1) {
    return head + "シミュレーション期間より後に作られたものとなっています。\r\n\r\n" + tail +
           "シミュレーションで、父や母父の成績を条件として指定する場合は、\r\n"
           "シミュレーション期間よりも前に集計したファイルを使う方が\r\n"
           "実際の馬券購入時の成績に近くなると考えています。\r\n\r\n" +
           example;
  }
  if (result == -2) {
    return head + "シミュレーションの期間と重複している部分があります。\r\n\r\n" +
           "この状態で父や母父の成績を条件として指定すると、\r\n"
           "シミュレーション結果がとても良くなることがあるのでご注意ください。\r\n\r\n" +
           tail +
           "シミュレーション期間よりも前に集計したファイルを使う方が\r\n"
           "実際の馬券購入時の成績に近くなると考えています。\r\n\r\n" +
           example;
  }
  return "";
}

std::string ShukeiExportFileName(const TShukeiExportName& n) {
  const auto item = [](const std::string& s) { return s == "指定なし" ? std::string("なし") : s; };
  const auto ym = [](platform::Date d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()));
    return std::string(buf);
  };
  std::string name = n.Area + n.Course + n.Track;
  // The pedigree part takes precedence: when Ketto is set, a given Sire does not appear in the
  // name.
  if (n.Ketto) {
    name += "血統情報" + n.Method;
  } else if (!n.Sire.empty()) {
    name += n.Sire;
  }
  // Area 中央, track 芝, keys 指定なし and 父 and the years 2018 to 2019 give
  // "中央芝_KEY1なしKEY2父_201801-201912.csv".
  return name + "_KEY1" + item(n.Key1) + "KEY2" + item(n.Key2) + "_" + ym(n.From) + "-" + ym(n.To) + ".csv";
}

std::vector<std::string> SimShukeiExportLines(const platform::Grid& grid) {
  std::vector<std::string> lines;
  // The two name columns get fixed titles, because their grid headers carry the chosen keys and
  // would change from one export to the next.
  std::string header = grid.Cells(kShukeiColKey1Code, 0) + ",集計１名称," + grid.Cells(kShukeiColKey2Code, 0) + ",集計２名称";
  for (int c = kShukeiColChaku1; c <= kShukeiColSisu; ++c) header += "," + grid.Cells(c, 0);
  lines.push_back(header);
  for (int y = grid.FixedRows(); y < grid.RowCount(); ++y) {
    std::string line;
    // Ends at the index column: the hidden average and index are exported, the sort keys and the
    // selection are not. The range matches that of the header line.
    for (int c = 0; c <= kShukeiColSisu; ++c) line += (c ? "," : "") + grid.Cells(c, y);
    lines.push_back(line);
  }
  return lines;
}
