// Every menu item and tool button of the main window, used one after the other on a started
// program (operator mode off and on), as a user would: each must open its window, show its
// dialog, ask its question or open its page, and none may end in an error box. Modal dialogs
// are closed as soon as they are up; every box takes its default answer.

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/ClassConfig.h"
#include "core/DataModuleKV.h"
#include "frame/FormMain.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/ScriptedDialogService.h"
#include "tests/support/QtApp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class PageCatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<std::string> opened;
 public slots:
  void Open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

// Closes every modal dialog as soon as it is up and remembers what it closed.
class ModalCloser {
 public:
  ModalCloser() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        closed.push_back(modal->metaObject()->className());
        modal->close();
      }
    });
    timer_.start();
  }
  std::vector<std::string> closed;

 private:
  QTimer timer_;
};

struct Item {
  QAction* action;
  std::string name;  // where the user finds it: menu and item, or the tool bar and button
};

// The items a user can reach: visible menus' visible, enabled entries (sub-menus walked), and
// the visible, enabled tool buttons.
void Reachable(const QMenu* menu, const std::string& path, std::vector<Item>& items) {
  for (QAction* a : menu->actions()) {
    if (a->isSeparator() || !a->isVisible()) continue;
    const std::string name = path + " > " + a->text().toStdString();
    if (a->menu() != nullptr) {
      Reachable(a->menu(), name, items);
    } else if (a->isEnabled() && !a->objectName().isEmpty()) {
      items.push_back({a, name});
    }
  }
}

std::vector<Item> ReachableItems(TfrmMain& frm) {
  std::vector<Item> items;
  for (QAction* top : frm.menuBar()->actions()) {
    if (top->isVisible() && top->menu() != nullptr) Reachable(top->menu(), top->text().toStdString(), items);
  }
  for (QToolButton* b : frm.toolbarMain->findChildren<QToolButton*>()) {
    if (b->isVisible() && b->isEnabled() && b->defaultAction() != nullptr) {
      items.push_back({b->defaultAction(), "ツールバー > " + b->defaultAction()->text().toStdString()});
    }
  }
  return items;
}

void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(platform::WriteFileAtomically(file, bytes));
}

class FormMainMenuWalk : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    EnsureQApplication();
    configHome_.emplace("XDG_CONFIG_HOME", (home.path() / "config").string());
    platform::Clock::SetNowForTest(platform::MakeDateTime(2024, 12, 22, 10));
    platform::SetProgramFolder(home.path());
    dataModule_ = std::make_unique<TdmdKV>();
    dmdKV = dataModule_.get();
    for (const char* link : {"jv", "nv"}) {
      WriteFile(home.path() / "links" / link / "link.ini",
                std::string("[Link]\r\nVersion=") + (link[0] == 'j' ? "0490" : "0330") + "\r\n");
    }
    WriteFile(home.path() / "platform.ini",
              "[Net]\r\nOnline=online\r\nPartnerBaseUrl=https://partner.example/\r\n"
              "SupportPageUrl=https://support.example/\r\n"
              "[JVLink]\r\nRoot=" + (home.path() / "links/jv").string() + "\r\n"
              "[NVLink]\r\nRoot=" + (home.path() / "links/nv").string() + "\r\n"
              "[Main]\r\nOperatorMode=" + (GetParam() ? "1" : "0") + "\r\n");
    WriteFile(home.path() / "fenloW.ini", "[System]\r\nFirstTimeFlag=0\r\n");
    // The practice account the deposits go to.
    WriteFile(home.path() / "Betting/accounts.ini", "[Rakuten1]\r\nId=demo\r\nPassword=demo\r\nPin=1234\r\n");
    for (const char* scheme : {"http", "https"}) QDesktopServices::setUrlHandler(scheme, &pages, "Open");
  }
  void TearDown() override {
    for (const char* scheme : {"http", "https"}) QDesktopServices::unsetUrlHandler(scheme);
    window.reset();
    dmdKV = nullptr;
    dataModule_.reset();
    platform::SetProgramFolder({});
    platform::Clock::ReleaseForTest();
    configHome_.reset();
  }

  // Everything the user sees now: the frame's child windows and the top-level windows.
  std::set<QWidget*> OpenWindows() const {
    std::set<QWidget*> open;
    for (QMdiSubWindow* w : window->mdiArea()->subWindowList()) {
      if (w->isVisible()) open.insert(w);
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w != window.get()) open.insert(w);
    }
    return open;
  }
  // The practice service's books: a deposit shows nothing on the screen, only there.
  std::string Books() const {
    std::string bytes;
    platform::ReadWholeFile(home.path() / "Betting/deposits.csv", bytes);
    return bytes;
  }
  void CloseToolWindows() {
    window->mdiArea()->closeAllSubWindows();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && w != window.get()) w->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }

  TempDir home;
  platform::ScopedScriptedDialogs dialogs;
  PageCatcher pages;
  std::unique_ptr<TfrmMain> window;

 private:
  std::unique_ptr<TdmdKV> dataModule_;
  std::optional<ScopedEnv> configHome_;
};

TEST_P(FormMainMenuWalk, EveryItemOpensItsWindowOrRunsItsCommandWithoutAnErrorBox) {
  window = std::make_unique<TfrmMain>();
  window->FormCreate({});
  ASSERT_TRUE(window->Started());
  window->show();
  QCoreApplication::processEvents();
  ASSERT_EQ(window->OperatorMode, GetParam());
  EXPECT_EQ(window->menuAdminMenu->isVisible(), GetParam());
  dialogs->ClearBoxes();
  // The Rakuten account the user chose in the service's form.
  Config->SelectedRakutenID = "demo";
  Config->SelectedRakutenPass = "demo";

  ModalCloser closer;
  const std::vector<Item> items = ReachableItems(*window);
  QAction* terminate = window->actTerminate;
  int walked = 0;
  for (const Item& item : items) {
    if (item.action->objectName() == "mnuTerminate" || item.action == terminate) continue;
    SCOPED_TRACE(item.name);
    const bool tiles = item.action == window->mnuTileHorizontal || item.action == window->mnuTileVertical;
    if (tiles) {
      // Two windows on top of each other for the tile command to lay out.
      window->actShushiKanriShow->trigger();
      window->actSetColorList->trigger();
      for (QMdiSubWindow* w : window->mdiArea()->subWindowList()) w->setGeometry(0, 0, 200, 150);
    }
    const std::set<QWidget*> before = OpenWindows();
    const std::size_t boxes = dialogs->boxes().size();
    const std::size_t modals = closer.closed.size();
    const std::size_t opened = pages.opened.size();
    const std::string books = Books();

    item.action->trigger();
    QCoreApplication::processEvents();
    ++walked;

    bool ran = closer.closed.size() > modals || pages.opened.size() > opened || dialogs->boxes().size() > boxes ||
               Books() != books;
    for (QWidget* w : OpenWindows()) ran = ran || before.count(w) == 0;
    if (tiles) {
      for (QMdiSubWindow* w : window->mdiArea()->subWindowList()) ran = ran || w->geometry() != QRect(0, 0, 200, 150);
    }
    EXPECT_TRUE(ran) << "nothing opened";
    for (std::size_t i = boxes; i < dialogs->boxes().size(); ++i) {
      EXPECT_NE(dialogs->boxes()[i].icon, platform::MsgIcon::Error) << dialogs->boxes()[i].text;
    }
    CloseToolWindows();
  }
  EXPECT_GT(walked, 0);

  // The last item ends the run.
  window->mnuTerminate->trigger();
  EXPECT_TRUE(window->Terminated());
}

INSTANTIATE_TEST_SUITE_P(OperatorMode, FormMainMenuWalk, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

}  // namespace

#include "FormMainMenuWalkTest.moc"
