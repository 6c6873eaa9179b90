// The main window's start-up data fetch through the two import windows, and the local-racing part
// of its first showing.

#include <QPointer>
#include <QPushButton>

#include <exception>
#include <memory>
#include <string>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "frame/FormMain.h"
#include "core/UnitGeneral.h"
#include "import/FormJVLink.h"
#include "import/FormNVLink.h"
#include "platform/DialogService.h"
#include "race/ClassSisu.h"

namespace {

constexpr int kWaitAfterImportMs = 100;

void ShowMessage(const std::string& text) {
  platform::Dialogs().MessageBox(text, {}, platform::MsgIcon::None, platform::MsgButtons::Ok,
                                 platform::MsgResult::Ok);
}

// Shows the window, imports one data kind without the user and lets messages through a moment.
int ImportAtStart(TfrmLinkImport& window, const char* dataSpec) {
  window.show();
  const int result = window.ImportDiffData(dataSpec);
  WaitWithMessages(kWaitAfterImportMs);
  return result;
}

}  // namespace

template <class Imports>
bool TfrmMain::StartupImport(TfrmLinkImport* created, const char* minVersion, const char* tooOldMessage,
                             Imports imports) {
  // The shutdown of a terminate frees the window too; whoever comes last frees it.
  QPointer<TfrmLinkImport> window(created);
  struct Free {
    QPointer<TfrmLinkImport>& window;
    ~Free() {
      if (window) {
        window->close();
        delete window.data();
      }
    }
  } free{window};

  // Four-digit version texts compare as text; an unknown version is not compared.
  const std::string version = window->LinkModule().Version();
  if (!version.empty() && version < minVersion) {
    ShowMessage(tooOldMessage);
    actTerminateExecute();
    return false;
  }
  window->btnExecDownload->setEnabled(false);
  // The import windows report their own failures; whatever still escapes them must not end the
  // start-up, which goes on with the data it has.
  try {
    imports(*window);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "メインフォーム - 起動時データ取得", e.what(), "");
  }
  if (window) window->btnExecDownload->setEnabled(true);
  return true;
}

bool TfrmMain::StartupDataFetch() {
  if (Config->JVLinkInstalled) {
    const bool goOn = StartupImport(EnsureFrmJVLink(), "0490", "JV-Linkのバージョンを4.9.0以上にしてから再度ソフトを起動してください。",
                                    [](TfrmLinkImport& window) {
                                      // No new data answers 0 too; a failed race import leaves
                                      // the rest for the next start.
                                      if (ImportAtStart(window, "RACE") != 0) return;
                                      ImportAtStart(window, "DIFN");
                                      ImportAtStart(window, "MING");
                                    });
    if (!goOn) return false;
  }
  if (Config->UmaConnInstalled) {
    const bool goOn = StartupImport(EnsureFrmNVLink(), "0330", "UmaConnのバージョンを3.3.0以上にしてから再度ソフトを起動してください。",
                                    [](TfrmLinkImport& window) {
                                      if (Config->AutoGetDataNARRACE) ImportAtStart(window, "RACE");
                                      if (Config->AutoGetDataNARDIFF) ImportAtStart(window, "DIFN");
                                    });
    if (!goOn) return false;
  }
  // The index catalogue lives for the whole run; a bad line keeps the items before it.
  sisu_ = std::make_unique<TSisu>(Config->ProgramDir);
  Sisu = sisu_.get();
  try {
    Sisu->LoadSisuItem();
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "メインフォーム - 指数項目読込", e.what(), "");
  }
  return true;
}

void TfrmMain::ShowLocalLinkPart() {
  int major = 0;
  if (Config->UmaConnInstalled) {
    // Kept, hidden, for the whole run: other screens reach the local link through it.
    const std::string version = EnsureFrmNVLink()->GetVersionText();
    if (!version.empty() && version[0] >= '0' && version[0] <= '9') major = version[0] - '0';
  }
  mnuRakutenAccountChange->setVisible(major >= 3);
}
