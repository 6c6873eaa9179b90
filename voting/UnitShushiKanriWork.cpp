// Reading, judging and summing the day files of a search, and the texts of the history grids.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "voting/UnitIpatUtility.h"
#include "voting/UnitShushiKanri.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "platform/AtomicFile.h"
#include "platform/LargePages.h"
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
  if (text.size() <= 15) {
    // Too few digits to go beyond what can be summed: no check on the way.
    for (char c : text) {
      if (c < '0' || c > '9') return 0;
      v = v * 10 + (c - '0');
    }
    return v;
  }
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    if (v > 100'000'000'000'000LL) return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Field `i` of the `n` fields `f` as a number; 0 when the line has no such field.
std::int64_t Number(const std::string_view* f, std::size_t n, std::size_t i) {
  if (i >= n) return 0;
  const std::optional<std::int64_t> v = FieldNumber(f[i]);
  if (!v) throw std::out_of_range("'" + std::string(f[i]) + "' is too large");
  return *v;
}

// The fields of a line that the history shows and sums as numbers.
constexpr std::size_t kNumberFields[] = {7, 8, 12, 15, 16, 19, 21};

// The fields of a line as views: cut in place when it is plain, otherwise split by the quoting
// rules into `quoted`, which the views then point into. Count is every field; F holds the first 24.
TTohyoLineFields FieldsOf(std::string_view line, std::vector<std::string>& quoted) {
  TTohyoLineFields cut;
  if (CutPlainTohyoLine(line, cut)) return cut;
  quoted = SplitTohyoLine(std::string(line));
  cut.Count = quoted.size();
  for (std::size_t i = 0; i < cut.Count && i < cut.F.size(); ++i) cut.F[i] = quoted[i];
  return cut;
}

// The parts of the line with field 0 replaced by its race key (fields 5, 6 and 7): key, key,
// key and the line from the comma after field 0; nothing for a line of fewer than eight
// fields. `cut` holds the fields of the plain line.
std::optional<std::array<std::string_view, 4>> WorkLineParts(std::string_view line, const TTohyoLineFields& cut) {
  if (cut.Count < 8) return std::nullopt;
  const auto& f = cut.F;
  return std::array<std::string_view, 4>{f[5], f[6], f[7], line.substr(f[0].size())};
}

// The work line of a line with quotes; empty for one of fewer than eight fields.
std::string QuotedWorkLine(std::string_view line) {
  std::vector<std::string> f = SplitCommaText(line);
  if (f.size() < 8) return {};
  f[0] = f[5] + f[6] + f[7];
  return JoinCommaText(f);
}

// Why the fields of a line cannot be shown; empty when they can (see TohyoLineFault).
std::string FieldsFault(const TTohyoLineFields& cut) {
  const std::size_t n = cut.Count;
  const auto& f = cut.F;
  if (n <= 10) return "only " + std::to_string(n) + " fields";
  if (f[10].empty()) return {};
  platform::Date date{};
  if (!YmdToDate(f[5], date)) return "'" + std::string(f[5]) + "' is not a valid date";
  for (std::size_t i : kNumberFields) {
    if (i < n && i < f.size() && !FieldNumber(f[i])) return "'" + std::string(f[i]) + "' is too large";
  }
  return {};
}

// The lines of a text file as views of it: CR LF, LF and a lone CR end a line; no line for the
// end of the file (the rules of SplitTohyoLogLines).
std::vector<std::string_view> LineViews(std::string_view bytes) {
  std::vector<std::string_view> lines;
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* lf = nullptr;  // the next LF at or after `start` (end: none), once looked for
  for (const char* start = begin; start != end;) {
    // The next LF, then a CR before it: memchr looks at many bytes at a time. The LF found is
    // kept for the lines a lone CR ends before it.
    if (lf == nullptr || lf < start) {
      lf = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
      if (lf == nullptr) lf = end;
    }
    const char* stop = lf;
    const char* cr = static_cast<const char*>(std::memchr(start, '\r', static_cast<std::size_t>(stop - start)));
    if (cr != nullptr) stop = cr;
    if (stop == end) {
      lines.emplace_back(start, static_cast<std::size_t>(end - start));
      break;
    }
    lines.emplace_back(start, static_cast<std::size_t>(stop - start));
    start = stop + (*stop == '\r' && stop + 1 != end && stop[1] == '\n' ? 2 : 1);
  }
  return lines;
}

// A line of 24 plain fields, none empty, judged already ("1" in field 17): the judge leaves it
// as it is, so it need not be handed over.
bool IsJudged(const TTohyoLineFields& cut) {
  if (cut.Count != 24 || cut.F[17] != "1") return false;
  for (std::string_view f : cut.F) {
    if (f.empty()) return false;
  }
  return true;
}

std::string Money(std::int64_t yen) { return FormatThousands(yen); }

std::string Rate(std::int64_t part, std::int64_t whole) {
  if (part == 0 || whole == 0) return "0.0%";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", static_cast<double>(part) / static_cast<double>(whole) * 100.0);
  return text;
}

}  // namespace

std::string TohyoLineFault(std::string_view line) {
  if (line.find_first_not_of(" \t") == std::string_view::npos) return {};
  std::vector<std::string> quoted;
  return FieldsFault(FieldsOf(line, quoted));
}

void TShushiKanriWork::AddWorkLine(std::initializer_list<std::string_view> parts) {
  constexpr std::size_t kBlock = std::size_t{1} << 16;
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  if (size > workTextFree_) {
    const std::size_t block = std::max(size, kBlock);
    workText_.push_back(std::make_unique_for_overwrite<char[]>(block));
    workTextNext_ = workText_.back().get();
    workTextFree_ = block;
  }
  char* const line = workTextNext_;
  for (std::string_view part : parts) workTextNext_ = std::copy(part.begin(), part.end(), workTextNext_);
  workTextFree_ -= size;
  work_.emplace_back(line, size);
}

void TShushiKanriWork::Clear() {
  FinishRewrites();
  work_.clear();
  workText_.clear();
  workTextNext_ = nullptr;
  workTextFree_ = 0;
  fileStarts_.clear();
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
  // A file that cannot be read adds nothing, not even the lines read before the failure.
  const std::size_t firstWork = work_.size();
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
    const std::vector<std::string_view> lines = LineViews(bytes);
    // A line that cannot be read stays in the file as it is and is left out of the result; the
    // other lines of the file are judged and shown as ever.
    TUnreadableTohyoFile damage{file, 0, 0};
    std::string reasons;
    // The lines the judge changed, by their index; the others stay as the file has them.
    std::vector<std::pair<std::size_t, std::string>> judgedLines;
    TTohyoLineFields cut;
    std::vector<std::string> quoted;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string_view line = lines[i];
      std::string fault;
      if (CutPlainTohyoLine(line, cut) && IsJudged(cut)) {
        // Most lines of a search were judged at an earlier one: looked at in place.
        fault = FieldsFault(cut);
        if (fault.empty()) {
          if (const auto parts = WorkLineParts(line, cut)) AddWorkLine({(*parts)[0], (*parts)[1], (*parts)[2], (*parts)[3]});
        }
      } else {
        std::string judged = judge_.JudgeTohyoLine(std::string(line), &fault);
        // Lines judged before are not looked at by the judge: their fields are checked here.
        if (fault.empty()) fault = TohyoLineFault(judged);
        if (fault.empty()) {
          if (!CutPlainTohyoLine(judged, cut)) {
            const std::string work = QuotedWorkLine(judged);
            if (!work.empty()) AddWorkLine({work});
          } else if (const auto parts = WorkLineParts(judged, cut)) {
            AddWorkLine({(*parts)[0], (*parts)[1], (*parts)[2], (*parts)[3]});
          }
          if (judged != line) judgedLines.emplace_back(i, std::move(judged));
        }
      }
      if (!fault.empty()) {
        if (++damage.Lines == 1) damage.FirstLine = static_cast<int>(i + 1);
        if (damage.Lines <= kLoggedLineFaults) {
          reasons += (reasons.empty() ? "" : " / ") + std::to_string(i + 1) + "行目: " + fault;
        }
      }
    }
    if (work_.size() > firstWork) fileStarts_.push_back(firstWork);
    if (damage.Lines > 0) {
      if (damage.Lines > kLoggedLineFaults) {
        reasons += " / ほか" + std::to_string(damage.Lines - kLoggedLineFaults) + "行";
      }
      LogQuiet(kProcessRead, "読めない行が" + std::to_string(damage.Lines) + "行あります: " + reasons, file.string());
      unreadable_.push_back(std::move(damage));
    }
    if (!judgedLines.empty() && rewritable_) {
      std::vector<std::string> text(lines.begin(), lines.end());
      for (auto& [i, judged] : judgedLines) text[i] = std::move(judged);
      fs::path written = file;
      written += ".judged";
      std::string error;
      if (platform::WriteLinesAtomically(written, text, "\r\n", false, &error)) {
        pending_.push_back({written, file, bytes.size()});
      } else {
        // The lines are shown judged all the same, and judged again at the next read.
        LogQuiet(kProcessRead, error, file.string());
      }
    }
  } catch (const std::exception& e) {
    work_.resize(firstWork);
    if (!fileStarts_.empty() && fileStarts_.back() >= firstWork) fileStarts_.pop_back();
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

bool TShushiKanriWork::AddDetail(std::string_view workLine) {
  std::vector<std::string> quoted;
  const TTohyoLineFields cut = FieldsOf(workLine, quoted);
  const std::size_t n = cut.Count;
  const std::string_view* f = cut.F.data();
  if (n <= 10 || f[10].empty()) return false;
  _DetailBetInfo& d = details_.emplace_back();
  try {
    d.KaisaiDate = f[5];
    d.JyoCode = f[6];
    d.RaceNo = static_cast<std::uint8_t>(std::min<std::int64_t>(Number(f, n, 7), 255));
    d.UketsukeNo = f[2];
    d.Time = f[3];
    d.BakenShubetsu = static_cast<std::uint8_t>(std::min<std::int64_t>(Number(f, n, 8), 255));
    d.Hoshiki = f[9];
    d.SetFlags(f[10]);
    d.Multi = n > 11 && f[11] == "1" ? 1 : 0;
    d.Tanka = Number(f, n, 12) * 100;
    d.Tensu = Number(f, n, 15);
    d.Hantei = n > 17 && f[17] == "1" ? 1 : 0;
    d.Konyu = Number(f, n, 16);
    d.Haraimodoshi = Number(f, n, 19);
    d.Henkan = Number(f, n, 21);
  } catch (...) {
    details_.pop_back();
    throw;
  }
  return true;
}

void TShushiKanriWork::SortWork() {
  // The lines of each day file in order, then the files' runs merged: the day files of one kind
  // come in day order and their race keys begin with the day, so most runs follow on as they
  // are, and the merges cost little beside one sort of the whole list.
  std::vector<std::size_t> runs;
  for (std::size_t start : fileStarts_) {
    if (start < work_.size() && (runs.empty() || start > runs.back())) runs.push_back(start);
  }
  if (runs.empty() || runs.front() != 0) runs.insert(runs.begin(), 0);
  runs.push_back(work_.size());
  const auto at = [&](std::size_t i) { return work_.begin() + static_cast<std::ptrdiff_t>(i); };
  for (std::size_t r = 0; r + 1 < runs.size(); ++r) std::sort(at(runs[r]), at(runs[r + 1]));
  while (runs.size() > 2) {
    std::vector<std::size_t> merged{runs.front()};
    for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
      if (r + 2 == runs.size()) {
        merged.push_back(runs[r + 1]);  // a last run without a partner
        continue;
      }
      const std::size_t mid = runs[r + 1];
      if (work_[mid] < work_[mid - 1]) std::inplace_merge(at(runs[r]), at(mid), at(runs[r + 2]));
      merged.push_back(runs[r + 2]);
    }
    runs.swap(merged);
  }
}

int TShushiKanriWork::MakeDetailByDate() {
  try {
    details_.clear();
    SortWork();
    // A year's search makes tens of megabytes of records, each page touched for the first time.
    details_.reserve(work_.size());
    platform::AdviseLargePages(details_.data(), details_.capacity() * sizeof(_DetailBetInfo));
    for (std::string_view line : work_) AddDetail(line);
    return 0;
  } catch (const std::exception& e) {
    ReportFailure("投票履歴 - ワーク取り込み", e.what(), "投票履歴の明細を作れませんでした。");
    return -999;
  }
}

int TShushiKanriWork::MakeDetailByRace(const std::vector<TRaceKeyText>& races, std::uint8_t bakenShubetsu) {
  try {
    details_.clear();
    SortWork();
    std::size_t w = 0;
    for (const TRaceKeyText& race : races) {
      while (w < work_.size() && work_[w].substr(0, 12).compare(race) < 0) ++w;
      for (; w < work_.size() && work_[w].substr(0, 12).compare(race) == 0; ++w) {
        std::vector<std::string> quoted;
        const TTohyoLineFields cut = FieldsOf(work_[w], quoted);
        if (bakenShubetsu != 0 && (cut.Count <= 8 || cut.F[8] != std::to_string(bakenShubetsu))) continue;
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
  const std::array<std::string, 3> flags{std::string(d.Flag(0)), std::string(d.Flag(1)), std::string(d.Flag(2))};
  return {d.UketsukeNo,
          d.Time,
          CourseCodeToShortName(d.JyoCode),
          std::to_string(d.RaceNo),
          MakeKaimeText(d.BakenShubetsu, d.Hoshiki, d.Multi, flags),
          std::to_string(d.Tensu),
          Money(d.Tanka),
          Money(d.Konyu),
          mark,
          Money(d.Haraimodoshi),
          Money(d.Henkan),
          Money(d.Haraimodoshi + d.Henkan - d.Konyu),
          std::to_string(d.BakenShubetsu),
          d.Hoshiki,
          flags[0],
          flags[1],
          flags[2]};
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
