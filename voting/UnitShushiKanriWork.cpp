// Reading, judging and summing the day files of a search, and the texts of the history grids.

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "voting/UnitIpatUtility.h"
#include "voting/UnitShushiKanri.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneralCodes.h"
#include "platform/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

void LogError(const char* process, const std::string& message) {
  if (ErrorLog != nullptr) ErrorLog->WriteError(-999, process, message, "");
}

std::string YmdText(platform::Date d) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return text;
}

std::int64_t Number(const std::vector<std::string>& f, std::size_t i) {
  if (i >= f.size()) return 0;
  std::int64_t v = 0;
  bool any = false;
  for (char c : f[i]) {
    if (c < '0' || c > '9') return 0;
    if (v > 100'000'000'000'000LL) throw std::out_of_range("'" + f[i] + "' is too large");
    v = v * 10 + (c - '0');
    any = true;
  }
  return any ? v : 0;
}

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

void TShushiKanriWork::Clear() {
  FinishRewrites();
  work_.clear();
  details_.clear();
  races_.clear();
  totals_ = {};
  rewritten_ = 0;
  settled_ = false;
}

fs::path TShushiKanriWork::DayFile(const std::string& day, int kind) const {
  return folder_ / day.substr(0, 4) / day.substr(4, 2) / ((kind == 0 ? "skjra" : "sknar") + day + ".txt");
}

void TShushiKanriWork::LoadTohyoLog(const std::string& day, int kind) {
  try {
    if (day.size() != 8) throw std::invalid_argument("'" + day + "' is not a valid date");
    if (!settled_) {
      // Before anything is read: a day file read with the appends of an open distribution in it
      // and written back would keep them when the distribution is taken back.
      rewritable_ = SettleTohyoLogJournal(folder_.string());
      settled_ = true;
    }
    const fs::path file = DayFile(day, kind);
    std::error_code ec;
    if (!fs::exists(file, ec)) return;
    if (!fs::is_regular_file(file, ec)) throw std::runtime_error(file.string() + " は通常のファイルではありません");
    std::string bytes;
    if (!platform::ReadWholeFile(file, bytes)) throw std::runtime_error(file.string() + " を読み込めません");
    std::vector<std::string> lines = SplitTohyoLogLines(bytes);
    bool changed = false;
    for (std::string& line : lines) {
      std::string judged = judge_.JudgeTohyoLine(line);
      if (judged != line) {
        line = std::move(judged);
        changed = true;
      }
    }
    if (changed && rewritable_) {
      fs::path written = file;
      written += ".judged";
      std::string error;
      if (!platform::WriteLinesAtomically(written, lines, "\r\n", false, &error)) throw std::runtime_error(error);
      pending_.push_back({written, file, bytes.size()});
    }
    for (const std::string& line : lines) {
      std::string work = WorkLine(line);
      if (!work.empty()) work_.push_back(std::move(work));
    }
  } catch (const std::exception& e) {
    LogError("投票履歴 - 投票履歴データ読込", e.what());
  }
}

void TShushiKanriWork::LoadTohyoMonth(int year, int month, int kind, const std::string& from, const std::string& to) {
  try {
    char sub[16];
    std::snprintf(sub, sizeof sub, "%04d/%02d", year, month);
    const fs::path folder = folder_ / sub;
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
    LogError("投票履歴 - 月データ読込", e.what());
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
  if (!platform::SyncFileSystemOf(folder_, &error)) {
    for (const Rewrite& p : pending) fs::remove(p.written, ec);
    LogError("投票履歴 - 投票履歴データ読込", error);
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
      LogError("投票履歴 - 投票履歴データ読込", file.string() + ": " + ec.message());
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
    LogError("投票履歴 - ワーク取り込み", e.what());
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
    LogError("投票履歴 - 明細展開", e.what());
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
    LogError("投票履歴 - 集計", e.what());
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
