/*
 * Checks how PlatformIni turns platform.ini in a program folder into settings. The fixture writes
 * the file into a temporary folder, a PlatformIni is built on that folder, and Load reads the file
 * before the getters are asked. The cases cover a missing file, set values, unknown texts, a file
 * that cannot be read and the demo clock's time format.
 */
#include "platform/PlatformIni.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TempDir.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class PlatformIniTest : public ::testing::Test {
 protected:
  TempDir tmp_{"fenlow-pini"};

  // The stream is a temporary, closed at the end of the statement, so the text is on disk before a
  // following Load. Opening it truncates the file, so a case in a loop replaces the one before;
  // binary mode keeps the \r\n as given.
  void Write(const std::string& text) { std::ofstream(home_ / "platform.ini", std::ios::binary) << text; }

  // Initialised from tmp_, so it must stay declared after it.
  fs::path home_ = tmp_.path();
};

TEST_F(PlatformIniTest, AMissingFileGivesWorkingDefaults) {
  PlatformIni ini(home_);
  // No file is not a failure: Load answers true and the getters give their defaults.
  ASSERT_TRUE(ini.Load());
  EXPECT_TRUE(ini.JVLinkRoot().empty());
  EXPECT_TRUE(ini.NVLinkRoot().empty());
  EXPECT_EQ(ini.BettingFolder(), home_ / "Betting");
  EXPECT_EQ(ini.Online(), OnlineMode::Auto);
  EXPECT_EQ(ini.MakerBaseUrl(), "");
  EXPECT_EQ(ini.PartnerBaseUrl(), "");
  EXPECT_TRUE(ini.NetCaFile().empty());
  EXPECT_TRUE(ini.MailCaFile().empty());
  EXPECT_EQ(ini.ShutdownCommand(), "systemctl poweroff");
}

TEST_F(PlatformIniTest, SetKeysAreReadAndRelativePathsHangOffTheProgramFolder) {
  // Section, key and mode texts vary in letter case on purpose. Absolute paths must come back
  // unchanged, while links\nv becomes links/nv below the program folder.
  Write(
      "[jvlink]\r\nroot=/data/jv\r\n"
      "[NVLink]\r\nRoot=links\\nv\r\n"
      "[Betting]\r\nFolder=practice\r\n"
      "[Net]\r\nOnline=OFFLINE\r\nMakerBaseUrl=http://127.0.0.1:8000/ver\r\n"
      "PartnerBaseUrl=http://127.0.0.1:8001\r\nCaFile=/etc/test-ca.pem\r\n"
      "[Mail]\r\nCaFile=certs/ca.pem\r\n"
      "[Shell]\r\nShutdownCommand=true\r\n");
  PlatformIni ini(home_);
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.JVLinkRoot(), fs::path("/data/jv"));
  EXPECT_EQ(ini.NVLinkRoot(), home_ / "links/nv");
  EXPECT_EQ(ini.BettingFolder(), home_ / "practice");
  EXPECT_EQ(ini.Online(), OnlineMode::Offline);
  EXPECT_EQ(ini.MakerBaseUrl(), "http://127.0.0.1:8000/ver");
  EXPECT_EQ(ini.PartnerBaseUrl(), "http://127.0.0.1:8001");
  EXPECT_EQ(ini.NetCaFile(), fs::path("/etc/test-ca.pem"));
  EXPECT_EQ(ini.MailCaFile(), home_ / "certs/ca.pem");
  EXPECT_EQ(ini.ShutdownCommand(), "true");
}

TEST_F(PlatformIniTest, OnlineModesAndUnknownTextsFallBackToAuto) {
  const std::pair<const char*, OnlineMode> cases[] = {{"online", OnlineMode::Online},
                                                      {"offline", OnlineMode::Offline},
                                                      {"auto", OnlineMode::Auto},
                                                      {"yes", OnlineMode::Auto},
                                                      {"", OnlineMode::Auto}};
  // An unknown or empty mode does not fail Load; it reads as Auto.
  for (const auto& [text, mode] : cases) {
    Write(std::string("[Net]\r\nOnline=") + text + "\r\n");
    PlatformIni ini(home_);
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.Online(), mode) << text;
  }
}

TEST_F(PlatformIniTest, AnUnreadableFileFailsAndKeepsTheDefaults) {
  Write("[JVLink]\r\nRoot=/x\x81\r\n");
  PlatformIni ini(home_);
  std::string error;
  EXPECT_FALSE(ini.Load(&error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  EXPECT_TRUE(ini.JVLinkRoot().empty());
}

TEST_F(PlatformIniTest, DemoClockStartOnlyAsATimeOfDay) {
  // Two digits, a colon and two digits within 00:00 to 23:59 are accepted: 9:30 lacks its leading
  // zero, and 24:00 is one minute past the last valid time.
  const struct {
    const char* text;
    bool set;
    int hour, minute;
  } cases[] = {{"09:30", true, 9, 30}, {"23:59", true, 23, 59}, {"00:00", true, 0, 0}, {"24:00", false, 0, 0},
               {"09:60", false, 0, 0}, {"9:30", false, 0, 0},  {"0930", false, 0, 0},  {"", false, 0, 0},
               {"ab:cd", false, 0, 0}};
  for (const auto& c : cases) {
    Write(std::string("[Demo]\r\nClockStart=") + c.text + "\r\n");
    PlatformIni ini(home_);
    ASSERT_TRUE(ini.Load());
    // Values no valid time has, so an answer of true that left them unwritten would fail the
    // comparison below.
    int hour = -1, minute = -1;
    EXPECT_EQ(ini.DemoClockStart(hour, minute), c.set) << c.text;
    if (c.set) {
      EXPECT_EQ(std::pair(hour, minute), std::pair(c.hour, c.minute)) << c.text;
    }
  }
  // Asked without a Load and on a folder that does not exist: there is no start time.
  PlatformIni none(home_ / "missing");
  int hour = 0, minute = 0;
  EXPECT_FALSE(none.DemoClockStart(hour, minute));
}

}  // namespace
