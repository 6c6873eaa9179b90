/*
 * Checks how account data gets from the per-user key store into TConfig and back, and how the
 * day's balances are kept. A test first puts values into the store, plain or protected, then lets
 * a TConfig on the same user folder read them, and may look at the store again to see what was
 * left there. The comma text helpers come first because the code sets are stored in that form. The
 * balance tests move the test clock instead, since the day decides whether an amount is added to
 * the old sum or starts a new one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "platform/Clock.h"
#include "platform/DataProtection.h"
#include "platform/IniFile.h"
#include "platform/ScriptedDialogService.h"
#include "platform/UserKeyStore.h"
#include "tests/support/SettingKeyValues.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using namespace std::chrono;
using Items = std::vector<std::string>;

namespace {

// Keeps the program folder and the user folder apart under one temporary folder, and catches
// message boxes in scripted dialogs so that a test can count them.
class ClassConfigAccountsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Noon lies well before the evening change of the racing day, so a test that does not move the
    // clock stays on 11 May for both services.
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 11, 12, 0));
    fs::create_directories(programDir_);
  }
  // The clock is shared by the whole test program; without the release, later tests would run at
  // the frozen time.
  void TearDown() override { platform::Clock::ReleaseForTest(); }

  // Opens the store with true, so the first value put also creates it. A failed ASSERT here leaves
  // only this helper, not the test that called it.
  void PutString(const std::string& name, const std::string& value) const {
    platform::UserKeyStore store(userDir_);
    ASSERT_TRUE(store.OpenKey(true));
    store.WriteString(name, value);
  }
  // ASSERT macros need a function that returns void, so a failed open is reported with EXPECT and
  // the read still follows.
  std::string StoredString(const std::string& name) const {
    platform::UserKeyStore store(userDir_);
    EXPECT_TRUE(store.OpenKey(false));
    return store.ReadString(name);
  }
  // Uses the same user folder as the TConfig under test, and so the same key. A value protected
  // under another folder cannot be opened.
  std::string Protected(const std::string& plain) const {
    platform::DataProtection protection(userDir_);
    return protection.Protect(plain);
  }
  void Touch(const fs::path& file) const { WriteBytes(file, "x"); }

  TempDir tmp_{"fenlow-accounts"};
  // Both paths are built from tmp_, so tmp_ must stay declared above them.
  fs::path programDir_ = tmp_.path() / "home";
  fs::path userDir_ = tmp_.path() / "user";
  platform::ScopedScriptedDialogs dialogs_;
};

// Empty text has no items, but each comma adds one: ",," gives three empty items and "a," gives
// two. Inside quotes, commas and blanks are kept and a doubled quote stands for one; a quote left
// open runs to the end of the text. Blanks around a comma add no empty items.
TEST(CommaText, SplitsLikeTheStoredValues) {
  struct Case {
    const char* text;
    Items items;
  };
  const Case cases[] = {
      {"1,name,ID,KNO,PIN,PARS", {"1", "name", "ID", "KNO", "PIN", "PARS"}},
      {"", {}},
      {",,", {"", "", ""}},
      {"a,", {"a", ""}},
      {R"("my acct","a,b","say ""hi""",x)", {"my acct", "a,b", "say \"hi\"", "x"}},
      {"a b,c", {"a", "b", "c"}},  // a blank outside quotes separates
      {"  a , b  ", {"a", "b"}},
      {R"("open)", {"open"}},
      {"口座１,値", {"口座１", "値"}},
  };
  for (const Case& tc : cases) {
    EXPECT_EQ(SplitCommaText(tc.text), tc.items) << tc.text;
  }
}

// A blank, a comma or a quote makes an item need quotes. An empty item is written as nothing
// between its commas, and splitting still returns it.
TEST(CommaText, JoinQuotesOnlyWhatNeedsIt) {
  const Items items = {"1", "my acct", "a,b", "say \"hi\"", "", "口座"};
  const std::string text = JoinCommaText(items);
  EXPECT_EQ(text, R"(1,"my acct","a,b","say ""hi""",,口座)");
  EXPECT_EQ(SplitCommaText(text), items);
}

// A missing store is a normal start, not an error: loading succeeds, shows no message box and
// leaves set number 0, which stands for no selection.
TEST_F(ClassConfigAccountsTest, NoKeyLeavesEverythingEmpty) {
  TConfig c(programDir_, userDir_);
  ASSERT_TRUE(c.LoadSettings());
  EXPECT_TRUE(dialogs_->boxes().empty());
  EXPECT_EQ(c.MiradelID, "");
  EXPECT_EQ(c.MiradelPass, "");
  EXPECT_EQ(c.SelectedIpatSetNo, 0);
  EXPECT_EQ(c.SelectedInetID, "");
  EXPECT_EQ(c.IpatAccounts[1].InetID, "");
  EXPECT_FALSE(fs::exists(userDir_ / platform::UserKeyStore::kFileName));  // never created by reading
}

TEST_F(ClassConfigAccountsTest, MemberAccountPlainAndProtected) {
  PutString("MiradelID", "member01");
  PutString("MiradelPass", "legacy-pw");  // as an earlier installation stored it
  TConfig c(programDir_, userDir_);
  ASSERT_TRUE(c.LoadSettings());
  EXPECT_EQ(c.MiradelID, "member01");
  EXPECT_EQ(c.MiradelPass, "legacy-pw");

  PutString("MiradelPass", Protected("new-pw"));
  // Reads only the member account again, so the new password arrives without loading the other
  // settings.
  c.ReadMemberAccount();
  EXPECT_EQ(c.MiradelPass, "new-pw");

  // Protected with another user's key: it cannot be opened and counts as no password.
  TempDir other("fenlow-accounts-other");
  platform::DataProtection foreign(other.path());
  PutString("MiradelPass", foreign.Protect("x"));
  c.ReadMemberAccount();
  EXPECT_EQ(c.MiradelPass, "");
}

// A code set is six items in order: mark, name, INET ID, member number, PIN and PARS number. A set
// with fewer is skipped whole, and items after the sixth are ignored. Plain and protected sets may
// stand side by side in the store.
TEST_F(ClassConfigAccountsTest, IpatCodeSets) {
  PutString("IPATCODE1", "0,first,A1111111,K1111111,1111,P111");
  PutString("IPATCODE2", Protected(R"(1,"second, main",A2222222,K2222222,2222,P222)"));
  PutString("IPATCODE3", "1,short,A3333333,K3333333,3333");  // five items: ignored
  PutString("IPATCODE4", "1,fourth,A4444444,K4444444,4444,P444,extra");
  TConfig c(programDir_, userDir_);
  // Filled before the read, so that the short set 3 shows it leaves the old entry alone rather
  // than clearing it.
  c.IpatAccounts[3].Name = "kept";
  c.ReadIpatCodeSets();
  EXPECT_EQ(c.SelectedIpatSetNo, 4);  // two marked: the later wins
  EXPECT_EQ(c.SelectedInetID, "A4444444");
  EXPECT_EQ(c.SelectedKanyushaNo, "K4444444");
  EXPECT_EQ(c.SelectedAnshoNo, "4444");
  EXPECT_EQ(c.SelectedParsNo, "P444");
  EXPECT_EQ(c.IpatAccounts[1].Name, "first");
  EXPECT_EQ(c.IpatAccounts[2].Name, "second, main");
  EXPECT_EQ(c.IpatAccounts[2].ParsNo, "P222");
  EXPECT_EQ(c.IpatAccounts[3].Name, "kept");
  EXPECT_EQ(c.IpatAccounts[4].ParsNo, "P444");
  EXPECT_EQ(c.IpatAccounts[5].InetID, "");

  // Read again after the marked account was dropped: nothing stays selected.
  PutString("IPATCODE4", "0,fourth,A4444444,K4444444,4444,P444");
  PutString("IPATCODE2", "0,second,A2222222,K2222222,2222,P222");
  c.ReadIpatCodeSets();
  EXPECT_EQ(c.SelectedIpatSetNo, 0);
  EXPECT_EQ(c.SelectedInetID, "");
}

TEST_F(ClassConfigAccountsTest, LegacyPlainCodesAreStoredProtectedWhenWrittenAgain) {
  const std::string plain = "1,legacy,A1234567,K7654321,9876,P555";
  PutString("IPATCODE3", plain);
  TConfig c(programDir_, userDir_);
  c.ReadIpatCodeSets();
  EXPECT_EQ(c.IpatAccounts[3].AnshoNo, "9876");

  // Takes the plain text and does the protecting itself; callers must not protect it first.
  c.WriteIpatCodeSet(3, plain);
  const std::string stored = StoredString("IPATCODE3");
  EXPECT_TRUE(platform::DataProtection::IsProtected(stored));
  EXPECT_EQ(stored.find("9876"), std::string::npos);
  // Searches the whole file, not just the one value, so a plain copy left anywhere in it would
  // show.
  EXPECT_EQ(ReadBytes(userDir_ / platform::UserKeyStore::kFileName).find("9876"), std::string::npos);

  TConfig back(programDir_, userDir_);
  back.ReadIpatCodeSets();
  EXPECT_EQ(back.SelectedIpatSetNo, 3);
  EXPECT_EQ(back.SelectedAnshoNo, "9876");

  // Sets run from 1 to 5, so 0 and 6 are the nearest numbers outside.
  EXPECT_THROW(c.WriteIpatCodeSet(0, plain), std::out_of_range);
  EXPECT_THROW(c.WriteIpatCodeSet(6, plain), std::out_of_range);
}

// Reading alone replaces a plain set by its protected form; nothing here calls the write method.
// Set 4 holds six empty items and is neither marked nor filled, yet it is converted as well.
TEST_F(ClassConfigAccountsTest, LegacyPlainSetIsProtectedOnRead) {
  PutString("IPATCODE2", "1,legacy,A1234567,K7654321,9876,P555");
  PutString("IPATCODE4", "0,,,,,");
  TConfig c(programDir_, userDir_);
  c.ReadIpatCodeSets();
  EXPECT_EQ(c.SelectedAnshoNo, "9876");
  for (const char* name : {"IPATCODE2", "IPATCODE4"}) {
    EXPECT_TRUE(platform::DataProtection::IsProtected(StoredString(name))) << name;
  }
  EXPECT_EQ(ReadBytes(userDir_ / platform::UserKeyStore::kFileName).find("9876"), std::string::npos);
  TConfig back(programDir_, userDir_);
  back.ReadIpatCodeSets();
  EXPECT_EQ(back.IpatAccounts[2].ParsNo, "P555");
}

// The return value says whether the codes in use changed, and the service's settings file is
// deleted only then. The file is made anew before each step that checks for it, because the step
// before may have removed it.
TEST_F(ClassConfigAccountsTest, PuttingCodesIntoUseDeletesTheServiceSettingsOnChange) {
  PutString("IPATCODE1", "0,one,A1,K1,1111,P1");
  PutString("IPATCODE2", "1,two,A2,K2,2222,P2");
  TConfig c(programDir_, userDir_);
  c.ReadIpatCodeSets();
  const fs::path dllSettings = c.IpatDllSettingFile;

  Touch(dllSettings);
  EXPECT_TRUE(c.UseSelectedIpatCode());
  EXPECT_FALSE(fs::exists(dllSettings));
  EXPECT_EQ(c.CurrentInetID, "A2");
  Touch(dllSettings);
  EXPECT_FALSE(c.UseSelectedIpatCode());
  EXPECT_TRUE(fs::exists(dllSettings));

  EXPECT_TRUE(c.UseIpatCodeSet(1));
  EXPECT_FALSE(fs::exists(dllSettings));
  EXPECT_EQ(c.CurrentParsNo, "P1");
  Touch(dllSettings);
  EXPECT_TRUE(c.UseIpatCodeSet(2));
  EXPECT_FALSE(fs::exists(dllSettings));
  EXPECT_TRUE(c.UseIpatCodeSet(1));  // works without the file too

  for (int n : {0, 6, -1, 256}) EXPECT_THROW(c.UseIpatCodeSet(n), std::out_of_range) << n;

  // Set 1 is already in use here, so using it again would return false; clearing the current codes
  // makes it count as a change.
  c.ClearCurrentCodes();
  EXPECT_EQ(c.CurrentInetID, "");
  EXPECT_TRUE(c.UseIpatCodeSet(1));
}

// Until a login is made, nothing counts as changed, not even for a number out of range. After it,
// the names are compared: LoginRakutenID is still empty, so "other" in account 2 differs, while
// the empty account 1 matches.
TEST_F(ClassConfigAccountsTest, LocalRacingLoginChange) {
  TConfig c(programDir_, userDir_);
  c.SelectedRakutenID = "someone";
  c.RakutenAccounts[2].UserID = "other";
  EXPECT_FALSE(c.IsNARLoginChanged());
  EXPECT_FALSE(c.IsNARLoginChangedFor(2));
  EXPECT_FALSE(c.IsNARLoginChangedFor(9));  // no login made: no range check either

  c.RakutenLoginDone = true;
  EXPECT_TRUE(c.IsNARLoginChanged());
  EXPECT_TRUE(c.IsNARLoginChangedFor(2));
  EXPECT_FALSE(c.IsNARLoginChangedFor(1));
  EXPECT_THROW(c.IsNARLoginChangedFor(9), std::out_of_range);
  c.LoginRakutenID = "someone";
  EXPECT_FALSE(c.IsNARLoginChanged());
}

TEST_F(ClassConfigAccountsTest, IpatBalanceFollowsTheRacingDay) {
  TConfig c(programDir_, userDir_);
  // 18:30 belongs to the next racing day.
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 11, 18, 30));
  // The opening balance is worked back from the current one: 50000 + 3000 bought - 1200 paid back
  // = 51800.
  c.SetIpatZandaka(3000, 1200, 50000, 12);
  EXPECT_EQ(c.IpatLatestKaishiKingaku, 51800);
  EXPECT_EQ(c.IpatLatestKonyuKanouKensu, 12);
  EXPECT_EQ(c.IpatLatestUpdateTime, "05/11 18:30");
  EXPECT_EQ(c.IpatLatestKanriDate, platform::Date(year{2024}, May, day{12}));

  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 11, 19, 0));
  // The first amount is added to the day's purchases, 3000 + 1000; the balance and the number of
  // bets left are replaced by the values given.
  c.AddIpatKonyu(1000, 49000, 11);
  EXPECT_EQ(c.IpatLatestKonyuKingaku, 4000);
  EXPECT_EQ(c.IpatLatestHaraimodoshiKingaku, 1200);
  EXPECT_EQ(c.IpatLatestGendogaku, 49000);
  EXPECT_EQ(c.IpatLatestKonyuKanouKensu, 11);

  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 12, 17, 0));
  c.AddIpatKonyu(500, 48500, 10);
  EXPECT_EQ(c.IpatLatestKonyuKingaku, 4500);  // 17:00 is still the racing day of 12 May

  // The stored day is 12 May and 17:00 on the 13th belongs to the 13th, so the sum starts again
  // from zero before the 700 is added.
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 13, 17, 0));
  c.AddIpatKonyu(700, 47800, 9);
  EXPECT_EQ(c.IpatLatestKonyuKingaku, 700);  // a new day's purchases
  EXPECT_EQ(c.IpatLatestKanriDate, platform::Date(year{2024}, May, day{13}));
  EXPECT_EQ(c.IpatLatestUpdateTime, "05/13 17:00");

  // Every booking saved the file.
  platform::IniFile ini(c.IniFilePath());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadString("Ipat", "IpatLatestKonyuKingaku", ""), "700");
  EXPECT_EQ(ini.ReadString("Ipat", "IpatLatestKanriDate", ""), "2024/05/13");
  EXPECT_EQ(ini.ReadString("Ipat", "IpatLatestKaishiKingaku", ""), "51800");
}

// Here the day changes at midnight: 18:30 still counts for the 11th, 23:59 adds 100 + 200 = 300,
// and two minutes later the sum starts again at 200.
TEST_F(ClassConfigAccountsTest, LocalRacingBalanceFollowsTheCalendarDay) {
  TConfig c(programDir_, userDir_);
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 11, 18, 30));
  c.SetNARZandaka(100, 0, 900, 5);
  EXPECT_EQ(c.NARLatestKaishiKingaku, 1000);
  EXPECT_EQ(c.NARLatestKanriDate, platform::Date(year{2024}, May, day{11}));
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 11, 23, 59));
  c.AddNARKonyu(200, 700, 4);
  EXPECT_EQ(c.NARLatestKonyuKingaku, 300);
  EXPECT_EQ(c.NARLatestHaraimodoshiKingaku, 0);
  platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 5, 12, 0, 1));
  c.AddNARKonyu(200, 500, 3);
  EXPECT_EQ(c.NARLatestKonyuKingaku, 200);
  EXPECT_EQ(c.NARLatestUpdateTime, "05/12 00:01");
  EXPECT_EQ(c.IpatLatestKonyuKingaku, 0);  // the other service is untouched
}

// The sums must be formed in more than 32 bits and then clamped, as signed overflow is undefined.
// The last case works out kMin + 0 - kMax, far below the range, and stays at kMin.
TEST_F(ClassConfigAccountsTest, SumsBeyondThirtyTwoBitsStayAtTheBound) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  TConfig c(programDir_, userDir_);
  c.SetIpatZandaka(kMax, 0, kMax, 0);
  EXPECT_EQ(c.IpatLatestKaishiKingaku, kMax);
  c.AddIpatKonyu(kMax, kMax, 0);
  EXPECT_EQ(c.IpatLatestKonyuKingaku, kMax);
  c.SetNARZandaka(0, kMax, kMin, 0);
  EXPECT_EQ(c.NARLatestKaishiKingaku, kMin);
}

// A folder stands where the settings file should be, so saving fails. That shows one message box,
// and the new amounts stay in memory.
TEST_F(ClassConfigAccountsTest, BalanceSaveFailureKeepsTheValues) {
  fs::create_directories(programDir_ / "fenloW.ini");  // cannot be written
  TConfig c(programDir_, userDir_);
  c.SetIpatZandaka(3000, 1200, 50000, 12);
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, "SYSTEM-ERROR\r\n設定ファイル書込エラー");
  EXPECT_EQ(c.IpatLatestKaishiKingaku, 51800);
}

}  // namespace
