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

constexpr bool kCentral = false;

std::string FromTime(const std::string& dataSpec) {
  std::string fromTime;
  Config->GetNVFromTime(dataSpec, fromTime);
  return fromTime;
}

std::vector<std::string> Slots(const TfrmLinkImport& window) {
  std::vector<std::string> used;
  for (const _ImportPara& p : window.ImportPara) {
    used.push_back(p.Use ? p.DataSpec + "/" + p.FromTime + "/" + std::to_string(p.Option) : "-");
  }
  return used;
}

class NVLinkWindow : public ::testing::Test {
 protected:
  platform::ScopedScriptedDialogs dialogs_;
};

TEST_F(NVLinkWindow, LinksBelow0203OfferNoSetUpMode) {
  const struct {
    const char* version;
    const char* shown;
    bool setup;
  } cases[] = {{"0202", "UmaConn : 2.0.2", false}, {"0203", "UmaConn : 2.0.3", true}, {"0330", "UmaConn : 3.3.0", true}};
  Installation inst;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    inst.WriteLinkIni(kCentral, "", c.version);
    TfrmNVLink window;
    EXPECT_EQ(window.staBarPanels[0]->text().toStdString(), c.shown);
    EXPECT_EQ(window.rgrShoriKubunItems->buttons().size(), c.setup ? 3 : 2);
    EXPECT_EQ(window.rgrShoriKubunItems->button(2) != nullptr, c.setup);
    if (!c.setup) {
      EXPECT_EQ(window.rgrShoriKubun->maximumHeight(), 96);
    }
    EXPECT_EQ(window.ShoriKubun(), 0);
  }
}

TEST_F(NVLinkWindow, CreationFillsTheHiddenWindowFromTheSettings) {
  Installation inst;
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
  EXPECT_EQ(window.chkKobetsu[2], nullptr);
  EXPECT_EQ(window.chkSetup[3], nullptr);
  EXPECT_TRUE(window.chkSetup[2]->isHidden());
  EXPECT_TRUE(window.chkSetup[4]->isHidden());
  EXPECT_NE(inst.LogText().find("[地方競馬データ インポート処理] 生成"), std::string::npos);

  TfrmNVLink* made = EnsureFrmNVLink();
  EXPECT_EQ(EnsureFrmNVLink(), made);
  EXPECT_TRUE(IsFormOpen("frmNVLink"));
  delete made;
  EXPECT_EQ(frmNVLink, nullptr);
}

TEST_F(NVLinkWindow, EachModeImportsTheLinkFolderIntoTheDatabases) {
  const struct {
    const char* name;
    int mode;
    std::function<void(TfrmNVLink&)> prepare;
    std::set<std::string> specs;
    int completeSpecs;
    bool fromTimesAdvance;
  } cases[] = {
      {"normal", 0, [](TfrmNVLink&) {}, {"RACE", "DIFN"}, 2, true},
      {"individual", 1, [](TfrmNVLink& w) { w.chkKobetsu[1]->setChecked(false); }, {"RACE"}, 1, true},
      {"set-up",
       2,
       [](TfrmNVLink& w) {
         w.edtSetupFromYY->setText(QStringLiteral("2024"));
         w.edtSetupFromMM->setText(QStringLiteral("12"));
       },
       {"RACE", "DIFN"},
       1,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    TfrmNVLink window;
    window.SetShoriKubun(c.mode);
    c.prepare(window);
    window.btnExecDownload->click();

    for (const TableOfSpec& t : LocalTables()) {
      SCOPED_TRACE(t.table);
      const std::int64_t expected = ExpectedRows(kCentral, t.dataSpec, t.kind);
      EXPECT_GT(expected, 0);
      EXPECT_EQ(inst.Count(t.db, t.table), c.specs.count(t.dataSpec) ? expected : 0);
    }
    for (const std::string spec : {"RACE", "DIFN"}) {
      EXPECT_EQ(FromTime(spec), c.fromTimesAdvance && c.specs.count(spec) ? LastStamp(kCentral, spec)
                                                                             : Installation::kFromTime)
          << spec;
    }
    EXPECT_EQ(FromTime("YSCH"), Installation::kFromTime);
    const auto memo = MemoLines(window);
    ASSERT_FALSE(memo.empty());
    EXPECT_EQ(memo.front(), "地方競馬 蓄積系データ インポート開始");
    EXPECT_TRUE(HasLine(memo, "地方競馬 蓄積系データ インポート終了"));
    EXPECT_EQ(CountLine(memo, "全件DBに反映されました"), c.completeSpecs);
    EXPECT_EQ(inst.configBroadcasts, 1);
    EXPECT_EQ(inst.importBroadcasts, 1);
    EXPECT_TRUE(window.btnExecDownload->isEnabled());
    EXPECT_EQ(dialogs_->waitDepth(), 0);
  }
}

// The start-up fetch of the day after a successful one finds the from-time of yesterday and
// leaves the link alone.
TEST_F(NVLinkWindow, TheStartUpFetchOfTheDayAfterDoesNothing) {
  const struct {
    const char* fromTime;
    bool imports;
  } cases[] = {{"20241221000000", false}, {"20241221235959", false}, {"20241220235959", true}, {"20241201000000", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fromTime);
    Installation inst;
    inst.config().RACENV = c.fromTime;
    TfrmNVLink window;
    EXPECT_EQ(window.ImportDiffData("RACE"), 0);
    EXPECT_EQ(inst.Count(Db::Race, "レース詳細") > 0, c.imports);
    EXPECT_EQ(window.memLog->toPlainText().isEmpty(), !c.imports);
    EXPECT_EQ(inst.LogText().find("NVOpen実行") != std::string::npos, c.imports);
    EXPECT_EQ(FromTime("RACE"), c.imports ? LastStamp(kCentral, "RACE") : c.fromTime);
  }
}

// What the local window answers and writes differently from the central one.
TEST_F(NVLinkWindow, TheLinksAnswersEndTheSpecAsTheyShould) {
  const struct {
    const char* fault;
    int result;
    std::vector<std::string> memo;
    const char* log;
    bool advances;
  } cases[] = {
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
  TfrmNVLink window;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    inst.WriteLinkIni(kCentral, std::string("[Fault]\r\n") + c.fault + "\r\n");
    inst.ClearCache(kCentral);
    inst.config().RACENV = Installation::kFromTime;
    window.memLog->clear();
    EXPECT_EQ(window.ImportDiffData("RACE"), c.result);
    const auto memo = MemoLines(window);
    for (const std::string& line : c.memo) EXPECT_TRUE(HasLine(memo, line)) << line;
    if (c.log != nullptr) {
      EXPECT_NE(inst.LogText().find(c.log), std::string::npos) << c.log;
    }
    EXPECT_EQ(FromTime("RACE"), c.advances ? LastStamp(kCentral, "RACE") : Installation::kFromTime);
  }
}

TEST_F(NVLinkWindow, TheModesCheckTheirBoxes) {
  const struct {
    const char* name;
    int mode;
    std::function<void(TfrmNVLink&)> prepare;
    const char* warning;
    std::vector<std::string> expectedSlots;
  } cases[] = {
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
         w.edtKobetsuDate[1]->clear();
       },
       "日付・時刻の指定が不正です",
       {}},
      {"individual", 1, [](TfrmNVLink& w) { w.edtKobetsuTime[0]->setText("235959"); }, nullptr,
       {"RACE/20241201235959/1", "DIFN/20241201000000/1", "-"}},
      {"normal", 0, [](TfrmNVLink&) {}, nullptr, {"RACE/20241201000000/1", "DIFN/20241201000000/1", "-"}},
  };
  Installation inst;
  inst.WriteLinkIni(kCentral, "[Fault]\r\nOpen=1,-1\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TfrmNVLink window;
    dialogs_->ClearBoxes();
    window.SetShoriKubun(c.mode);
    c.prepare(window);
    window.btnExecDownload->click();
    if (c.warning != nullptr) {
      EXPECT_EQ(Warnings(dialogs_.service()), std::vector<std::string>{c.warning});
      EXPECT_TRUE(window.memLog->toPlainText().isEmpty());
    } else {
      EXPECT_TRUE(dialogs_->boxes().empty());
      EXPECT_EQ(Slots(window), c.expectedSlots);
      EXPECT_TRUE(HasLine(MemoLines(window), "地方競馬 蓄積系データ インポート終了"));
    }
    // The schedule spec is prepared with the normal mode, never run.
    if (c.mode == 0) {
      EXPECT_EQ(window.ImportPara[2].DataSpec, "YSCH");
      EXPECT_EQ(window.ImportPara[2].FromTime, Installation::kFromTime);
    }
  }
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
  for (const auto& c : cases) EXPECT_EQ(window.GetResultText(c.code), c.text);
}

}  // namespace
