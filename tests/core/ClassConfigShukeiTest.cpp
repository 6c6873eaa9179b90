/*
 * Checks the settings kept in fenloWShukei.ini, whose load also takes the main TConfig and uses
 * its values for keys the file lacks. The tests build that main object from an ini text or set its
 * members directly, pass it to LoadSettings, and then compare members, a reloaded copy or the
 * saved bytes. Load comes before save throughout, and recorded dialogs show both error boxes and
 * whether the wait cursor was put back.
 */
#include "core/ClassConfigShukei.h"

#include <gtest/gtest.h>

#include <string>

#include "core/ClassConfig.h"
#include "platform/IniFile.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/SettingKeyValues.h"

namespace {

const char* const kWriteError = "SYSTEM-ERROR\r\n設定ファイル書込エラー";

class ConfigShukeiTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return dir_.path() / "fenloWShukei.ini"; }
  // The main settings, loaded from a fenloW.ini holding `mainIni`.
  TConfig LoadedConfig(const std::string& mainIni) {
    // This file sits in the same folder as the one under test but has another name, so the file
    // under test stays missing.
    WriteBytes(dir_.path() / "fenloW.ini", mainIni);
    TConfig config(dir_.path(), dir_.path() / "user");
    EXPECT_TRUE(config.LoadSettings());
    return config;
  }

  TempDir dir_{"fenlow-settings"};
  platform::ScopedScriptedDialogs dialogs_;
};

TEST_F(ConfigShukeiTest, MissingFileTakesTheDefaultsFromTheMainSettings) {
  const TConfig main = LoadedConfig(
      "[CurrentInformation]\r\n"
      "FormBakenSimulationHeight=600\r\n"
      "FormBakenSimulationWidth=800\r\n"
      "[CustomSetting]\r\n"
      "ShukeiYYYY1=2019\r\n"
      "ShukeiYYYY1_JRA1=2020\r\n"
      "ShukeiDD2_NAR2=31\r\n"
      "ShukeiHohoIndex=2\r\n");
  TConfigShukei shukei(dir_.path());
  EXPECT_EQ(shukei.ProgramDir, dir_.path().generic_string());
  EXPECT_EQ(shukei.DatabaseDir, dir_.path().generic_string() + "/db/");
  ASSERT_TRUE(shukei.LoadSettings(main));
  EXPECT_TRUE(dialogs_->boxes().empty());
  // The fallback crosses names here: the size of FormBakenSimulation in the main settings becomes
  // the starting size of FormShukeiAll.
  EXPECT_EQ(shukei.FormShukeiAllHeight, 600);
  EXPECT_EQ(shukei.FormShukeiAllWidth, 800);
  // The main ini text above has no such key, so this 2 is a default and not a copied entry.
  EXPECT_EQ(shukei.ShukeiBashoIndex, 2);
  EXPECT_EQ(shukei.ShukeiHohoIndex, 2);
  EXPECT_EQ(shukei.ShukeiYYYY1, "2019");
  EXPECT_EQ(shukei.ShukeiYYYY1_JRA1, "2020");
  EXPECT_EQ(shukei.ShukeiDD2_NAR2, "31");
  // Not given in the main ini either, so the text stays empty.
  EXPECT_EQ(shukei.ShukeiMM1_JRA0, "");
  EXPECT_EQ(shukei.ShukeiYYYY1_BAN0, "");
  EXPECT_FALSE(shukei.ShukeiBabaBetsuNAR1);
  EXPECT_FALSE(shukei.ShukeiKeito);
}

TEST_F(ConfigShukeiTest, StoredValuesWinOverTheMainSettings) {
  TConfig main(dir_.path(), dir_.path() / "user");
  // Set in memory only, with no main ini on disk: the fallback comes from the object passed in,
  // not from a file read again.
  main.ShukeiHohoIndex = 2;
  main.ShukeiYYYY1_JRA1 = "2020";
  main.FormBakenSimulationWidth = 800;
  WriteBytes(File(),
             "[CurrentInformation]\r\n"
             "FormShukeiAllWidth=900\r\n"
             "[CustomSetting]\r\n"
             "ShukeiBashoIndex=1\r\n"
             "ShukeiYYYY1_JRA1=2015\r\n"
             "ShukeiYYYY1_BAN0=2010\r\n");
  TConfigShukei shukei(dir_.path());
  ASSERT_TRUE(shukei.LoadSettings(main));
  EXPECT_EQ(shukei.FormShukeiAllWidth, 900);
  EXPECT_EQ(shukei.ShukeiBashoIndex, 1);
  // The fallback works key by key. The file has no ShukeiHohoIndex, so the main value of 2 is used
  // even though neighbouring keys come from the file.
  EXPECT_EQ(shukei.ShukeiHohoIndex, 2);
  EXPECT_EQ(shukei.ShukeiYYYY1_JRA1, "2015");
  EXPECT_EQ(shukei.ShukeiYYYY1_BAN0, "2010");
}

TEST_F(ConfigShukeiTest, EveryKeyRoundTripsInTheFormTheUpdaterReads) {
  const auto keys = TConfigShukei::SettingKeys();
  // Two window sizes and 57 custom settings, matching the section sizes checked below.
  ASSERT_EQ(keys.size(), 59u);
  const TConfig main(dir_.path(), dir_.path() / "user");
  TConfigShukei saved(dir_.path());
  ASSERT_TRUE(saved.LoadSettings(main));
  SetDistinctValues(saved, keys);
  // Fixed after the bulk fill so that the exact lines can be searched for in the saved bytes.
  saved.ShukeiHohoIndex = 1;
  saved.ShukeiYYYY1_JRA0 = "2021";
  saved.ShukeiKeito = true;
  ASSERT_TRUE(saved.SaveSettings());

  TConfigShukei loaded(dir_.path());
  ASSERT_TRUE(loaded.LoadSettings(main));
  EXPECT_EQ(StoredForms(loaded, keys), StoredForms(saved, keys));

  platform::IniFile ini(File());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"CurrentInformation", "CustomSetting"}));
  EXPECT_EQ(ini.ReadSection("CurrentInformation"),
            (std::vector<std::string>{"FormShukeiAllHeight", "FormShukeiAllWidth"}));
  EXPECT_EQ(ini.ReadSection("CustomSetting").size(), 57u);
  const std::string bytes = ReadBytes(File());
  // The line breaks on both sides pin the whole line: a value such as 10 or a longer key ending in
  // the same name would not match. The flag further down must be stored as 1.
  EXPECT_NE(bytes.find("\r\nShukeiHohoIndex=1\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\nShukeiYYYY1_JRA0=2021\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\r\nShukeiKeito=1\r\n"), std::string::npos);
}

TEST_F(ConfigShukeiTest, SaveHoldsTheHourglassAndKeepsUnknownLines) {
  WriteBytes(File(), "[CustomSetting]\r\nShukeiYYYY1=2018\r\nUpdaterNote=keep\r\n");
  const TConfig main(dir_.path(), dir_.path() / "user");
  TConfigShukei shukei(dir_.path());
  ASSERT_TRUE(shukei.LoadSettings(main));
  ASSERT_TRUE(shukei.SaveSettings());
  // The cursor is shown once per save, and a depth of 0 means that each begin was matched by an
  // end.
  EXPECT_EQ(dialogs_->waitCursorShown(), 1);
  EXPECT_EQ(dialogs_->waitDepth(), 0);
  const std::string bytes = ReadBytes(File());
  // Searching backwards from position 0 makes this a test of how the file starts: existing lines
  // keep their order, and added keys come after them.
  EXPECT_EQ(bytes.rfind("[CustomSetting]\r\nShukeiYYYY1=2018\r\nUpdaterNote=keep\r\n", 0), 0u);

  TConfigShukei elsewhere(dir_.path() / "gone");
  // Loading from a folder that does not exist still succeeds, as for a missing file; only the save
  // fails.
  ASSERT_TRUE(elsewhere.LoadSettings(main));
  EXPECT_FALSE(elsewhere.SaveSettings());
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, kWriteError);
  EXPECT_EQ(dialogs_->waitDepth(), 0);  // restored after the failure too
}

}  // namespace
