/*
 * Checks the settings kept in configSimulation.ini: the shape of the key table, defaults, the
 * round trip, partial files, values out of range and a failed save. The table from SettingKeys
 * ties each ini key to a typed member, and the helpers use it to fill and compare whole objects.
 * Each test has its own folder and a dialog recorder, and judges results by the members, the
 * recorded boxes and what a later read of the file gives.
 */
#include "core/ClassConfigSimulation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/IniFile.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/SettingKeyValues.h"

namespace {

const char* const kReadError = "SYSTEM-ERROR\r\n設定ファイル読込エラー";
const char* const kWriteError = "SYSTEM-ERROR\r\n設定ファイル書込エラー";

class ConfigSimulationTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return dir_.path() / "configSimulation.ini"; }

  TempDir dir_{"fenlow-settings"};
  platform::ScopedScriptedDialogs dialogs_;
};

TEST_F(ConfigSimulationTest, TableHoldsTheKeysOfTheFileWithTheirTypes) {
  const auto keys = TConfigSimulation::SettingKeys();
  ASSERT_EQ(keys.size(), 265u);
  // A set drops repeats, so its size matches the table only if no key is listed twice; a duplicate
  // would make two members share one line of the file.
  std::set<std::string> names;
  int texts = 0, bools = 0, ints = 0, smalls = 0;
  for (const auto& k : keys) {
    EXPECT_STREQ(k.section, "CustomSetting");
    EXPECT_EQ(k.access, kSettingReadWrite);
    names.insert(k.key);
    // Each check adds 0 or 1. The four totals, 220 + 26 + 15 + 4, make 265, so no entry has a type
    // outside these four.
    texts += std::holds_alternative<std::string TConfigSimulation::*>(k.field);
    bools += std::holds_alternative<bool TConfigSimulation::*>(k.field);
    ints += std::holds_alternative<std::int32_t TConfigSimulation::*>(k.field);
    smalls += std::holds_alternative<std::uint8_t TConfigSimulation::*>(k.field);
  }
  EXPECT_EQ(names.size(), 265u);
  EXPECT_EQ(texts, 220);
  EXPECT_EQ(bools, 26);
  EXPECT_EQ(ints, 15);
  EXPECT_EQ(smalls, 4);
  // The screen's own keys close the file; all before them are those of a condition file.
  EXPECT_STREQ(keys[0].key, "SimJokenYYYY1");
  // Entries 0 to 260 belong to a condition file and the last four, 261 to 264, to the screen. A
  // key inserted before this border shifts the positions and must be matched here.
  EXPECT_STREQ(keys[260].key, "SimJokenByebyeTorigamiIndex");
  EXPECT_STREQ(keys[261].key, "SimJokenExecShukei");
  EXPECT_STREQ(keys[264].key, "SimJokenSSAlertIndex");
}

TEST_F(ConfigSimulationTest, MissingFileGivesDefaultsAndFirstSaveWritesEveryKey) {
  TConfigSimulation config(dir_.path());
  config.LoadSettings();
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(config.ProgramDir, dir_.path().generic_string());
  // Not every default is empty or zero: this amount starts at "100", some indexes start at -1 and
  // some flags start on.
  EXPECT_EQ(config.SimJokenHaibunKingaku, "100");
  EXPECT_EQ(config.SimJokenYYYY1, "");
  EXPECT_EQ(config.SimJokenShukeiTanniIndex, 3);
  EXPECT_EQ(config.SimJokenKingakuHaibunIndex, 0);
  EXPECT_EQ(config.SimJokenJomeiIndex, -1);
  EXPECT_EQ(config.SimJokenSSAlertIndex, -1);
  EXPECT_EQ(config.SimJokenJRAFlagIndex, 0);
  EXPECT_TRUE(config.SimJokenBabaJotai4);
  EXPECT_TRUE(config.SimJokenUma3Sex2);
  EXPECT_TRUE(config.SimJokenExecShukei);
  EXPECT_FALSE(config.SimJokenUma2ZensoKyoriRange);

  config.SaveSettings();
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(dialogs_->waitCursorShown(), 0);  // this file's save leaves the cursor alone
  platform::IniFile ini(File());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadSection("CustomSetting").size(), 265u);
  EXPECT_EQ(ini.ReadString("CustomSetting", "SimJokenShukeiTanniIndex", ""), "3");
  EXPECT_EQ(ini.ReadString("CustomSetting", "SimJokenUma1Sex1", ""), "1");
}

TEST_F(ConfigSimulationTest, EveryKeyRoundTripsThroughTheFile) {
  TConfigSimulation saved(dir_.path());
  SetDistinctValues(saved, TConfigSimulation::SettingKeys());
  saved.SaveSettings();

  TConfigSimulation loaded(dir_.path());
  loaded.LoadSettings();
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(StoredForms(loaded, TConfigSimulation::SettingKeys()),
            StoredForms(saved, TConfigSimulation::SettingKeys()));
  // Matching stored forms show only that both objects agree, not that neighbouring fields differ,
  // so the two rank fields are also compared with each other.
  EXPECT_NE(loaded.SimJokenUma1MingTIMRank1, loaded.SimJokenUma1MingTIMRank2);
  EXPECT_EQ(loaded.SimJokenUma2MingTIMRank2, saved.SimJokenUma2MingTIMRank2);
}

TEST_F(ConfigSimulationTest, PartialFileKeepsDefaultsAndUnknownLinesSurviveSaving) {
  WriteBytes(File(),
             "; kept\r\n"
             "[CustomSetting]\r\n"
             "SimJokenUma1MingTIMRank1=3\r\n"
             "SimJokenShukeiTanniIndex=4\r\n"
             "SomethingElse=x\r\n"
             "[Other]\r\n"
             "Key=1\r\n");
  TConfigSimulation config(dir_.path());
  config.LoadSettings();
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(config.SimJokenUma1MingTIMRank1, "3");
  // Its neighbour is in the file but this key is not, so it alone falls back to empty text.
  EXPECT_EQ(config.SimJokenUma1MingTIMRank2, "");
  EXPECT_EQ(config.SimJokenShukeiTanniIndex, 4);  // more than the screen offers, still in range
  EXPECT_EQ(config.SimJokenHaibunKingaku, "100");

  config.SaveSettings();
  const std::string bytes = ReadBytes(File());
  // The comment line must still open the file, directly followed by the section header.
  EXPECT_EQ(bytes.rfind("; kept\r\n[CustomSetting]\r\n", 0), 0u);
  EXPECT_NE(bytes.find("SomethingElse=x\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("[Other]\r\nKey=1\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("SimJokenShukeiTanniIndex=4\r\n"), std::string::npos);
}

TEST_F(ConfigSimulationTest, SmallIntegerOutOfRangeStopsLoadingWithoutLosingLaterKeys) {
  // The values lie just outside the 0 to 255 of the 8-bit member. Narrowed without a check, 256
  // would become 0 and -1 would become 255, and both would pass as valid.
  for (const char* bad : {"256", "-1"}) {
    SCOPED_TRACE(bad);
    WriteBytes(File(), std::string("[CustomSetting]\r\n"
                                   "SimJokenHaibunKingaku=500\r\n"
                                   "SimJokenShukeiTanniIndex=") +
                           bad +
                           "\r\n"
                           "SimJokenByebyeTorigamiIndex=2\r\n"
                           "SimJokenShukeiKey1Index=7\r\n"
                           "SimJokenSSAlertIndex=1\r\n");
    // Both passes share one recorder, so the box from the first would otherwise make the count 2
    // in the second.
    dialogs_->ClearBoxes();
    TConfigSimulation config(dir_.path());
    config.LoadSettings();
    ASSERT_EQ(dialogs_->boxes().size(), 1u);
    EXPECT_EQ(dialogs_->boxes()[0].text, kReadError);
    EXPECT_EQ(dialogs_->boxes()[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(config.SimJokenHaibunKingaku, "500");     // read before the bad key
    EXPECT_EQ(config.SimJokenShukeiTanniIndex, 3);      // not set
    EXPECT_EQ(config.SimJokenByebyeTorigamiIndex, 0);   // not read
    // The file holds 7, but memory keeps the default of 0 because loading stopped. The save below
    // must not write that 0 over the 7.
    EXPECT_EQ(config.SimJokenShukeiKey1Index, 0);

    // The screen changes one unread key; the others keep what the file holds.
    config.SimJokenSSAlertIndex = 4;
    config.SaveSettings();
    TConfigSimulation reloaded(dir_.path());
    reloaded.LoadSettings();
    // The default of 3 would also be seen if the bad value were still in the file. The next check
    // settles it: reading 2 for a key that was skipped before shows that loading no longer stops.
    EXPECT_EQ(reloaded.SimJokenShukeiTanniIndex, 3);
    EXPECT_EQ(reloaded.SimJokenByebyeTorigamiIndex, 2);
    EXPECT_EQ(reloaded.SimJokenShukeiKey1Index, 7);
    // The file held 1 and this key was never read, yet the value set on the object wins because it
    // was changed after the load.
    EXPECT_EQ(reloaded.SimJokenSSAlertIndex, 4);
  }
}

TEST_F(ConfigSimulationTest, SaveIntoAMissingFolderShowsTheWriteError) {
  TConfigSimulation config(dir_.path() / "gone");
  config.LoadSettings();
  config.SaveSettings();
  // One box in total means that the load from the missing folder was silent and only the save
  // reported an error.
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, kWriteError);
  EXPECT_EQ(dialogs_->boxes()[0].icon, platform::MsgIcon::Error);
  // A failed save leaves the values in memory as they were.
  EXPECT_EQ(config.SimJokenHaibunKingaku, "100");
}

}  // namespace
