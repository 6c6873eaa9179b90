// The import of the other program's scores: its Access database, table 出走馬T, read only, into
// the day files of BAOTOK (得点) and BAOYTS (予想タイム指数).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "indices/ClassBaoExport.h"
#include "indices/ClassGaibuKanri.h"
#include "platform/AtomicFile.h"
#include "platform/DialogService.h"
#include "platform/ProgramFolder.h"

namespace fs = std::filesystem;

namespace {

// Also the test of the right file: OpenBaoZFile turns to the second database when the first lacks
// this table.
constexpr const char* kTable = "出走馬T";
constexpr const char* kBaoProcess = "ImportBaoGaibuSisu - 馬王Ｚ指数インポート";


// One character that is not a digit makes the whole text 0, and so does an empty text: "05" gives
// 5, "5a" gives 0. There is no overflow check, so it is meant for short texts such as the
// two-digit course code.
int WholeOf(std::string_view text) {
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}


double NumberOf(const std::optional<std::string>& text) { return BaoZNumber(text); }
std::string DateText(platform::Date d) { return BaoZDateText(d); }

// One row of the table, with its key already brought to twelve digits: date, course code and race
// number.
struct BaoRecord {
  std::string key;
  int umaban;
  double tokuten;
  double yts;
};

}  // namespace

// Tests only that a folder is named. Whether it holds a database is found out in OpenBaoZFile.
bool TGaibuKanri::CheckBaoZFolder() {
  if (DBFolder && !DBFolder().empty()) return true;
  platform::ShowWarning("馬王Ｚのデータベースの場所を選択してください");
  if (FocusDBFolder) FocusDBFolder();
  return false;
}

double BaoZNumber(const std::optional<std::string>& text) {
  if (!text) return 0;
  char* end = nullptr;
  const double v = std::strtod(text->c_str(), &end);
  // The number must reach to the end of the text: "12.5" gives 12.5, while "12.5x", an empty text
  // and NaN (the one value unequal to itself) give 0.
  return end != text->c_str() && *end == '\0' && v == v ? v : 0;
}

// Fixed width with leading zeros, as in "2024/05/03 00:00:00", so that comparing two of these
// texts as strings also puts them in date order. The period filter of the import depends on this.
std::string BaoZDateText(platform::Date d) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d/%02u/%02u 00:00:00", static_cast<int>(d.year()),
                static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
  return text;
}

void NoteBaoZDamagedRows(const platform::AccessDatabase& db, const std::function<void(const std::string&)>& log) {
  // Asked after the rows are read. Damaged rows do not stop the import; they are counted, logged
  // and left out.
  if (db.DamagedRows() <= 0) return;
  const std::string file = db.Path().string();
  if (log) log("読めない行を取り込みませんでした（" + std::to_string(db.DamagedRows()) + "行）：" + file);
  // The window says how many; the error log keeps what libmdb said about them.
  if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, kBaoProcess, db.DamagedRowText(), file);
}

int BaoZUnreadable(const platform::AccessDatabase& db, const platform::AccessDatabaseUnreadable& e) {
  // The box says it all; the log keeps why (a crash, a hang, the reader missing).
  if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-900, kBaoProcess, e.what(), db.Path().string());
  return RefuseBaoZFile(db.Path().string());
}

// One box and one answer for a file that will not open and for one that fails while being read.
int RefuseBaoZFile(const std::string& file) {
  platform::ShowError("馬王Ｚのデータベースとして読み込めませんでした ： " + file);
  return -900;
}

int OpenBaoZFile(platform::AccessDatabase& db, const fs::path& folder,
                 const std::function<void(const std::string&)>& log) {
  std::string path = (folder / "BaoZ.mdb").string();
  std::error_code ec;
  // The error_code form does not throw; a path that cannot be examined counts as missing.
  if (!fs::exists(path, ec)) {
    platform::ShowError("指定されたデータベースファイルが存在しません ： BaoZ：" + path);
    return -900;
  }
  if (!db.Open(path)) return RefuseBaoZFile(path);
  int answer = 0;
  if (!db.HasTable(kTable)) {
    path = (folder / "BaoZ.ex.mdb").string();
    // The same object opens the second file, so the first must be closed before that.
    db.Close();
    if (!fs::exists(path, ec)) {
      platform::ShowError("指定されたデータベースファイルが存在しません ：" + path);
      // No return here: the log line below still names the path that was looked for, and the
      // answer stays -900.
      answer = -900;
    } else if (!db.Open(path)) {
      return RefuseBaoZFile(path);
    }
  }
  if (log) log("接続先ＤＢ：" + path);
  return answer;
}

int TGaibuKanri::OpenBaoZDatabase(platform::AccessDatabase& db) {
  const fs::path folder = platform::NormalizeSettingsPath(DBFolder ? DBFolder() : std::string());
  return OpenBaoZFile(db, folder, [this](const std::string& line) { Download.AddLog(line); });
}

void TGaibuKanri::ImportBaoZ() {
  if (ErrorLog != nullptr) ErrorLog->AddTaggedLine("外部指数管理", "「馬王Ｚ出力」ボタン");
  platform::WaitCursor wait;
  if (!CheckBaoZFolder()) return;
  platform::AccessDatabase db;
  if (OpenBaoZDatabase(db) != 0) return;
  // Saved after the database has opened, so a folder without a usable file does not get into the
  // settings this way.
  if (SaveWindowSettings) SaveWindowSettings();
  ImportBaoGaibuSisu(db);
}

// The first eight characters of a key are the date, the next four the course and race. From
// "202405030511" to "202405030512" is 3, to "202405040501" is 4. The day is compared first because
// a new day is also a new race. An empty previous key gives 1 or 2, so the caller has to test for
// the first record itself.
int TGaibuKanri::CompareBaoRaceKey(const std::string& key, const std::string& previous, int umaban) {
  if (!previous.empty() && previous.substr(0, 8) != key.substr(0, 8)) return 4;
  if (!previous.empty() && previous.substr(8, 4) != key.substr(8, 4)) return 3;
  return umaban == 1 ? 1 : 2;
}

std::string TGaibuKanri::PadBaoLine(const std::string& key, const std::array<std::string, 18>& values) {
  std::vector<std::string> fields;
  // A blank of full width keeps the horses after it in their columns.
  for (const std::string& v : values) fields.push_back(v.empty() ? std::string(5, ' ') : v);
  return GaibuSisuKeyLine(key, fields, '0');
}

namespace {

void SaveDay(TDownload& download, const char* code, std::vector<std::string>& lines, const std::string& yyyy,
             const std::string& mmdd) {
  // Without lines nothing is written, so an existing day file is not replaced by an empty one.
  // After saving, the list is emptied for the next day.
  if (lines.empty()) return;
  SaveDayLines(download.DayFilePath(code, yyyy, mmdd), lines);
  lines.clear();
}

}  // namespace

void TGaibuKanri::SaveBaoTokFile(const std::string& yyyy, const std::string& mmdd) {
  SaveDay(Download, "BAOTOK", BaoTokLines, yyyy, mmdd);
}

void TGaibuKanri::SaveBaoYtsFile(const std::string& yyyy, const std::string& mmdd) {
  SaveDay(Download, "BAOYTS", BaoYtsLines, yyyy, mmdd);
}

int TGaibuKanri::ImportBaoGaibuSisu(platform::AccessDatabase& db) {
  BaoTokLines.clear();
  BaoYtsLines.clear();
  try {
    Download.AddLog("***　馬王Ｚの出力開始　***");
    const std::string first = DateText(StartDate);
    const std::string last = DateText(EndDate);
    std::vector<BaoRecord> records;
    // The order of the names here fixes the indices below: row[0] is the race code, row[1] the
    // horse number, row[2] the date, row[3] and row[4] the two values.
    const auto rows = db.ReadRows(kTable, {"競走コード", "馬番", "年月日", "得点", "予想タイム指数"});
    NoteBaoZDamagedRows(db, [this](const std::string& line) { Download.AddLog(line); });
    for (const auto& row : rows) {
      // Both ends of the period are included. A row without a date is left out.
      if (!row[2] || *row[2] < first || *row[2] > last) continue;
      const std::string code = row[0].value_or(std::string());
      // From eleven characters on, the first is dropped and the next ten are kept: "12405030511"
      // becomes "202405030511". A shorter code is taken whole, so ten digits also make a full key,
      // and other lengths fail the check in the loop.
      records.push_back({code.size() >= 11 ? "20" + code.substr(1, 10) : "20" + code,
                         static_cast<int>(NumberOf(row[1])), NumberOf(row[3]), NumberOf(row[4])});
    }
    if (records.empty()) {
      Download.AddLog("検索結果０件です。");
      return -902;
    }
    // In race-key order, so that a day's races follow each other whatever the rest of the code
    // holds; within a race by horse number.
    std::stable_sort(records.begin(), records.end(), [](const BaoRecord& a, const BaoRecord& b) {
      // Stable, so two rows of one horse keep the order of the table; the first of them is the one
      // used.
      return a.key != b.key ? a.key < b.key : a.umaban < b.umaban;
    });

    std::string previous;
    std::array<std::string, 18> tok{}, yts{};
    // Turns the collected values into one line for each kind and clears the fields, so that no
    // value passes into the next race. With no race begun it does nothing.
    const auto finishRace = [&] {
      if (previous.empty()) return;
      BaoTokLines.push_back(PadBaoLine(previous, tok));
      BaoYtsLines.push_back(PadBaoLine(previous, yts));
      tok = {};
      yts = {};
    };
    const auto saveDay = [&](const std::string& key) {
      SaveBaoTokFile(key.substr(0, 4), key.substr(4, 4));
      SaveBaoYtsFile(key.substr(0, 4), key.substr(4, 4));
    };
    for (const BaoRecord& r : records) {
      platform::ProcessMessages();
      // ProcessMessages lets the window deliver the cancel. The lines of the unfinished day are
      // dropped, while days already saved stay on disk.
      if (Download.CancelRequested) {
        Download.AddLog("キャンセルされました。");
        Download.AddLog("");
        BaoTokLines.clear();
        BaoYtsLines.clear();
        return -901;
      }
      // The key becomes a path: twelve digits of a real date only.
      if (r.key.size() != 12 || r.key.find_first_not_of("0123456789") != std::string::npos ||
          !IsGaibuSisuDate(r.key)) {
        Download.AddLog("    開催年月日不正 " + r.key.substr(0, 8));
        continue;
      }
      // Skipped before previous is changed, so such a record does not end the race being
      // collected.
      if (WholeOf(r.key.substr(8, 2)) >= 62) continue;
      const std::string label = r.key.substr(0, 8) + CourseCodeToName(r.key.substr(8, 2)) + r.key.substr(10, 2) + "Ｒ";
      const int answer = CompareBaoRaceKey(r.key, previous, r.umaban);
      if (previous.empty() || answer >= 3) {
        // The order matters: the race is finished first and then saved under the old day. The
        // other way round, the last race of a day would land in the file of the next.
        finishRace();
        if (answer == 4) saveDay(previous);
        Download.AddLog("馬王Ｚ　" + label);
      }
      previous = r.key;
      // Each value in the field of its horse number; a number outside 1..18 has no field.
      if (r.umaban >= 1 && r.umaban <= 18 && tok[static_cast<std::size_t>(r.umaban - 1)].empty()) {
        tok[static_cast<std::size_t>(r.umaban - 1)] = GaibuSisuValueText(r.tokuten);
        yts[static_cast<std::size_t>(r.umaban - 1)] = GaibuSisuValueText(r.yts);
      }
    }
    // The last race and the last day have no following record to close them, so it is done here.
    // If every record was skipped, previous is empty and nothing is saved.
    finishRace();
    if (!previous.empty()) saveDay(previous);
    Download.AddLog("***　馬王Ｚの出力終了　***");
    Download.AddLog("");
    return 0;
  } catch (const platform::AccessDatabaseUnreadable& e) {
    // An unreadable database gets its own box and -900; other failures give -999. Days saved
    // before the failure remain.
    Download.AddLog("***　馬王Ｚの出力エラー　***");
    return BaoZUnreadable(db, e);
  } catch (const std::exception& e) {
    Download.AddLog("***　馬王Ｚの出力エラー　***");
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, kBaoProcess, e.what(), "");
    return -999;
  }
}
