#pragma once
// The tables the aggregation reads, written straight from a generated world (central area):
// finished races and their runners, 単勝 and 複勝 payouts (none for every tenth race), the
// horses with their pedigree, the breeding horses and the sire lines. The aggregation test and
// the benchmark use it; it takes seconds where the import of the record files takes minutes.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/CodePage.h"
#include "platform/Database.h"
#include "tools/GeneratorWorld.h"

namespace shukei_world {

// What the test data pay per 100 yen: the winner (each of a dead heat) its odds, the first
// three places a third of them, at least 100 yen.
inline std::int32_t TanOf(const gen::Runner& r) { return r.finish == 1 ? std::max(100, r.odds10 * 10) : 0; }
inline std::int32_t FukuOf(const gen::Runner& r) {
  return r.finish >= 1 && r.finish <= 3 ? std::max(100, r.odds10 * 10 / 3) : 0;
}
// Races whose payout row is missing.
inline bool WithoutPayout(std::size_t raceIndex) { return raceIndex % 10 == 7; }
inline bool Counted(const gen::Race& race) { return race.state == gen::RaceState::Finished && !race.extra && !race.today; }

// A world of central finished races only, on two courses a race day: what Write stores.
inline gen::GeneratorOptions CentralOptions(std::uint64_t seed, int days) {
  gen::GeneratorOptions o;
  o.seed = seed;
  o.days = days;
  o.centralCourses = 2;
  o.local = false;
  o.banei = false;
  o.live = false;
  o.variations = false;
  return o;
}

inline void Write(platform::Database& raceDb, platform::Database& horseDb, const gen::World& world) {
  const gen::Pedigree& p = world.pedigree;
  const gen::AreaData& area = world.central;
  horseDb.BeginTrans();
  {
    auto hn = horseDb.Prepare("INSERT INTO HN (繁殖登録番号, 父繁殖登録番号) VALUES (?,?)");
    for (const auto& h : p.horses) {
      if (!h.hasRecord) continue;
      hn.Bind(1, h.number).Bind(2, p.Number(h.father)).Run();
    }
    auto bt = horseDb.Prepare("INSERT INTO BT (繁殖登録番号, 系統ID, 系統名) VALUES (?,?,?)");
    for (const auto& l : p.lines) bt.Bind(1, p.Number(l.founder)).Bind(2, l.id).Bind(3, platform::SjisToUtf8(l.name)).Run();
    auto um = horseDb.Prepare(
        "INSERT INTO UM (血統登録番号, 馬名, 繁殖登録番号父, 繁殖登録番号父父, 繁殖登録番号母父, 繁殖登録番号父父父, "
        "繁殖登録番号母父父, 馬名父, 馬名母父) VALUES (?,?,?,?,?,?,?,?,?)");
    for (const auto& h : area.horses) {
      const int ff = p.Father(h.sire), mf = p.Father(h.dam);
      const auto name = [&](int i) { return i < 0 ? std::string() : platform::SjisToUtf8(p.horses[static_cast<std::size_t>(i)].names.name); };
      um.Bind(1, h.ketto).Bind(2, platform::SjisToUtf8(h.names.name)).Bind(3, p.Number(h.sire)).Bind(4, p.Number(ff));
      um.Bind(5, p.Number(mf)).Bind(6, p.Number(p.Father(ff))).Bind(7, p.Number(p.Father(mf)));
      um.Bind(8, name(h.sire)).Bind(9, name(mf)).Run();
    }
  }
  horseDb.CommitTrans();
  raceDb.BeginTrans();
  {
    auto ra = raceDb.Prepare(
        "INSERT INTO レース詳細 (データ区分, 開催年月日, 競馬場コード, レース番号, トラックコード, 距離, "
        "芝馬場状態コード, ダート馬場状態コード, 出走頭数) VALUES ('7',?,?,?,?,?,?,?,?)");
    auto se = raceDb.Prepare(
        "INSERT INTO 馬毎レース情報 (データ区分, 開催年月日, 競馬場コード, レース番号, 馬番, 血統登録番号, 馬名, "
        "確定着順, 異常区分コード) VALUES ('7',?,?,?,?,?,?,?,?)");
    auto hr = raceDb.Prepare(
        "INSERT INTO 払戻 (開催年月日, 競馬場コード, レース番号, 単勝払戻馬番1, 単勝払戻払戻金1, 単勝払戻馬番2, "
        "単勝払戻払戻金2, 複勝払戻馬番1, 複勝払戻払戻金1, 複勝払戻馬番2, 複勝払戻払戻金2, 複勝払戻馬番3, "
        "複勝払戻払戻金3, 複勝払戻馬番4, 複勝払戻払戻金4) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (std::size_t i = 0; i < area.races.size(); ++i) {
      const gen::Race& race = area.races[i];
      if (!Counted(race)) continue;
      const platform::DbValue date(race.date);
      ra.Bind(1, date).Bind(2, race.course).Bind(3, race.number).Bind(4, race.track).Bind(5, race.distance);
      ra.Bind(6, std::to_string(race.turfGoing)).Bind(7, std::to_string(race.dirtGoing)).Bind(8, race.Starters()).Run();
      for (int k = 4; k <= 15; ++k) hr.Bind(k, platform::DbValue());
      int tan = 0, fuku = 0;
      char uma[8];
      for (const gen::Runner& r : race.runners) {
        const gen::Horse& h = area.horses[static_cast<std::size_t>(r.horse)];
        se.Bind(1, date).Bind(2, race.course).Bind(3, race.number).Bind(4, r.number).Bind(5, h.ketto);
        se.Bind(6, platform::SjisToUtf8(h.names.name)).Bind(7, r.finish).Bind(8, r.abnormal).Run();
        std::snprintf(uma, sizeof uma, "%.2d", r.number);
        if (TanOf(r) > 0 && tan < 2) {
          hr.Bind(4 + 2 * tan, std::string(uma)).Bind(5 + 2 * tan, TanOf(r));
          ++tan;
        }
        if (FukuOf(r) > 0 && fuku < 4) {
          hr.Bind(8 + 2 * fuku, std::string(uma)).Bind(9 + 2 * fuku, FukuOf(r));
          ++fuku;
        }
      }
      if (!WithoutPayout(i)) hr.Bind(1, date).Bind(2, race.course).Bind(3, race.number).Run();
    }
  }
  raceDb.CommitTrans();
}

}  // namespace shukei_world
