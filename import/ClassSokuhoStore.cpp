/*
 * Takes one live record at a time as the current record and sends it by its two-letter kind to a
 * race table, to the day files of TDayText, or to a buffer of lines. Race records pass two stages:
 * a rule seeks the row and leaves the cursor in Edit or Append state, then Update lets the store's
 * column writer fill it and posts. The cursors must have been opened, and their transaction begun,
 * by OpenSokuhoTables; CloseSokuhoTables ends it. Buffered lines reach the disk separately, when
 * WriteSokuhoText replaces the day folder's files, so a rollback does not undo them.
 */
#include "import/ClassSokuhoStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>

#include "core/ClassErrorLog.h"
#include "core/DataModuleKV.h"
#include "core/UnitGeneral.h"
#include "import/RecordField.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"

namespace fs = std::filesystem;

namespace {

constexpr int kOk = 0;
constexpr int kFailure = -900;
constexpr int kNothingToWrite = -902;
constexpr int kNotHandled = -903;
constexpr int kStoredNewer = -907;

// Upper bounds for Buffer, not checks: a shorter record passes uncut, and the field readers find
// out whether a field is missing.
constexpr std::size_t kLengthRA = 1272;
constexpr std::size_t kLengthSE = 555;
constexpr std::size_t kLengthHR = 719;

// Taken off a kind's record length to get the width of a line, and put back behind each line when
// the files are built.
constexpr std::string_view kLineEnd = "\r\n";

// The kinds that become lines of the live day folder, with their record lengths (CR LF
// included); WE is per course, the others per race.
struct LineKind {
  std::string_view name;
  std::size_t recordLength;
};
// With the two bytes of the line end taken off, WE keeps a line of 40 bytes and WH one of 845.
constexpr LineKind kLineKinds[] = {{"WE", 42}, {"WH", 847}, {"AV", 78}, {"JC", 161}};

// The result points into the constant table, so it stays valid. A nullptr means the kind is no
// line kind, which the dispatcher uses as its test.
const LineKind* FindLineKind(std::string_view kind) {
  for (const LineKind& k : kLineKinds) {
    if (k.name == kind) return &k;
  }
  return nullptr;
}

// Completes the sentence that Need begins with the field's name, as in "the race number
// (characters 26-27) is not a number".
const char* StatusText(FieldStatus status) {
  switch (status) {
    case FieldStatus::Ok: return "ok";
    case FieldStatus::OutsideRecord: return "lies beyond the end of the record";
    case FieldStatus::NotConvertible: return "is no Shift-JIS text";
    case FieldStatus::NotANumber: return "is not a number";
  }
  return "is unreadable";
}

// Turns a failed field read into an exception, so that a handler can read its key fields in a row
// and leave every failure to its one catch block.
template <typename T>
T Need(FieldResult<T> field, const char* what) {
  if (!field) throw std::runtime_error(std::string(what) + " " + StatusText(field.status));
  return std::move(field.value);
}

// The race date of a key; none when characters 12-19 are no date. Only a real date finds a
// row: a key without one would add a row that no later record of the race could find.
std::optional<platform::Date> RaceDate(std::string_view record) {
  // Two outcomes to keep apart: a record that ends before character 19 throws here and ends as
  // -900, while characters that are present but form no date give nullopt, which the callers
  // refuse with answer 0.
  const std::string_view ymd = Need(FieldBytes(record, 12, 19), "the race date (characters 12-19)");
  platform::Date date;
  if (!YmdToDate(ymd, date)) return std::nullopt;
  return date;
}

constexpr const char* kNoRaceDate = "the race date (characters 12-19) is no date";

// Empty text counts as no digits, so a field that could not be read fails the check as well.
bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Strips every CR and LF at the end, not just one pair; line breaks further inside stay.
std::string_view WithoutLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return text;
}

// The log takes UTF-8; a record whose bytes do not convert still reaches it, foreign bytes as "?".
std::string ForLog(std::string_view sjis) {
  std::string utf8;
  if (platform::TryConvert(sjis, platform::Encoding::Cp932, platform::Encoding::Utf8, utf8)) return utf8;
  utf8.clear();
  // Works byte by byte, so a two-byte character may leave its second byte standing: 0x83 0x41
  // becomes "?A".
  for (const char c : sjis) utf8 += static_cast<unsigned char>(c) < 0x80 ? c : '?';
  return utf8;
}


// The file a live line goes to. The line passed the checks of AddSokuhoText; they are made
// again here because the name becomes a path.
std::string LineFileName(std::string_view line) {
  const std::string_view kind = FieldBytes(line, 1, 2).value;
  const std::string_view course = FieldBytes(line, 20, 21).value;
  const bool perCourse = kind == "WE";
  const std::string_view race = perCourse ? std::string_view() : FieldBytes(line, 26, 27).value;
  if (FindLineKind(kind) == nullptr || !IsDigits(course) || course.size() != 2 ||
      (!perCourse && (race.size() != 2 || !IsDigits(race)))) {
    throw std::runtime_error("a live line names no file");
  }
  // A WE line of course 05 goes to "WE05.dat", a WH line of course 05 and race 11 to "WH0511.dat".
  return std::string(kind) + std::string(course) + std::string(race) + ".dat";
}

// The live write ends with a one-second pause in which no window message is handled. Under the
// test clock the clock moves on instead.
void PauseOneSecond() {
  if (platform::Clock::IsSetForTest()) {
    platform::Clock::AdvanceForTest(std::chrono::seconds(1));
  } else {
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

TdmdKV& DataModule() {
  // The handlers catch this and answer -900, so a record that arrives without a data module is
  // logged and does not crash the program.
  if (dmdKV == nullptr) throw std::runtime_error("the data module does not exist");
  return *dmdKV;
}

// Leaves the cursor out of Edit and Append state after a failure. It swallows its own errors
// because it runs inside error handling, where the first failure is the one to report.
void CancelQuietly(platform::DbTable& row) noexcept {
  try {
    if (row.IsOpen() && row.State() != platform::DbTable::EditState::Browse) row.Cancel();
  } catch (...) {
  }
}

}  // namespace

bool SokuhoLineLess(const std::string& a, const std::string& b) {
  // Folds only the ASCII letters a to z, one byte at a time. Comparing as unsigned char puts bytes
  // from 0x80 up after all ASCII, whatever the sign of char on the platform.
  const auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return fold(x) < fold(y); });
}

// dayText is kept as a reference, while the folder and the writers are moved in and belong to this
// object.
TSokuhoStore::TSokuhoStore(Side side, fs::path programDir, TDayText& dayText, ColumnWriters writers)
    : side_(side), programDir_(std::move(programDir)), dayText_(dayText), writers_(std::move(writers)) {}

// ---- The current record and the dispatcher ---------------------------------------------------

void TSokuhoStore::SetRecord(std::string_view recordText) {
  recordText_.assign(recordText);
  recordKind_.assign(recordText.substr(0, 2));
  // A blank stands for a missing data kind; it matches none of the kinds the rules test for.
  dataKubun_ = recordText.size() >= 3 ? recordText[2] : ' ';
  // Reset first, so that a record too short to hold characters 4-11 does not inherit the creation
  // date of the record before it.
  makeDate_ = platform::Date{};
  if (const auto ymd = FieldBytes(recordText, 4, 11)) YmdToDate(ymd.value, makeDate_);
}

// The race handlers log their own std::exception failures and return -900, so the catch blocks
// here serve what else escapes, such as an exception out of the day files. An unhandled kind
// returns -903 without a log entry.
int TSokuhoStore::ReflectSokuhoRecord(std::string_view recordText) {
  try {
    SetRecord(recordText);
    const std::string& kind = recordKind_;
    const bool central = side_ == Side::Central;
    if (kind == "RA") return ReflectSokuhoRA();
    if (kind == "SE") return ReflectSokuhoSE();
    if (kind == "HR") return ReflectSokuhoHR();
    if (kind == "O1") return dayText_.ReflectO1Text(recordText_, makeDate_);
    if (kind == "O2") return dayText_.ReflectO2Text(recordText_, makeDate_);
    if (kind == "O3") return dayText_.ReflectO3Text(recordText_, makeDate_);
    if (kind == "O4") return dayText_.ReflectO4Text(recordText_, makeDate_);
    if (kind == "O5") return dayText_.ReflectO5Text(recordText_, makeDate_);
    if (kind == "O6") return dayText_.ReflectO6Text(recordText_, makeDate_);
    if (FindLineKind(kind) != nullptr) return AddSokuhoText();
    if (kind == "TC") return ReflectSokuhoTC();
    if (kind == "CC") return ReflectSokuhoCC();
    if (central && kind == "DM") return dayText_.ReflectDMText(recordText_);
    if (central && kind == "TM") return dayText_.ReflectTMText(recordText_);
    return kNotHandled;
  } catch (const std::exception& e) {
    LogFailure("ReflectSokuhoRecord", e.what(), Detail19());
  } catch (...) {
    LogFailure("ReflectSokuhoRecord", "unknown error", Detail19());
  }
  if (ErrorLog != nullptr) ErrorLog->AddLine(ForLog(WithoutLineEnd(recordText)));
  return kFailure;
}

// ---- Race tables -----------------------------------------------------------------------------

std::string_view TSokuhoStore::Buffer(std::size_t recordLength) const {
  // The view points into recordText_ and is good only until the next SetRecord. A record shorter
  // than the length is returned whole.
  return std::string_view(recordText_).substr(0, recordLength);
}

int TSokuhoStore::ReflectSokuhoRA() { return ReflectRace("ReflectRA", kLengthRA, false); }
int TSokuhoStore::ReflectSokuhoSE() { return ReflectRace("ReflectSE", kLengthSE, true); }

// Decides what happens to the row of one RA or SE record. Every early return leaves nothing to
// write; otherwise the cursor is in Edit or Append state and the Update method at the end must
// follow at once. That call stands outside the try block, so a failed write is logged once, under
// its own label.
int TSokuhoStore::ReflectRace(const char* label, std::size_t recordLength, bool runner) {
  try {
    // Central racing passes over the kinds it has no use for live; local racing stores them all.
    if (side_ == Side::Central && (dataKubun_ == '1' || dataKubun_ == 'B')) return kOk;
    TdmdKV& dm = DataModule();
    const std::string_view record = Buffer(recordLength);
    const std::optional<platform::Date> raceDate = RaceDate(record);
    if (!raceDate) return RefuseRecord(label, kNoRaceDate);
    const platform::Date date = *raceDate;
    const std::string course = Need(FieldAsIs(record, 20, 21), "the racecourse code (characters 20-21)");
    TKVTable& table = runner ? dm.tblSokuhoSE : dm.tblSokuhoRA;
    bool found = false;
    if (runner) {
      const int race = Need(FieldStrictNumber(record, 26, 27), "the race number (characters 26-27)");
      const int horse = Need(FieldStrictNumber(record, 29, 30), "the horse number (characters 29-30)");
      // Local racing passes over a runner without a horse number before any row is sought; central
      // racing goes on with 0 as part of the key.
      if (side_ == Side::Local && horse == 0) return kOk;
      found = table.Seek({date, course, race, horse});
    } else {
      const int race = Need(FieldNumber(record, 26, 27), "the race number (characters 26-27)");
      found = table.Seek({date, course, race});
    }
    if (found) {
      const auto stored = table.GetDate("データ作成年月日");
      // Only a strictly newer row wins: a row made on the 5th turns away a record of the 4th, but
      // one of the 5th overwrites it. A row without a date is overwritten too. The test comes
      // before the delete, so an old deletion record cannot remove a newer row.
      if (stored && *stored > makeDate_) return kStoredNewer;
      // Only kind 0 deletes here; kind 9 updates a row that exists, unlike in ReflectSokuhoHR.
      if (dataKubun_ == '0') {
        table.Delete();
        return kOk;
      }
      table.Edit();
    } else {
      // With no row stored, a record of kind 0 or 9 must not create one.
      if (dataKubun_ == '9' || dataKubun_ == '0') return kOk;
      table.Append();
    }
  } catch (const std::exception& e) {
    LogFailure(label, e.what(), Detail19());
    if (ErrorLog != nullptr) ErrorLog->AddLine(ForLog(WithoutLineEnd(recordText_)));
    return kFailure;
  }
  return runner ? UpdateSokuhoSE() : UpdateSokuhoRA();
}

// The payout counterpart of ReflectRace, with the same two stages and the same date rule, but
// without differences between central and local racing.
int TSokuhoStore::ReflectSokuhoHR() {
  try {
    TdmdKV& dm = DataModule();
    const std::string_view record = Buffer(kLengthHR);
    const std::optional<platform::Date> raceDate = RaceDate(record);
    if (!raceDate) return RefuseRecord("ReflectHR", kNoRaceDate);
    const platform::Date date = *raceDate;
    const std::string course = Need(FieldAsIs(record, 20, 21), "the racecourse code (characters 20-21)");
    const int race = Need(FieldStrictNumber(record, 26, 27), "the race number (characters 26-27)");
    TKVTable& table = dm.tblSokuhoHR;
    if (table.Seek({date, course, race})) {
      const auto stored = table.GetDate("データ作成年月日");
      if (stored && *stored > makeDate_) return kStoredNewer;
      // Stops a stored payout row from being edited or deleted on a data kind that is no digit:
      // the record fails with -900 and the row stays as it was.
      if (dataKubun_ < '0' || dataKubun_ > '9') {
        throw std::runtime_error(std::string("the data kind (character 3) \"") + ForLog({&dataKubun_, 1}) +
                                 "\" is not a number");
      }
      // For payouts kind 9 removes the stored row just as kind 0 does.
      if (dataKubun_ == '0' || dataKubun_ == '9') {
        table.Delete();
        return kOk;
      }
      table.Edit();
    } else {
      if (dataKubun_ == '9' || dataKubun_ == '0') return kOk;
      table.Append();
    }
  } catch (const std::exception& e) {
    LogFailure("ReflectHR", e.what(), Detail19());
    if (ErrorLog != nullptr) ErrorLog->AddLine(ForLog(WithoutLineEnd(recordText_)));
    return kFailure;
  }
  return UpdateSokuhoHR();
}

// Needs the cursor as ReflectRace left it, in Edit or Append state on the row to write. The null
// test matters when it is called on its own, since it does not go through DataModule.
int TSokuhoStore::UpdateSokuhoRA() {
  return dmdKV == nullptr ? kFailure : Update(dmdKV->tblSokuhoRA, writers_.RA, kLengthRA, "UpdateRA", false);
}
int TSokuhoStore::UpdateSokuhoSE() {
  return dmdKV == nullptr ? kFailure : Update(dmdKV->tblSokuhoSE, writers_.SE, kLengthSE, "UpdateSE", true);
}
int TSokuhoStore::UpdateSokuhoHR() {
  return dmdKV == nullptr ? kFailure : Update(dmdKV->tblSokuhoHR, writers_.HR, kLengthHR, "UpdateHR", false);
}

// Fills and posts the prepared row. Any failure, from the writer or from Post, cancels the pending
// edit so that the next record finds the cursor usable, and the message is saved before that
// cancel.
int TSokuhoStore::Update(platform::DbTable& row, const ColumnWriter& writer, std::size_t recordLength,
                         const char* label, bool runnerDetail) {
  std::string message;
  try {
    // An empty std::function would throw std::bad_function_call, whose text says nothing about the
    // cause; this gives the log a clear message.
    if (!writer) throw std::logic_error("the record store gave no column writer");
    writer(row, Buffer(recordLength));
    row.Post();
    return kOk;
  } catch (const std::exception& e) {
    message = e.what();
  } catch (...) {
    message = "unknown error";
  }
  CancelQuietly(row);
  std::string detail = Detail19();
  if (runnerDetail) {
    const std::string_view record = recordText_;
    // Offset 30 is character 31, so this takes characters 31-40. The size test keeps substr from
    // throwing on a short record; one of 35 characters gives the five that are there.
    const std::string_view number = record.size() > 30 ? record.substr(30, 10) : std::string_view();
    detail += "\r\n血統登録番号 = " + ForLog(number);
  }
  LogFailure(label, message, detail);
  if (ErrorLog != nullptr) ErrorLog->AddLine(ForLog(WithoutLineEnd(recordText_)));
  return kFailure;
}

// ---- Start-time and course changes -----------------------------------------------------------

int TSokuhoStore::ReflectSokuhoTC() { return ReflectChange("ReflectSokuhoTC", false); }
int TSokuhoStore::ReflectSokuhoCC() { return ReflectChange("ReflectSokuhoCC", true); }

// Corrects an existing race-detail row and never adds one: a race without a row is passed over
// with answer 0. The new values are read before the seek, so an unreadable one fails the record
// before the row is touched.
int TSokuhoStore::ReflectChange(const char* label, bool courseChange) {
  // Declared outside the try block so that the catch block can cancel an edit; it stays null when
  // the data module was missing.
  TKVTable* table = nullptr;
  try {
    TdmdKV& dm = DataModule();
    table = &dm.tblSokuhoRA;
    const std::string_view record = recordText_;
    const std::optional<platform::Date> raceDate = RaceDate(record);
    // No race can have such a date: passed over like a race without a row, but reported.
    if (!raceDate) return RefuseRecord(label, kNoRaceDate);
    const platform::Date date = *raceDate;
    const std::string course = Need(FieldAsIs(record, 20, 21), "the racecourse code (characters 20-21)");
    const int race = Need(FieldNumber(record, 26, 27), "the race number (characters 26-27)");
    if (courseChange) {
      const int distance = Need(FieldNumber(record, 36, 39), "the distance (characters 36-39)");
      const int track = Need(FieldNumber(record, 40, 41), "the track code (characters 40-41)");
      // Only a race whose details are already announced (data kind 2) takes the change.
      if (table->Seek({date, course, race}) && table->GetText("データ区分") == "2") {
        table->Edit();
        table->Set("距離", distance);
        table->Set("トラックコード", track);
        table->Post();
      }
    } else {
      const std::string startTime = Need(FieldAsIs(record, 36, 39), "the start time (characters 36-39)");
      // A start time equal to the stored one causes no write.
      if (table->Seek({date, course, race}) && table->GetText("発走時刻") != startTime) {
        table->Edit();
        table->Set("発走時刻", startTime);
        table->Post();
      }
    }
    return kOk;
  } catch (const std::exception& e) {
    if (table != nullptr) CancelQuietly(*table);
    LogFailure(label, e.what(), Detail19());
  }
  if (ErrorLog != nullptr) ErrorLog->AddLine(ForLog(WithoutLineEnd(recordText_)));
  return kFailure;
}

// ---- Live lines ------------------------------------------------------------------------------

int TSokuhoStore::AddSokuhoText() {
  try {
    const LineKind* kind = FindLineKind(recordKind_);
    if (kind == nullptr) return kFailure;
    const std::size_t width = kind->recordLength - kLineEnd.size();
    // Asks for the full width, so a shorter record fails here, while anything beyond the width is
    // dropped.
    const auto line = FieldBytes(WithoutLineEnd(recordText_), 1, width);
    // A cut record would leave a line the readers read past; a line break would split it.
    if (!line || line.value.find_first_of("\r\n") != std::string_view::npos) return kFailure;
    // Course and race name the line's file: digits only.
    const std::string_view course = FieldBytes(line.value, 20, 21).value;
    if (!IsDigits(course)) return kFailure;
    if (kind->name != "WE" && !IsDigits(FieldBytes(line.value, 26, 27).value)) return kFailure;
    // Stores a copy, because the line still points into recordText_, which the next record
    // replaces.
    sokuhoLines_.emplace_back(line.value);
    return kOk;
  } catch (...) {
    return kFailure;
  }
}

fs::path TSokuhoStore::SokuhoDayFolder(platform::Date raceDate) const {
  const int year = static_cast<int>(raceDate.year());
  // The year limits keep the folder name at exactly eight digits, month and day being padded to
  // two.
  if (!raceDate.ok() || year < 1 || year > 9999) throw std::invalid_argument("the live data date is no valid date");
  char ymd[16];
  std::snprintf(ymd, sizeof ymd, "%04d%02u%02u", year, static_cast<unsigned>(raceDate.month()),
                static_cast<unsigned>(raceDate.day()));
  return programDir_ / "Sokuho" / ymd;
}

void TSokuhoStore::BeginSokuhoText(platform::Date raceDate) {
  // Emptied before the folder is made, so lines of an earlier fetch are gone even when creating
  // the folder throws.
  sokuhoLines_.clear();
  fs::create_directories(SokuhoDayFolder(raceDate));
}

int TSokuhoStore::WriteSokuhoText(platform::Date raceDate) {
  // Must come before the deletion: a fetch that brought no lines leaves the files of the last one
  // in place.
  if (sokuhoLines_.empty()) return kNothingToWrite;
  try {
    const fs::path folder = SokuhoDayFolder(raceDate);
    fs::create_directories(folder);
    // Central and local files alike: the folder holds what the last fetch of either side gave.
    DeleteFilesInFolder(folder);
    // Being stable, the sort keeps lines that differ only in letter case in the order they
    // arrived.
    std::stable_sort(sokuhoLines_.begin(), sokuhoLines_.end(), SokuhoLineLess);

    // Each file whole, its lines in the order of the sorted buffer.
    std::vector<std::pair<std::string, std::string>> files;
    // Maps a file name to its index in files. An index survives the growth of the vector, where a
    // pointer or reference would not. Lines for WE05, WE05 and WE08 get the indexes 0, 0 and 1,
    // which makes two files.
    std::unordered_map<std::string, std::size_t> byName;
    for (const std::string& line : sokuhoLines_) {
      std::string name = LineFileName(line);
      auto [it, added] = byName.try_emplace(name, files.size());
      if (added) files.emplace_back(std::move(name), std::string());
      // Taken only after the possible emplace_back, which may move the elements.
      std::string& bytes = files[it->second].second;
      bytes += line;
      bytes += kLineEnd;
    }
    for (const auto& [name, bytes] : files) {
      // The first failed write ends the job without the pause. The old files are already deleted
      // by then, and those written so far remain.
      if (!platform::WriteFileAtomically(folder / name, bytes)) return kFailure;
    }
    PauseOneSecond();
    return kOk;
  } catch (...) {
    return kFailure;
  }
}

// ---- The live transaction --------------------------------------------------------------------

int TSokuhoStore::OpenSokuhoTables() {
  try {
    TdmdKV& dm = DataModule();
    try {
      dm.tblSokuhoRA.Open();
      // Set while the cursor is still closed, so that it opens on the index for the runner's key.
      dm.tblSokuhoSE.SetIndexName("PrimaryKey");
      dm.tblSokuhoSE.Open();
      dm.tblSokuhoHR.Open();
      dm.conSokuhoRace.BeginTrans();
      return kOk;
    } catch (...) {
      // Refused (the stored import is writing) or failed: no live write may run outside a
      // transaction, so the cursors are closed again.
      dm.tblSokuhoRA.Close();
      dm.tblSokuhoSE.Close();
      dm.tblSokuhoHR.Close();
      throw;
    }
  } catch (const std::exception& e) {
    LogFailure("OpenSokuhoTables", e.what(), "");
  } catch (...) {
    LogFailure("OpenSokuhoTables", "unknown error", "");
  }
  return kFailure;
}

int TSokuhoStore::CloseSokuhoTables(int commit) {
  if (dmdKV == nullptr) return kFailure;
  TdmdKV& dm = *dmdKV;
  dm.tblSokuhoRA.Close();
  dm.tblSokuhoSE.Close();
  dm.tblSokuhoHR.Close();
  platform::Database& connection = dm.conSokuhoRace;
  // Without a transaction there is nothing to end, so a close after a refused OpenSokuhoTables
  // answers 0, even when a commit was asked for.
  if (!connection.InTransaction()) return kOk;
  try {
    // Any value other than 1 rolls back.
    if (commit == 1) {
      connection.CommitTrans();
    } else {
      connection.RollbackTrans();
    }
    return kOk;
  } catch (const std::exception& e) {
    LogFailure("CloseSokuhoTables", e.what(), "");
  } catch (...) {
    LogFailure("CloseSokuhoTables", "unknown error", "");
  }
  try {
    // Reached only after a failed commit or rollback. A transaction left open is rolled back here;
    // whether or not that works, the answer stays -900.
    if (connection.InTransaction()) connection.RollbackTrans();
  } catch (...) {
  }
  return kFailure;
}

// ---- Log -------------------------------------------------------------------------------------

int TSokuhoStore::RefuseRecord(const char* method, const std::string& message) const {
  // The entry carries the failure code -900 although the caller gets 0, so the log and the answer
  // differ on purpose of this rule.
  LogFailure(method, message, Detail19());
  if (ErrorLog != nullptr) ErrorLog->AddLine(ForLog(WithoutLineEnd(recordText_)));
  return kOk;
}

// The first 19 characters hold the kind, the data kind, the creation date and the race date; a
// shorter record gives what it has.
std::string TSokuhoStore::Detail19() const { return ForLog(std::string_view(recordText_).substr(0, 19)); }

void TSokuhoStore::LogFailure(const char* method, const std::string& message, const std::string& detail) const {
  if (ErrorLog == nullptr) return;
  // The prefix names the record store of the side, so an entry reads, for example, "ClassTablesJV
  // - UpdateRA".
  const std::string process = std::string(side_ == Side::Central ? "ClassTablesJV - " : "ClassTablesNV - ") + method;
  ErrorLog->WriteError(kFailure, process, message, detail);
}
