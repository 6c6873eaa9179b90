// The central window's own live fetchers: the live data of a meeting day (results, weights,
// changes) and the data mining, per race and per day.

#include <exception>
#include <string>

#include "core/ProcessFormats.h"
#include "import/ClassTablesCommon.h"
#include "import/FormJVLink.h"

// Most of these methods only hand a live request to a shared fetcher along with the texts for its
// log and error entries, while the day's mining run chains two day fetches itself and reports
// their failures.
int TfrmJVLink::GetSokuhoMining(const std::string& dataSpec, const std::string& courseCode, std::uint8_t raceNum,
                                platform::Date raceDate) {
  return FetchSokuhoRaceFile(dataSpec, courseCode, raceNum, raceDate, "速報マイニング取得メソッド",
                             "速報マイニング取得");
}

int TfrmJVLink::GetSokuhoMiningDay(const char* dataSpec, platform::Date date) {
  return FetchSokuhoDay(dataSpec, date, "速報マイニング情報取得", true, true);
}

int TfrmJVLink::RequestSokuhoInfo(platform::Date meetingDate) {
  // The lambda holds meetingDate by reference, so it must run before this method returns.
  return RequestSokuhoDay(
      meetingDate, [&] { return GetSokuhoRace(meetingDate); }, "速報レース情報(成績確定後）取得エラー", "速報データ取得");
}

// Returns 0 only when both fetches gave 0; a failing code goes to the report, and the caller gets
// just kImportFailure.
int TfrmJVLink::GetSokuhoMiningData(platform::Date meetingDate) {
  try {
    Log("速報開催情報取得メソッド");
    Tables().BeginSokuhoText(meetingDate);
    int code = GetSokuhoMiningDay("0B13", meetingDate);
    if (code != 0) {
      ReportSokuhoFailure("速報マイニング情報(タイム型）取得エラー", code);
      return kImportFailure;
    }
    // Reached only after 0B13 gave 0, so a failure there means 0B17 is not requested.
    code = GetSokuhoMiningDay("0B17", meetingDate);
    if (code != 0) {
      ReportSokuhoFailure("速報マイニング情報(対戦型）取得エラー", code);
      return kImportFailure;
    }
    return 0;
  } catch (const std::exception& e) {
    // The entry carries kImportException, though the caller sees the same kImportFailure as for a
    // failed fetch.
    WriteError(kImportException, "速報マイニングデータ取得", e.what(), "開催日 = " + FormatShortDate(meetingDate));
    return kImportFailure;
  }
}
