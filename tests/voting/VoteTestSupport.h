#pragma once
// A program folder with settings, a quiet log, scripted boxes, a fixed clock and the scripted
// betting service, for the vote tests. Sets the globals Config and ErrorLog and the service in
// use, and clears them again.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "platform/AtomicFile.h"
#include "platform/BettingService.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ScriptedDialogService.h"
#include "tests/voting/ScriptedBettingService.h"
#include "tests/support/TempDir.h"

// The accounts the tests' betting services know, chosen as the user's: the IPAT account as set
// `ipatSet`, the only set with codes and the one marked in use (as the key store gives them),
// and the Rakuten account.
inline void SelectTestAccounts(TConfig& config, int ipatSet) {
  for (int n = 1; n <= config.IpatAccounts.Count(); ++n) config.IpatAccounts[n] = _IpatAccount{};
  config.IpatAccounts[ipatSet] = _IpatAccount{"", "AB12CD34", "12345678", "9876", "5555"};
  config.SelectedInetID = "AB12CD34";
  config.SelectedKanyushaNo = "12345678";
  config.SelectedAnshoNo = "9876";
  config.SelectedParsNo = "5555";
  config.SelectedIpatSetNo = ipatSet;
  config.SelectedRakutenID = "raku";
  config.SelectedRakutenPass = "secret-pass";
  config.SelectedRakutenPin = "4321";
}

class VoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 26, 14, 30, 15));
    std::filesystem::create_directories(tmp_.path() / "Log");
    config_ = std::make_unique<TConfig>(tmp_.path(), tmp_.path() / "user");
    Config = config_.get();
    log_ = std::make_unique<TErrorLog>(tmp_.path());
    ErrorLog = log_.get();
    SelectTestAccounts(*Config, 2);
    platform::SetBettingService(&service_);
  }
  void TearDown() override {
    platform::SetBettingService(nullptr);
    ErrorLog = nullptr;
    log_.reset();
    Config = nullptr;
    config_.reset();
    platform::Clock::ReleaseForTest();
  }

  // The raw vote logs of the folder TohyoLog, by name.
  std::vector<std::filesystem::path> VoteLogs() const {
    std::vector<std::filesystem::path> files;
    const auto folder = tmp_.path() / "TohyoLog";
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& e : std::filesystem::directory_iterator(folder)) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
  }
  // The records of one log, without their line ends.
  static std::vector<std::string> Records(const std::filesystem::path& file) {
    std::string bytes;
    EXPECT_TRUE(platform::ReadWholeFile(file, bytes)) << file;
    std::vector<std::string> records;
    std::size_t start = 0;
    while (start < bytes.size()) {
      const std::size_t end = bytes.find("\r\n", start);
      EXPECT_NE(end, std::string::npos) << "every record ends in CR LF";
      if (end == std::string::npos) break;
      records.push_back(bytes.substr(start, end - start));
      start = end + 2;
    }
    return records;
  }
  // A record split at its commas.
  static std::vector<std::string> Fields(const std::string& record) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = record.find(',', start);
      fields.push_back(record.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    return fields;
  }
  // The day's program log as text.
  std::string ProgramLog() {
    log_.reset();  // writes the day's file
    log_ = std::make_unique<TErrorLog>(tmp_.path());
    ErrorLog = log_.get();
    std::string bytes;
    platform::ReadWholeFile(log_->GetLogFileName(), bytes);
    return platform::SjisToUtf8(bytes);
  }

  TempDir tmp_{"fenlow-vote"};
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TErrorLog> log_;
  platform::ScopedScriptedDialogs dialogs_;
  ScriptedBettingService service_;
};
