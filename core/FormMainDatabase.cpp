/*
 * Runs the compaction between closing the connections and opening them again, and keeps the
 * progress window and the hourglass in step with it. CompactDBExecute asks, closes the tables and
 * connections of `dmdKV`, then hands the files one by one to CompactJetDatabase. The result
 * decides which box the user sees; an exception ends in a box of its own. After a Yes, these paths
 * meet at ReopenConnections and a last clean-up of the screen.
 */
#include "core/FormMainDatabase.h"

#include <array>
#include <exception>
#include <stdexcept>
#include <string>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/FormProgress.h"
#include "core/UnitDBUtility.h"
#include "core/UnitGeneral.h"
#include "platform/DialogService.h"

namespace {

constexpr const char* kMainFormTag = "メインフォーム";

void CloseProgress() {
  if (frmProgress != nullptr) frmProgress->close();
}

// The connections in the order they are closed and opened again.
std::array<platform::Database*, 5> Connections(TdmdKV& dm) {
  return {&dm.conHorse, &dm.conRace, &dm.conMaster, &dm.conCode, &dm.conSokuhoRace};
}

void ReopenConnections() {
  // A null `dmdKV` makes CompactDBExecute throw and still come here, with nothing to open.
  if (dmdKV == nullptr) return;
  for (platform::Database* connection : Connections(*dmdKV)) {
    try {
      TdmdKV::Reconnect(*connection);
    } catch (const std::exception& e) {
      // The others are opened all the same; the users of this one report their own errors.
      platform::ShowError(e.what());
    }
  }
}

}  // namespace

void CompactDBExecute() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine(kMainFormTag, "「DB最適化」起動");
  if (!platform::AskYesNo("データベース最適化を行います。\r\nよろしいですか？\r\n\r\n"
                          "※ 実行中の処理を全て終了させて下さい。\r\n※ 数分～数十分を要する場合があります。")) {
    return;
  }

  if (frmProgress != nullptr) frmProgress->Start("データベース最適化実行中", false, false);
  platform::ProcessMessages();
  bool hourglass = true;
  platform::Dialogs().BeginWaitCursor();
  // Ends the wait cursor once however often it is called: the failure path, the success path and
  // the last lines share a single BeginWaitCursor.
  const auto defaultCursor = [&hourglass] {
    if (hourglass) platform::Dialogs().EndWaitCursor();
    hourglass = false;
  };

  try {
    if (dmdKV == nullptr || Config == nullptr) throw std::logic_error("the data module or the settings do not exist");
    // Closing a connection closes the tables on it, as closing an ADO connection closes its
    // record sets: no statement of theirs may keep a file open under the compaction.
    dmdKV->CloseTables();
    for (platform::Database* connection : Connections(*dmdKV)) connection->Close();

    bool compacted = true;
    for (const std::string* name : {&Config->HorseDbFile, &Config->RaceDbFile, &Config->MasterDbFile,
                                    &Config->CodeDbFile}) {
      // The name is appended directly, so DatabaseDir must already end with a separator.
      const std::string file = Config->DatabaseDir + *name;
      std::string reason;
      if (CompactJetDatabase(file, &reason) == 0) continue;
      compacted = false;
      CloseProgress();
      defaultCursor();
      platform::ProcessMessages();
      WaitWithMessages(600);
      if (ErrorLog != nullptr) {
        ErrorLog->WriteErrorQuiet(-900, "メインフォーム - データベース最適化", "データベースの最適化に失敗しました",
                                  file + "\r\n" + reason);
      }
      platform::ShowError("データベースの最適化に失敗しました\r\n\r\nデータベース : " + file);
      // If race fails, master and code stay as they are, and `compacted` holds back the success
      // box.
      break;
    }

    if (compacted) {
      platform::ProcessMessages();
      CloseProgress();
      defaultCursor();
      WaitWithMessages(600);
      while (frmProgress != nullptr && frmProgress->isVisible()) WaitWithMessages(100);
      platform::ProcessMessages();
      platform::ShowInformation("データベースの最適化を完了しました");
    }
  } catch (const std::exception& e) {
    platform::ShowError(e.what());
  }

  // Stands outside the try block so that an exception cannot skip it. The exception path has not
  // yet closed the progress window or ended the hourglass, hence the repeated calls.
  ReopenConnections();
  CloseProgress();
  defaultCursor();
  platform::ProcessMessages();
}
