/*
 * Creates a race database in a temporary folder with the program's own table statements, and fills
 * it with one row per race and one per runner. Runners are tied to a race only by date, course and
 * race number, so a test passes the same Race to both calls.
 */
#pragma once
// A race database of a few hand-made final results for the index tests.

#include <string>

#include "core/DatabaseSchema.h"
#include "platform/Database.h"
#include "tests/support/TempDir.h"

class IndicesDb {
 public:
  IndicesDb() {
    db.Open(dir.path() / "race.db", platform::DbOpenMode::CreateIfMissing);
    for (const std::string& sql : CreateStatements(DatabaseKind::Race)) db.Execute(sql);
  }

  // The defaults describe an ordinary race at course 05 on track 17 over 1600 metres, so a test
  // names only what matters to it. Designated initializers have to follow the order of these
  // fields.
  struct Race {
    platform::Date date{};
    std::string course = "05";
    int raceNo = 1;
    int track = 17;
    int kyori = 1600;
    int kai = 1;
    int joken = 5;
    std::string shiba = "1";
    std::string dirt = "1";
    std::string jokenName{};
    long long prize = 0;
    int tosu = 10;
  };
  // Placeholders count from 1 and must follow the column list. The data kind '7' and the last two
  // codes are fixed in the statement and cannot be varied by a test.
  void AddRace(const Race& r) {
    db.Prepare(
          "INSERT INTO レース詳細 (データ区分, 開催年月日, 競馬場コード, レース番号, トラックコード, 距離, 開催回, "
          "競走条件コード最若年条件, 芝馬場状態コード, ダート馬場状態コード, 競走条件名称, 本賞金1, 出走頭数, "
          "競走種別コード, 重量種別コード) VALUES ('7',?,?,?,?,?,?,?,?,?,?,?,?,11,1)")
        .Bind(1, platform::DbValue(r.date)).Bind(2, platform::DbValue(r.course)).Bind(3, platform::DbValue(r.raceNo))
        .Bind(4, platform::DbValue(r.track)).Bind(5, platform::DbValue(r.kyori)).Bind(6, platform::DbValue(r.kai))
        .Bind(7, platform::DbValue(r.joken)).Bind(8, platform::DbValue(r.shiba)).Bind(9, platform::DbValue(r.dirt))
        .Bind(10, platform::DbValue(r.jokenName)).Bind(11, platform::DbValue(static_cast<std::int64_t>(r.prize)))
        .Bind(12, platform::DbValue(r.tosu))
        .Run();
  }
  // Times use the stored form of minute, two digits of seconds and tenths: 1125 is 1:12.5.
  struct Runner {
    int umaban = 1;
    int chakujun = 1;
    int soha = 0;
    int agari = 0;
    int kisyu = 0;
    std::string kisyuName{};
  };
  // Does not add the race itself; AddRace has to be called for it as well.
  void AddRunner(const Race& r, const Runner& u) {
    db.Prepare(
          "INSERT INTO 馬毎レース情報 (データ区分, 開催年月日, 競馬場コード, レース番号, 馬番, 確定着順, 走破タイム, "
          "後３ハロンタイム, 騎手コード, 騎手名略称) VALUES ('7',?,?,?,?,?,?,?,?,?)")
        .Bind(1, platform::DbValue(r.date)).Bind(2, platform::DbValue(r.course)).Bind(3, platform::DbValue(r.raceNo))
        .Bind(4, platform::DbValue(u.umaban)).Bind(5, platform::DbValue(u.chakujun)).Bind(6, platform::DbValue(u.soha))
        .Bind(7, platform::DbValue(u.agari)).Bind(8, platform::DbValue(u.kisyu)).Bind(9, platform::DbValue(u.kisyuName))
        .Run();
  }

  // Stands before db so that the database is closed before its folder is removed.
  TempDir dir{"fenlow-indices"};
  platform::Database db;
};

inline platform::Date Ymd(int y, unsigned m, unsigned d) {
  return platform::Date{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
}
