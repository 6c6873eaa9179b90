// The raw vote logs moved into the vote-history day files, every record exactly once whatever
// interrupts the move.
//
// Each raw log goes over in one step, written first to "distribute.journal": the raw log's name,
// the part of it whose records the step carries, and per file its size before and the bytes
// appended. A step cut short by a kill is finished from the journal alone; a step that fails is
// taken back out of the files (cut to their sizes before), so that its raw log goes over whole
// later and no day file is left with an open step that a rewrite of the history could spoil. A
// raw log that cannot be removed after its step is listed in "distribute.kept" with the size
// that went over: it is reported once, never distributed again, and the raw logs after it go on.
// A step whose files no longer fit it (changed from outside, or a journal this build cannot
// read) can be neither finished nor taken back: its raw log and journal are set aside as
// "unsettled_..." with an error entry asking the user to check them, and the others go on.

#include <algorithm>
#include <charconv>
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
constexpr const char* kKept = "distribute.kept";
constexpr const char* kRefusedPrefix = "refused_";
constexpr const char* kUnsettledPrefix = "unsettled_";

// A day file or journal that no longer fits the open step: finishing it or taking it back
// could double or lose records.
struct Conflict : std::runtime_error {
  using std::runtime_error::runtime_error;
};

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
std::vector<Group> GroupsOf(const std::string& source, std::string_view bytes, std::vector<std::string>& refused) {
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
  if (!refusedBytes.empty()) groups.push_back({kRefusedPrefix + source, refusedBytes});
  return groups;
}

std::uintmax_t SizeOf(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return 0;
  const auto size = fs::file_size(file, ec);
  if (ec) throw std::runtime_error(file.string() + " の大きさを読めません");
  return size;
}

// Whether something is at `path`; true as well when that cannot be told.
bool Present(const fs::path& path) {
  std::error_code ec;
  const bool exists = fs::exists(fs::symlink_status(path, ec));
  return exists || (ec && ec != std::errc::no_such_file_or_directory);
}

Conflict Broken(const fs::path& file) { return Conflict(file.string() + " が壊れています"); }

std::uintmax_t SizeText(std::string_view text, const fs::path& file) {
  std::uintmax_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (!IsDigits(text) || ec != std::errc() || end != text.data() + text.size()) throw Broken(file);
  return v;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> f;
  for (;;) {
    const std::size_t tab = line.find('\t');
    f.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return f;
    line.remove_prefix(tab + 1);
  }
}

// A name the journal or the kept list gives: a file of the folder, or one in its year and
// month folders, never outside it.
bool IsInsideName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  for (std::string_view rest = name;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

// One file's append of a step.
struct Append {
  std::string target;  // relative to the folder, "/" separators
  std::uintmax_t before = 0;
  std::string bytes;
};

// One step: the records of bytes from .. to of the raw log `source`.
struct Journal {
  std::string source;
  std::uintmax_t from = 0, to = 0;
  std::vector<Append> appends;
};

// "source=<name>", "range=<from>\t<to>", then per file "<size before>\t<length>\t<name>" and
// the bytes appended, each line ended by CR LF.
std::string JournalText(const Journal& j) {
  std::string text = "source=" + j.source + "\r\nrange=" + std::to_string(j.from) + "\t" + std::to_string(j.to) + "\r\n";
  for (const Append& a : j.appends) {
    text += std::to_string(a.before) + "\t" + std::to_string(a.bytes.size()) + "\t" + a.target + "\r\n";
    text += a.bytes;
  }
  return text;
}

std::optional<Journal> ReadJournal(const fs::path& file) {
  if (!Present(file)) return std::nullopt;
  std::string bytes;
  if (!platform::ReadWholeFile(file, bytes)) throw std::runtime_error(file.string() + " を読み込めません");
  std::size_t at = 0;
  const auto line = [&]() -> std::string_view {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) throw Broken(file);
    const std::string_view l(bytes.data() + at, end - at);
    at = end + 2;
    return l;
  };
  Journal j;
  std::string_view l = line();
  if (!l.starts_with("source=")) throw Broken(file);
  j.source = l.substr(7);
  l = line();
  const std::vector<std::string_view> range = SplitTabs(l.starts_with("range=") ? l.substr(6) : std::string_view());
  if (range.size() != 2 || !IsInsideName(j.source) || j.source.find('/') != std::string::npos) throw Broken(file);
  j.from = SizeText(range[0], file);
  j.to = SizeText(range[1], file);
  while (at < bytes.size()) {
    const std::vector<std::string_view> f = SplitTabs(line());
    if (f.size() != 3 || !IsInsideName(f[2])) throw Broken(file);
    Append a{std::string(f[2]), SizeText(f[0], file), {}};
    const std::uintmax_t length = SizeText(f[1], file);
    if (length > bytes.size() - at) throw Broken(file);
    a.bytes = bytes.substr(at, static_cast<std::size_t>(length));
    at += static_cast<std::size_t>(length);
    j.appends.push_back(std::move(a));
  }
  return j;
}

// Raw logs whose records went over up to the size given but that could not be removed.
using Kept = std::map<std::string, std::uintmax_t>;

// A broken list is a plain failure, not a conflict of a step: nothing is set aside for it.
Kept ReadKept(const fs::path& file) {
  Kept kept;
  if (!Present(file)) return kept;
  std::string bytes;
  if (!platform::ReadWholeFile(file, bytes)) throw std::runtime_error(file.string() + " を読み込めません");
  try {
    for (const std::string& line : SplitTohyoLogLines(bytes)) {
      const std::vector<std::string_view> f = SplitTabs(line);
      if (f.size() != 2 || !IsInsideName(f[1]) || f[1].find('/') != std::string_view::npos) throw Broken(file);
      kept[std::string(f[1])] = SizeText(f[0], file);
    }
  } catch (const Conflict& e) {
    throw std::runtime_error(e.what());
  }
  return kept;
}

bool WriteKept(const fs::path& file, const Kept& kept, std::string* error) {
  if (kept.empty()) {
    std::error_code ec;
    fs::remove(file, ec);
    if (ec && error != nullptr) *error = file.string() + ": " + ec.message();
    return !ec;
  }
  std::string text;
  for (const auto& [name, size] : kept) text += std::to_string(size) + "\t" + name + "\r\n";
  return platform::WriteFileAtomically(file, text, error);
}

// Has the group's bytes at `before` of the file and nothing after them: a part-written append
// is cut off and written again, a complete one left alone.
void EnsureAppended(const fs::path& file, std::uintmax_t before, const std::string& bytes) {
  const std::uintmax_t size = SizeOf(file);
  if (size < before) throw Conflict(file.string() + " が振分の途中で短くなっています");
  if (size > before) {
    std::string have;
    if (!platform::ReadWholeFile(file, have)) throw std::runtime_error(file.string() + " を読み込めません");
    const std::string_view tail = std::string_view(have).substr(static_cast<std::size_t>(before));
    if (tail == bytes) return;
    if (tail.size() > bytes.size() || std::string_view(bytes).substr(0, tail.size()) != tail) {
      throw Conflict(file.string() + " が振分の途中で書き換えられています");
    }
    if (!platform::TruncateFileDurably(file, before)) throw std::runtime_error(file.string() + " を元に戻せません");
  }
  if (!platform::AppendFileDurably(file, bytes)) throw std::runtime_error(file.string() + " に書き込めません");
}

// Takes the open step back out of its files, so that its raw log goes over whole later. Only
// while the raw log still holds the step's records and is not listed as gone over: otherwise
// the appended lines are the only copy, and the step can only be finished. False when the step
// stays open.
bool RollBack(const fs::path& folder) noexcept {
  try {
    const std::optional<Journal> j = ReadJournal(folder / kJournal);
    if (!j) return true;
    const fs::path source = folder / j->source;
    std::error_code ec;
    if (!fs::is_regular_file(source, ec) || SizeOf(source) < j->to) return false;
    const Kept kept = ReadKept(folder / kKept);
    if (const auto it = kept.find(j->source); it != kept.end() && it->second >= j->to) return false;
    for (const Append& a : j->appends) {
      const fs::path target = folder / a.target;
      const std::uintmax_t size = SizeOf(target);
      if (size == a.before) continue;
      std::string have;
      if (size < a.before || !platform::ReadWholeFile(target, have)) return false;
      const std::string_view tail = std::string_view(have).substr(static_cast<std::size_t>(a.before));
      if (tail.size() > a.bytes.size() || std::string_view(a.bytes).substr(0, tail.size()) != tail) return false;
      if (!platform::TruncateFileDurably(target, a.before)) return false;
    }
    if (!fs::remove(folder / kJournal, ec) || ec) return false;
    platform::SyncFileSystemOf(folder);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The raw log of a step that fits its files no more, and the journal, moved out of the way
// under "unsettled_" names, so that the distribution goes on; the user is asked to check them.
// True when they were moved (and the entry written).
bool SetAside(const fs::path& folder, const std::string& why) {
  std::string source;
  std::string bytes;
  if (platform::ReadWholeFile(folder / kJournal, bytes) && bytes.starts_with("source=")) {
    source = bytes.substr(7, bytes.find_first_of("\r\n") - 7);
    if (!IsInsideName(source) || source.find('/') != std::string::npos) source.clear();
  }
  std::error_code ec;
  std::string moved;
  if (!source.empty() && Present(folder / source)) {
    // A listing in distribute.kept is forgotten at the next call, the file being gone.
    fs::rename(folder / source, folder / (kUnsettledPrefix + source), ec);
    if (ec) return false;
    moved = kUnsettledPrefix + source;
  }
  const std::string journal = kUnsettledPrefix + (source.empty() ? std::string("distribute") : source) + ".journal";
  fs::rename(folder / kJournal, folder / journal, ec);
  if (ec) return false;
  platform::SyncFileSystemOf(folder);
  if (ErrorLog != nullptr) {
    const std::string what = moved.empty() ? "振分の途中の記録を完了も取消もできないため " + journal
                                           : "振分の途中の投票ログ " + source + " を完了も取消もできないため " + moved;
    ErrorLog->WriteError(-999, kProcess,
                         what + " に退避しました（" + why + "）。その記録が投票履歴に入っているか確認して下さい",
                         (folder / (moved.empty() ? journal : moved)).string());
  }
  return true;
}

class Distributor {
 public:
  Distributor(fs::path folder, const TTohyoLogDistribution& hooks)
      : folder_(std::move(folder)), hooks_(hooks), kept_(ReadKept(folder_ / kKept)) {}

  // Finishes a step: the appends it lacks, then its raw log removed, or listed as gone over
  // when it cannot be; the journal closed.
  void Finish(const Journal& j) {
    for (const Append& a : j.appends) {
      const fs::path target = folder_ / a.target;
      fs::create_directories(target.parent_path());
      EnsureAppended(target, a.before, a.bytes);
    }
    if (hooks_.AfterAppend) hooks_.AfterAppend(j.source);
    Retire(j);
    std::error_code ec;
    fs::remove(folder_ / kJournal, ec);
    platform::SyncFileSystemOf(folder_);
  }

  // The kept raw logs that are gone are forgotten.
  void ForgetGone() {
    const std::size_t before = kept_.size();
    std::erase_if(kept_, [this](const auto& k) { return !Present(folder_ / k.first); });
    if (kept_.size() != before) WriteKept(folder_ / kKept, kept_, nullptr);  // a stale name does no harm
  }

  // The records of a raw log not gone over yet, in one step.
  void Step(const fs::path& source) {
    std::string bytes;
    if (!platform::ReadWholeFile(source, bytes)) throw std::runtime_error(source.string() + " を読み込めません");
    const std::string name = source.filename().string();
    const auto kept = kept_.find(name);
    const bool wasKept = kept != kept_.end() && kept->second <= bytes.size();
    Journal j{name, wasKept ? kept->second : 0, bytes.size(), {}};
    if (wasKept && j.from == j.to) {
      // Gone over before: only its removal is tried again, quietly (it was reported).
      std::error_code ec;
      if (fs::remove(source, ec) && !ec) Forget(name);
      return;
    }
    std::vector<std::string> refused;
    for (Group& g : GroupsOf(name, std::string_view(bytes).substr(static_cast<std::size_t>(j.from)), refused)) {
      const std::uintmax_t before = SizeOf(folder_ / g.target);
      j.appends.push_back({std::move(g.target), before, std::move(g.bytes)});
    }
    std::string error;
    if (!platform::WriteFileAtomically(folder_ / kJournal, JournalText(j), &error)) throw std::runtime_error(error);
    Finish(j);
    for (const std::string& r : refused) {
      if (ErrorLog != nullptr) ErrorLog->AddLine("投票履歴データ振分 振分できない記録を退避 " + name + " " + r);
    }
  }

 private:
  void Retire(const Journal& j) {
    const fs::path source = folder_ / j.source;
    std::error_code ec;
    if (!Present(source)) {
      Forget(j.source);
      return;
    }
    if (fs::is_regular_file(source, ec) && SizeOf(source) != j.to) {
      // Records of a later block of the same second came in: they go over as a step of their own.
      Keep(j.source, j.to);
      return;
    }
    if (fs::remove(source, ec) && !ec) {
      platform::SyncFileSystemOf(folder_);
      Forget(j.source);
      return;
    }
    const auto known = kept_.find(j.source);
    const bool reported = known != kept_.end() && known->second == j.to;
    Keep(j.source, j.to);
    if (reported) return;
    const std::string message = "投票ログ " + j.source + " を削除できません（" + ec.message() +
                                "）。記録は投票履歴へ振分済みのため、再び振り分けることはありません";
    if (ErrorLog != nullptr) ErrorLog->WriteError(-999, kProcess, message, source.string());
    if (hooks_.Unremovable) hooks_.Unremovable(j.source, message);
  }

  // Must be on disk before the step counts as done: otherwise the raw log would go over again.
  void Keep(const std::string& name, std::uintmax_t size) {
    Kept kept = kept_;
    kept[name] = size;
    std::string error;
    if (!WriteKept(folder_ / kKept, kept, &error)) throw std::runtime_error(error);
    kept_.swap(kept);
  }

  // After a removal: a name left in the list is forgotten at a later call.
  void Forget(const std::string& name) {
    if (kept_.erase(name) != 0) WriteKept(folder_ / kKept, kept_, nullptr);
  }

  fs::path folder_;
  const TTohyoLogDistribution& hooks_;
  Kept kept_;
};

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
  const fs::path folder(folderText);
  try {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;
    Distributor distributor(folder, *this);
    // A step cut short is finished first.
    if (const std::optional<Journal> journal = ReadJournal(folder / kJournal)) distributor.Finish(*journal);
    distributor.ForgetGone();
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
    for (const fs::path& source : ipat) distributor.Step(source);
    return 0;
  } catch (const std::exception& e) {
    const bool conflict = dynamic_cast<const Conflict*>(&e) != nullptr;
    bool setAside = false;
    try {
      setAside = !RollBack(folder) && conflict && SetAside(folder, e.what());
    } catch (const std::exception&) {
    }
    if (!setAside && ErrorLog != nullptr) ErrorLog->WriteError(-999, kProcess, e.what(), "");
    return -999;
  }
}

std::int32_t DistributeTohyoLog(const std::string& folder) { return TTohyoLogDistribution{}.Run(folder); }

bool SettleTohyoLogJournal(const std::string& folder) {
  const fs::path journal = fs::path(folder) / kJournal;
  if (!Present(journal)) return true;
  DistributeTohyoLog(folder);
  return !Present(journal);
}

std::uintmax_t TohyoLogDistributedBytes(const std::string& folder, const std::string& rawLogName) {
  try {
    const Kept kept = ReadKept(fs::path(folder) / kKept);
    const auto it = kept.find(rawLogName);
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(fs::path(folder) / rawLogName, ec);
    // A raw log shorter than what went over is another file of the same name.
    return it == kept.end() || ec || size < it->second ? 0 : it->second;
  } catch (const std::exception&) {
    return 0;
  }
}
