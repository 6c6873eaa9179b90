/*
 * Gives a test a temporary program folder with open databases, and writers that each insert one
 * row, so a case spells out only the values it depends on. SetUp fixes the clock at 2024-06-01
 * 10:00 before the installation is built, and TearDown gives the clock back and clears the
 * globals. The writers prepare their statements on the race or the horse connection of one data
 * module, so they work only between those two calls. The progress is independent of the fixture: a
 * test passes it to a run and reads its fields afterwards.
 */
#pragma once
// A program folder with its databases for the aggregation tests, row writers for the tables the
// aggregation reads, and a progress that records what the run tells its window.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "platform/Clock.h"
#include "platform/ScriptedDialogService.h"
#include "statistics/ClassShukeiProgress.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestInstallation.h"

class RecordingProgress : public TShukeiProgress {
 public:
  // Clears the cancel flag but not the question count, so a reused object with cancelAfter set
  // goes on counting where it stopped.
  void Start(const std::string& m, bool, bool) override { message1 = m; canceled = false; }
  void SetMax(int m) override { max = m; }
  void SetPosition(int p) override { position = p; }
  void SetMessage1(const std::string& t) override { message1 = t; }
  void SetMessage2(const std::string& t) override { message2 = t; }
  void HideCancel() override { cancelHidden = true; }
  bool IsCanceled() override {
    // With cancelAfter = 2 the first two questions compare 0 and 1 and answer false; the third
    // compares 2 and cancels. A negative value short-circuits, so asked then stays 0. Once set,
    // the answer holds until the next Start.
    if (cancelAfter >= 0 && asked++ >= cancelAfter) canceled = true;
    return canceled;
  }
  void Close() override { closed = true; }
  void AddMemo(const std::string& line) override { memo.push_back(line); }

  int cancelAfter = -1;  // answer "cancelled" from this question on
  int asked = 0;
  bool canceled = false;
  bool cancelHidden = false;
  bool closed = false;
  int max = 0, position = 0;
  std::string message1, message2;
  std::vector<std::string> memo;
};

inline platform::Date Ymd(int y, unsigned m, unsigned d) {
  return platform::Date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

class ShukeiDbFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 10, 0, 0));
    MakeTestInstallation(tmp_.path(), config_, log_, dm_);
  }
  void TearDown() override {
    // The data module goes while log and config still exist. Those two are freed with the
    // fixture's members, after TearDown, so the globals are nulled first and never dangle.
    dm_.reset();
    dmdKV = nullptr;
    ErrorLog = nullptr;
    Config = nullptr;
    platform::Clock::ReleaseForTest();
  }

  // A race of the final results (データ区分 "7" unless given).
  void Race(platform::Date date, const std::string& course, int raceNo, int track, int kyori, int turf, int dirt,
            int runners, const std::string& dataKubun = "7") {
    auto s = dm_->conRace.Prepare(
        "INSERT INTO レース詳細 (データ区分, 開催年月日, 競馬場コード, レース番号, トラックコード, 距離, "
        "芝馬場状態コード, ダート馬場状態コード, 出走頭数) VALUES (?,?,?,?,?,?,?,?,?)");
    s.Bind(1, dataKubun).Bind(2, platform::DbValue(date)).Bind(3, course).Bind(4, raceNo).Bind(5, track);
    s.Bind(6, kyori).Bind(7, std::to_string(turf)).Bind(8, std::to_string(dirt)).Bind(9, runners).Run();
  }
  void Runner(platform::Date date, const std::string& course, int raceNo, int umaban, int ketto, int place,
              int ijo = 0, const std::string& name = "テストホース") {
    // The data kind is fixed at '7' here, even for a race written with another one.
    auto s = dm_->conRace.Prepare(
        "INSERT INTO 馬毎レース情報 (データ区分, 開催年月日, 競馬場コード, レース番号, 馬番, 血統登録番号, "
        "馬名, 確定着順, 異常区分コード) VALUES ('7',?,?,?,?,?,?,?,?)");
    s.Bind(1, platform::DbValue(date)).Bind(2, course).Bind(3, raceNo).Bind(4, umaban).Bind(5, ketto);
    s.Bind(6, name).Bind(7, place).Bind(8, ijo).Run();
  }
  // A payout row with the 単勝 and 複勝 places given as (horse, yen).
  void Payout(platform::Date date, const std::string& course, int raceNo,
              const std::vector<std::pair<int, int>>& tan, const std::vector<std::pair<int, int>>& fuku) {
    // Columns and marks grow in step: one 単勝 and three 複勝 places give 3 + 2 + 6 = 11 of each.
    // Columns of places not given are left out of the insert.
    std::string cols = "開催年月日, 競馬場コード, レース番号", marks = "?, ?, ?";
    for (std::size_t i = 0; i < tan.size(); ++i) {
      cols += ", 単勝払戻馬番" + std::to_string(i + 1) + ", 単勝払戻払戻金" + std::to_string(i + 1);
      marks += ", ?, ?";
    }
    for (std::size_t i = 0; i < fuku.size(); ++i) {
      cols += ", 複勝払戻馬番" + std::to_string(i + 1) + ", 複勝払戻払戻金" + std::to_string(i + 1);
      marks += ", ?, ?";
    }
    auto s = dm_->conRace.Prepare("INSERT INTO 払戻 (" + cols + ") VALUES (" + marks + ")");
    s.Bind(1, platform::DbValue(date)).Bind(2, course).Bind(3, raceNo);
    int i = 4;
    char buffer[8];
    // Must follow the order in which the columns were appended, since binding is by position from
    // 4 on.
    for (const auto& list : {tan, fuku}) {
      for (const auto& [uma, yen] : list) {
        // Horse numbers are stored as two-digit text: 3 becomes "03".
        std::snprintf(buffer, sizeof buffer, "%.2d", uma);
        s.Bind(i, std::string(buffer)).Bind(i + 1, yen);
        i += 2;
      }
    }
    s.Run();
  }
  // A horse of UM (central) or NU (local).
  void Horse(const std::string& table, int ketto, std::int64_t f, const std::string& nameF, std::int64_t mf,
             const std::string& nameMF, std::int64_t ff = 0, std::int64_t fff = 0, const std::string& keitoId = "",
             const std::string& keitoName = "") {
    // A table name cannot be a bound parameter, so it is joined into the statement.
    auto s = dm_->conHorse.Prepare("INSERT INTO " + table +
                                   " (血統登録番号, 馬名, 繁殖登録番号父, 馬名父, 繁殖登録番号母父, 馬名母父, "
                                   "繁殖登録番号父父, 繁殖登録番号父父父, 系統ID, 系統名) VALUES (?,?,?,?,?,?,?,?,?,?)");
    s.Bind(1, ketto).Bind(2, "H" + std::to_string(ketto)).Bind(3, f).Bind(4, nameF).Bind(5, mf).Bind(6, nameMF);
    s.Bind(7, ff).Bind(8, fff).Bind(9, keitoId).Bind(10, keitoName).Run();
  }
  void Line(std::int64_t founder, const std::string& id, const std::string& name) {
    dm_->conHorse.Prepare("INSERT INTO BT (繁殖登録番号, 系統ID, 系統名) VALUES (?,?,?)")
        .Bind(1, founder).Bind(2, id).Bind(3, name).Run();
  }
  void Breeding(std::int64_t number, std::int64_t father) {
    dm_->conHorse.Prepare("INSERT INTO HN (繁殖登録番号, 父繁殖登録番号) VALUES (?,?)").Bind(1, number).Bind(2, father).Run();
  }

  platform::ScopedScriptedDialogs dialogs_;
  // Declared before the objects that use the folder: members are destroyed in reverse order, so it
  // outlives them.
  TempDir tmp_{"fenlow-shukei"};
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TErrorLog> log_;
  std::unique_ptr<TdmdKV> dm_;
};
