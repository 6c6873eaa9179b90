// The local window's live fetch of a meeting day (entries on, weights, changes) and the live
// race import that ends a user's normal run.

#include <exception>
#include <string>

#include "core/ProcessFormats.h"
#include "import/ClassTablesCommon.h"
#include "import/FormNVLink.h"
#include "platform/Clock.h"

int TfrmNVLink::RequestSokuhoInfo(platform::Date meetingDate) {
  // Local racing's live day starts from the entry list on, not from the results.
  return RequestSokuhoDay(
      meetingDate, [&] { return FetchSokuhoDay("0B15", meetingDate, "速報レース情報取得0B15", true, false); },
      "速報レース情報(出走馬名表～）取得エラー", "速報データ取得（RequestSokuhoInfo）");
}

void TfrmNVLink::AfterUserRun(int mode) {
  if (mode != 0) return;
  Memo("");
  Memo("地方競馬DATA速報系データ インポート開始");
  if (GetSokuhoRace(platform::Clock::Today()) != 0) {
    Memo("処理を中止します");
  } else {
    Memo("地方競馬DATA速報系データ インポート終了");
  }
}
