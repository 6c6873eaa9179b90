// Reading, judging and summing the day files of a search, and the texts of the history grids.

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "voting/UnitIpatUtility.h"
#include "voting/UnitShushiKanri.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "platform/AtomicFile.h"
#include "platform/DialogService.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProcessRead = "投票履歴 - 投票履歴データ読込";
// The reasons of a file's unreadable lines written to its log entry; the rest are counted.
constexpr int kLoggedLineFaults = 5;
// The files the box names; the rest are counted.
constexpr std::size_t kListedFiles = 5;

void LogQuiet(const char* process, const std::string& content, const std::string& detail = {}) {
  if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(-999, process, content, detail);
}

// A step of the search that failed as a whole: the system's words go to the log, the box says
// what did not work in the user's.
void ReportFailure(const char* process, const std::string& detail, const char* userText) {
  LogQuiet(process, detail);
  platform::Dialogs().EndWaitCursor();
  platform::ShowError(std::string(userText) + "\r\n詳しい内容はエラーログに記録しました。");
}

std::string YmdText(platform::Date d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return text;
}

// A money or count field: its value, 0 for text that is no number; nothing for a number too
// large to be summed.
std::optional<std::int64_t> FieldNumber(std::string_view text) {
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    if (v > 100'000'000'000'000LL) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::int64_t Number(const std::vector<std::string>& f, std::size_t i) {
  if (i >= f.size()) return 0;
  const std::optional<std::int64_t> v = FieldNumber(f[i]);
  if (!v) throw std::out_of_range("'" + f[i] + "' is too large");
  return *v;
}

// The fields of a line that the history shows and sums as numbers.
constexpr std::size_t kNumberFields[] = {7, 8, 12, 15, 16, 19, 21};

// The line with field 0 replaced by its race key (fields 5, 6 and 7); empty for a line of
// fewer than eight fields.
std::string WorkLine(const std::string& line) {
  if (line.find_first_of("\" ") == std::string::npos) {
    std::size_t comma[8];
    std::size_t n = 0;
    for (std::size_t i = 0; i < line.size() && n < 8; ++i) {
      if (line[i] == ',') comma[n++] = i;
    }
    if (n < 7) return {};
    const std::size_t end7 = n == 8 ? comma[7] : line.size();
    std::string key = line.substr(comma[4] + 1, comma[5] - comma[4] - 1) +
                      line.substr(comma[5] + 1, comma[6] - comma[5] - 1) + line.substr(comma[6] + 1, end7 - comma[6] - 1);
    return key + line.substr(comma[0]);
  }
  std::vector<std::string> f = SplitCommaText(line);
  if (f.size() < 8) return {};
  f[0] = f[5] + f[6] + f[7];
  return JoinCommaText(f);
}

std::string Money(std::int64_t yen) { return FormatThousands(yen); }

std::string Rate(std::int64_t part, std::int64_t whole) {
  if (part == 0 || whole == 0) return "0.0%";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", static_cast<double>(part) / static_cast<double>(whole) * 100.0);
  return text;
}

}  // namespace

std::string TohyoLineFault(const std::string& line) {
  if (line.find_first_not_of(" \t") == std::string::npos) return {};
  // Plain lines, which these nearly always are, are looked at in place.
  std::array<std::string_view, 24> f{};
  std::size_t n = 0;
  std::vector<std::string> quoted;
  if (line.find_first_of("\" ") == std::string::npos) {
    const std::string_view text(line);
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = text.find(',', start);
      if (n < f.size()) f[n] = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
      ++n;
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  } else {
    quoted = SplitTohyoLine(line);
    n = quoted.size();
    for (std::size_t i = 0; i < n && i < f.size(); ++i) f[i] = quoted[i];
  }
  if (n <= 10) return "only " + std::to_string(n) + " fields";
  if (f[10].empty()) return {};
  platform::Date date{};
  if (!YmdToDate(f[5], date)) return "'" + std::string(f[5]) + "' is not a valid date";
  for (std::size_t i : kNumberFields) {
    if (i < n && i < f.size() && !FieldNumber(f[i])) return "'" + std::string(f[i]) + "' is too large";
  }
  return {};
}

void TShushiKanriWork::Clear() {
  FinishRewrites();
  work_.clear();
  details_.clear();
  races_.clear();
  totals_ = {};
  rewritten_ = 0;
  settled_ = false;
  unreadable_.clear();
}

void TShushiKanriWork::NoteUnreadableFile(const fs::path& file, const std::string& detail) {
  LogQuiet(kProcessRead, detail, file.string());
  unreadable_.push_back({file, 0, 0});
}

std::string TShushiKanriWork::UnreadableMessage() const {
  if (unreadable_.empty()) return {};
  std::string text = "投票履歴ファイルに読めない行があります。その行の投票は表示されません。";
  for (std::size_t i = 0; i < unreadable_.size() && i < kListedFiles; ++i) {
    const TUnreadableTohyoFile& u = unreadable_[i];
    text += "\r\n" + u.File.string();
    if (u.FirstLine == 0) {
      text += "（ファイル全体が読めません）";
      continue;
    }
    text += " の" + std::to_string(u.FirstLine) + "行目";
    if (u.Lines > 1) text += "（ほか" + std::to_string(u.Lines - 1) + "行）";
  }
  if (unreadable_.size() > kListedFiles) {
    text += "\r\nほか" + std::to_string(unreadable_.size() - kListedFiles) + "ファイル";
  }
  return text + "\r\nファイルを確認してください。詳しい内容はエラーログに記録しました。";
}

fs::path TShushiKanriWork::DayFile(const std::string& day, int kind) const {
  return folder_ / day.substr(0, 4) / day.substr(4, 2) / ((kind == 0 ? "skjra" : "sknar") + day + ".txt");
}

void TShushiKanriWork::LoadTohyoLog(const std::string& day, int kind) {
  if (day.size() != 8) {
    LogQuiet(kProcessRead, "'" + day + "' is not a valid date");
    return;
  }
  const fs::path file = DayFile(day, kind);
  try {
    if (!settled_) {
      // Before anything is read: a day file read with the appends of an open distribution in it
      // and written back would keep them when the distribution is taken back.
      rewritable_ = SettleTohyoLogJournal(folder_.string());
      settled_ = true;
    }
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    if (!fs::is_regular_file(file, ec)) {
      NoteUnreadableFile(file, "通常のファイルではありません");
      return;
    }
    std::string bytes;
    if (!platform::ReadWholeFile(file, bytes)) {
      NoteUnreadableFile(file, "ファイルを読み込めません");
      return;
    }
    std::vector<std::string> lines = SplitTohyoLogLines(bytes);
    // A line that cannot be read stays in the file as it is and is left out of the result; the
    // other lines of the file are judged and shown as ever.
    std::vector<bool> readable(lines.size(), true);
    TUnreadableTohyoFile damage{file, 0, 0};
    std::string reasons;
    bool changed = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string& line = lines[i];
      std::string fault;
      std::string judged = judge_.JudgeTohyoLine(line, &fault);
      // Lines judged before are not looked at by the judge: their fields are checked here.
      if (fault.empty()) fault = TohyoLineFault(judged);
      if (!fault.empty()) {
        readable[i] = false;
        if (++damage.Lines == 1) damage.FirstLine = static_cast<int>(i + 1);
        if (damage.Lines <= kLoggedLineFaults) {
          reasons += (reasons.empty() ? "" : " / ") + std::to_string(i + 1) + "行目: " + fault;
        }
        continue;
      }
      if (judged != line) {
        line = std::move(judged);
        changed = true;
      }
    }
    if (damage.Lines > 0) {
      if (damage.Lines > kLoggedLineFaults) {
        reasons += " / ほか" + std::to_string(damage.Lines - kLoggedLineFaults) + "行";
      }
      LogQuiet(kProcessRead, "読めない行が" + std::to_string(damage.Lines) + "行あります: " + reasons, file.string());
      unreadable_.push_back(std::move(damage));
    }
    if (changed && rewritable_) {
      fs::path written = file;
      written += ".judged";
      std::string error;
      if (platform::WriteLinesAtomically(written, lines, "\r\n", false, &error)) {
        pending_.push_back({written, file, bytes.size()});
      } else {
        // The lines are shown judged all the same, and judged again at the next read.
        LogQuiet(kProcessRead, error, file.string());
      }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (!readable[i]) continue;
      std::string work = WorkLine(lines[i]);
      if (!work.empty()) work_.push_back(std::move(work));
    }
  } catch (const std::exception& e) {
    NoteUnreadableFile(file, e.what());
  }
}

void TShushiKanriWork::LoadTohyoMonth(int year, int month, int kind, const std::string& from, const std::string& to) {
  char sub[16];
  std::snprintf(sub, sizeof sub, "%04d/%02d", year, month);
  const fs::path folder = folder_ / sub;
  try {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    const std::string prefix = kind == 0 ? "skjra" : "sknar";
    std::vector<std::string> days;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.size() != prefix.size() + 12 || name.compare(0, prefix.size(), prefix) != 0 ||
          name.compare(name.size() - 4, 4, ".txt") != 0) {
        continue;
      }
      const std::string day = name.substr(prefix.size(), 8);
      if (day >= from && day <= to) days.push_back(day);
    }
    std::sort(days.begin(), days.end());
    for (const std::string& day : days) LoadTohyoLog(day, kind);
  } catch (const std::exception& e) {
    NoteUnreadableFile(folder, e.what());
  }
}

TShushiKanriWork::~TShushiKanriWork() { FinishRewrites(); }

void TShushiKanriWork::FinishRewrites() {
  if (pending_.empty()) return;
  std::vector<Rewrite> pending;
  pending.swap(pending_);
  std::error_code ec;
  std::string error;
  // A distribution left open since the files were read keeps them as they are (nothing
  // replaced: the lines are judged again at the next read).
  if (!SettleTohyoLogJournal(folder_.string())) {
    for (const Rewrite& p : pending) fs::remove(p.written, ec);
    return;
  }
  // A rewrite that fails costs nothing but the time to judge the lines again at the next read:
  // it is logged, not shown.
  if (!platform::SyncFileSystemOf(folder_, &error)) {
    for (const Rewrite& p : pending) fs::remove(p.written, ec);
    LogQuiet(kProcessRead, error);
    return;
  }
  for (const auto& [written, file, size] : pending) {
    // Lines appended after the read would be lost by the replacement.
    if (fs::file_size(file, ec) != size || ec) {
      fs::remove(written, ec);
      continue;
    }
    fs::rename(written, file, ec);
    if (ec) {
      LogQuiet(kProcessRead, ec.message(), file.string());
      fs::remove(written, ec);
      continue;
    }
    ++rewritten_;
  }
  platform::SyncFileSystemOf(folder_);
}

void TShushiKanriWork::LoadPeriod(platform::Date from, platform::Date to) {
  const std::string fromText = YmdText(from), toText = YmdText(to);
  std::chrono::year_month ym{from.year(), from.month()};
  const std::chrono::year_month last{to.year(), to.month()};
  for (; ym <= last; ym += std::chrono::months{1}) {
    const int y = static_cast<int>(ym.year());
    const int m = static_cast<int>(static_cast<unsigned>(ym.month()));
    LoadTohyoMonth(y, m, 0, fromText, toText);
    LoadTohyoMonth(y, m, 1, fromText, toText);
  }
  FinishRewrites();
}

bool TShushiKanriWork::AddDetail(const std::string& workLine) {
  const std::vector<std::string> f = SplitTohyoLine(workLine);
  if (f.size() <= 10 || f[10].empty()) return false;
  _DetailBetInfo d;
  d.KaisaiDate = f[5];
  d.JyoCode = f[6];
  d.RaceNo = static_cast<std::uint8_t>(std::min<std::int64_t>(Number(f, 7), 255));
  d.UketsukeNo = f[2];
  d.Time = f[3];
  d.BakenShubetsu = static_cast<std::uint8_t>(std::min<std::int64_t>(Number(f, 8), 255));
  d.Hoshiki = f[9];
  d.Flags = {f[10].substr(0, 18), f[10].size() > 18 ? f[10].substr(18, 18) : "",
             f[10].size() > 36 ? f[10].substr(36, 18) : ""};
  d.Multi = f.size() > 11 && f[11] == "1" ? 1 : 0;
  d.Tanka = Number(f, 12) * 100;
  d.Tensu = Number(f, 15);
  d.Hantei = f.size() > 17 && f[17] == "1" ? 1 : 0;
  d.Konyu = Number(f, 16);
  d.Haraimodoshi = Number(f, 19);
  d.Henkan = Number(f, 21);
  details_.push_back(std::move(d));
  return true;
}

int TShushiKanriWork::MakeDetailByDate() {
  try {
    details_.clear();
    std::sort(work_.begin(), work_.end());
    for (const std::string& line : work_) AddDetail(line);
    return 0;
  } catch (const std::exception& e) {
    ReportFailure("投票履歴 - ワーク取り込み", e.what(), "投票履歴の明細を作れませんでした。");
    return -999;
  }
}

int TShushiKanriWork::MakeDetailByRace(const std::vector<TRaceKeyText>& races, std::uint8_t bakenShubetsu) {
  try {
    details_.clear();
    std::sort(work_.begin(), work_.end());
    std::size_t w = 0;
    for (const TRaceKeyText& race : races) {
      while (w < work_.size() && work_[w].compare(0, 12, race) < 0) ++w;
      for (; w < work_.size() && work_[w].compare(0, 12, race) == 0; ++w) {
        const std::vector<std::string> f = SplitTohyoLine(work_[w]);
        if (bakenShubetsu != 0 && (f.size() <= 8 || f[8] != std::to_string(bakenShubetsu))) continue;
        AddDetail(work_[w]);
      }
    }
    return 0;
  } catch (const std::exception& e) {
    ReportFailure("投票履歴 - 明細展開", e.what(), "投票履歴の明細を作れませんでした。");
    return -999;
  }
}

void TShushiKanriWork::SumRace() {
  try {
    races_.clear();
    totals_ = {};
    for (const _DetailBetInfo& d : details_) {
      if (races_.empty() || races_.back().KaisaiDate != d.KaisaiDate || races_.back().JyoCode != d.JyoCode ||
          races_.back().RaceNo != d.RaceNo) {
        races_.push_back({d.KaisaiDate, d.JyoCode, d.RaceNo});
      }
      _RaceBetInfo& r = races_.back();
      ++r.Lines;
      r.Tensu += d.Tensu;
      r.Konyu += d.Konyu;
      r.Henkan += d.Henkan;
      r.Haraimodoshi += d.Haraimodoshi;
      if (d.Haraimodoshi > 0) r.Tekichu = 1;
      if (d.Hantei == 1) r.Hantei = 1;
    }
    for (const _RaceBetInfo& r : races_) {
      ++totals_.RaceCount;
      if (r.Konyu != r.Henkan) ++totals_.KonyuRaceCount;
      if (r.Tekichu == 1) ++totals_.TekichuRaceCount;
      if (r.Hantei == 1) {
        totals_.Konyu += r.Konyu;
        totals_.Henkan += r.Henkan;
        totals_.Haraimodoshi += r.Haraimodoshi;
      }
    }
  } catch (const std::exception& e) {
    ReportFailure("投票履歴 - 集計", e.what(), "投票履歴を集計できませんでした。");
  }
}

// ---- Grid texts ------------------------------------------------------------------------------------

std::vector<std::string> RaceRowTexts(const _RaceBetInfo& r) {
  const std::string& d = r.KaisaiDate;
  const std::string date = d.size() == 8 ? d.substr(0, 4) + "/" + d.substr(4, 2) + "/" + d.substr(6, 2) : d;
  return {date,
          CourseCodeToShortName(r.JyoCode),
          std::to_string(r.RaceNo),
          std::to_string(r.Lines),
          std::to_string(r.Tensu),
          Money(r.Konyu),
          r.Tekichu == 1 ? "有" : "",
          Money(r.Haraimodoshi),
          Money(r.Henkan),
          Money(r.Haraimodoshi + r.Henkan - r.Konyu)};
}

std::vector<std::string> DetailRowTexts(const _DetailBetInfo& d) {
  std::string mark;
  if (d.Hantei == 1) mark = d.Haraimodoshi >= 1 ? "○" : "×";
  return {d.UketsukeNo,
          d.Time,
          CourseCodeToShortName(d.JyoCode),
          std::to_string(d.RaceNo),
          MakeKaimeText(d.BakenShubetsu, d.Hoshiki, d.Multi, d.Flags),
          std::to_string(d.Tensu),
          Money(d.Tanka),
          Money(d.Konyu),
          mark,
          Money(d.Haraimodoshi),
          Money(d.Henkan),
          Money(d.Haraimodoshi + d.Henkan - d.Konyu),
          std::to_string(d.BakenShubetsu),
          d.Hoshiki,
          d.Flags[0],
          d.Flags[1],
          d.Flags[2]};
}

std::vector<std::string> GokeiRowTexts(const TShushiKanriTotals& t) {
  return {std::to_string(t.RaceCount),
          Money(t.Konyu),
          Money(t.Henkan),
          Money(t.Konyu - t.Henkan),
          Money(t.Haraimodoshi),
          Money(t.Haraimodoshi + t.Henkan - t.Konyu),
          Rate(t.TekichuRaceCount, t.KonyuRaceCount),
          Rate(t.Haraimodoshi + t.Henkan, t.Konyu)};
}
