// The download object's fetches from the partner members' service: one CSV file per request,
// real-time data first and past data for a period after it, each cut into day files by the
// splitter of its index. The member ID and password travel in the query, as the service
// requires; they are percent-encoded there and never reach the log, an error entry or a box.

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "core/UnitInetUtility.h"
#include "indices/ClassDownload.h"
#include "platform/AtomicFile.h"
#include "platform/DialogService.h"
#include "platform/PlatformIni.h"
#include "race/ClassSisu.h"
#include "race/UnitRaceFiles.h"

namespace {

constexpr const char* kRealPath = "/members/kolvane/praven/download.cgi";
constexpr const char* kPastPath = "/members/kolvane/praven_pastdata/download.cgi";

constexpr const char* kAuthErrorText =
    "認証エラー\r\n登録されているユーザ情報、またはパスワードが違います。\r\nオプション画面の各指数の取得先設定を見直してください。";
constexpr const char* kNotReadyText = "データ未アップエラー\r\n対象データが準備できていません。";

// Every byte but the unreserved characters as %XX, so that a "&", "=", "#" or blank in an ID
// or password can never change the request.
std::string PercentEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string Ymd(platform::Date d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return text;
}

}  // namespace

bool TDownload::HasMemberAccount() const {
  return Config != nullptr && !Config->MiradelID.empty() && !Config->MiradelPass.empty();
}

std::string TDownload::GetServiceValue(std::string_view jobCode) {
  const std::string_view index = jobCode.substr(0, 3);
  if (index == "MVN") return "morv";
  if (index == "ZRN") return "zor";
  if (index == "PLX") return "PLX";
  if (index == "QXI") return "qxi";
  return {};
}

std::string TDownload::GetVenueCode(std::string_view jobCode) {
  static const char* const kVenues[][2] = {{"JRA", "101"}, {"NAN", "102"}, {"HOK", "103"}, {"IWA", "104"},
                                           {"KAN", "105"}, {"TOK", "106"}, {"HYO", "107"}, {"FUK", "108"},
                                           {"KOC", "109"}, {"SAG", "110"}, {"BAN", "111"}, {"NAR", "200"}};
  const std::string_view area = jobCode.size() > 3 ? jobCode.substr(3, 3) : std::string_view();
  for (const auto& [code, value] : kVenues)
    if (area == code) return value;
  return {};
}

std::string TDownload::MiradelUrl(std::string_view jobCode, bool past, platform::Date first,
                                  platform::Date last) const {
  platform::PlatformIni ini(programDir_);
  ini.Load();
  std::string base = ini.PartnerBaseUrl();
  while (!base.empty() && base.back() == '/') base.pop_back();
  std::string url = base + (past ? kPastPath : kRealPath);
  url += "?I=" + PercentEncode(Config != nullptr ? Config->MiradelID : std::string());
  url += "&p=" + PercentEncode(Config != nullptr ? Config->MiradelPass : std::string());
  url += "&sh=" + GetServiceValue(jobCode) + "&bc=" + GetVenueCode(jobCode);
  if (past) url += "&tp=day&t=" + Ymd(first) + "-" + Ymd(last);
  return url;
}

int TDownload::DownloadJobs(const std::vector<std::string>& jobs, platform::Date first, platform::Date last) {
  int answer = -901;
  for (const std::string& job : jobs) {
    if (CancelRequested) return -901;
    JobCode = job;
    // A catalogue without the job's entry names the job by its code.
    JobName.clear();
    const std::int32_t index = Sisu != nullptr ? Sisu->IndexOfSisuCode(job) : -1;
    if (index >= 0) Sisu->GetSisuName(index, JobName);
    if (JobName.empty()) JobName = job;
    answer = DownloadJob(job, first, last);
  }
  return answer;
}

int TDownload::DownloadJob(const std::string& jobCode, platform::Date first, platform::Date last) {
  DeleteFilesInFolder(TempFolder());
  const int real = DownloadMiradelReal(jobCode);
  if (real == 0) {
    AddLog(JobName + "リアルタイムデータの認証ＯＫ");
    SeparateFile(jobCode);
  }
  DeleteFilesInFolder(TempFolder());
  if (SingleJob || !first.ok() || !last.ok()) return real;
  const int past = DownloadMiradelKako(jobCode, first, last);
  if (past != 0) return past;
  AddLog(JobName + "過去データの認証ＯＫ");
  SeparateFile(jobCode);
  return 0;
}

int TDownload::DownloadMiradelReal(const std::string& jobCode) { return DownloadMiradel(jobCode, false, {}, {}); }

int TDownload::DownloadMiradelKako(const std::string& jobCode, platform::Date first, platform::Date last) {
  return DownloadMiradel(jobCode, true, first, last);
}

int TDownload::DownloadMiradel(const std::string& jobCode, bool past, platform::Date first, platform::Date last) {
  int answer = 0;
  try {
    answer = DownloadToTemp(JobName, MiradelUrl(jobCode, past, first, last), TempFile(jobCode),
                            RowsEndWithLineEnd(jobCode));
    switch (answer) {
      case -9000:
      case -9001:
        AddLog(kAuthErrorText);
        break;
      case -9004:
        AddLog(kNotReadyText);
        break;
      case -900:
      case -901:
        break;
      default:
        AddLog("");
        answer = 0;
    }
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr)
      ErrorLog->WriteError(-999, past ? "DownloadMiradel過去" : "DownloadMiradelリアル", e.what(), "");
    answer = -900;
  }
  LastResult = answer;
  return answer;
}

bool TDownload::RowsEndWithLineEnd(std::string_view jobCode) { return jobCode.substr(0, 3) == "MVN"; }

int TDownload::DownloadToTemp(const std::string& jobName, const std::string& url, const std::filesystem::path& file,
                              bool rowsEndWithLineEnd) {
  // A キャンセル pressed during the job's first request stops its second before it starts.
  if (CancelRequested) return -901;
  platform::WaitCursor wait;
  platform::ProcessMessages();
  struct After {
    ~After() { platform::ProcessMessages(); }
  } after;
  try {
    std::string body;
    {
      THttpEx http;
      http.URL = url;
      platform::PlatformIni ini(programDir_);
      ini.Load();
      http.CaFile = ini.NetCaFile().string();
      // The window paints and takes its キャンセル while the server answers.
      http.WhileWaiting = [this] {
        platform::ProcessMessages();
        return !CancelRequested;
      };
      const bool read = http.Get() == 0;
      if (http.Cancelled) return -901;
      // Only a 200 reply carries the service's answer. Any other status is a page of the server
      // or of something between (a 503 while it is busy, a 404 with HTML); its bytes are neither
      // an answer of the service nor rows, so nothing of it is saved. The "Internal Server Error"
      // marker of data not ready keeps its meaning on a 500 page, where that text usually comes.
      const bool notReady = read && http.ResponseCode == 500 &&
                            http.Body.find("Internal Server Error") != std::string::npos;
      if (!read || (http.ResponseCode != 200 && !notReady)) {
        AddLog("　" + jobName + " ダウンロード処理エラー");
        return -900;
      }
      if (notReady) return -9004;
      body = std::move(http.Body);
    }
    const std::size_t mark = body.find("RETURN=");
    if (mark != std::string::npos) {
      const std::size_t at = mark + 7;
      if (at >= body.size()) throw std::runtime_error("RETURN= の後に値がありません");
      const char c = body[at];
      const int d = c >= '0' && c <= '9' ? c - '0' : 9;
      return -(9000 + d);
    }
    if (body.find("Internal Server Error") != std::string::npos) return -9004;
    // Where every row ends with a line end, bytes after the last line end are a row the
    // connection cut off: split as a whole row it would keep the first horses' values and lose
    // the rest without a word. A cut that the transfer notices (fewer bytes than announced, a
    // broken chunk) has already failed the GET above.
    if (rowsEndWithLineEnd) {
      const std::size_t lastEnd = body.find_last_of("\r\n");
      const std::size_t whole = lastEnd == std::string::npos ? 0 : lastEnd + 1;
      if (whole < body.size()) {
        AddLog("　" + jobName + " 最終行が途中で切れているため取り込みません");
        body.resize(whole);
      }
    }
    std::vector<std::string> lines;
    SplitRawLines(body, lines);
    std::string error;
    if (!platform::WriteLinesAtomically(file, lines, "\r\n", false, &error))
      throw std::runtime_error(file.string() + " : " + error);
    AddLog(jobName + "　ダウンロード完了");
    return 0;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr)
      ErrorLog->WriteError(-999, "ミラデルＷＥＢからのリアルタイムデータのダウンロード処理", e.what(), "");
    return -900;
  }
}
