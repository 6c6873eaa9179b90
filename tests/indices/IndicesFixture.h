/*
 * Gives each test a temporary program folder and points the global Config and ErrorLog at objects
 * that live only for that test. SetUp builds settings, log and download object in that order, and
 * TearDown takes the globals away again. Tests place and read files through the helpers, and
 * compare what was logged either in memory or in the log files on disk. A derived fixture must
 * call SetUp first and TearDown last.
 */
#pragma once
// A program folder with the settings and a log that shows no boxes, the download object of that
// folder and the lines its log would show.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "indices/ClassDownload.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "tests/support/TempDir.h"

class IndicesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / "Log");
    config = std::make_unique<TConfig>(dir.path(), dir.path() / "user");
    Config = config.get();
    log = std::make_unique<TErrorLog>(dir.path());
    log->SetShowDialog(0);
    ErrorLog = log.get();
    download = std::make_unique<TDownload>(dir.path());
    // The sink captures this, so the download object must not outlive the fixture; TearDown ends
    // it first.
    download->LogSink = [this](const std::string& line) { lines.push_back(line); };
  }
  void TearDown() override {
    download.reset();
    // The global is cleared before its object is destroyed, so it never points to a dead log.
    ErrorLog = nullptr;
    log.reset();
    Config = nullptr;
  }

  void Write(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  std::string Read(const std::filesystem::path& file) {
    std::string bytes;
    platform::ReadWholeFile(file, bytes);
    return bytes;
  }
  std::filesystem::path Day(const std::string& code, const std::string& yyyy, const std::string& mmdd) {
    return dir.path() / "Data" / code / yyyy / (mmdd + ".DAT");
  }
  bool Logged(const std::string& line) const {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  }
  // The error entries of the day's log, as the file holds them.
  std::string ErrorLogText() {
    // The log object is ended before its files are read, and a new one takes its place so the test
    // can go on logging. A pointer to the old log is dead after this call.
    log.reset();
    ErrorLog = nullptr;
    std::string bytes;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "Log"))
      bytes += platform::SjisToUtf8(Read(e.path()));
    log = std::make_unique<TErrorLog>(dir.path());
    log->SetShowDialog(0);
    ErrorLog = log.get();
    return bytes;
  }

  // Declared first and so destroyed last: the folder outlasts the objects that work in it.
  TempDir dir{"fenlow-indices"};
  std::unique_ptr<TConfig> config;
  std::unique_ptr<TErrorLog> log;
  std::unique_ptr<TDownload> download;
  std::vector<std::string> lines;
};
