// The main window's start-up and first showing on a real program folder: the settings, the data
// links (folders written by the test or by the generator), the databases, the version file from
// a local web server, the first-run question, the network check and the unattended exports.
// Boxes are answered by the scripted dialog service, the alarm dialog by clicking it, and the
// clock is the test clock, so no wait sleeps.

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "voting/UnitIpatUtility.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/FormAlarmDialog.h"
#include "frame/FormMain.h"
#include "statistics/FormAdminMenu.h"
#include "statistics/FormAdminMenuLinks.h"
#include "autobet/ClassAutoHandleJoken.h"
#include "autobet/FormAutoHandle.h"
#include "autobet/UnitAutoHandleJokenList.h"
#include "core/UnitGeneralForms.h"
#include "platform/PracticeBetting.h"
#include "frame/FormMainExports.h"
#include "core/FormProgress.h"
#include "core/UnitDBUtility.h"
#include "race/ClassSisu.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/LocalServer.h"
#include "tests/voting/ScriptedBettingService.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tools/Generator.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kEnded =
    "現在お使いのVer.1.2.3は古くなりました。\r\nお手数をお掛けいたしますが新しいソフトをインストールしてください。";
constexpr const char* kOffline = "ネットワークにつながっている状態でソフトを起動してください。";
constexpr const char* kFirstRun = "ソフト起動時にデータを取得します。初回は時間がかかります。";
constexpr const char* kJVTooOld = "JV-Linkのバージョンを4.9.0以上にしてから再度ソフトを起動してください。";
constexpr const char* kNVTooOld = "UmaConnのバージョンを3.3.0以上にしてから再度ソフトを起動してください。";

void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(platform::WriteFileAtomically(file, bytes));
}

// A data link with its settings only: every open answers "nothing new".
void MakeLink(const fs::path& root, const std::string& version, const std::string& extra = {}) {
  WriteFile(root / "link.ini", "[Link]\r\nVersion=" + version + "\r\n" + extra);
}

// Answers the first-run question by clicking the alarm dialog once it is up, and keeps what it
// showed.
class AlarmAnswer {
 public:
  explicit AlarmAnswer(bool ok) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this, ok] {
      if (frmAlarmDialog == nullptr || !frmAlarmDialog->isVisible()) return;
      caption = frmAlarmDialog->windowTitle().toStdString();
      okText = frmAlarmDialog->btnOK->text().toStdString();
      timer_.stop();
      (ok ? frmAlarmDialog->btnOK : frmAlarmDialog->btnCancel)->click();
    });
    timer_.start();
  }
  std::optional<std::string> caption;
  std::string okText;

 private:
  QTimer timer_;
};

class FormMainStart : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQApplication();
    configHome_.emplace("XDG_CONFIG_HOME", (home.path() / "config").string());
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 12, 22, 10));
    platform::SetProgramFolder(home.path());
    dataModule_ = std::make_unique<TdmdKV>();
    dmdKV = dataModule_.get();
  }
  void TearDown() override {
    window.reset();
    dmdKV = nullptr;
    dataModule_.reset();
    AutoSisuExportRunner = nullptr;
    AutoBaoExportRunner = nullptr;
    platform::SetProgramFolder({});
    platform::Clock::ReleaseForTest();
    configHome_.reset();
  }

  void WritePlatformIni(const std::string& sections, const std::string& online = "online") {
    WriteFile(home.path() / "platform.ini", "[Net]\r\nOnline=" + online + "\r\n" + sections);
  }
  static std::string LinkSection(const char* section, const fs::path& root) {
    return std::string("[") + section + "]\r\nRoot=" + root.string() + "\r\n";
  }

  TfrmMain& Start(const std::string& parameter = {}) {
    window = std::make_unique<TfrmMain>();
    window->FormCreate(parameter);
    return *window;
  }
  bool Shown(const std::string& text) {
    for (const auto& box : dialogs.service().boxes()) {
      if (box.text == text) return true;
    }
    return false;
  }
  // The day's log; it is written when the window, and the log with it, goes.
  std::string FinishAndReadLog() {
    window.reset();
    std::string bytes;
    platform::ReadWholeFile(home.path() / "Log" / "Log20241222.txt", bytes);
    return platform::SjisToUtf8(bytes);
  }
  // Whether the shutdown saved the settings.
  bool SettingsSaved() const { return fs::exists(home.path() / "fenloW.ini"); }

  TempDir home;
  platform::ScopedScriptedDialogs dialogs;
  std::unique_ptr<TfrmMain> window;

 private:
  std::unique_ptr<TdmdKV> dataModule_;
  std::optional<ScopedEnv> configHome_;
};

std::int64_t Races(bool central) {
  platform::DbStatement s = dmdKV->conRace.Prepare(
      central ? "SELECT COUNT(*) FROM レース詳細 WHERE CAST(競馬場コード AS INTEGER) <= 10"
              : "SELECT COUNT(*) FROM レース詳細 WHERE CAST(競馬場コード AS INTEGER) > 10");
  return s.Step() ? s.GetInt64(0) : -1;
}

// ---- A whole start ------------------------------------------------------------------------------

TEST_F(FormMainStart, FirstStartImportsBothLinksAndEndsEnabledWithTheMenuState) {
  gen::GeneratorOptions options = gen::GeneratorOptions::Demo();
  options.root = home.path() / "links";
  options.today = platform::Clock::Today();
  gen::Generator(options).Run();
  WritePlatformIni(LinkSection("JVLink", gen::Generator::CentralRoot(options.root)) +
                   LinkSection("NVLink", gen::Generator::LocalRoot(options.root)));
  AlarmAnswer answer(true);

  TfrmMain& frm = Start();

  ASSERT_TRUE(frm.Started());
  EXPECT_TRUE(frm.isEnabled());
  EXPECT_FALSE(frm.Terminated());
  EXPECT_TRUE(Config->JVLinkInstalled);
  EXPECT_TRUE(Config->UmaConnInstalled);
  EXPECT_EQ(Config->EndVersion, "");  // no maker's server: the file counts as missing
  // The first run: the message, then the local-racing question, answered yes.
  EXPECT_TRUE(Shown(kFirstRun));
  EXPECT_EQ(answer.caption, "自動データ取得");
  EXPECT_EQ(answer.okText, "はい");
  EXPECT_TRUE(Config->AutoGetDataNARRACE);
  EXPECT_TRUE(Config->AutoGetDataNARDIFF);
  EXPECT_FALSE(Config->FirstTimeFlag);
  // Both links' races are in, the central race import was followed by the others, and the
  // import windows of the start-up are gone again.
  EXPECT_GT(Races(true), 0);
  EXPECT_GT(Races(false), 0);
  EXPECT_NE(Config->DIFN, "20241215100000");
  EXPECT_NE(Config->MING, "20241215100000");
  EXPECT_EQ(frmJVLink, nullptr);
  EXPECT_EQ(frmNVLink, nullptr);
  for (const char* folder : {"Data/Color", "Log", "Sokuho", "Temp", "SimJoken", "AutoHandle", "ExpJoken/自動出力対象"}) {
    EXPECT_TRUE(fs::is_directory(home.path() / folder)) << folder;
  }
  // The menu state.
  EXPECT_FALSE(frm.toolbarMain->isHidden());
  EXPECT_FALSE(frm.mnuMainStart->menuAction()->isVisible());
  EXPECT_TRUE(frm.mnuBakenSimulation->isVisible());
  EXPECT_TRUE(frm.mnuJVImport->isEnabled());
  EXPECT_TRUE(frm.mnuNVImport->isEnabled());

  // The first showing keeps the local import window, hidden, and the progress window.
  frm.show();
  ASSERT_NE(frmNVLink, nullptr);
  EXPECT_FALSE(frmNVLink->isVisible());
  EXPECT_NE(frmProgress, nullptr);
  EXPECT_TRUE(frm.mnuRakutenAccountChange->isVisible());  // the generated local link is 0330
  EXPECT_FALSE(frm.menuAdminMenu->isVisible());

  frm.close();
  EXPECT_EQ(frmNVLink, nullptr);
  EXPECT_TRUE(SettingsSaved());
  const std::string log = FinishAndReadLog();
  EXPECT_NE(log.find("アプリケーション起動"), std::string::npos);
  EXPECT_NE(log.find("アプリケーション終了"), std::string::npos);
  EXPECT_NE(log.find("NVOpen実行(DIFN)"), std::string::npos);
}

// ---- The end-of-version file -------------------------------------------------------------------

struct VersionCase {
  const char* file;  // the body of EndVerFenlow.txt; nullptr: the server has no such file
  bool starts;
};

class FormMainVersion : public FormMainStart, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(FormMainVersion, StartGoesOnOnlyBelowTheEndVersion) {
  TempDir served;
  if (GetParam().file != nullptr) WriteFile(served.path() / "EndVerFenlow.txt", GetParam().file);
  TestWebServer server({"--folder", served.path().string()});
  ASSERT_NE(server.Port(), 0);
  WritePlatformIni("MakerBaseUrl=" + server.Url("/") + "\r\n");

  TfrmMain& frm = Start();

  EXPECT_EQ(frm.Started(), GetParam().starts);
  EXPECT_EQ(frm.isEnabled(), GetParam().starts);
  EXPECT_EQ(Shown(kEnded), !GetParam().starts);
  EXPECT_FALSE(fs::exists(home.path() / "Temp" / "VerInfo.txt"));  // read, then deleted
  if (!GetParam().starts) {
    // An ended version stops at once: no shutdown, nothing saved, no first-run message.
    EXPECT_TRUE(frm.Terminated());
    EXPECT_FALSE(Shown(kFirstRun));
    frm.close();
    EXPECT_FALSE(SettingsSaved());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, FormMainVersion,
                         ::testing::Values(VersionCase{"010203\r\n", false},  // this version
                                           VersionCase{"020000", false},
                                           VersionCase{"010202\r\n999999\r\n", true},
                                           VersionCase{"abc\r\n", true},  // no number: 900
                                           VersionCase{"\r\n", true},     // an empty line: 900
                                           VersionCase{nullptr, true}));  // a 404 page: no number

TEST_F(FormMainStart, VersionFileWithoutLinesEndsTheVersionAndAMissingOneIsLogged) {
  WritePlatformIni({});
  TfrmMain& frm = Start();
  ASSERT_TRUE(frm.Started());

  WriteFile(home.path() / "Temp" / "VerInfo.txt", "");
  frm.LoadEndVersion();
  EXPECT_EQ(Config->EndVersion, "090000");  // 90000 >= 10203: the start would stop
  EXPECT_FALSE(fs::exists(home.path() / "Temp" / "VerInfo.txt"));

  frm.LoadEndVersion();
  EXPECT_EQ(Config->EndVersion, "090000");
  EXPECT_NE(FinishAndReadLog().find("[LoadEndVersion] ファイルがありません"), std::string::npos);
}

// ---- Offline and too-old data links ------------------------------------------------------------

TEST_F(FormMainStart, OfflinePassesTheVersionCheckThenStopsWithTheShutdown) {
  WritePlatformIni({}, "offline");
  TfrmMain& frm = Start();

  EXPECT_FALSE(frm.Started());
  EXPECT_FALSE(frm.isEnabled());
  EXPECT_TRUE(frm.Terminated());
  EXPECT_EQ(Config->EndVersion, "000900");
  ASSERT_EQ(dialogs->boxes().size(), 2u);
  EXPECT_EQ(dialogs->boxes()[0].text, kFirstRun);
  EXPECT_EQ(dialogs->boxes()[1].text, kOffline);
  EXPECT_EQ(dialogs->boxes()[1].icon, platform::MsgIcon::Error);
  // The terminate command ran the shutdown: the settings were saved, the first run is over.
  EXPECT_TRUE(SettingsSaved());
  EXPECT_NE(FinishAndReadLog().find("アプリケーション終了"), std::string::npos);
  TConfig saved(home.path(), home.path() / "config");
  saved.LoadSettings();
  EXPECT_FALSE(saved.FirstTimeFlag);
}

struct TooOldCase {
  const char* section;
  const char* version;
  const char* message;  // nullptr: the start goes on
};

class FormMainLinkVersion : public FormMainStart, public ::testing::WithParamInterface<TooOldCase> {};

TEST_P(FormMainLinkVersion, TooOldLinkStopsTheStart) {
  const TooOldCase& c = GetParam();
  MakeLink(home.path() / "link", c.version);
  WritePlatformIni(LinkSection(c.section, home.path() / "link"));
  AlarmAnswer answer(false);

  TfrmMain& frm = Start();

  EXPECT_EQ(frm.Started(), c.message == nullptr);
  EXPECT_EQ(frm.Terminated(), c.message != nullptr);
  if (c.message != nullptr) {
    EXPECT_TRUE(Shown(c.message));
  }
  EXPECT_EQ(frmJVLink, nullptr);
  EXPECT_EQ(frmNVLink, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Links, FormMainLinkVersion,
                         ::testing::Values(TooOldCase{"JVLink", "0480", kJVTooOld}, TooOldCase{"JVLink", "0490", nullptr},
                                           TooOldCase{"NVLink", "0320", kNVTooOld},
                                           TooOldCase{"NVLink", "0330", nullptr}));

// ---- The central start-up import -----------------------------------------------------------------

class FormMainCentralImport : public FormMainStart, public ::testing::WithParamInterface<bool> {};

TEST_P(FormMainCentralImport, DifnAndMingOnlyAfterASuccessfulRaceImport) {
  const bool raceFails = GetParam();
  MakeLink(home.path() / "jv", "0490", raceFails ? "[Fault]\r\nOpen=1,-502\r\n" : "");
  WritePlatformIni(LinkSection("JVLink", home.path() / "jv"));

  ASSERT_TRUE(Start().Started());

  // Nothing new answers 0 like a successful import; a failing open does not.
  const std::string log = FinishAndReadLog();
  EXPECT_NE(log.find("JVOpen実行(RACE)"), std::string::npos);
  EXPECT_EQ(log.find("JVOpen実行(DIFN)") != std::string::npos, !raceFails);
  EXPECT_EQ(log.find("JVOpen実行(MING)") != std::string::npos, !raceFails);
}

INSTANTIATE_TEST_SUITE_P(RaceOutcome, FormMainCentralImport, ::testing::Bool());

// ---- The first run -----------------------------------------------------------------------------

struct FirstRunCase {
  bool umaConn;
  bool ok;
  bool fetchLocal;
};

class FormMainFirstRun : public FormMainStart, public ::testing::WithParamInterface<FirstRunCase> {};

TEST_P(FormMainFirstRun, AsksForTheLocalFetchOnlyWithUmaConn) {
  const FirstRunCase& c = GetParam();
  MakeLink(home.path() / "nv", "0330");
  WritePlatformIni(c.umaConn ? LinkSection("NVLink", home.path() / "nv") : std::string());
  AlarmAnswer answer(c.ok);

  TfrmMain& frm = Start();

  ASSERT_TRUE(frm.Started());
  EXPECT_TRUE(Shown(kFirstRun));
  EXPECT_EQ(answer.caption.has_value(), c.umaConn);
  EXPECT_EQ(Config->AutoGetDataNARRACE, c.fetchLocal);
  EXPECT_EQ(Config->AutoGetDataNARDIFF, c.fetchLocal);
  EXPECT_FALSE(Config->FirstTimeFlag);
  // The local window is made, compared and freed also when nothing is fetched.
  const std::string log = FinishAndReadLog();
  EXPECT_EQ(log.find("[地方競馬データ インポート処理] 生成") != std::string::npos, c.umaConn);
  EXPECT_EQ(log.find("NVOpen実行(RACE)") != std::string::npos, c.fetchLocal);
}

INSTANTIATE_TEST_SUITE_P(Answers, FormMainFirstRun,
                         ::testing::Values(FirstRunCase{true, true, true}, FirstRunCase{true, false, false},
                                           FirstRunCase{false, true, false}));

TEST_F(FormMainStart, LaterRunsAskNothing) {
  WriteFile(home.path() / "fenloW.ini", "[System]\r\nFirstTimeFlag=0\r\n");
  WritePlatformIni({});
  ASSERT_TRUE(Start().Started());
  EXPECT_TRUE(dialogs->boxes().empty());
}

TEST_F(FormMainStart, BettingServiceFromStartToEnd) {
  WriteFile(home.path() / "fenloW.ini", "[System]\r\nFirstTimeFlag=0\r\n");
  WritePlatformIni("[Betting]\r\nFolder=practice\r\n");
  ASSERT_TRUE(Start().Started());
  auto* service = dynamic_cast<platform::PracticeBetting*>(platform::CurrentBettingService());
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(service->Folder(), home.path() / "practice");
  window.reset();
  EXPECT_EQ(platform::CurrentBettingService(), nullptr);
}

TEST_F(FormMainStart, AVoteTheLastRunNeverSawEndIsSettledAndShown) {
  WriteFile(home.path() / "fenloW.ini", "[System]\r\nFirstTimeFlag=0\r\n");
  WritePlatformIni({});
  // The last run died after it had sent a block of another account than the one now selected:
  // the balance cannot tell, the block stays possibly bought and the user is told at start.
  const platform::Date day{std::chrono::year{2024}, std::chrono::December, std::chrono::day{22}};
  WriteFile(home.path() / "TohyoJournal.txt",
            "O,1,I,202412220511,1,AB1*****,20241222,0," + MakeIpatKaimeLine(day, "05", 11, 1, 3, 0, 0, 1) +
                ",0badbeef\r\n");
  ASSERT_TRUE(Start().Started());
  ASSERT_EQ(dialogs->boxes().size(), 1u);
  EXPECT_NE(dialogs->boxes()[0].text.find("2024/12/22 東京 11R　中断した投票の結果"), std::string::npos)
      << dialogs->boxes()[0].text;
  EXPECT_NE(dialogs->boxes()[0].text.find("購入されたか確認できない買い目：1点"), std::string::npos);
  std::string journal;
  platform::ReadWholeFile(home.path() / "TohyoJournal.txt", journal);
  EXPECT_NE(journal.find("\r\nU,1,"), std::string::npos);
}

TEST_F(FormMainStart, RakutenAccountChangeOpensTheServiceForm) {
  WriteFile(home.path() / "fenloW.ini", "[System]\r\nFirstTimeFlag=0\r\n");
  WritePlatformIni({});
  WriteFile(home.path() / "Betting" / "accounts.ini", "[Rakuten2]\r\nId=r2\r\nPassword=p\r\nPin=1234\r\n");
  TfrmMain& frm = Start();
  ASSERT_TRUE(frm.Started());
  auto* service = dynamic_cast<platform::PracticeBetting*>(platform::CurrentBettingService());
  ASSERT_NE(service, nullptr);
  int shown = 0;
  service->SetAccountForm([&](const std::vector<platform::RakutenAccountChoice>& accounts, int) {
    ++shown;
    return std::optional<int>(accounts.at(0).number);
  });
  frm.actRakutenAccountChange->trigger();
  EXPECT_EQ(service->RakutenLoggedIn(), 2);
  // With the login still open the form comes again after a logout.
  frm.actRakutenAccountChange->trigger();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(service->RakutenLoggedIn(), 2);
}

// ---- Unattended exports ------------------------------------------------------------------------

struct ExportCase {
  const char* parameter;
  bool closeAfterExport;
  platform::MsgResult answer;
  int sisuRuns;
  int baoRuns;
  bool ends;
  const char* question;  // nullptr: none asked
};

class FormMainExport : public FormMainStart, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(FormMainExport, ExportsThenEndsOrAsks) {
  const ExportCase& c = GetParam();
  WritePlatformIni({});
  int sisuRuns = 0;
  int baoRuns = 0;
  QWidget exportWindow;
  AutoSisuExportRunner = [&] {
    ++sisuRuns;
    return &exportWindow;
  };
  AutoBaoExportRunner = [&] {
    ++baoRuns;
    return &exportWindow;
  };
  TfrmMain& frm = Start(c.parameter);
  ASSERT_TRUE(frm.Started());
  Config->CloseAfterExport = c.closeAfterExport;
  dialogs->ClearBoxes();
  dialogs->QueueAnswer(c.answer);

  frm.show();
  QApplication::processEvents();

  EXPECT_EQ(sisuRuns, c.sisuRuns);
  EXPECT_EQ(baoRuns, c.baoRuns);
  EXPECT_EQ(exportWindow.isVisible(), c.sisuRuns + c.baoRuns > 0);
  EXPECT_EQ(frm.Terminated(), c.ends);
  EXPECT_EQ(SettingsSaved(), c.ends);  // ending is the shutdown
  if (c.question != nullptr) {
    ASSERT_EQ(dialogs->boxes().size(), 1u);
    EXPECT_EQ(dialogs->boxes()[0].text, c.question);
    EXPECT_EQ(dialogs->boxes()[0].icon, platform::MsgIcon::Information);
    EXPECT_EQ(dialogs->boxes()[0].buttons, platform::MsgButtons::YesNo);
  } else {
    EXPECT_TRUE(dialogs->boxes().empty());
  }
}

constexpr const char* kSisuQuestion = "指数の自動出力処理が終了しました。\r\nソフトを終了しますか？";
constexpr const char* kBaoQuestion = "馬王Ｚの自動出力処理が終了しました。\r\nソフトを終了しますか？";
INSTANTIATE_TEST_SUITE_P(
    Parameters, FormMainExport,
    ::testing::Values(ExportCase{"autose", true, platform::MsgResult::No, 1, 0, true, nullptr},
                      ExportCase{"autose", false, platform::MsgResult::No, 1, 0, false, kSisuQuestion},
                      ExportCase{"autose", false, platform::MsgResult::Yes, 1, 0, true, kSisuQuestion},
                      ExportCase{"autobe", false, platform::MsgResult::Yes, 0, 1, true, kBaoQuestion},
                      ExportCase{"AUTOSE", true, platform::MsgResult::No, 0, 0, false, nullptr},
                      ExportCase{"", true, platform::MsgResult::No, 0, 0, false, nullptr}));

// ---- The Rakuten account item and the operator menu ---------------------------------------------

struct RakutenCase {
  const char* shownVersion;  // the local link's version when the window is first shown; nullptr: none
  bool visible;
};

class FormMainRakuten : public FormMainStart, public ::testing::WithParamInterface<RakutenCase> {};

TEST_P(FormMainRakuten, AccountItemOnlyFromMajorVersionThree) {
  const RakutenCase& c = GetParam();
  const fs::path root = home.path() / "nv";
  MakeLink(root, "0330");
  WritePlatformIni(c.shownVersion != nullptr ? LinkSection("NVLink", root) : std::string());
  WriteFile(home.path() / "fenloW.ini", "[System]\r\nFirstTimeFlag=0\r\n");
  TfrmMain& frm = Start();
  ASSERT_TRUE(frm.Started());
  // The start-up compared its own window; the one the first showing keeps reads the file anew.
  if (c.shownVersion != nullptr) MakeLink(root, c.shownVersion);

  frm.show();

  EXPECT_EQ(frm.mnuRakutenAccountChange->isVisible(), c.visible);
  EXPECT_EQ(frmNVLink != nullptr, c.shownVersion != nullptr);
}

INSTANTIATE_TEST_SUITE_P(Versions, FormMainRakuten,
                         ::testing::Values(RakutenCase{"0330", true}, RakutenCase{"0290", false},
                                           RakutenCase{nullptr, false}));

TEST_F(FormMainStart, OperatorModeFromPlatformIniShowsTheOperatorMenu) {
  WritePlatformIni("[Main]\r\nOperatorMode=1\r\n");
  TfrmMain& frm = Start();
  ASSERT_TRUE(frm.Started());
  EXPECT_TRUE(frm.OperatorMode);
  frm.show();
  EXPECT_TRUE(frm.menuAdminMenu->isVisible());
  frm.actAdminMenu->trigger();
  ASSERT_NE(frmAdminMenu, nullptr);
  EXPECT_TRUE(IsFormOpen("frmAdminMenu"));
  // The timed output drives the automatic-betting window without a question or a date dialog.
  std::vector<std::string> line(kAutoHandleJokenItems);
  line[1] = "1";
  fs::create_directories(home.path() / "AutoHandle");
  ASSERT_TRUE(WriteJokenLines(home.path() / "AutoHandle" / "当日.dat", {JoinCommaText(line)}));
  const std::size_t boxes = dialogs->boxes().size();
  AdminMenuHooks().StartTojitsu("当日.dat", false);
  ASSERT_NE(frmAutoHandle, nullptr);
  EXPECT_EQ(frmAutoHandle->JokenRowCount(), 1);
  EXPECT_TRUE(frmAutoHandle->chkOutputYoso->isChecked());
  EXPECT_FALSE(frmAutoHandle->chkAutoFTP->isChecked());
  EXPECT_FALSE(frmAutoHandle->SkipConfirmation);
  const auto tomorrow = platform::Date{std::chrono::year{2024}, std::chrono::month{12}, std::chrono::day{23}};
  EXPECT_FALSE(AdminMenuHooks().WriteYoso("", tomorrow, true));
  EXPECT_EQ(frmAutoHandle->RunDay, tomorrow);
  EXPECT_FALSE(frmAutoHandle->SkipConfirmation);
  // This installation has no race: the window the schedule made says so in its log, as it does
  // the refusals, and no box waits for a person.
  EXPECT_EQ(dialogs->boxes().size(), boxes);
  const QString log = frmAutoHandle->memLog->toPlainText();
  EXPECT_TRUE(log.contains(QStringLiteral(" 本日以降のレースデータが取得されていません")));
  EXPECT_TRUE(log.contains(QStringLiteral(" 開催日が無効です")));
  // Letting a held run go when none runs starts nothing.
  ASSERT_TRUE(AdminMenuHooks().ReleaseAutoRun);
  AdminMenuHooks().ReleaseAutoRun();
  EXPECT_TRUE(frmAutoHandle->timAuto == nullptr || !frmAutoHandle->timAuto->isActive());
}

TEST_F(FormMainStart, FirstShowRestoresThePlacement) {
  WriteFile(home.path() / "fenloW.ini",
            "[System]\r\nFirstTimeFlag=0\r\n[CurrentInformation]\r\nFormMainTop=20\r\nFormMainLeft=30\r\n"
            "FormMainHeight=500\r\nFormMainWidth=700\r\nFormMainMaximize=0\r\n");
  WritePlatformIni({});
  TfrmMain& frm = Start();
  frm.show();
  EXPECT_EQ(frm.size(), QSize(700, 500));
  EXPECT_FALSE(frm.isMaximized());
}

// ---- Start-up under damage ----------------------------------------------------------------------

struct DamageCase {
  const char* name;
  // Damages the program folder before the start.
  void (*damage)(const fs::path& home);
  const char* box;  // a box the start shows
};

void DamagedHorseFile(const fs::path& home) {
  fs::create_directories(home / "db");
  WriteFile(home / "db" / "horse.mdb", std::string(4096, '\x5a'));
}

// Nothing can be written in the database folder. Root may write anywhere, so there a folder
// stands where the race database's journal must go.
void UnwritableDatabaseFolder(const fs::path& home) {
  fs::create_directories(home / "db");
  if (geteuid() == 0) {
    CreateDatabaseFile(home / "db" / "race.mdb", DatabaseKind::Race);
    fs::remove(home / "db" / "race.mdb-wal");
    fs::remove(home / "db" / "race.mdb-shm");
    fs::create_directory(home / "db" / "race.mdb-wal");
  } else {
    fs::permissions(home / "db", fs::perms::owner_read | fs::perms::owner_exec);
  }
}

void DanglingHorseLink(const fs::path& home) {
  fs::create_directories(home / "db");
  fs::create_symlink(home / "elsewhere" / "horse.mdb", home / "db" / "horse.mdb");
}

class FormMainDamage : public FormMainStart, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(FormMainDamage, StartsWithAClearMessageAndNoAbort) {
  const DamageCase& c = GetParam();
  // An installed central link, so that the start-up import opens the databases again.
  const fs::path root = home.path() / "jv";
  MakeLink(root, "0490");
  WritePlatformIni(LinkSection("JVLink", root));
  WriteFile(home.path() / "fenloW.ini", "[System]\r\nFirstTimeFlag=0\r\n");
  c.damage(home.path());

  TfrmMain& frm = Start();

  EXPECT_TRUE(frm.Started());
  // One fault, one box: it names the file and says what the user can do; what the later steps
  // failed for it is in the log.
  ASSERT_EQ(dialogs->boxes().size(), 1u);
  const std::string& text = dialogs->boxes()[0].text;
  EXPECT_EQ(text.rfind(c.box, 0), 0u) << text;
  EXPECT_NE(text.find("ソフトを再起動してください"), std::string::npos) << text;
  EXPECT_EQ(dialogs->boxes()[0].icon, platform::MsgIcon::Error);
  if (fs::is_symlink(fs::symlink_status(home.path() / "db" / "horse.mdb"))) {
    EXPECT_FALSE(fs::exists(home.path() / "elsewhere"));  // the link was neither followed nor replaced
  }
  // Later errors show their boxes again.
  ErrorLog->WriteError(-999, "test", "after the start", "");
  EXPECT_EQ(dialogs->boxes().size(), 2u);
  frm.close();
  const std::string log = FinishAndReadLog();
  EXPECT_NE(log.find("アプリケーション終了"), std::string::npos);
  EXPECT_NE(log.find("処理 : メインフォーム - データベース設定"), std::string::npos) << log;
  std::error_code ec;
  fs::permissions(home.path() / "db", fs::perms::owner_all, fs::perm_options::add, ec);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormMainDamage,
    ::testing::Values(DamageCase{"damagedHorse", DamagedHorseFile, "データベースファイルを開けません ： Horse"},
                      DamageCase{"unwritableDb", UnwritableDatabaseFolder, "データベースファイル"},
                      DamageCase{"danglingLink", DanglingHorseLink, "指定されたデータベースファイルが存在しません ： Horse"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormMainStart, AnUnreadablePlatformIniIsNamedWithItsLine) {
  WriteFile(home.path() / "platform.ini", "[Net]\r\nOnline=online\r\nX=\x81\x7f\r\n");
  WriteFile(home.path() / "fenloW.ini", "[System]\r\nFirstTimeFlag=0\r\n");
  Start();
  ASSERT_FALSE(dialogs->boxes().empty());
  const std::string& entry = dialogs->boxes()[0].text;
  EXPECT_NE(entry.find("platform.ini を読めません"), std::string::npos) << entry;
  EXPECT_NE(entry.find("platform.ini line 3"), std::string::npos) << entry;
}

TEST_F(FormMainStart, ShutdownStoresThePlacementAndPurgesOnlyWithAutoDelete) {
  for (const bool autoDelete : {false, true}) {
    SCOPED_TRACE(autoDelete);
    WriteFile(home.path() / "fenloW.ini",
              std::string("[System]\r\nFirstTimeFlag=0\r\nAutoDelete=") + (autoDelete ? "1" : "0") +
                  "\r\n[CurrentInformation]\r\nFormMainMaximize=0\r\n");
    WritePlatformIni({});
    WriteFile(home.path() / "Log" / "Log20241201.txt", "old\r\n");  // 21 days before the test's today
    TfrmMain& frm = Start();
    ASSERT_TRUE(frm.Started());
    frm.show();
    frm.resize(640, 480);
    frm.close();
    EXPECT_EQ(fs::exists(home.path() / "Log" / "Log20241201.txt"), !autoDelete);
    window.reset();
    std::string ini;
    ASSERT_TRUE(platform::ReadWholeFile(home.path() / "fenloW.ini", ini));
    EXPECT_NE(ini.find("FormMainHeight=480"), std::string::npos);
    EXPECT_NE(ini.find("FormMainWidth=640"), std::string::npos);
    EXPECT_NE(ini.find("FormMainMaximize=0"), std::string::npos);
  }
}

TEST_F(FormMainStart, ShutdownLogsOutOfRakutenOnlyAfterALogin) {
  for (const bool loggedIn : {false, true}) {
    SCOPED_TRACE(loggedIn);
    WriteFile(home.path() / "fenloW.ini", "[System]\r\nFirstTimeFlag=0\r\n");
    WritePlatformIni({});
    TfrmMain& frm = Start();
    ASSERT_TRUE(frm.Started());
    ScriptedBettingService service;
    platform::SetBettingService(&service);
    EnsureFrmNVLink();
    Config->RakutenLoginDone = loggedIn;
    frm.close();
    platform::SetBettingService(nullptr);
    EXPECT_EQ(service.Count("LogOut"), loggedIn ? 1 : 0);
    EXPECT_EQ(frmNVLink, nullptr);
    window.reset();
  }
}

TEST_F(FormMainStart, IndexCatalogueLoadsAfterTheImports) {
  WriteFile(home.path() / "fenloW.ini", "[System]\r\nFirstTimeFlag=0\r\n");
  WritePlatformIni({});
  WriteFile(home.path() / "Data" / "item.dat", platform::Utf8ToSjis("指数一,AAA01,0,a,b\r\n指数二,BBB01,0,c,d\r\n短い,CCC\r\n"));
  TfrmMain& frm = Start();
  ASSERT_TRUE(frm.Started());
  ASSERT_NE(Sisu, nullptr);
  EXPECT_EQ(Sisu->SisuCount(), 2);
  ASSERT_EQ(dialogs->boxes().size(), 1u);
  EXPECT_NE(dialogs->boxes()[0].text.find("メインフォーム - 指数項目読込"), std::string::npos);
  window.reset();
  EXPECT_EQ(Sisu, nullptr);
}

}  // namespace
