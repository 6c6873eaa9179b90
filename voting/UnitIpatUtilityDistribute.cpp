// The raw vote logs moved into the vote-history day files, every record exactly once whatever
// interrupts the move.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "voting/UnitIpatUtility.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "platform/AtomicFile.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kProcess = "投票関連処理 - 投票履歴データ振分";
constexpr const char* kJournal = "distribute.journal";
constexpr const char* kRefusedPrefix = "refused_";

// The records of one raw log for one file, as the bytes to append.
struct Group {
  std::string target;  // relative to the folder, "/" separators
  std::string bytes;
};

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsValidYmdText(const std::string& ymd) {
  platform::Date date{};
  return ymd.size() == 8 && IsDigits(ymd) && YmdToDate(ymd, date);
}

// The day file of a record (relative), or empty when the record cannot go to one. The record
// is rewritten when its race date had a one-digit month.
std::string TargetOf(std::string& line, std::string& why) {
  std::vector<std::string> f = SplitCommaText(line);
  if (f.empty()) {
    why = "項目がありません";
    return {};
  }
  std::string prefix;
  if (f[0].compare(0, 12, "OVBETWIN5LOG") == 0) {
    prefix = "skwin5";
  } else if (f[0].compare(0, 8, "OVBETLOG") == 0) {
    prefix = "skjra";
  } else if (f[0].compare(0, 8, "XRAKULOG") == 0) {
    prefix = "sknar";
  } else {
    why = "記録種別が不明です";
    return {};
  }
  if (f.size() < 6) {
    why = "項目が足りません";
    return {};
  }
  const bool oneDigitMonth = f[5].size() == 7;
  if (oneDigitMonth) f[5] = f[5].substr(0, 4) + "0" + f[5].substr(4);
  // Only a real date names a folder; a refused record is kept as it was read.
  if (!IsValidYmdText(f[5])) {
    why = "レース日付が正しくありません";
    return {};
  }
  if (oneDigitMonth) line = JoinCommaText(f);
  return f[5].substr(0, 4) + "/" + f[5].substr(4, 2) + "/" + prefix + f[5] + ".txt";
}

// The groups of a raw log in the order of their first record; the refused records last.
std::vector<Group> GroupsOf(const fs::path& source, const std::string& bytes, std::vector<std::string>& refused) {
  std::vector<Group> groups;
  std::map<std::string, std::size_t> index;
  std::string refusedBytes;
  for (std::string line : SplitTohyoLogLines(bytes)) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::string why;
    const std::string target = TargetOf(line, why);
    if (target.empty()) {
      refusedBytes += line + "\r\n";
      refused.push_back(why + " : " + line);
      continue;
    }
    const auto [it, added] = index.emplace(target, groups.size());
    if (added) groups.push_back({target, {}});
    groups[it->second].bytes += line + "\r\n";
  }
  if (!refusedBytes.empty()) groups.push_back({kRefusedPrefix + source.filename().string(), refusedBytes});
  return groups;
}

std::uintmax_t SizeOf(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return 0;
  const auto size = fs::file_size(file, ec);
  if (ec) throw std::runtime_error(file.string() + " の大きさを読めません");
  return size;
}

// The journal: the raw log's name, then per file its size before the appends and its name.
struct Journal {
  std::string source;
  std::map<std::string, std::uintmax_t> before;
};

std::optional<Journal> ReadJournal(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return std::nullopt;
  std::string bytes;
  if (!platform::ReadWholeFile(file, bytes)) throw std::runtime_error(file.string() + " を読み込めません");
  Journal j;
  const std::vector<std::string> lines = SplitTohyoLogLines(bytes);
  if (lines.empty() || lines[0].compare(0, 7, "source=") != 0) throw std::runtime_error(file.string() + " が壊れています");
  j.source = lines[0].substr(7);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::size_t tab = lines[i].find('\t');
    if (tab == std::string::npos || !IsDigits(lines[i].substr(0, tab))) {
      throw std::runtime_error(file.string() + " が壊れています");
    }
    j.before[lines[i].substr(tab + 1)] = std::stoull(lines[i].substr(0, tab));
  }
  return j;
}

// Has the group's bytes at `before` of the file and nothing after them: a part-written append
// is cut off and written again, a complete one left alone.
void EnsureAppended(const fs::path& file, std::uintmax_t before, const std::string& bytes) {
  const std::uintmax_t size = SizeOf(file);
  if (size < before) throw std::runtime_error(file.string() + " が振分の途中で短くなっています");
  if (size > before) {
    std::string have;
    if (!platform::ReadWholeFile(file, have)) throw std::runtime_error(file.string() + " を読み込めません");
    const std::string_view tail = std::string_view(have).substr(static_cast<std::size_t>(before));
    if (tail == bytes) return;
    if (tail.size() > bytes.size() || std::string_view(bytes).substr(0, tail.size()) != tail) {
      throw std::runtime_error(file.string() + " が振分の途中で書き換えられています");
    }
    fs::resize_file(file, before);
  }
  if (!platform::AppendFileDurably(file, bytes)) throw std::runtime_error(file.string() + " に書き込めません");
}

void Distribute(const fs::path& folder, const fs::path& source, std::optional<Journal> journal,
                const std::function<void(const std::string&)>& afterAppend) {
  std::string bytes;
  if (!platform::ReadWholeFile(source, bytes)) throw std::runtime_error(source.string() + " を読み込めません");
  std::vector<std::string> refused;
  const std::vector<Group> groups = GroupsOf(source, bytes, refused);
  const fs::path journalFile = folder / kJournal;
  if (!journal) {
    Journal j;
    j.source = source.filename().string();
    std::string text = "source=" + j.source + "\r\n";
    for (const Group& g : groups) {
      j.before[g.target] = SizeOf(folder / g.target);
      text += std::to_string(j.before[g.target]) + "\t" + g.target + "\r\n";
    }
    std::string error;
    if (!platform::WriteFileAtomically(journalFile, text, &error)) throw std::runtime_error(error);
    journal = std::move(j);
  }
  for (const Group& g : groups) {
    const auto it = journal->before.find(g.target);
    if (it == journal->before.end()) throw std::runtime_error(journalFile.string() + " に " + g.target + " がありません");
    const fs::path target = folder / g.target;
    fs::create_directories(target.parent_path());
    EnsureAppended(target, it->second, g.bytes);
  }
  for (const std::string& r : refused) {
    if (ErrorLog != nullptr) ErrorLog->AddLine("投票履歴データ振分 振分できない記録を退避 " + source.filename().string() + " " + r);
  }
  if (afterAppend) afterAppend(source.filename().string());
  std::error_code ec;
  // A removal that fails leaves the journal: the next call finds every record appended and
  // only removes the raw log.
  if (!fs::remove(source, ec) || ec) return;
  platform::SyncFileSystemOf(folder);
  fs::remove(journalFile, ec);
}

}  // namespace

std::vector<std::string> SplitTohyoLogLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.emplace_back(bytes.substr(start, i - start));
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

std::int32_t TTohyoLogDistribution::Run(const std::string& folderText) const {
  try {
    const fs::path folder(folderText);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;
    // An interrupted distribution is completed first.
    const fs::path journalFile = folder / kJournal;
    if (const std::optional<Journal> journal = ReadJournal(journalFile)) {
      const fs::path source = folder / journal->source;
      if (fs::exists(source, ec)) {
        Distribute(folder, source, journal, AfterAppend);
      } else {
        fs::remove(journalFile, ec);
      }
      if (fs::exists(journalFile, ec)) return 0;  // the raw log could not be removed yet
    }
    std::vector<fs::path> ipat, nar;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (!entry.is_regular_file(ec)) continue;
      const std::string name = entry.path().filename().string();
      if (name.compare(0, 4, "ipat") == 0) ipat.push_back(entry.path());
      if (name.compare(0, 3, "nar") == 0) nar.push_back(entry.path());
    }
    std::sort(ipat.begin(), ipat.end());
    std::sort(nar.begin(), nar.end());
    ipat.insert(ipat.end(), nar.begin(), nar.end());
    for (const fs::path& source : ipat) {
      Distribute(folder, source, std::nullopt, AfterAppend);
      if (fs::exists(journalFile, ec)) return 0;  // stop behind a raw log that stayed
    }
    return 0;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, kProcess, e.what(), "");
    return -999;
  }
}

std::int32_t DistributeTohyoLog(const std::string& folder) { return TTohyoLogDistribution{}.Run(folder); }
