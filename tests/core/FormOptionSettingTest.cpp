/*
 * Drives the settings dialog without showing it: a test fills the settings object behind the
 * global Config, builds a TfrmOptionSetting, edits its controls and presses OK or Cancel. The
 * outcome is read from the live Config, from a settings object loaded afresh, and from the raw
 * bytes of the settings file and the key store. Message boxes go to scripted dialogs, which record
 * them for the assertions. The dialog fills its controls on construction, so Config must be ready
 * before that. The fixture keeps its files in a temporary folder and clears the global pointers
 * afterwards.
 */
#include "core/FormOptionSetting.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/RightEdit.h"
#include "core/UnitOptionSetting.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/DataProtection.h"
#include "platform/ScriptedDialogService.h"
#include "platform/UserKeyStore.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using platform::MsgIcon;

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

// Returns a marker instead of an empty string when the read fails, so a test can tell a file that
// was not written from an empty one.
std::string FileBytes(const fs::path& path) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) return "<missing>";
  return bytes;
}

// Supplies the two globals the dialog works through, Config and ErrorLog, with objects that belong
// to one test. Tests change Config before they build the form.
class FormOptionSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQApplication();
    // The clock is held at a fixed moment, so results do not depend on the day of the run;
    // TearDown releases it.
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 6, 15, 10, 0, 0));
    // The dialog writes the account where the program's settings read it: the user's folder.
    configHome_.emplace("XDG_CONFIG_HOME", (tmp_ / "config").string());
    // Creates home_ as well as the Log folder below it. The variable set just before must already
    // be in force here, because UserConfigFolder() is read when TConfig is built.
    fs::create_directories(home_ / "Log");
    config_ = std::make_unique<TConfig>(home_, platform::UserConfigFolder());
    Config = config_.get();
    log_ = std::make_unique<TErrorLog>(home_);
    ErrorLog = log_.get();
  }
  // Both globals are cleared before their objects die: ErrorLog just before log_ is reset, and
  // Config before config_ goes with the fixture. The environment is put back while the temporary
  // folder still exists.
  void TearDown() override {
    ErrorLog = nullptr;
    log_.reset();
    Config = nullptr;
    configHome_.reset();
    platform::Clock::ReleaseForTest();
  }

  fs::path IniFile() const { return home_ / "fenloW.ini"; }
  static fs::path UserFolder() { return platform::UserConfigFolder(); }

  // A fresh settings object that reads what was saved.
  std::unique_ptr<TConfig> Reloaded() {
    // Built from the two folders rather than copied from Config, so a value found here must have
    // come from disk. The load uses EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    auto c = std::make_unique<TConfig>(home_, UserFolder());
    EXPECT_TRUE(c->LoadSettings());
    return c;
  }

  std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : dialogs_->boxes()) texts.push_back(box.text);
    return texts;
  }

  // Declared first, so it is destroyed last and still catches boxes while the other members go
  // away.
  platform::ScopedScriptedDialogs dialogs_;
  // Must stay above home_, whose initializer uses it: members are initialized in the order of
  // declaration. configHome_ is optional because its value is set in SetUp.
  TempDir tmp_{"fenlow-options"};
  fs::path home_ = tmp_ / "home";
  std::optional<ScopedEnv> configHome_;
  std::unique_ptr<TConfig> config_;
  std::unique_ptr<TErrorLog> log_;
};

// Covers the way from settings to controls, including stored values out of range: an index of 7
// selects the last choice, id 2, and a type index of 5 selects the second radio button.
TEST_F(FormOptionSettingTest, OpensOnTheHintPageWithTheSettingsInTheControls) {
  Config->LogOutput = false;
  Config->LogHozonKikan = 10;
  Config->KaisaiFromDate = 12;
  Config->RaceDispOrderIndex = 1;
  Config->RaceDispJokenNN = "45";
  Config->DenmaFukushoTekiyo = 7;  // past the last item: the last one
  Config->DenmaWideTekiyo = 1;
  Config->KyoriKubun3_1 = 1900;
  Config->BabaTypeIndex = 5;  // anything but 0 is the second definition
  Config->MiradelID = "member01";
  Config->MiradelPass = "secret";

  // The settings above are in place by now; the constructor copies them into the controls without
  // a further call.
  TfrmOptionSetting frm;
  EXPECT_EQ(frm.windowTitle().toStdString(), "環境設定");
  EXPECT_EQ(frm.pagOption->currentWidget(), frm.tabDefMsg);
  // Stops the test if the list is shorter, since item(4) would then return null and be
  // dereferenced.
  ASSERT_EQ(frm.lstOption->count(), 5);
  EXPECT_EQ(frm.lstOption->item(4)->text().toStdString(), "認証情報の設定");
  EXPECT_TRUE(frm.btnOK->isDefault());

  EXPECT_FALSE(frm.chkLogOutput->isChecked());
  // AutoDelete was not set above, so this shows that its default of true reaches the control.
  EXPECT_TRUE(frm.chkAutoDelete->isChecked());
  EXPECT_EQ(Text(frm.edtLogHozonKikan), "10");
  EXPECT_EQ(Text(frm.edtKaisaiFromDate), "12");
  EXPECT_EQ(frm.rdoRaceDispOrder->checkedId(), 1);
  EXPECT_EQ(Text(frm.edtRaceDispJokenNN), "45");
  EXPECT_EQ(frm.rgrFukushoTekiyo->checkedId(), 2);
  EXPECT_EQ(frm.rgrWideTekiyo->checkedId(), 1);
  EXPECT_EQ(Text(frm.edtKyoriKubun3_1), "1900");
  EXPECT_EQ(frm.edtKyoriKubun3_1->maxLength(), 4);
  EXPECT_TRUE(frm.radBabaType1->isChecked());
  EXPECT_FALSE(frm.radBabaType0->isChecked());
  EXPECT_EQ(Text(frm.edtMiradelID), "member01");
  EXPECT_EQ(Text(frm.edtMiradelPass), "secret");
  EXPECT_EQ(frm.edtMiradelPass->echoMode(), QLineEdit::Password);
  EXPECT_EQ(frm.edtMiradelPass->maxLength(), 8);
  EXPECT_EQ(frm.edtMiradelID->maxLength(), 8);
}

TEST_F(FormOptionSettingTest, EachEntryShowsItsPage) {
  TfrmOptionSetting frm;
  // The order is that of the list entries: index i in the list opens pages[i]. A new page has to
  // take the same place in both.
  const QWidget* pages[] = {frm.tabSystem, frm.tabDenma1, frm.tabOddsSet, frm.tabShukeiAll, frm.tabNinshoCode};
  for (int i = 0; i < 5; ++i) {
    frm.SelectOption(i);
    EXPECT_EQ(frm.pagOption->currentWidget(), pages[i]) << i;
  }
  // No selection leads back to the hint page rather than leaving the last page open.
  frm.SelectOption(-1);
  EXPECT_EQ(frm.pagOption->currentWidget(), frm.tabDefMsg);
}

// ---- Validation -------------------------------------------------------------------------------------

struct Edit {
  // The object name of the line edit, looked up with findChild, so it must match the name set in
  // the form exactly.
  const char* name;
  const char* text;
};

// One input that OK must refuse. The edits are applied in order over the default settings, so
// boxes not listed keep valid values. At least one edit is needed, because the test reads the
// first one back at the end.
struct RefusalCase {
  const char* name;
  std::vector<Edit> edits;
  const char* message;
  const char* page;
  const char* focus;  // empty: no box is focused
  std::vector<std::string> marked;
};

// Lets the test framework print the case name on failure instead of the raw bytes of the struct.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class FormOptionSettingRefusalTest : public FormOptionSettingTest,
                                     public ::testing::WithParamInterface<RefusalCase> {};

// Runs one refusal from start to end: a single warning, the page and box at fault brought forward,
// nothing saved and the typed text left in place.
TEST_P(FormOptionSettingRefusalTest, WarnsAndKeepsTheDialogOpen) {
  const RefusalCase& c = GetParam();
  TfrmOptionSetting frm;
  // Starts on a page that no case expects, so the page check below proves that the refusal
  // switched pages.
  frm.SelectOption(TfrmOptionSetting::kEntrySystem);
  for (const Edit& e : c.edits) {
    auto* edit = frm.findChild<QLineEdit*>(e.name);
    // A misspelt name in the table ends the test here instead of dereferencing null.
    ASSERT_NE(edit, nullptr) << e.name;
    edit->setText(QString::fromUtf8(e.text));
  }
  frm.btnOKClick();

  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].text, c.message);
  EXPECT_EQ(dialogs_->boxes()[0].icon, MsgIcon::Warning);
  EXPECT_EQ(frm.pagOption->currentWidget()->objectName().toStdString(), c.page);
  if (*c.focus != '\0') {
    // The form is not shown, so no widget has real keyboard focus. focusWidget() still reports the
    // child that last asked for it, which is what the user would find on activation.
    ASSERT_NE(frm.focusWidget(), nullptr);
    EXPECT_EQ(frm.focusWidget()->objectName().toStdString(), c.focus);
  }
  std::vector<std::string> marked;
  // Marks are recognised by a yellow base colour and gathered in the order of KyoriEdits(), from
  // the end of band 1 to the start of band 5. The lists in the table must follow that order to
  // compare equal.
  for (const TRightEdit* edit : frm.KyoriEdits()) {
    if (edit->palette().color(QPalette::Base) == QColor(Qt::yellow)) marked.push_back(edit->objectName().toStdString());
  }
  EXPECT_EQ(marked, c.marked);
  EXPECT_NE(frm.result(), QDialog::Accepted);
  // No settings file exists before OK is pressed, so its absence shows that the refusal came
  // before saving.
  EXPECT_FALSE(fs::exists(IniFile()));
  EXPECT_EQ(Text(frm.findChild<QLineEdit*>(c.edits.front().name)), c.edits.front().text);  // input kept
}

constexpr const char* kOneOrMore = "１以上の整数を入力してください";
// Used both when a band starts too high for its own end and when it starts before the previous
// band has ended.
constexpr const char* kOrder = "大小関係を正しくしてください";
// Neighbouring bands share their boundary. With band 1 ending at 1400, a start of 1400 is
// accepted, 1401 leaves a gap of 1 and gets this message, and 1300 overlaps and gets kOrder
// instead.
constexpr const char* kGap = "差が１ｍ以上あかないようにしてください";

// Cases with two errors fix the order of the checks: meeting days, then the interval, empty
// distances before their order, and distances before the minutes limit. Order also precedes gaps:
// a band 2 start of 1800 leaves a gap after 1400, yet the message is about order. Focus differs by
// kind: an overlap focuses the end of the earlier band, a gap the start of the later one, and both
// boxes are marked. An empty distance marks and focuses none.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormOptionSettingRefusalTest,
    ::testing::Values(
        RefusalCase{"MeetingDaysEmpty", {{"edtKaisaiFromDate", ""}}, kOneOrMore, "tabDenma1", "edtKaisaiFromDate", {}},
        RefusalCase{"MeetingDaysZeroBeforeInterval",
                    {{"edtKaisaiFromDate", "0"}, {"edtSokuhoDataGetInterval", "0"}},
                    kOneOrMore, "tabDenma1", "edtKaisaiFromDate", {}},
        RefusalCase{"IntervalZero", {{"edtSokuhoDataGetInterval", "0"}}, "１分以上を入力してください", "tabDenma1",
                    "edtSokuhoDataGetInterval", {}},
        RefusalCase{"DistanceEmptyBeforeOrder",
                    {{"edtKyoriKubun3_2", ""}, {"edtKyoriKubun2_1", "1800"}},
                    kOneOrMore, "tabShukeiAll", "", {}},
        RefusalCase{"MileEndsBelowItsStart", {{"edtKyoriKubun2_1", "1800"}}, kOrder, "tabShukeiAll",
                    "edtKyoriKubun2_1", {"edtKyoriKubun2_1", "edtKyoriKubun2_2"}},
        RefusalCase{"MiddleEndsBelowItsStart", {{"edtKyoriKubun3_1", "2300"}}, kOrder, "tabShukeiAll",
                    "edtKyoriKubun3_1", {"edtKyoriKubun3_1", "edtKyoriKubun3_2"}},
        RefusalCase{"LongMiddleEndsBelowItsStart", {{"edtKyoriKubun4_1", "3000"}}, kOrder, "tabShukeiAll",
                    "edtKyoriKubun4_1", {"edtKyoriKubun4_1", "edtKyoriKubun4_2"}},
        RefusalCase{"MileStartsInsideShort", {{"edtKyoriKubun2_1", "1300"}}, kOrder, "tabShukeiAll",
                    "edtKyoriKubun1_2", {"edtKyoriKubun1_2", "edtKyoriKubun2_1"}},
        RefusalCase{"MiddleStartsInsideMile", {{"edtKyoriKubun3_1", "1700"}}, kOrder, "tabShukeiAll",
                    "edtKyoriKubun2_2", {"edtKyoriKubun2_2", "edtKyoriKubun3_1"}},
        RefusalCase{"LongMiddleStartsInsideMiddle", {{"edtKyoriKubun4_1", "2100"}}, kOrder, "tabShukeiAll",
                    "edtKyoriKubun3_2", {"edtKyoriKubun3_2", "edtKyoriKubun4_1"}},
        RefusalCase{"LongStartsInsideLongMiddle", {{"edtKyoriKubun5_1", "2900"}}, kOrder, "tabShukeiAll",
                    "edtKyoriKubun4_2", {"edtKyoriKubun4_2", "edtKyoriKubun5_1"}},
        RefusalCase{"GapAfterShort", {{"edtKyoriKubun2_1", "1401"}}, kGap, "tabShukeiAll", "edtKyoriKubun2_1",
                    {"edtKyoriKubun1_2", "edtKyoriKubun2_1"}},
        RefusalCase{"GapAfterMile", {{"edtKyoriKubun3_1", "1801"}}, kGap, "tabShukeiAll", "edtKyoriKubun3_1",
                    {"edtKyoriKubun2_2", "edtKyoriKubun3_1"}},
        RefusalCase{"GapAfterMiddle", {{"edtKyoriKubun4_1", "2201"}}, kGap, "tabShukeiAll", "edtKyoriKubun4_1",
                    {"edtKyoriKubun3_2", "edtKyoriKubun4_1"}},
        RefusalCase{"GapAfterLongMiddle", {{"edtKyoriKubun5_1", "3001"}}, kGap, "tabShukeiAll", "edtKyoriKubun5_1",
                    {"edtKyoriKubun4_2", "edtKyoriKubun5_1"}},
        RefusalCase{"DistancesBeforeMinutes",
                    {{"edtKyoriKubun2_1", "1401"}, {"edtRaceDispJokenNN", "61"}},
                    kGap, "tabShukeiAll", "edtKyoriKubun2_1", {"edtKyoriKubun1_2", "edtKyoriKubun2_1"}},
        RefusalCase{"MinutesAboveSixty", {{"edtRaceDispJokenNN", "61"}}, "６０分以下を設定してください", "tabDenma1",
                    "edtRaceDispJokenNN", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The check itself moves between pages and colours boxes, so a later success has to undo both
// traces of an earlier failure.
TEST_F(FormOptionSettingTest, PassingBandsUnmarkTheBoxesAndReturnToThePageShownBefore) {
  TfrmOptionSetting frm;
  frm.SelectOption(TfrmOptionSetting::kEntrySystem);
  frm.edtKyoriKubun2_1->setText("1401");
  EXPECT_FALSE(frm.CheckKyoriKubun());
  EXPECT_EQ(frm.pagOption->currentWidget(), frm.tabShukeiAll);
  EXPECT_EQ(frm.edtKyoriKubun1_2->palette().color(QPalette::Base), QColor(Qt::yellow));

  // 1400 equals the end of band 1, so the gap of 1 is closed and the bands pass.
  frm.edtKyoriKubun2_1->setText("1400");
  // Leaves the distance page first; otherwise staying there would look the same as returning to
  // the page shown before.
  frm.SelectOption(TfrmOptionSetting::kEntryOdds);
  EXPECT_TRUE(frm.CheckKyoriKubun());
  EXPECT_EQ(frm.pagOption->currentWidget(), frm.tabOddsSet);
  for (const TRightEdit* edit : frm.KyoriEdits()) {
    EXPECT_NE(edit->palette().color(QPalette::Base), QColor(Qt::yellow)) << edit->objectName().toStdString();
  }
  // The one box is from the failed call. A passing check is silent.
  EXPECT_EQ(dialogs_->boxes().size(), 1u);
}

// The limit of sixty is inclusive and an empty box is allowed. A new dialog is built for each text
// because OK ends the previous one.
TEST_F(FormOptionSettingTest, MinutesUpToSixtyOrEmptyAreStoredAsTyped) {
  for (const char* minutes : {"60", "0", ""}) {
    TfrmOptionSetting frm;
    frm.edtRaceDispJokenNN->setText(minutes);
    frm.btnOKClick();
    EXPECT_EQ(frm.result(), QDialog::Accepted) << minutes;
    // The setting is text, so "0" and an empty string stay distinct after a save and a load.
    EXPECT_EQ(Reloaded()->RaceDispJokenNN, minutes);
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

// A text the settings file cannot hold is refused on its page, naming the characters; nothing
// is stored or saved and the dialog stays open.
TEST_F(FormOptionSettingTest, TextOutsideShiftJisIsRefused) {
  TfrmOptionSetting frm;
  frm.edtRaceDispJokenNN->setText("Café");
  // A second, valid change. Config->LogOutput must still be true afterwards, which shows that the
  // refusal happens before the controls are copied into the settings, not halfway through.
  frm.chkLogOutput->setChecked(false);
  frm.btnOKClick();
  EXPECT_NE(frm.result(), QDialog::Accepted);
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  EXPECT_EQ(dialogs_->boxes()[0].icon, MsgIcon::Warning);
  EXPECT_NE(BoxTexts()[0].find("「é」"), std::string::npos) << BoxTexts()[0];
  EXPECT_EQ(frm.pagOption->currentWidget(), frm.tabDenma1);
  EXPECT_TRUE(Config->LogOutput);
  EXPECT_EQ(FileBytes(IniFile()), "<missing>");

  // The same dialog goes on after the correction, so the refusal leaves no state behind that
  // blocks a later OK.
  frm.edtRaceDispJokenNN->setText("45");
  frm.btnOKClick();
  EXPECT_EQ(frm.result(), QDialog::Accepted);
  EXPECT_EQ(Reloaded()->RaceDispJokenNN, "45");
}

// ---- Saving -------------------------------------------------------------------------------------------

TEST_F(FormOptionSettingTest, OkStoresEveryPageInTheSettingsAndTheFile) {
  {
    // Nearly all controls are moved off their defaults, because a value left at its default could
    // not show that it was stored. The account has its own test.
    TfrmOptionSetting frm;
    frm.chkLogOutput->setChecked(false);
    frm.chkAutoDelete->setChecked(false);
    frm.edtLogHozonKikan->setText("abc");  // no number: 0
    frm.edtSokuhoDataHozonKikan->setText("21");
    frm.chkAutoGetDataNARRACE->setChecked(true);
    frm.chkAutoGetDataNARDIFF->setChecked(true);
    frm.chkCloseAfterExport->setChecked(false);
    frm.chkKeitoUpdateWhenInsert->setChecked(false);
    frm.edtKaisaiFromDate->setText("9");
    frm.chkAutoSokuhoDataGet->setChecked(false);
    frm.edtSokuhoDataGetInterval->setText("15");
    frm.chkAutoSokuhoOddsGet->setChecked(false);
    frm.rdoRaceDispOrder->button(1)->setChecked(true);
    // The leading zero must survive, so the box cannot be stored by way of a number.
    frm.edtRaceDispJokenNN->setText("05");
    frm.rgrFukushoTekiyo->button(2)->setChecked(true);
    frm.rgrWideTekiyo->button(1)->setChecked(true);
    // Boundaries in the order of KyoriEdits(): band 1 ends at 1200 and band 2 starts at 1200, and
    // so on up to 2800. Equal pairs satisfy both the order and the gap rule. The count has to
    // match kKyoriEditCount.
    const char* bands[] = {"1200", "1200", "1600", "1600", "2000", "2000", "2800", "2800"};
    for (int i = 0; i < option_setting::kKyoriEditCount; ++i) frm.KyoriEdits()[i]->setText(bands[i]);
    frm.radBabaType1->setChecked(true);
    frm.btnOKClick();
    EXPECT_EQ(frm.result(), QDialog::Accepted);
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});

  const std::unique_ptr<TConfig> saved = Reloaded();
  // The same expectations run against the live object and the reloaded one, so a setting that is
  // stored but not written, or written but not stored, fails.
  for (const TConfig* c : {static_cast<const TConfig*>(Config), static_cast<const TConfig*>(saved.get())}) {
    EXPECT_FALSE(c->LogOutput);
    EXPECT_FALSE(c->AutoDelete);
    EXPECT_EQ(c->LogHozonKikan, 0);
    EXPECT_EQ(c->SokuhoDataHozonKikan, 21);
    EXPECT_TRUE(c->AutoGetDataNARRACE);
    EXPECT_TRUE(c->AutoGetDataNARDIFF);
    EXPECT_FALSE(c->CloseAfterExport);
    EXPECT_FALSE(c->KeitoUpdateWhenInsert);
    EXPECT_EQ(c->KaisaiFromDate, 9);
    EXPECT_FALSE(c->AutoSokuhoDataGet);
    EXPECT_EQ(c->SokuhoDataGetInterval, 15);
    EXPECT_FALSE(c->AutoSokuhoOddsGet);
    EXPECT_EQ(c->RaceDispOrderIndex, 1);
    EXPECT_EQ(c->RaceDispJokenNN, "05");
    EXPECT_EQ(c->DenmaFukushoTekiyo, 2);
    EXPECT_EQ(c->DenmaWideTekiyo, 1);
    EXPECT_EQ(c->KyoriKubun1_1, 500);  // not on the dialog
    EXPECT_EQ(c->KyoriKubun1_2, 1200);
    EXPECT_EQ(c->KyoriKubun2_1, 1200);
    EXPECT_EQ(c->KyoriKubun2_2, 1600);
    EXPECT_EQ(c->KyoriKubun3_1, 1600);
    EXPECT_EQ(c->KyoriKubun3_2, 2000);
    EXPECT_EQ(c->KyoriKubun4_1, 2000);
    EXPECT_EQ(c->KyoriKubun4_2, 2800);
    EXPECT_EQ(c->KyoriKubun5_1, 2800);
    // Like the lower bound of band 1, the upper bound of band 5 has no box; saving must carry both
    // through unchanged.
    EXPECT_EQ(c->KyoriKubun5_2, 9999);
    EXPECT_EQ(c->BabaTypeIndex, 1);
  }

  // The pages show the saved settings when the dialog opens again.
  Config = saved.get();
  TfrmOptionSetting again;
  EXPECT_FALSE(again.chkLogOutput->isChecked());
  EXPECT_EQ(Text(again.edtLogHozonKikan), "0");
  EXPECT_EQ(again.rdoRaceDispOrder->checkedId(), 1);
  EXPECT_EQ(Text(again.edtKyoriKubun5_1), "2800");
  EXPECT_TRUE(again.radBabaType1->isChecked());
  // saved is destroyed when the test ends, so the global goes back to the fixture's object first.
  Config = config_.get();
}

// Follows the account into the user's key store and checks that the password is protected there,
// while the other settings go to the settings file in the same OK.
TEST_F(FormOptionSettingTest, TheAccountPageSavesTheAccountProtectedAndEverySetting) {
  TfrmOptionSetting frm;
  frm.SelectOption(TfrmOptionSetting::kEntryNinshoCode);
  EXPECT_EQ(frm.pagOption->currentWidget(), frm.tabNinshoCode);
  frm.edtMiradelID->setText("member01");
  frm.edtMiradelPass->setText("pw-12345");
  frm.chkLogOutput->setChecked(false);
  frm.btnOKClick();
  EXPECT_EQ(frm.result(), QDialog::Accepted);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  // Zero means that no hourglass taken during the save is left on.
  EXPECT_EQ(dialogs_->waitDepth(), 0);

  platform::UserKeyStore store(UserFolder());
  ASSERT_TRUE(store.OpenKey(false));
  EXPECT_EQ(store.ReadString("MiradelID"), "member01");
  const std::string stored = store.ReadString("MiradelPass");
  EXPECT_TRUE(platform::DataProtection::IsProtected(stored));
  EXPECT_EQ(stored.find("pw-12345"), std::string::npos);
  // A new DataProtection on the same folder can undo the protection, so what is needed for it is
  // kept on disk and not just in the dialog's memory.
  EXPECT_EQ(platform::DataProtection(UserFolder()).Unprotect(stored), "pw-12345");
  // Searches the whole store file, since reading one value would not reveal the plain password
  // elsewhere in it.
  EXPECT_EQ(FileBytes(store.FilePath()).find("pw-12345"), std::string::npos);

  const std::unique_ptr<TConfig> saved = Reloaded();
  EXPECT_EQ(saved->MiradelID, "member01");
  EXPECT_EQ(saved->MiradelPass, "pw-12345");
  EXPECT_FALSE(saved->LogOutput);
  // Neither the ID nor the password may appear in the settings file, even though one OK writes
  // both places.
  const std::string ini = FileBytes(IniFile());
  EXPECT_EQ(ini.find("member01"), std::string::npos);
  EXPECT_EQ(ini.find("pw-12345"), std::string::npos);
}

// A failure to store the account must not cost the user the other changes: the error is reported
// and the dialog is still accepted.
TEST_F(FormOptionSettingTest, UnstorableAccountIsLoggedSettingsStillSaved) {
  log_->SetShowDialog(1);
  // The parent folder is made because an output stream does not create folders. A plain file then
  // takes the place of the user folder, so opening a path below it fails with ENOTDIR, the error
  // looked for in the log.
  fs::create_directories(UserFolder().parent_path());
  std::ofstream(UserFolder()) << "not a folder";  // the key store cannot be made
  TfrmOptionSetting frm;
  frm.edtMiradelID->setText("member01");
  frm.edtMiradelPass->setText("pw-12345");
  frm.chkLogOutput->setChecked(false);
  frm.btnOKClick();

  EXPECT_EQ(frm.result(), QDialog::Accepted);
  ASSERT_EQ(dialogs_->boxes().size(), 1u);
  const auto& box = dialogs_->boxes()[0];
  EXPECT_EQ(box.icon, MsgIcon::Error);
  EXPECT_NE(box.text.find("エラー : -999"), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("処理 : オプション設定 - 認証IDレジストリ登録"), std::string::npos) << box.text;
  // The text of an error must not give away the password that was being stored.
  EXPECT_EQ(box.text.find("pw-12345"), std::string::npos);
  // The box says in Japanese which file and what to look at; the system's words are in the log.
  const std::string keyFile = platform::DataProtection(UserFolder()).KeyFilePath().string();
  EXPECT_NE(box.text.find("内容 : 認証情報を保護する鍵ファイル「" + keyFile + "」を読み込めませんでした。"),
            std::string::npos)
      << box.text;
  EXPECT_EQ(box.text.find("cannot"), std::string::npos) << box.text;
  // The log is written in Shift-JIS and the literals here are UTF-8, so the bytes are converted
  // before searching.
  const std::string log = platform::SjisToUtf8(FileBytes(log_->GetLogFileName()));
  EXPECT_NE(log.find("詳細 : cannot read the key file " + keyFile + ": " + std::strerror(ENOTDIR)), std::string::npos)
      << log;
  // The hourglass is released on the failing path too.
  EXPECT_EQ(dialogs_->waitDepth(), 0);
  EXPECT_NE(FileBytes(IniFile()).find("LogOutput=0"), std::string::npos);
}

TEST_F(FormOptionSettingTest, CancelLeavesTheFileTheKeyStoreAndTheSettingsAlone) {
  // Both files are written first, so there is earlier content that Cancel could damage; the bytes
  // are then compared before and after.
  ASSERT_TRUE(Config->SaveSettings());
  Config->MiradelID = "member01";
  Config->MiradelPass = "old-pass";
  Config->WriteMemberAccount();
  const fs::path storeFile = platform::UserKeyStore(UserFolder()).FilePath();
  const std::string iniBefore = FileBytes(IniFile());
  const std::string storeBefore = FileBytes(storeFile);

  TfrmOptionSetting frm;
  frm.chkLogOutput->setChecked(false);
  frm.edtKaisaiFromDate->setText("3");
  frm.edtKyoriKubun2_1->setText("1401");  // would be refused
  frm.edtMiradelID->setText("member02");
  frm.edtMiradelPass->setText("new-pass");
  // Goes through the button's own signal. The invalid distance typed above must raise no box,
  // because Cancel does not validate.
  frm.btnCancel->click();

  EXPECT_EQ(frm.result(), QDialog::Rejected);
  EXPECT_EQ(FileBytes(IniFile()), iniBefore);
  EXPECT_EQ(FileBytes(storeFile), storeBefore);
  EXPECT_TRUE(Config->LogOutput);
  // 30 is the default, which the typed 3 must not replace.
  EXPECT_EQ(Config->KaisaiFromDate, 30);
  EXPECT_EQ(Config->MiradelID, "member01");
  EXPECT_EQ(Config->MiradelPass, "old-pass");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

// ---- Sign-up link -------------------------------------------------------------------------------------

TEST_F(FormOptionSettingTest, TheSignUpLinkLooksLikeALinkWhileThePointerIsOnIt) {
  TfrmOptionSetting frm;
  QLabel* link = frm.lblMemberTorokuLinkMiradel;
  EXPECT_EQ(link->text().toStdString(), "会員登録がお済みでない方は先にサイトで登録をお願いします。");
  // The handlers are called directly, so the test needs no real pointer over the label.
  frm.lblMemberTorokuLinkMiradelMouseEnter();
  EXPECT_TRUE(link->font().underline());
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
  frm.lblMemberTorokuLinkMiradelMouseLeave();
  EXPECT_FALSE(link->font().underline());
  // The label must give up its cursor entirely, not set an arrow: without this attribute it takes
  // the cursor of its parent again.
  EXPECT_FALSE(link->testAttribute(Qt::WA_SetCursor));
}

// An empty service address gives an empty result rather than a bare path, and a trailing slash is
// not doubled when the path is added.
TEST(MemberTorokuUrlTest, JoinsTheSignUpPathToTheServiceAddress) {
  EXPECT_EQ(option_setting::MemberTorokuUrl(""), "");
  EXPECT_EQ(option_setting::MemberTorokuUrl("https://partner.example"), "https://partner.example/user/join.cgi");
  EXPECT_EQ(option_setting::MemberTorokuUrl("https://partner.example/"), "https://partner.example/user/join.cgi");
}

}  // namespace
