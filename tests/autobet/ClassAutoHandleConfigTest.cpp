/*
 * Checks how the settings of the automatic run are read and stored. A config object spans two
 * places: a Shift-JIS ini file in one folder, and a key store in a user folder that holds the mail
 * account and its password. The tests prepare these by hand or through SaveSettings, call
 * LoadSettings, and then look at the fields, the raw bytes on disk or a second object over the
 * same folders. Loading comes before saving, because what a save writes depends on how far the
 * load got.
 */
#include "autobet/ClassAutoHandleConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/DataProtection.h"
#include "platform/ScriptedDialogService.h"
#include "platform/UserKeyStore.h"
#include "tests/support/SettingKeyValues.h"
#include "tests/support/TempDir.h"

namespace {

class AutoHandleConfigTest : public ::testing::Test {
 protected:
  std::filesystem::path Ini() const { return dir_ / "fenloWauto.ini"; }
  std::filesystem::path User() const { return dir_ / "user"; }
  void WriteIni(const std::string& text) { WriteBytes(Ini(), platform::Utf8ToSjis(text)); }

  TempDir dir_;
  // Records the message boxes a load raises, so that a test can count them and read their text.
  platform::ScopedScriptedDialogs dialogs_;
};

// The keys of the file with their defaults, in the order they are written.
TEST_F(AutoHandleConfigTest, MissingFileGivesEveryDefaultAndSavesInOrder) {
  TAutoHandleConfig config(dir_.path(), User());
  EXPECT_TRUE(config.LoadSettings());
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(config.MailAccount, "");
  EXPECT_EQ(config.MailPass, "");
  EXPECT_EQ(config.TimeAdjust, 1);
  ASSERT_TRUE(config.SaveSettings("", "", ""));
  const std::string expected =
      "[Kanri]\r\nSimYMD=\r\nLatestDate=2006/01/01\r\nMailLatestDate=2006/01/01\r\n"
      "[Kihon]\r\nShoriTimeNN=1\r\nShoriTimeSS=0\r\nSokuhoSpan=10\r\nTekichuHanteiStart=10\r\n"
      "TekichuHanteiSpan=3\r\nCourseHenkoCancel=0\r\nGetJustBeforeSisu=0\r\nJokenGendogakuTekiyo=0\r\n"
      "JokenGendogaku=0\r\nJokenGendogakuKind=0\r\nTsushinRetryCount=1\r\nTohyoRetryCount=0\r\n"
      "RetryWaitTime=3\r\nNagashiMatome=0\r\nKonyuKingakuJogen=0\r\nShushiPlus=0\r\nShushiMinus=0\r\n"
      "Shutdown=0\r\n"
      "[Option]\r\nKishuHenkoJogai=0\r\nHaibunTekichuRitsuKubun=2\r\n"
      "[Mail]\r\nMailHoshiki=0\r\nMailEnabled=0\r\nMailServer=\r\nMailFrom=\r\nMailTo=\r\nMailNaiyoKubun=1\r\n"
      "MailTekichuHantei=0\r\nMailAllSeisekiInfo=0\r\nMailSeisekiInfoPay=1\r\nMailSeisekiInfoChakujun=1\r\n"
      "MailSmtpPort=25\r\n";
  // Sections may be parted by blank lines; the keys and their order are what counts.
  std::string written = ReadBytes(Ini());
  // Drops the empty lines: in "A\r\n\r\nB" the search ends at 1, then at 3 with an empty line that
  // is skipped, then finds B without a line end. B still gets one here, so a missing last line end
  // goes unnoticed.
  std::string compact;
  for (std::size_t p = 0; p < written.size();) {
    const std::size_t e = written.find("\r\n", p);
    const std::string line = written.substr(p, e - p);
    if (!line.empty()) compact += line + "\r\n";
    p = e == std::string::npos ? written.size() : e + 2;
  }
  EXPECT_EQ(compact, expected);
}

TEST_F(AutoHandleConfigTest, ValuesRoundTripAndLimitsAre64Bit) {
  {
    TAutoHandleConfig config(dir_.path(), User());
    config.LoadSettings();
    SetDistinctValues(config, TAutoHandleConfig::SettingKeys());
    // The reloaded object holds 1 here, so this one must too before the stored forms are compared.
    config.TimeAdjust = 1;  // never written
    config.MailAccount = "user@example.jp";
    config.MailPass = "秘密 pass";
    // The three texts are the purchase limit, the plus limit and the minus limit, and the save
    // also sets the fields from them. 99999999999 lies above the 32-bit range, and "abc" is no
    // number and becomes 0.
    ASSERT_TRUE(config.SaveSettings("99999999999", "abc", "5000"));
    EXPECT_EQ(config.KonyuKingakuJogen, 99'999'999'999);
    EXPECT_EQ(config.ShushiPlus, 0);
    const std::vector<std::string> forms = StoredForms(config, TAutoHandleConfig::SettingKeys());
    TAutoHandleConfig back(dir_.path(), User());
    ASSERT_TRUE(back.LoadSettings());
    EXPECT_EQ(StoredForms(back, TAutoHandleConfig::SettingKeys()), forms);
    EXPECT_EQ(back.KonyuKingakuJogen, 99'999'999'999);
    EXPECT_EQ(back.ShushiPlus, 0);
    EXPECT_EQ(back.ShushiMinus, 5000);
    EXPECT_EQ(back.MailAccount, "user@example.jp");
    EXPECT_EQ(back.MailPass, "秘密 pass");
  }
  // The password is on disk only in protected form.
  platform::UserKeyStore store(User());
  ASSERT_TRUE(store.OpenKey(false));
  const std::string stored = store.ReadString("MAILPASS");
  EXPECT_TRUE(platform::DataProtection::IsProtected(stored));
  // Only the value's lower-case ASCII tail is searched for; the name MAILPASS is upper-case and
  // does not match.
  EXPECT_EQ(ReadBytes(store.FilePath()).find("pass"), std::string::npos);
  EXPECT_EQ(store.ReadString("MAILACCOUNT"), "user@example.jp");
}

TEST_F(AutoHandleConfigTest, OutOfRangeStopsTheLoadAndKeepsTheFile) {
  WriteIni(
      "[Kihon]\r\nTekichuHanteiSpan=70\r\nTsushinRetryCount=4\r\nTohyoRetryCount=300\r\nRetryWaitTime=9\r\n"
      "[Mail]\r\nMailEnabled=5\r\nMailSmtpPort=587\r\n");
  {
    // Stored beforehand so that the empty MailAccount below proves the load stopped before the
    // account, not that there was none.
    platform::UserKeyStore store(User());
    store.OpenKey(true);
    store.WriteString("MAILACCOUNT", "acc");
  }
  TAutoHandleConfig config(dir_.path(), User());
  EXPECT_FALSE(config.LoadSettings());
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "SYSTEM-ERROR\r\n自動運転設定ファイル読込エラー");
  EXPECT_EQ(dialogs_->boxes()[0].icon, platform::MsgIcon::Error);
  EXPECT_EQ(config.TekichuHanteiSpan, 70);  // fits its field: accepted
  EXPECT_EQ(config.TsushinRetryCount, 4);
  // After the bad key: as the object was made, and the account not read.
  EXPECT_EQ(config.RetryWaitTime, 0);
  EXPECT_FALSE(config.MailEnabled);
  EXPECT_EQ(config.MailSmtpPort, 0);
  // The usual default is 1, and 2 for the next field: after TohyoRetryCount=300 stops the load,
  // not even defaults are filled in.
  EXPECT_FALSE(config.MailSeisekiInfoPay);
  EXPECT_EQ(config.HaibunTekichuRitsuKubun, 0);
  EXPECT_EQ(config.MailAccount, "");
  // A save then leaves the user's lines after the bad key alone.
  ASSERT_TRUE(config.SaveSettings("", "", ""));
  const std::string text = platform::SjisToUtf8(ReadBytes(Ini()));
  // The field holds 0 at this point, so writing every key would have replaced the user's 587.
  EXPECT_NE(text.find("MailSmtpPort=587"), std::string::npos);
  EXPECT_NE(text.find("RetryWaitTime=9"), std::string::npos);

  WriteIni("[Mail]\r\nMailEnabled=5\r\n");
  TAutoHandleConfig other(dir_.path(), User());
  EXPECT_TRUE(other.LoadSettings());
  EXPECT_TRUE(other.MailEnabled);  // any non-zero number
  // The save above ran with an empty MailAccount and still left the stored account in place.
  EXPECT_EQ(other.MailAccount, "acc");
}

TEST_F(AutoHandleConfigTest, ClearPasswordOfAnEarlierInstallationIsProtectedAtOnce) {
  {
    platform::UserKeyStore store(User());
    store.OpenKey(true);
    store.WriteString("MAILACCOUNT", "old@example.jp");
    store.WriteString("MAILPASS", "clear-secret");
  }
  TAutoHandleConfig config(dir_.path(), User());
  ASSERT_TRUE(config.LoadSettings());
  EXPECT_EQ(config.MailAccount, "old@example.jp");
  EXPECT_EQ(config.MailPass, "clear-secret");
  platform::UserKeyStore store(User());
  ASSERT_TRUE(store.OpenKey(false));
  // SaveSettings is not called in this test: the load itself replaced the clear text in the store.
  EXPECT_TRUE(platform::DataProtection::IsProtected(store.ReadString("MAILPASS")));
  EXPECT_EQ(ReadBytes(store.FilePath()).find("clear-secret"), std::string::npos);

  // A value protected for someone else reads as no account at all.
  store.WriteString("MAILPASS", std::string(platform::DataProtection::kPrefix) + "AAAA");
  TAutoHandleConfig again(dir_.path(), User());
  ASSERT_TRUE(again.LoadSettings());
  EXPECT_EQ(again.MailAccount, "");
  EXPECT_EQ(again.MailPass, "");
}

}  // namespace
