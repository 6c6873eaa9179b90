#pragma once
// A program folder with settings and a quiet log for the race model's tests, and day files
// written by the import's own day-file writer from generated odds records.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "import/ClassDayText.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "race/ClassRace.h"
#include "tests/support/TempDir.h"
#include "tools/GeneratorOdds.h"
#include "tools/GeneratorRecords.h"

// Merges one odds record (O1 .. O6) into its day file through the import's writer: 0, or the
// writer's failure (-1 for another kind).
inline int ReflectOddsText(TDayText& days, const std::string& record, platform::Date made) {
  const std::string kind = record.substr(0, 2);
  if (kind == "O1") return days.ReflectO1Text(record, made);
  if (kind == "O2") return days.ReflectO2Text(record, made);
  if (kind == "O3") return days.ReflectO3Text(record, made);
  if (kind == "O4") return days.ReflectO4Text(record, made);
  if (kind == "O5") return days.ReflectO5Text(record, made);
  if (kind == "O6") return days.ReflectO6Text(record, made);
  return -1;
}

// A generated race of `runners` horses on `day`, course `course`, race `number`: horse h is the
// h-th favourite at odds 1.5 + h.
inline gen::Race GenRaceOf(gen::Date day, const std::string& course, int number, int runners) {
  gen::Race race;
  race.date = day;
  race.course = course;
  race.number = number;
  for (int h = 1; h <= runners; ++h) {
    gen::Runner r;
    r.number = h;
    r.bracket = runners <= 8 ? h : (h + 1) / 2 > 8 ? 8 : (h + 1) / 2;
    r.strength = 1.0 + (h * 7 % runners);
    r.odds10 = 15 + 10 * h;
    r.popularity = h;
    race.runners.push_back(r);
  }
  return race;
}

class RaceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 1, 10, 0, 0));
    std::filesystem::create_directories(tmp_.path() / "Log");
    config_ = std::make_unique<TConfig>(tmp_.path(), tmp_.path() / "user");
    Config = config_.get();
    log_ = std::make_unique<TErrorLog>(tmp_.path());
    log_->SetShowDialog(0);
    ErrorLog = log_.get();
    race_ = std::make_unique<TRace>(0, 3);
  }
  void TearDown() override {
    race_.reset();
    CloseLog();
    Config = nullptr;
    platform::Clock::ReleaseForTest();
  }
  void CloseLog() {
    ErrorLog = nullptr;
    log_.reset();
  }
  // The day's log as text; the log is closed for it.
  std::string LogText() {
    CloseLog();
    std::string bytes;
    platform::ReadWholeFile(tmp_.path() / "Log" / "Log20240601.txt", bytes);
    return platform::SjisToUtf8(bytes);
  }
  static std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  // Merges record lines (CR LF included or not) into their day files through the import's
  // writer, as the import does.
  void WriteDayLines(const std::vector<std::string>& records, bool central = true) {
    TDayText days(Config->DatabaseDir, central ? TDayText::Side::Central : TDayText::Side::Local);
    days.ClearDayText();
    const platform::Date made{std::chrono::year{2024}, std::chrono::June, std::chrono::day{1}};
    for (const std::string& r : records) {
      ASSERT_EQ(ReflectOddsText(days, r, made), 0) << r.substr(0, 2);
    }
    days.SaveDayText();
  }

  // A generated race of `runners` horses on 2024-06-01, course `course`, race `number`, with
  // its odds.
  static gen::Race MakeGenRace(const std::string& course, int number, int runners) {
    return GenRaceOf(gen::Date{std::chrono::year{2024}, std::chrono::June, std::chrono::day{1}}, course, number,
                     runners);
  }
  static std::string Record(const std::string& kind, const gen::Race& race, const gen::RaceOdds& odds,
                            bool onSale = true) {
    return gen::OddsRecord(kind, race, odds, '1', race.date, "06010930", onSale).bytes();
  }
  static void Put(std::string& record, std::size_t pos1, const std::string& text) {
    record.replace(pos1 - 1, text.size(), text);
  }
  void SetKey(const std::string& course, int raceNo) {
    race_->SetRace(course, static_cast<std::uint8_t>(raceNo),
                   platform::Date{std::chrono::year{2024}, std::chrono::June, std::chrono::day{1}});
  }

  TempDir tmp_{"fenlow-race"};
  platform::ScopedScriptedDialogs dialogs_;
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TErrorLog> log_;
  std::unique_ptr<TRace> race_;
};
