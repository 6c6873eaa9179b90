/*
 * Checks how the settings object behind configMS.ini loads and saves: defaults for a missing file,
 * a full round trip, the scaling of decimal coefficients and the handling of undecodable bytes.
 * The fixture gives each test its own temporary folder and swaps message boxes for a recorder, so
 * an error shows up as an entry in boxes(). A test seeds the file or leaves it absent, loads, may
 * change members and save, then looks at the result through the object, a second object, a plain
 * ini reader or the raw bytes.
 */
#include "core/ClassConfigMakeSisu.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/IniFile.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/SettingKeyValues.h"

namespace {

const char* const kReadError = "SYSTEM-ERROR\r\n設定ファイル読込エラー";
const char* const kWriteError = "SYSTEM-ERROR\r\n設定ファイル書込エラー";

class ConfigMakeSisuTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return dir_.path() / "configMS.ini"; }

  // Built anew for each test, so the ini file is absent until the test writes or saves it.
  TempDir dir_{"fenlow-settings"};
  platform::ScopedScriptedDialogs dialogs_;
};

TEST_F(ConfigMakeSisuTest, MissingFileGivesDefaultsThenWritesEveryKey) {
  TConfigMakeSisu config(dir_.path());
  config.LoadSettings();
  // A missing file is a normal first start, not an error, so no box may appear.
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(config.SeidoJokenTohyoAreaIndex, 0);
  EXPECT_EQ(config.SeidoJokenJomeiIndex, -1);
  EXPECT_EQ(config.SeidoJokenJuryoIndex, -1);
  EXPECT_TRUE(config.SeidoJokenBabaJotai3);
  EXPECT_FALSE(config.SeidoJokenTosuRange);
  EXPECT_EQ(config.SeidoJokenKairi, "20");
  EXPECT_EQ(config.KakuninKakosoCount, 5);
  EXPECT_TRUE(config.UseOriginalSisu);
  EXPECT_EQ(config.KonkaiSisuKisyuSeisekiKikan, 90);
  EXPECT_EQ(config.KakoSisuRatioMAX, 20);
  EXPECT_EQ(config.KakoSisuRatioAVG, 80);
  EXPECT_EQ(config.KakoSisuRatioSame, 0);
  EXPECT_TRUE(config.KonkaiHoseiKisyuKeisuBaneiEnabled);
  // Coefficients are held as integers in ten-thousandths: 10000 is 1.0, and the same default is
  // written to the file as "1".
  EXPECT_EQ(config.KakoHoseiSuibunKeisuBanei, 10000);

  config.SaveSettings();
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(dialogs_->waitCursorShown(), 0);
  platform::IniFile ini(File());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Main", "CustomSetting", "Kako", "Konkai"}));
  // The four section sizes, 29 + 7 + 8 + 6, add up to the 50 entries of the key table, so no key
  // is left out of the first save.
  EXPECT_EQ(ini.ReadSection("Main").size(), 29u);
  EXPECT_EQ(ini.ReadSection("CustomSetting").size(), 7u);
  EXPECT_EQ(ini.ReadSection("Kako").size(), 8u);
  EXPECT_EQ(ini.ReadSection("Konkai").size(), 6u);
  EXPECT_EQ(ini.ReadString("Kako", "KakoHoseiKinryoKeisuBanei", ""), "1");
  EXPECT_EQ(ini.ReadString("CustomSetting", "KonkaiSisuKisyuSeisekiKikan", ""), "90");
}

TEST_F(ConfigMakeSisuTest, EveryKeyRoundTripsThroughTheFile) {
  const auto keys = TConfigMakeSisu::SettingKeys();
  ASSERT_EQ(keys.size(), 50u);
  TConfigMakeSisu saved(dir_.path());
  SetDistinctValues(saved, keys);
  // Set after the bulk fill so that this value is known. It differs from the default of 90, so a
  // load that skipped the key would be noticed.
  saved.KonkaiSisuKisyuSeisekiKikan = 120;
  saved.SaveSettings();

  TConfigMakeSisu loaded(dir_.path());
  loaded.LoadSettings();
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(StoredForms(loaded, keys), StoredForms(saved, keys));
  EXPECT_EQ(loaded.KonkaiSisuKisyuSeisekiKikan, 120);
  // The moisture and carried-weight pairs of past runs are kept apart.
  EXPECT_NE(loaded.KakoHoseiSuibunKeisuBanei, loaded.KakoHoseiKinryoKeisuBanei);
  EXPECT_EQ(loaded.KakoHoseiSuibunKeisuBaneiEnabled, saved.KakoHoseiSuibunKeisuBaneiEnabled);
}

TEST_F(ConfigMakeSisuTest, CoefficientsKeepFourDecimalPlaces) {
  WriteBytes(File(),
             "[Kako]\r\n"
             "KakoHoseiSuibunKeisuBanei=0.12345\r\n"
             "KakoHoseiUmabanKeisuBanei=abc\r\n"
             "KakoHoseiKinryoKeisuBanei=1.5\r\n"
             "[Konkai]\r\n"
             "KonkaiHoseiKisyuKeisuBanei=-0.25\r\n"
             "[Unknown]\r\n"
             "A=b\r\n");
  TConfigMakeSisu config(dir_.path());
  config.LoadSettings();
  EXPECT_TRUE(dialogs_->boxes().empty());
  // 0.12345 scales to 1234.5 and rounds up to 1235, so the fifth decimal is lost and the next save
  // writes 0.1235.
  EXPECT_EQ(config.KakoHoseiSuibunKeisuBanei, 1235);
  // Text that is not a number falls back to the default of 10000 without a box, and the save then
  // replaces it with "1".
  EXPECT_EQ(config.KakoHoseiUmabanKeisuBanei, 10000);
  EXPECT_EQ(config.KakoHoseiKinryoKeisuBanei, 15000);
  EXPECT_EQ(config.KonkaiHoseiKisyuKeisuBanei, -2500);

  config.SaveSettings();
  platform::IniFile ini(File());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadString("Kako", "KakoHoseiSuibunKeisuBanei", ""), "0.1235");
  EXPECT_EQ(ini.ReadString("Kako", "KakoHoseiUmabanKeisuBanei", ""), "1");
  EXPECT_EQ(ini.ReadString("Kako", "KakoHoseiKinryoKeisuBanei", ""), "1.5");
  EXPECT_EQ(ini.ReadString("Konkai", "KonkaiHoseiKisyuKeisuBanei", ""), "-0.25");
  EXPECT_EQ(ini.ReadString("Unknown", "A", ""), "b");
}

// Bytes that are not Shift-JIS cost only what they touch: a foreign line is kept as it is, and
// a value of the file's own stops the load at its key, keeping the keys read before it.
TEST_F(ConfigMakeSisuTest, BadBytesCostOnlyTheirOwnLine) {
  const std::string foreign = "Note=\xFF\xFF";
  WriteBytes(File(), "[CustomSetting]\r\nKakuninKakosoCount=3\r\n" + foreign + "\r\n");
  TConfigMakeSisu config(dir_.path());
  EXPECT_TRUE(config.LoadSettings());
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(config.KakuninKakosoCount, 3);
  config.KakoSisuRatioMAX = 30;
  EXPECT_TRUE(config.SaveSettings());
  // Compared as raw bytes because the foreign line cannot be decoded. The missing key
  // UseOriginalSisu is added after that line, inside the same section.
  EXPECT_NE(ReadBytes(File()).find("KakuninKakosoCount=3\r\n" + foreign + "\r\nUseOriginalSisu=1\r\n"),
            std::string::npos);

  // 0x82 opens a two-byte Shift-JIS character, but a carriage return follows, so the value cannot
  // be decoded.
  WriteBytes(File(), "[Main]\r\nSeidoJokenKairi=30\r\n[CustomSetting]\r\nKakuninKakosoCount=\x82\r\n"
                     "KonkaiSisuKisyuSeisekiKikan=120\r\n");
  TConfigMakeSisu again(dir_.path());
  EXPECT_FALSE(again.LoadSettings());
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, kReadError);
  EXPECT_EQ(again.SeidoJokenKairi, "30");
  EXPECT_EQ(again.KakuninKakosoCount, 5);
  // The file holds 120, but loading stopped at the bad key before it, so the default of 90
  // remains.
  EXPECT_EQ(again.KonkaiSisuKisyuSeisekiKikan, 90);
}

}  // namespace
