// The day-file producers of the download object: the four splitters of the partner service's
// files and the folder import of the two outside programs.

#include "indices/ClassDownload.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/DialogService.h"
#include "race/UnitRaceFiles.h"

namespace fs = std::filesystem;

// Does not own the object: the static pointer inside EnsureDownload does, so it must not be
// deleted. Null until the first EnsureDownload call.
TDownload* Download = nullptr;

TDownload& EnsureDownload(const fs::path& programDir) {
  static std::unique_ptr<TDownload> owned;
  // One program folder per run; a new folder (a test's) gets an object of its own.
  if (Download == nullptr || Download->ProgramDir() != programDir) {
    // Destroys the object of the earlier folder, so references obtained before a folder change are
    // no longer valid.
    owned = std::make_unique<TDownload>(programDir);
    Download = owned.get();
  }
  return *Download;
}

namespace {

// The number of value slots in every day-file line, whatever the size of the field.
constexpr int kHorses = 18;
constexpr std::size_t kRaceIdLength = 16;

// Bytes of a source row for a log line: the row's Shift-JIS in UTF-8, or "?" for what does not
// convert.
std::string LogText(std::string_view raw) {
  std::string out;
  if (platform::TryConvert(raw, platform::Encoding::Cp932, platform::Encoding::Utf8, out)) return out;
  out.clear();
  // Keeps the ASCII part readable and shows one "?" for each byte of 0x80 or above.
  for (char c : raw) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
  return out;
}

// The whole text must be one number, so "8x" gives 0 and not 8. Unreadable text and a real 0 look
// the same, which is why the row check refuses 0 as a course or race number.
int ReadWhole(std::string_view text) {
  int v = 0;
  const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && p == text.data() + text.size() ? v : 0;
}

// Pads the line to 18 slots of five characters: 16 values are followed by 10 blanks. The values
// must already be five characters wide, or later slots shift.
void AppendValues(std::string& line, const std::vector<std::string>& values) {
  // Without this the padding count would go negative and turn into a huge size. The exception ends
  // the split before any day file of that source is written.
  if (values.size() > static_cast<std::size_t>(kHorses))
    throw std::out_of_range("馬番が18を超える指数があります");
  for (const std::string& v : values) line += v;
  line.append(static_cast<std::size_t>(kHorses - static_cast<int>(values.size())) * 5, ' ');
}

// The first character of `text` from byte `at`: one byte, or a Shift-JIS lead and trail byte.
std::string_view CharAt(std::string_view text, std::size_t at) {
  // The position must lie inside the text. Both bytes of a double-byte character are taken
  // together so that the log can convert it; a lead byte at the very end comes back alone.
  const unsigned char c = static_cast<unsigned char>(text[at]);
  const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
  return text.substr(at, lead && at + 1 < text.size() ? 2 : 1);
}

}  // namespace

// ---- Lines ----------------------------------------------------------------------------------------

bool ReadGaibuSisuNumber(std::string_view field, double& value) {
  // On failure the output is left as it was, so callers set their own fallback before or after the
  // call.
  std::string_view digits = field;
  // from_chars accepts a minus but no plus, so a single plus is removed by hand and a second one
  // is refused.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+') return false;
  // Only plain decimals: no exponent, no "inf" or "nan", no hexadecimal.
  if (digits.find_first_not_of("0123456789.-") != std::string_view::npos) return false;
  double v = 0;
  const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, std::chars_format::fixed);
  // from_chars stops at the first character that does not fit, so the end check is what rejects
  // "1-2" or "1.2.3".
  if (ec != std::errc() || p != digits.data() + digits.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Keeps every value exactly five characters wide, at the cost of digits: 12.34 gives " 12.3",
// while 1234.5 prints as "1234.5" and is cut to "1234.".
std::string GaibuSisuValueText(double value) {
  // Large enough for any double: the largest has 309 digits before the point.
  char text[400];
  std::snprintf(text, sizeof text, "%5.1f", value);
  return std::string(text).substr(0, 5);
}

// Looks at the first eight characters only, so it serves 12-character and 16-character race IDs
// alike. The digits are tested first because ReadWhole would also take a sign.
bool IsGaibuSisuDate(std::string_view raceId) {
  if (raceId.size() < 8 || raceId.substr(0, 8).find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  return IsValidYmd(static_cast<std::uint16_t>(ReadWhole(raceId.substr(0, 4))),
                    static_cast<std::uint16_t>(ReadWhole(raceId.substr(4, 2))),
                    static_cast<std::uint16_t>(ReadWhole(raceId.substr(6, 2))));
}

namespace {

// yyyymmdd, course code and the race number (characters 15-16); characters 11-14 stay out.
std::string RaceKey(std::string_view raceId) {
  // "2024050508020411" gives "2024050508" plus "11", so "202405050811". Callers must have checked
  // the 16-character length, as the second cut reads up to the end of the ID.
  std::string key(raceId.substr(0, 10));
  key += raceId.substr(14, 2);
  return key;
}

}  // namespace

// With a 12-character key the line has a fixed length of 12 + 90 + 21 = 123 characters, the last
// 21 filled with the tail character.
std::string GaibuSisuKeyLine(std::string_view key, const std::vector<std::string>& values, char tail) {
  std::string line(key);
  AppendValues(line, values);
  line.append(21, tail);
  return line;
}

std::string GaibuSisuLineA(std::string_view raceId, const std::vector<std::string>& values, char tail) {
  return GaibuSisuKeyLine(RaceKey(raceId), values, tail);
}

// The mark in front moves everything one character to the right of layout A, for 124 characters in
// all.
std::string GaibuSisuLineB(char kindMark, std::string_view raceId, const std::vector<std::string>& values) {
  std::string line(1, kindMark);
  line += RaceKey(raceId);
  AppendValues(line, values);
  line.append(21, ' ');
  return line;
}

// ---- The object -----------------------------------------------------------------------------------

TDownload::TDownload(fs::path programDir) : programDir_(std::move(programDir)) {
  // The error code form keeps a failed folder creation from throwing out of the constructor.
  std::error_code ec;
  fs::create_directories(TempFolder(), ec);
}

void TDownload::AddLog(const std::string& text) const {
  if (LogSink) LogSink(text);
}

fs::path TDownload::TempFile(const std::string& jobCode) const { return TempFolder() / ("temp" + jobCode + ".csv"); }

// Code "ZRN" with "2024" and "0505" gives Data/ZRN/2024/0505.DAT under the program folder. The
// parts go into the path unchecked; SplitLines passes only digits of a validated date.
fs::path TDownload::DayFilePath(const std::string& code, std::string_view yyyy, std::string_view mmdd) const {
  return programDir_ / "Data" / code / std::string(yyyy) / (std::string(mmdd) + ".DAT");
}

// ---- Row check ------------------------------------------------------------------------------------

bool TDownload::CheckGaibuSisuRow(const std::vector<std::string>& fields) const {
  const std::string id = fields.empty() ? std::string() : fields[0];
  // This test must stay first: the cuts at positions 8 and 14 below rely on the full length. The
  // checks stop at the first failure, so a row logs one reason.
  if (id.size() != kRaceIdLength) {
    AddLog("    レースID長さ不正 " + LogText(id));
    return false;
  }
  if (!IsGaibuSisuDate(id)) {
    AddLog("    開催年月日不正 " + LogText(id.substr(0, 8)));
    return false;
  }
  if (ReadWhole(id.substr(8, 2)) == 0) {
    AddLog("    競馬場コード不正 " + LogText(id.substr(8, 2)));
    return false;
  }
  if (ReadWhole(id.substr(14, 2)) == 0) {
    AddLog("    レース番号不正 " + LogText(id.substr(14, 2)));
    return false;
  }
  // Values sit in every second field from field 1, so six fields mean an ID and at least three
  // values.
  if (fields.size() < 6) {
    AddLog("    項目数(カンマ区切り)不足");
    return false;
  }
  const std::string row = JoinCommaText(fields);
  // Joining the fields again lets one search cover them all, also those in between that are never
  // read as values. The comma is in the permitted set because the joining puts it back.
  const std::size_t bad = row.find_first_not_of("0123456789+,-.");
  if (bad != std::string::npos) {
    AddLog("    使用文字不正 " + LogText(CharAt(row, bad)));
    return false;
  }
  for (std::size_t i = 1; i < fields.size(); i += 2) {
    if (fields[i].empty()) continue;
    // Only values that are too high refuse the row. "1-2" passes the character test, fails as a
    // number and counts as -1 here; SplitLines later stores it as 0.
    double v = -1;
    if (!ReadGaibuSisuNumber(fields[i], v)) v = -1;
    if (v > 999.99) {
      AddLog("    指数の値不正 " + LogText(fields[i]));
      return false;
    }
  }
  return true;
}

// ---- Splitting ------------------------------------------------------------------------------------

struct TDownload::SplitKind {
  const char* indexName;  // in the log lines
  const char* errorLabel;
  bool layoutB;           // MVN: kind mark, race id in field 1, values in the even fields
};

void TDownload::SplitLines(const std::vector<std::string>& lines, const SplitKind& kind, const std::string& code,
                           bool logFiles) {
  // Days in the order they first appear; every row of a day goes to that day's file, also when
  // the day's rows are not consecutive or another year's same month-day lies between them.
  std::vector<std::string> dayOrder;
  std::map<std::string, std::vector<std::string>> days;
  std::vector<std::string> values;
  for (const std::string& raw : lines) {
    const std::vector<std::string> fields = SplitCommaText(raw);
    const std::size_t idField = kind.layoutB ? 1 : 0;
    if (kind.layoutB) {
      // No row check for this source beyond what a path needs.
      const std::string id = fields.size() > idField ? fields[idField] : std::string();
      // The date part becomes a path and RaceKey cuts up to character 16, so even this source
      // needs a full-length ID with a real date.
      if (id.size() != kRaceIdLength) {
        AddLog("    レースID長さ不正 " + LogText(id));
        continue;
      }
      if (!IsGaibuSisuDate(id)) {
        AddLog("    開催年月日不正 " + LogText(id.substr(0, 8)));
        continue;
      }
    } else if (!CheckGaibuSisuRow(fields)) {
      continue;
    }
    const std::string& id = fields[idField];
    values.clear();
    for (std::size_t f = kind.layoutB ? 2 : 1; f < fields.size(); f += 2) {
      double v = 0;
      // An empty or unreadable field still takes a slot, as "  0.0", so that the following values
      // keep their places.
      if (!ReadGaibuSisuNumber(fields[f], v)) v = 0;
      values.push_back(GaibuSisuValueText(v));
    }
    // A missing mark becomes a blank, which keeps the line at its fixed width.
    std::string line = kind.layoutB ? GaibuSisuLineB(fields[0].empty() ? ' ' : fields[0][0], id, values)
                                    : GaibuSisuLineA(id, values);
    const std::string day = id.substr(0, 8);
    auto [it, added] = days.try_emplace(day);
    if (added) dayOrder.push_back(day);
    it->second.push_back(std::move(line));
  }
  for (const std::string& day : dayOrder) {
    const std::string yyyy = day.substr(0, 4);
    const std::string mmdd = day.substr(4, 4);
    const fs::path file = DayFilePath(code, yyyy, mmdd);
    // Files are written only after all rows have been read. A failure here throws, and the days
    // already written stay on disk.
    fs::create_directories(file.parent_path());
    std::string error;
    if (!platform::WriteLinesAtomically(file, days[day], "\r\n", false, &error))
      throw std::runtime_error(file.string() + " : " + error);
    if (logFiles) AddLog("　" + yyyy + "/" + mmdd + ".DAT");
  }
  // A past-data reply writes thousands of day files: one flush for all of them.
  if (!dayOrder.empty()) {
    // Skipped when no row passed the checks. Otherwise the Data folder exists by now, since the
    // day files lie below it.
    std::string error;
    if (!platform::SyncFileSystemOf(programDir_ / "Data", &error)) throw std::runtime_error(error);
  }
}

// Gives 0 when split, -902 when the downloaded file is not there, -901 when cancelled and -999 for
// an exception, which is logged and does not reach the caller.
int TDownload::Separate(const SplitKind& kind, const std::string& jobCode) {
  const std::string name = kind.indexName;
  try {
    AddLog("*** " + name + "取得開始 ***");
    const fs::path source = TempFile(jobCode);
    if (!fs::is_regular_file(source)) {
      AddLog("ダウンロードしたファイルが見つかりませんでした。");
      return -902;
    }
    platform::ProcessMessages();
    // The only cancel check of this path: once the file is being read, the split runs to its end.
    if (CancelRequested) return -901;
    std::vector<std::string> lines;
    if (!ReadRawLines(source, lines)) throw std::runtime_error(source.string() + " を読み込めません");
    SplitLines(lines, kind, jobCode, true);
    AddLog("*** " + name + "取得終了 ***");
    return 0;
  } catch (const std::exception& e) {
    AddLog("*** " + name + "の切り分け時に例外 ***");
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, kind.errorLabel, e.what(), "");
    return -999;
  }
}

namespace {

const TDownload::SplitKind kMvn{"MORVENA2指数", "SeparateFileMVN", true};
const TDownload::SplitKind kZrn{"ゾラン指数", "SeparateFileZRN", false};
const TDownload::SplitKind kPlx{"ＰＬＸ指数", "SeparateFilePLX", false};
const TDownload::SplitKind kQxi{"ＱＸＩ指数", "SeparateFileQXI", false};
// The CSV folders: layout A, checked rows; only the file-level steps differ.
const TDownload::SplitKind kFolder{"", "ImportTargetGaibuSisu - 外部指数ダウンロード", false};

// Gives null for all other codes, also for the folder codes ALG and KAT, which
// ImportTargetGaibuSisu handles.
const TDownload::SplitKind* KindOf(std::string_view indexCode) {
  if (indexCode == "MVN") return &kMvn;
  if (indexCode == "ZRN") return &kZrn;
  if (indexCode == "PLX") return &kPlx;
  if (indexCode == "QXI") return &kQxi;
  return nullptr;
}

}  // namespace

// In these four the method fixes the row layout, while the job code names the temp file and the
// folder under Data.
int TDownload::SeparateFileMVN(const std::string& jobCode) { return Separate(kMvn, jobCode); }
int TDownload::SeparateFileZRN(const std::string& jobCode) { return Separate(kZrn, jobCode); }
int TDownload::SeparateFilePLX(const std::string& jobCode) { return Separate(kPlx, jobCode); }
int TDownload::SeparateFileQXI(const std::string& jobCode) { return Separate(kQxi, jobCode); }

int TDownload::SeparateFile(const std::string& jobCode) {
  // Three characters choose the kind, but the full code goes on: "ZRN1" reads tempZRN1.csv and
  // writes under Data/ZRN1. An unknown code gives -999 without a log line.
  const SplitKind* kind = KindOf(std::string_view(jobCode).substr(0, 3));
  return kind == nullptr ? -999 : Separate(*kind, jobCode);
}

// ---- Folder import --------------------------------------------------------------------------------

int TDownload::ImportTargetGaibuSisu(const std::string& code) {
  // Every code other than "ALG" is handled as KAT.
  const bool alg = code == "ALG";
  const std::string name = alg ? "ALGO SPEEDER" : "カツラギ";
  // Only the two folder codes name day-file folders here.
  const std::string folderCode = alg ? "ALG" : "KAT";
  try {
    AddLog("*** " + name + "取得開始 ***");
    // Points at the setting itself so that a folder chosen below can be stored back; null without
    // settings, in which case the choice serves this run only.
    std::string* setting = Config == nullptr ? nullptr : (alg ? &Config->ImportDirALG : &Config->ImportDirKAT);
    std::string folder = setting == nullptr ? std::string() : *setting;
    if (folder.empty()) {
      std::string chosen;
      // Closing the dialog is no error and gives 0. A missing dialog callback counts as a cancel
      // too.
      if (!BrowseFolder || !BrowseFolder(name + "フォルダの選択", chosen) || chosen.empty()) {
        AddLog("*** " + name + "取得キャンセル ***");
        return 0;
      }
      folder = chosen;
      if (setting != nullptr) *setting = chosen;
    }
    // Where the platform does not take a backslash as a separator, a Windows-style path would
    // otherwise read as one long name.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error code form a missing or unreadable folder ends the loop with no files instead
    // of throwing, and so leads to the hints below.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::string ext = it->path().extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
      if (ext == ".csv" && it->is_regular_file(ec)) files.push_back(it->path());
    }
    // An empty folder is not a failure: the hints are logged, the loop below does nothing and the
    // result is 0.
    if (files.empty()) {
      AddLog(folder + "フォルダ下に指数ファイルが見つかりませんでした。");
      AddLog("指数ファイルが出力されているか確認してください。");
      AddLog("他の場所に選択する場合はオプション→指数の読込先設定から変更できます。");
    }
    for (const fs::path& file : files) {
      AddLog(file.filename().string());
      platform::ProcessMessages();
      // Checked before each file, so a cancel leaves the day files of the files already split in
      // place.
      if (CancelRequested) return -901;
      std::vector<std::string> lines;
      if (!ReadRawLines(file, lines)) throw std::runtime_error(file.string() + " を読み込めません");
      // The false leaves out a log line per day file; the log names each source file instead.
      SplitLines(lines, kFolder, folderCode, false);
    }
    AddLog("*** " + name + "取得終了 ***");
    return 0;
  } catch (const std::exception& e) {
    AddLog("*** " + name + "取得エラー ***");
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, kFolder.errorLabel, e.what(), "");
    return -999;
  }
}

// Reports a failed write by throwing. For the export in TBaoExport this ends the run, and its
// handler turns the exception into -999.
void SaveDayLines(const std::filesystem::path& file, const std::vector<std::string>& lines, bool sync) {
  EnsureFileExists(file);
  std::string error;
  if (!platform::WriteLinesAtomically(file, lines, "\r\n", sync, &error))
    throw std::runtime_error(file.string() + " : " + error);
}
