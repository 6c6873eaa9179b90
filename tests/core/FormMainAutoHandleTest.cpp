// The automatic run as the program wires it: the main window's command opens 自動投票, the run
// is started there on a generated racing day with the practice betting service, and the window
// is brought forward again by the same command while the run goes on under the test clock.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "autobet/ClassAutoHandleJoken.h"
#include "autobet/FormAutoHandle.h"
#include "autobet/UnitAutoHandleJokenList.h"
#include "core/ClassConfig.h"
#include "core/UnitGeneralForms.h"
#include "frame/FormMain.h"
#include "import/ClassTablesJV.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "platform/AtomicFile.h"
#include "platform/PracticeBetting.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedDialogService.h"
#include "tests/autobet/JokenLineSupport.h"
#include "tests/import/LinkImportTestSupport.h"
#include "tests/support/ImportStored.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/voting/VoteTestSupport.h"
#include "voting/UnitIpatUtility.h"

namespace {

namespace fs = std::filesystem;

constexpr platform::Date kDay{std::chrono::year{2024}, std::chrono::month{12}, std::chrono::day{22}};

// The races of the practice ledger, in the order they were bought.
std::vector<std::string> LedgerRaces(const fs::path& ledger) {
  // The result of the read is not checked, because a test mode run is expected to buy nothing and
  // to give an empty list.
  std::string bytes;
  platform::ReadWholeFile(ledger, bytes);
  std::vector<std::string> races;
  for (const std::string& line : SplitTohyoLogLines(bytes)) {
    std::size_t start = 0;
    // Each round moves just past the next comma, so after three rounds start stands on the fourth
    // field, which identifies the race.
    for (int field = 0; field < 3; ++field) start = line.find(',', start) + 1;
    const std::string race = line.substr(start, line.find(',', start) - start);
    // Only neighbouring rows of the same race are folded into one. A race that comes back later is
    // listed again, which lets the test notice a second purchase.
    if (races.empty() || races.back() != race) races.push_back(race);
  }
  return races;
}

// The parameter is the test mode check box: true runs without buying, false buys through the
// practice service.
class FormMainAutoHandle : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    EnsureQApplication();
    set_ = std::make_unique<tables_test::GeneratedSet>("fenlow-frame-day", 21, [](gen::GeneratorOptions& o) {
      o.banei = false;
      o.variations = false;
      o.today = kDay;
      o.racingDay = true;
    });
    program_ = std::make_unique<linktest::LinkProgramFolder>(set_.get(), 0);
    // The generated folder is imported twice, through separate table objects, the second one
    // switched by SetKeitoInfo before its import.
    TJVTables central;
    stored_import::ImportFolder(central, program_->Root(true), true);
    TJVTables keito;
    keito.SetKeitoInfo();
    stored_import::ImportFolder(keito, program_->Root(true), false);
    // SetUp reads Config without assigning it, and does so after the program folder object is
    // built. The paths below hang on this value.
    home_ = Config->ProgramDir;
    platform::SetProgramFolder(home_);
    // This variable is the root of per-user settings on Linux, so pointing it below the test's
    // folder keeps the user's own settings out of the run.
    configHome_.emplace("XDG_CONFIG_HOME", (fs::path(home_) / "config").string());
    const fs::path betting = fs::path(home_) / "Betting";
    fs::create_directories(betting);
    // The account file is written before the practice service is created on the same folder.
    platform::WriteFileAtomically(betting / "accounts.ini",
                                  "[IPAT1]\r\nInetId=AB12CD34\r\nKanyushaNo=12345678\r\nPin=9876\r\nPars=5555\r\n"
                                  "Limit=10000000\r\n");
    practice_ = std::make_unique<platform::PracticeBetting>(
        betting, std::vector<fs::path>{fs::path(Config->DatabaseDir + Config->RaceDbFile)}, fs::path(home_) / "key");
    // The service is registered as a plain pointer and stays owned by the fixture, so TearDown has
    // to unregister it before destroying it.
    platform::SetBettingService(practice_.get());
    SelectTestAccounts(*Config, 1);
    Config->JVLinkInstalled = true;
    Config->UmaConnInstalled = false;
    // One condition: 単勝 of the favourite of every central race, 100 yen from account 1.
    TAutoHandleJoken j;
    SetAnyRunnerJoken(j);
    j.Taisho = true;
    j.Kakeshiki = 1;
    j.Uma1TanshoNinki1 = j.Uma1TanshoNinki2 = "1";
    // A failed assertion here ends SetUp early and the test body is skipped, but TearDown still
    // runs, so it must cope with windows that were never made.
    ASSERT_TRUE(WriteJokenLines(fs::path(home_) / "AutoHandleJoken.dat", {j.SaveToLine()}));
    // The clock is set before the main window exists, so the window starts on the racing morning.
    At(platform::MakeDateTime(2024, 12, 22, 9, 30, 0));
    frm_ = std::make_unique<TfrmMain>();
  }
  void TearDown() override {
    // Windows go first, because they may still use the service, the settings and the files
    // released below. The frame around the betting window is deleted, not just the form. Deleting
    // a null pointer does nothing, so link windows that were not opened are no problem.
    if (frmAutoHandle != nullptr) delete FrameWindowOf(frmAutoHandle);
    delete frmJVLink;
    delete frmNVLink;
    frm_.reset();
    platform::SetBettingService(nullptr);
    practice_.reset();
    configHome_.reset();
    platform::SetProgramFolder({});
    program_.reset();
    set_.reset();
  }
  static void At(platform::DateTime t) { platform::Clock::SetNowForTest(t); }
  std::string ScreenLog() const { return frmAutoHandle->memLog->toPlainText().toStdString(); }
  // Counts handled races by a phrase in the on-screen log, so progress can be followed in test
  // mode too, where the ledger stays empty.
  std::size_t Tasks() const {
    const std::string log = ScreenLog();
    std::size_t n = 0;
    for (std::size_t at = log.find("行目についての処理"); at != std::string::npos; at = log.find("行目についての処理", at + 1)) ++n;
    return n;
  }
  fs::path Ledger() const { return fs::path(home_) / "Betting" / "ledger.csv"; }
  // Wake-ups every ten seconds from `now` until `done` holds or the evening comes.
  template <class Done>
  bool WakeUntil(platform::DateTime& now, Done done) {
    // The limit keeps a run that never reaches its goal from looping forever. The loop also ends
    // when the run finishes by itself, and the condition is asked once more at the end, so the
    // caller gets false if it was not met.
    const auto evening = platform::MakeDateTime(2024, 12, 22, 18, 0, 0);
    while (!done() && now < evening && !frmAutoHandle->IsRunFinished()) {
      // The clock moves before the handler is called, so the wake-up sees the new time. The
      // caller's own time is advanced, which lets a second call go on where the first one stopped.
      now += std::chrono::seconds(10);
      At(now);
      frmAutoHandle->timAutoTimer();
    }
    return done();
  }

  std::unique_ptr<tables_test::GeneratedSet> set_;
  std::unique_ptr<linktest::LinkProgramFolder> program_;
  std::string home_;
  std::optional<ScopedEnv> configHome_;
  std::unique_ptr<platform::PracticeBetting> practice_;
  platform::ScopedScriptedDialogs dialogs_;
  std::unique_ptr<TfrmMain> frm_;
};

TEST_P(FormMainAutoHandle, ARunOutlivesItsWindowBeingBroughtForward) {
  const bool testMode = GetParam();
  frm_->actAutoHandleShow->trigger();
  // Kept to show later that the command brings this same window forward instead of making another.
  TfrmAutoHandle* window = frmAutoHandle;
  ASSERT_NE(window, nullptr);
  window->chkTestMode->setChecked(testMode);
  // Queued before the click, because the start asks its question while the click is being handled.
  dialogs_->QueueAnswer(platform::MsgResult::Yes);
  window->btnStart->click();
  ASSERT_FALSE(window->IsRunFinished()) << ScreenLog();

  auto now = platform::MakeDateTime(2024, 12, 22, 9, 30, 0);
  ASSERT_TRUE(WakeUntil(now, [&] { return Tasks() >= 1; })) << ScreenLog();
  const std::size_t boughtBefore = LedgerRaces(Ledger()).size();
  // One race has been handled: a real run has bought exactly that one, a test run none.
  EXPECT_EQ(boughtBefore, testMode ? 0u : 1u);

  // The user brings the window forward twice, by the command as the menu and the tool bar do.
  frm_->actAutoHandleShow->trigger();
  frm_->actAutoHandleShow->trigger();
  ASSERT_EQ(frmAutoHandle, window);
  EXPECT_FALSE(window->IsRunFinished());

  // The next due race is still handled, and voted in a real run.
  ASSERT_TRUE(WakeUntil(now, [&] { return Tasks() >= 2; })) << ScreenLog();
  // The closing message would mean that the run had ended and been started anew in between.
  EXPECT_EQ(ScreenLog().find("自動投票終了"), std::string::npos);
  const std::vector<std::string> bought = LedgerRaces(Ledger());
  EXPECT_EQ(bought.size(), testMode ? 0u : 2u);
  // A set drops duplicates, so equal sizes prove that no race was bought again after the window
  // came forward.
  EXPECT_EQ(std::set<std::string>(bought.begin(), bought.end()).size(), bought.size());

  window->btnCancel->click();
  // The click is followed by one more wake-up, ten seconds later, before the run is expected to be
  // over and the cancel and closing messages to be in the log.
  now += std::chrono::seconds(10);
  At(now);
  window->timAutoTimer();
  EXPECT_TRUE(window->IsRunFinished());
  EXPECT_NE(ScreenLog().find("キャンセルされました"), std::string::npos);
  EXPECT_NE(ScreenLog().find("自動投票終了"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Modes, FormMainAutoHandle, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "TestMode" : "RealRun"; });

}  // namespace
