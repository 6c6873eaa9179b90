// The local import window over a generated link folder: what differs from the central window
// (the set-up mode of old links, the day-after rule of the start-up fetch, the texts and the
// exception lines, the three slots) and its three modes end to end into the databases.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/UnitGeneralForms.h"
#include "import/FormNVLink.h"
#include "tests/import/LinkImportTestSupport.h"

namespace {

using namespace linktest;

// Every shared helper that asks for an area gets this flag as false, so ini writing, from-time
// lookups, scripted answers and mode runs all address the local link. A literal true in one of
// those calls would check the central link's state against a local window.
constexpr bool kCentral = false;

// The call has to stay qualified: this declaration hides the two-argument function that the using
// directive brings in.
std::string FromTime(const std::string& dataSpec) { return linktest::FromTime(kCentral, dataSpec); }

// Adds nothing to the base fixture except a suite name of its own; dialogs_, used by the mode
// tests, is inherited.
class NVLinkWindow : public LinkWindowTest {};

TEST_F(NVLinkWindow, LinksBelow0203OfferNoSetUpMode) {
  const struct {
    const char* version;
    const char* shown;
    bool setup;
  } cases[] = {{"0202", "UmaConn : 2.0.2", false}, {"0203", "UmaConn : 2.0.3", true}, {"0330", "UmaConn : 3.3.0", true}};
  Installation inst;
  // One installation serves all rounds. The ini is rewritten before each window is made, so a new
  // window has to pick up the version itself: "0202" reads as 2.0.2 and leaves two modes, "0203"
  // is the first to give three.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    inst.WriteLinkIni(kCentral, "", c.version);
    TfrmNVLink window;
    EXPECT_EQ(window.staBarPanels[0]->text().toStdString(), c.shown);
    EXPECT_EQ(window.rgrShoriKubunItems->buttons().size(), c.setup ? 3 : 2);
    // The lookup goes by id, so together with the count it proves that the missing button is mode
    // 2, the set-up mode, and not one of the others.
    EXPECT_EQ(window.rgrShoriKubunItems->button(2) != nullptr, c.setup);
    if (!c.setup) {
      EXPECT_EQ(window.rgrShoriKubun->maximumHeight(), 96);
    }
    EXPECT_EQ(window.ShoriKubun(), 0);
  }
}

TEST_F(NVLinkWindow, CreationFillsTheHiddenWindowFromTheSettings) {
  Installation inst;
  // Set before the window exists, because the constructor fills the boxes. The 14 digits are
  // split: the first eight go to the date box and the last six to the time box.
  inst.config().DIFNNV = "20241130123456";
  TfrmNVLink window;
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.objectName().toStdString(), "frmNVLink");
  EXPECT_EQ(window.windowTitle().toStdString(), "地方競馬データ インポート処理");
  EXPECT_EQ(window.Sid, "SA316047/SD902531/FENLOW/Ver.1.2.3");
  EXPECT_EQ(window.GetVersionText(), "3.3.0");
  EXPECT_EQ(window.ImportPara.size(), 3u);
  EXPECT_EQ(window.LinkModule().ParentWindow(), 0);
  EXPECT_EQ(window.edtSetupFromYY->text().toStdString(), "2023");
  EXPECT_EQ(TfrmLinkImport::MaskedText(window.edtKobetsuDate[1]), "20241130");
  EXPECT_EQ(TfrmLinkImport::MaskedText(window.edtKobetsuTime[1]), "123456");
  // Some slots hold no box at all while others hold a hidden one, so a loop over these arrays must
  // test for null first.
  EXPECT_EQ(window.chkKobetsu[2], nullptr);
  EXPECT_EQ(window.chkSetup[3], nullptr);
  // isHidden is asked instead of isVisible because the window is never shown, and isVisible would
  // then be false for every child.
  EXPECT_TRUE(window.chkSetup[2]->isHidden());
  EXPECT_TRUE(window.chkSetup[4]->isHidden());
  EXPECT_NE(inst.LogText().find("[地方競馬データ インポート処理] 生成"), std::string::npos);

  TfrmNVLink* made = EnsureFrmNVLink();
  EXPECT_EQ(EnsureFrmNVLink(), made);
  EXPECT_TRUE(IsFormOpen("frmNVLink"));
  // Deleting the form must also reset the global pointer, or frmNVLink would dangle.
  delete made;
  EXPECT_EQ(frmNVLink, nullptr);
}

TEST_F(NVLinkWindow, EachModeImportsTheLinkFolderIntoTheDatabases) {
  const std::vector<ModeRunCase<TfrmNVLink>> cases = {
      {"normal", 0, [](TfrmNVLink&) {}, {"RACE", "DIFN"}, 2, true},
      {"individual", 1, [](TfrmNVLink& w) { w.chkKobetsu[1]->setChecked(false); }, {"RACE"}, 1, true},
      {"set-up",
       2,
       [](TfrmNVLink& w) {
         // Moves the start from the default year 2023 to December 2024.
         w.edtSetupFromYY->setText(QStringLiteral("2024"));
         w.edtSetupFromMM->setText(QStringLiteral("12"));
       },
       {"RACE", "DIFN"},
       1,
       false},
  };
  RunModes<TfrmNVLink>(dialogs_, kCentral, {"RACE", "DIFN"}, cases,
                       [](const ModeRunCase<TfrmNVLink>&, Installation&, TfrmNVLink&, const std::vector<std::string>&) {
                         // No mode runs the schedule kind, so its from-time must still be the
                         // installation's starting value.
                         EXPECT_EQ(FromTime("YSCH"), Installation::kFromTime);
                       });
}

// The start-up fetch of the day after a successful one finds the from-time of yesterday and
// leaves the link alone.
TEST_F(NVLinkWindow, TheStartUpFetchOfTheDayAfterDoesNothing) {
  const struct {
    const char* fromTime;
    bool imports;
  } cases[] = {{"20241221000000", false}, {"20241221235959", false}, {"20241220235959", true}, {"20241201000000", true}};
  // One second decides: 20241220235959 still imports, 20241221000000 does not. The time of day
  // within the 21st makes no difference.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fromTime);
    // A fresh installation for each case keeps the rows and log lines of one import out of the
    // next check.
    Installation inst;
    inst.config().RACENV = c.fromTime;
    TfrmNVLink window;
    // The result is 0 whether the fetch ran or was skipped, so only the traces checked below tell
    // the two apart.
    EXPECT_EQ(window.ImportDiffData("RACE"), 0);
    EXPECT_EQ(inst.Count(Db::Race, "レース詳細") > 0, c.imports);
    EXPECT_EQ(window.memLog->toPlainText().isEmpty(), !c.imports);
    EXPECT_EQ(inst.LogText().find("NVOpen実行") != std::string::npos, c.imports);
    EXPECT_EQ(FromTime("RACE"), c.imports ? LastStamp(kCentral, "RACE") : c.fromTime);
  }
}

// What the local window answers and writes differently from the central one.
TEST_F(NVLinkWindow, TheLinksAnswersEndTheSpecAsTheyShould) {
  // Failures to open give -905, an exception while opening -999 and read or status failures -900.
  // A failing close still gives 0: the data count as reflected and the -203 goes to the log.
  const std::vector<LinkAnswerCase> cases = {
      {"", 0, {"全件DBに反映されました"}, "[地方競馬データ インポート処理] NVLink - NVOpen実行(RACE)", true},
      {"Open=1,-504", -905, {"> ダウンロード・エラー：-504 （サーバメンテナンス中）", "処理を中止します"}, nullptr, false},
      {"Open=1,-401", -905, {"> ダウンロード・エラー：-401 （UmaConn内部エラー）"}, nullptr, false},
      {"Open=1,throw",
       -999,
       {"> 蓄積系ダウンロード　例外発生：0", "処理を中止します"},
       "[地方競馬データ インポート処理] 蓄積系ダウンロード　例外発生：リターンコード：0",
       false},
      {"Read=3,-3",
       -900,
       {"読込処理エラーコード = -3"},
       "ExecNVReadChikuseki#NVRead()でエラー発生：-3 （NVReadエラー。ファイルダウンロード中。少し待ってから再開してください。）",
       false},
      {"Status=1,throw", -900, {"DBに反映されなかったデータがあります"}, "処理 : FormNVLink - ImportNVData", false},
      {"Close=1,-203", 0, {"全件DBに反映されました"}, "詳細 : -203 （NVOpenが行われていない）", true},
  };
  Installation inst;
  // One window takes all the answers in turn, so a failed run must leave it fit for the next. It
  // is declared after the installation and is therefore destroyed first.
  TfrmNVLink window;
  RunLinkAnswers(inst, window, kCentral, cases);
}

TEST_F(NVLinkWindow, TheModesCheckTheirBoxes) {
  // Expected entries read data kind, from-time and a number, with "-" for a slot that is not run.
  // Year 2005 is the first accepted, and two ticked set-up boxes share one slot as RACEDIFN.
  const std::vector<ModeCheckCase<TfrmNVLink>> cases = {
      {"year 2004", 2, [](TfrmNVLink& w) { w.edtSetupFromYY->setText("2004"); }, "開始年は2005年以降である必要があります", {}},
      {"year 2005", 2, [](TfrmNVLink& w) { w.edtSetupFromYY->setText("2005"); }, nullptr,
       {"RACEDIFN/20050101000000/3", "-", "-"}},
      {"one set-up box", 2, [](TfrmNVLink& w) { w.chkSetup[0]->setChecked(false); }, nullptr,
       {"DIFN/20230101000000/3", "-", "-"}},
      {"no set-up box",
       2,
       [](TfrmNVLink& w) {
         w.chkSetup[0]->setChecked(false);
         w.chkSetup[1]->setChecked(false);
       },
       "取得対象データ種別が指定されていません",
       {}},
      {"unticked incomplete date",
       1,
       [](TfrmNVLink& w) {
         w.chkKobetsu[1]->setChecked(false);
         // The date is validated even though its box is unticked, so an incomplete entry blocks
         // the whole run.
         w.edtKobetsuDate[1]->clear();
       },
       "日付・時刻の指定が不正です",
       {}},
      {"individual", 1, [](TfrmNVLink& w) { w.edtKobetsuTime[0]->setText("235959"); }, nullptr,
       {"RACE/20241201235959/1", "DIFN/20241201000000/1", "-"}},
      {"normal", 0, [](TfrmNVLink&) {}, nullptr, {"RACE/20241201000000/1", "DIFN/20241201000000/1", "-"}},
  };
  RunModeChecks<TfrmNVLink>(dialogs_, kCentral, cases,
                            [](const ModeCheckCase<TfrmNVLink>& c, TfrmNVLink& window, const std::vector<std::string>&) {
                              // The schedule data kind is prepared with the normal mode, never run.
                              if (c.mode == 0) {
                                // The third slot is filled although the normal case expects "-"
                                // there, so a filled slot does not mean that it runs.
                                EXPECT_EQ(window.ImportPara[2].DataSpec, "YSCH");
                                EXPECT_EQ(window.ImportPara[2].FromTime, Installation::kFromTime);
                              }
                            });
}

TEST_F(NVLinkWindow, ResultTexts) {
  Installation inst;
  TfrmNVLink window;
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {-1, "-1 （該当データなし）"},
      {-3, "-3 （NVReadエラー。ファイルダウンロード中。少し待ってから再開してください。）"},
      {-201, "-201 （NVInitが行われていない）"},
      {-202, "-202 （前回のNVOpen/NVRTOpenに対してNVCloseが呼ばれていない）"},
      {-203, "-203 （NVOpenが行われていない）"},
      {-304, "-304 （NARレーシングビュアー連携機能認証エラー）"},
      {-401, "-401 （UmaConn内部エラー）"},
      {-504, "-504 （サーバメンテナンス中）"},
      {12, "12 （その他エラー）"},
  };
  // The number always stays in front of the text; 12 stands for a code without a text of its own.
  for (const auto& c : cases) EXPECT_EQ(window.GetResultText(c.code), c.text);
}

}  // namespace
