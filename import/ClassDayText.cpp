#include "import/ClassDayText.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "core/ClassErrorLog.h"
#include "core/UnitGeneral.h"
#include "import/RecordField.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/TextLines.h"

namespace fs = std::filesystem;

namespace {

constexpr int kOk = 0;
constexpr int kFailure = -900;
constexpr std::string_view kLineEnd = "\r\n";

// A field of a stored line; positions the line does not reach read as blanks, so that a line
// cut short (or written by hand) still sorts and compares instead of failing the import.
std::string FieldOrBlanks(std::string_view line, std::size_t first, std::size_t last) {
  if (const auto field = FieldBytes(line, first, last)) return std::string(field.value);
  std::string text(last - first + 1, ' ');
  if (line.size() >= first) text.replace(0, line.size() - first + 1, line.substr(first - 1));
  return text;
}

// Meeting year and month-day, racecourse code, race number: the order of the ordered files.
std::string RaceKey(std::string_view line) {
  return FieldOrBlanks(line, 12, 19) + FieldOrBlanks(line, 20, 21) + FieldOrBlanks(line, 26, 27);
}

// Racecourse code and race number: all that tells races apart in the first-arrival files.
std::string CourseAndRace(std::string_view line) {
  return FieldOrBlanks(line, 20, 21) + FieldOrBlanks(line, 26, 27);
}

// A creation date that does not read is Date{}, which sorts before every real date.
platform::Date CreationDateOf(std::string_view line) {
  platform::Date date;
  YmdToDate(FieldOrBlanks(line, 4, 11), date);
  return date;
}

std::string AnnouncementTimeOf(std::string_view line) { return FieldOrBlanks(line, 28, 35); }

// The data kind as a number, 1 when it is not one.
int DataKindOf(std::string_view line) {
  const auto kind = FieldStrictNumber(line, 3, 3);
  return kind ? kind.value : 1;
}

std::string_view WithoutLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

// The log takes UTF-8. A record whose bytes do not convert (a double-byte character cut by the
// 19-character detail, a broken record) must still reach it, its foreign bytes as "?".
std::string ForLog(std::string_view sjis) {
  std::string utf8;
  if (platform::TryConvert(sjis, platform::Encoding::Cp932, platform::Encoding::Utf8, utf8)) return utf8;
  utf8.clear();
  for (const char c : sjis) utf8 += static_cast<unsigned char>(c) < 0x80 ? c : '?';
  return utf8;
}

// Grows a vector ahead, as its own growth would, so that adding one element cannot fail.
template <class Vector>
void RoomForOneMore(Vector& v) {
  if (v.size() == v.capacity()) v.reserve(std::max<std::size_t>(16, v.capacity() * 2));
}


}  // namespace

const TDayText::Kind TDayText::kO1{"O1", 962, Rule::Odds, "ReflectO1Text"};
const TDayText::Kind TDayText::kO2{"O2", 2042, Rule::Odds, "ReflectO2Text"};
const TDayText::Kind TDayText::kO3{"O3", 2654, Rule::Odds, "ReflectO3Text"};
const TDayText::Kind TDayText::kO4{"O4", 4031, Rule::Odds, "ReflectO4Text"};
const TDayText::Kind TDayText::kO5{"O5", 12293, Rule::Odds, "ReflectO5Text"};
const TDayText::Kind TDayText::kO6{"O6", 83285, Rule::Odds, "ReflectO6Text"};
const TDayText::Kind TDayText::kOA{"OA", 693, Rule::Odds, "ReflectOAText"};
const TDayText::Kind TDayText::kDM{"DM", 303, Rule::DataKind, "ReflectDMText"};
const TDayText::Kind TDayText::kTM{"TM", 141, Rule::DataKind, "ReflectTMText"};

TDayText::TDayText(std::string databaseDir, Side side) : databaseDir_(std::move(databaseDir)), side_(side) {}

TDayText::~TDayText() {
  if (PendingSync() == 0) return;
  try {
    SyncDayText();
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) {
      ErrorLog->WriteError(kFailure, std::string(side_ == Side::Central ? "ClassTablesJV - " : "ClassTablesNV - ") +
                                         "SaveDayText",
                           e.what(), databaseDir_.string());
    }
  }
}

int TDayText::ReflectO1Text(std::string_view recordText, platform::Date makeDate) {
  return Reflect(kO1, recordText, makeDate);
}
int TDayText::ReflectO1Text(std::string&& recordText, platform::Date makeDate) {
  return Reflect(kO1, recordText, makeDate, &recordText);
}
int TDayText::ReflectO2Text(std::string_view recordText, platform::Date makeDate) {
  return Reflect(kO2, recordText, makeDate);
}
int TDayText::ReflectO2Text(std::string&& recordText, platform::Date makeDate) {
  return Reflect(kO2, recordText, makeDate, &recordText);
}
int TDayText::ReflectO3Text(std::string_view recordText, platform::Date makeDate) {
  return Reflect(kO3, recordText, makeDate);
}
int TDayText::ReflectO3Text(std::string&& recordText, platform::Date makeDate) {
  return Reflect(kO3, recordText, makeDate, &recordText);
}
int TDayText::ReflectO4Text(std::string_view recordText, platform::Date makeDate) {
  return Reflect(kO4, recordText, makeDate);
}
int TDayText::ReflectO4Text(std::string&& recordText, platform::Date makeDate) {
  return Reflect(kO4, recordText, makeDate, &recordText);
}
int TDayText::ReflectO5Text(std::string_view recordText, platform::Date makeDate) {
  return Reflect(kO5, recordText, makeDate);
}
int TDayText::ReflectO5Text(std::string&& recordText, platform::Date makeDate) {
  return Reflect(kO5, recordText, makeDate, &recordText);
}
int TDayText::ReflectO6Text(std::string_view recordText, platform::Date makeDate) {
  return Reflect(kO6, recordText, makeDate);
}
int TDayText::ReflectO6Text(std::string&& recordText, platform::Date makeDate) {
  return Reflect(kO6, recordText, makeDate, &recordText);
}
int TDayText::ReflectOAText(std::string_view recordText, platform::Date makeDate) {
  return Reflect(kOA, recordText, makeDate);
}
int TDayText::ReflectOAText(std::string&& recordText, platform::Date makeDate) {
  return Reflect(kOA, recordText, makeDate, &recordText);
}
int TDayText::ReflectDMText(std::string_view recordText) { return Reflect(kDM, recordText, platform::Date{}); }
int TDayText::ReflectTMText(std::string_view recordText) { return Reflect(kTM, recordText, platform::Date{}); }

void TDayText::ClearDayText() {
  currentPath_.clear();
  UnloadDayFile();
}

void TDayText::SaveDayText() {
  if (loadedPath_.empty() || lines_.empty()) return;
  // A bulk run writes the lines when the file is pushed out of memory or at its commit point.
  if (!deferSync_) WriteLines(loadedPath_.string(), lines_, loadedHeldLines_);
  loadedUnwritten_ = deferSync_;
  undo_.clear();
}

void TDayText::WriteLines(const std::string& key, const std::vector<std::string>& lines, bool heldLines) {
  std::string error;
  // Straight from the held lines: a day file of trifecta odds is megabytes.
  if (!deferSync_) {
    if (!platform::WriteLinesAtomically(key, lines, kLineEnd, true, &error)) throw std::runtime_error("cannot write the day file " + key + ": " + error);
    // The lines were made from those waiting, if any: the file is on disk as it should end.
    waiting_.Drop(key);
    pending_.erase(key);
    return;
  }
  // Lines counted as done before (the file had them when read, and they were flushed since) stay
  // in the file until the commit point has the new ones on disk; everything else is written in
  // place and waits for the sync of the commit point.
  if (waiting_.Waiting(key) != nullptr || (heldLines && pending_.count(key) == 0)) {
    if (!waiting_.Write(key, lines, kLineEnd, &error)) throw std::runtime_error("cannot write the day file " + key + ": " + error);
    return;
  }
  if (!platform::WriteLinesAtomically(key, lines, kLineEnd, false, &error)) throw std::runtime_error("cannot write the day file " + key + ": " + error);
  pending_.insert(key);
}

void TDayText::SyncWritten() {
  std::string error;
  if (!waiting_.Commit(databaseDir_, &error)) throw std::runtime_error(error);
  pending_.clear();
}

void TDayText::WriteHeld() {
  if (loadedUnwritten_) {
    if (undo_.empty()) {
      WriteLines(loadedPath_.string(), lines_, loadedHeldLines_);
    } else {
      // Merges after the save are not saved: the file gets the lines as they were saved.
      std::vector<std::string> saved = lines_;
      for (auto u = undo_.rbegin(); u != undo_.rend(); ++u) {
        if (u->old) saved[u->index] = *u->old;
        else saved.erase(saved.begin() + static_cast<std::ptrdiff_t>(u->index));
      }
      WriteLines(loadedPath_.string(), saved, loadedHeldLines_);
    }
    loadedUnwritten_ = false;
  }
  for (auto& [key, held] : held_) {
    if (!held.unwritten) continue;
    WriteLines(key, held.lines, held.heldLines);
    held.unwritten = false;
    --heldUnwritten_;
  }
}

void TDayText::PushOutHeld() {
  while (!uses_.empty() && (heldBytes_ > kHeldBytes || held_.size() > kHeldFiles)) {
    const std::string key = uses_.back();
    Held& held = held_.at(key);
    if (held.unwritten) {
      WriteLines(key, held.lines, held.heldLines);
      held.unwritten = false;
      --heldUnwritten_;
    }
    heldBytes_ -= held.bytes;
    uses_.pop_back();
    held_.erase(key);
  }
  // A run that rewrites years of files puts them in place now and then, so that their
  // temporaries never take much room beside them.
  if (waiting_.Count() >= kWaitingFiles || waiting_.Bytes() >= kWaitingBytes) SyncWritten();
}

void TDayText::DeferSync(bool deferred) { deferSync_ = deferred; }

void TDayText::SyncDayText() {
  WriteHeld();
  SyncWritten();
  // Everything held is on disk now; the next run reads its files afresh.
  held_.clear();
  uses_.clear();
  heldBytes_ = 0;
}

std::size_t TDayText::PendingSync() const {
  return pending_.size() + waiting_.Count() + heldUnwritten_ + (loadedUnwritten_ ? 1 : 0);
}

void TDayText::UndoMerges() {
  for (auto u = undo_.rbegin(); u != undo_.rend(); ++u) {
    if (u->old) lines_[u->index] = std::move(*u->old);
    else lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(u->index));
  }
  undo_.clear();
}

void TDayText::UnloadDayFile() {
  UndoMerges();
  if (!loadedPath_.empty() && !lines_.empty() && (deferSync_ || loadedUnwritten_)) {
    const std::string key = loadedPath_.string();
    Held& held = held_[key];
    held.bytes = 0;
    for (const std::string& line : lines_) held.bytes += line.size();
    held.lines = std::move(lines_);
    held.heldLines = loadedHeldLines_;
    held.unwritten = loadedUnwritten_;
    if (held.unwritten) ++heldUnwritten_;
    uses_.push_front(key);
    held.use = uses_.begin();
    heldBytes_ += held.bytes;
  }
  lines_.clear();
  loadedPath_.clear();
  loadedHeldLines_ = false;
  loadedUnwritten_ = false;
}

int TDayText::Reflect(const Kind& kind, std::string_view recordText, platform::Date makeDate, std::string* owned) {
  try {
    Merge(kind, recordText, makeDate, owned);
    return kOk;
  } catch (const std::exception& e) {
    LogFailure(kind, e.what(), recordText);
  } catch (...) {
    LogFailure(kind, "unknown error", recordText);
  }
  return kFailure;
}

void TDayText::Merge(const Kind& kind, std::string_view recordText, platform::Date makeDate, std::string* owned) {
  const std::size_t width = kind.recordLength - kLineEnd.size();
  const auto stored = FieldBytes(WithoutLineEnd(recordText), 1, width);
  if (!stored) {
    throw std::runtime_error("the " + std::string(kind.name) + " record is shorter than its " +
                             std::to_string(width) + " characters");
  }
  // A line break inside would split the line in two when the file is read back. (Two searches
  // for one byte each: a search for either of two bytes runs byte by byte over 83 KB records.)
  if (stored.value.find('\r') != std::string_view::npos || stored.value.find('\n') != std::string_view::npos) {
    throw std::runtime_error("the " + std::string(kind.name) + " record holds a line break");
  }

  currentPath_ = DayFilePath(kind, stored.value);
  if (currentPath_ != loadedPath_) {
    // The lines go back only to the file they were read from; a failed save keeps them and the
    // loaded file, so that the next record tries again.
    SaveDayText();
    LoadDayFile(currentPath_);
  }
  // Nothing below may fail once the line has taken the record's bytes: the caller's record
  // (and a failure's log entry) would be gone with it.
  RoomForOneMore(lines_);
  RoomForOneMore(undo_);
  std::string line;
  if (owned != nullptr) {
    owned->resize(width);
    line = std::move(*owned);
    owned->clear();
  } else {
    line.assign(stored.value);
  }

  const bool firstArrival = side_ == Side::Local && (kind.name == "O6" || kind.name == "OA");
  auto replaceIfNewer = [&](std::size_t index) {
    std::string& old = lines_[index];
    bool newer = false;
    if (kind.rule == Rule::Odds) {
      const platform::Date oldDate = CreationDateOf(old);
      newer = makeDate > oldDate || (makeDate == oldDate && AnnouncementTimeOf(line) > AnnouncementTimeOf(old));
    } else {
      newer = DataKindOf(line) > DataKindOf(old);
    }
    if (!newer) return;
    undo_.push_back({index, std::move(old)});
    old = std::move(line);
  };
  auto insertAt = [&](std::size_t index) {
    undo_.push_back({index, std::nullopt});
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
  };

  if (firstArrival) {
    const std::string race = CourseAndRace(line);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (CourseAndRace(lines_[i]) == race) return replaceIfNewer(i);
    }
    return insertAt(lines_.size());
  }
  const std::string key = RaceKey(line);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string oldKey = RaceKey(lines_[i]);
    if (oldKey < key) continue;
    if (oldKey > key) return insertAt(i);
    return replaceIfNewer(i);
  }
  insertAt(lines_.size());
}

fs::path TDayText::DayFilePath(const Kind& kind, std::string_view line) const {
  // The meeting date names the file: it becomes part of the path only as the digits of a valid
  // date, so no record can reach outside its kind's folder.
  const std::string_view ymd = FieldBytes(line, 12, 19).value;
  platform::Date date;
  if (!YmdToDate(ymd, date)) {
    throw std::runtime_error("the meeting date of the " + std::string(kind.name) +
                             " record (characters 12-19) is no date");
  }
  return databaseDir_ / (side_ == Side::Central ? "JRA" : "NAR") / kind.name / ymd.substr(0, 4) /
         (std::string(ymd.substr(4, 4)) + ".DAT");
}

void TDayText::LoadDayFile(const fs::path& path) {
  UnloadDayFile();
  const std::string key = path.string();
  if (const auto it = held_.find(key); it != held_.end()) {
    Held& held = it->second;
    lines_ = std::move(held.lines);
    loadedHeldLines_ = held.heldLines;
    loadedUnwritten_ = held.unwritten;
    if (held.unwritten) --heldUnwritten_;
    heldBytes_ -= held.bytes;
    uses_.erase(held.use);
    held_.erase(it);
    loadedPath_ = path;
    return;
  }
  PushOutHeld();
  std::string bytes;
  // New lines waiting for the commit point are the file's lines for this store.
  if (const fs::path* waiting = waiting_.Waiting(path)) {
    if (!platform::ReadWholeFile(*waiting, bytes)) throw std::runtime_error("cannot read the day file " + waiting->string());
  } else if (deferSync_) {
    // A bulk run makes a missing file only when it writes its lines: an empty file made now
    // would be replaced at once.
    fs::create_directories(path.parent_path());
    if (!platform::ReadWholeFile(path, bytes)) {
      std::error_code ec;
      if (fs::exists(path, ec) || ec) throw std::runtime_error("cannot read the day file " + key);
      bytes.clear();
    }
  } else {
    EnsureFileExists(path);
    if (!platform::ReadWholeFile(path, bytes)) throw std::runtime_error("cannot read the day file " + key);
  }
  lines_ = platform::SplitTextLines(bytes);
  loadedHeldLines_ = !lines_.empty();
  loadedPath_ = path;
}

void TDayText::LogFailure(const Kind& kind, const std::string& message, std::string_view recordText) const {
  if (ErrorLog == nullptr) return;
  const std::string process =
      std::string(side_ == Side::Central ? "ClassTablesJV - " : "ClassTablesNV - ") + std::string(kind.writer);
  ErrorLog->WriteError(kFailure, process, message, ForLog(recordText.substr(0, 19)));
  ErrorLog->AddLine(ForLog(WithoutLineEnd(recordText)));
}
