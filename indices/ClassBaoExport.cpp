/*
 * Turns the runners' rows of the other program's database into one CSV line per race and score,
 * saved by meeting day. ImportBaoGaibuSisu expects an open database, filters the rows by date and
 * sorts them, then walks them with one open line per score. ClassifyRecord tells whether a record
 * extends that line or starts a race or a day. Finished lines collect in two member lists, which
 * WriteDay saves and empties when the day changes and once more at the end.
 */
#include "indices/ClassBaoExport.h"

#include <algorithm>
#include <stdexcept>

#include "core/ClassErrorLog.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "indices/ClassDownload.h"
#include "indices/ClassGaibuKanri.h"
#include "platform/AtomicFile.h"
#include "platform/DialogService.h"
#include "platform/ProgramFolder.h"

namespace fs = std::filesystem;

namespace {

struct Record {
  std::string id;
  int umaban = 0;
  std::string tokuten, timeSisu;
};

void SaveLines(const fs::path& file, std::vector<std::string>& lines) {
  // With no lines the day's file is not touched at all. The clear after the save keeps one day's
  // lines out of the next day's file.
  if (lines.empty()) return;
  SaveDayLines(file, lines);
  lines.clear();
}

}  // namespace

int TBaoExport::ClassifyRecord(const std::string& raceId, const std::string& previous, int umaban) {
  return TGaibuKanri::CompareBaoRaceKey(raceId, previous, umaban);
}

fs::path TBaoExport::TokutenPath(const std::string& yyyymmdd) const {
  return programDir_ / "SISU" / "得点" / ("GAIBU" + yyyymmdd + ".CSV");
}
fs::path TBaoExport::TimeSisuPath(const std::string& yyyymmdd) const {
  return programDir_ / "SISU" / "予想タイム指数" / ("GAIBU" + yyyymmdd + ".CSV");
}

void TBaoExport::WriteDay(const std::string& yyyymmdd) {
  SaveLines(TokutenPath(yyyymmdd), tokuten_);
  SaveLines(TimeSisuPath(yyyymmdd), timeSisu_);
}

int TBaoExport::OpenBaoDatabase(platform::AccessDatabase& db) {
  return OpenBaoZFile(db, platform::NormalizeSettingsPath(DBFolder), LogSink);
}

int TBaoExport::ImportBaoGaibuSisu(platform::AccessDatabase& db) {
  // A run that ended in an exception may have left lines here, which would otherwise land in this
  // run's first file.
  tokuten_.clear();
  timeSisu_.clear();
  AddLog("***　馬王Ｚの出力開始　***");
  try {
    const std::string first = BaoZDateText(StartDate), last = BaoZDateText(EndDate);
    std::vector<Record> records;
    const auto rows = db.ReadRows("出走馬T", {"競走コード", "馬番", "年月日", "得点", "予想タイム指数"});
    NoteBaoZDamagedRows(db, LogSink);
    for (const auto& row : rows) {
      // Plain text comparison works because the date text is zero-padded with the year first. Both
      // ends of the period count; a row without a date is dropped.
      if (!row[2] || *row[2] < first || *row[2] > last) continue;
      const std::string code = row[0].value_or(std::string());
      // Skips the code's first character and puts "20" before the next ten: "12405050811" gives
      // "202405050811", that is 2024-05-05, course 08, race 11. A shorter code gives a shorter ID,
      // which the length check below drops.
      records.push_back({"20" + (code.size() > 1 ? code.substr(1, 10) : std::string()),
                         static_cast<int>(BaoZNumber(row[1])), FormatFixed(BaoZNumber(row[3]), 0),
                         FormatFixed(BaoZNumber(row[4]), 1)});
    }
    if (records.empty()) return -902;
    // The walk compares each record only with the one before it, so a race's runners must be
    // adjacent and in horse-number order.
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
      return a.id != b.id ? a.id < b.id : a.umaban < b.umaban;
    });
    std::string previous, tok, time;
    bool firstRecord = true;
    bool taken = false;
    for (const Record& r : records) {
      platform::ProcessMessages();
      // The ID names the day files: twelve digits of a real date only.
      if (r.id.size() != 12 || r.id.find_first_not_of("0123456789") != std::string::npos || !IsGaibuSisuDate(r.id))
        continue;
      if (std::stoi(r.id.substr(8, 2)) > 10) continue;  // local racing
      const std::string caption = r.id.substr(0, 8) + CourseCodeToName(r.id.substr(8, 2)) + r.id.substr(10, 2) + "Ｒ";
      // Applies only until a first record is accepted. If the first race lacks horse 1, its later
      // runners are logged and passed over until a record numbered 1 or 0 can open a line.
      if (firstRecord && r.umaban > 1) {
        AddLog(caption + " 正しく処理できませんでした。画面を開き直して試すとうまくいく場合があります。");
        continue;
      }
      firstRecord = false;
      const auto startLines = [&] {
        tok = r.id + "," + r.tokuten;
        time = r.id + "," + r.timeSisu;
        AddLog(caption);
      };
      // A first record of horse number 0 would leave a line without its race ID.
      switch (previous.empty() ? 1 : ClassifyRecord(r.id, previous, r.umaban)) {
        case 4:
          tokuten_.push_back(tok);
          timeSisu_.push_back(time);
          // Uses the previous ID because the collected lines, including the race just pushed,
          // belong to the day that ended.
          WriteDay(previous.substr(0, 8));
          startLines();
          break;
        case 3:
          tokuten_.push_back(tok);
          timeSisu_.push_back(time);
          startLines();
          break;
        // Opens a line without pushing the current one. The very first record is sent here, when
        // there is nothing to push yet.
        case 1:
          startLines();
          break;
        default:
          tok += "," + r.tokuten;
          time += "," + r.timeSisu;
          break;
      }
      previous = r.id;
      taken = true;
    }
    // The last race has no successor to close it. If every record was skipped, nothing is written
    // and the result is still 0.
    if (taken) {
      tokuten_.push_back(tok);
      timeSisu_.push_back(time);
      WriteDay(previous.substr(0, 8));
    }
    AddLog("***　馬王Ｚの出力終了　***");
    AddLog("");
    return 0;
  } catch (const platform::AccessDatabaseUnreadable& e) {
    AddLog("***　馬王Ｚの出力エラー　***");
    return BaoZUnreadable(db, e);
  } catch (const std::exception& e) {
    AddLog("***　馬王Ｚの出力エラー　***");
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, "ImportBaoGaibuSisu - 馬王Ｚ指数インポート", e.what(), "");
    return -999;
  }
}
