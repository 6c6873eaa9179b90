#pragma once
// The live (速報) part of a record store: where the live records of race day go.
//
//   RA, SE, HR   into the race tables of race.mdb through the data module's live connection
//                (dmdKV->conSokuhoRace, cursors tblSokuhoRA/SE/HR), under the live rule, inside
//                the live transaction that OpenSokuhoTables begins and CloseSokuhoTables ends;
//   TC, CC       correct the start time or the distance and track of a race-detail row (same
//                cursor and transaction);
//   WH WE AV JC  collected in memory and written, per course (WE) or per race, into the live
//                day folder <program folder>/Sokuho/<yyyymmdd>/ by WriteSokuhoText;
//   O1-O6 DM TM  handed to the store's day files (TDayText); DM and TM central racing only.
//
// Both record stores (TJVTables, TNVTables) own one and forward to it, so this exists once:
//
//   class TJVTables {
//     TDayText dayText_{Config->DatabaseDir, TDayText::Side::Central};
//     TSokuhoStore sokuho_{TSokuhoStore::Side::Central, Config->ProgramDir, dayText_,
//                          {.RA = [this](platform::DbTable& row, std::string_view rec) { WriteRAColumns(row, rec); },
//                           .SE = ..., .HR = ...}};
//    public:
//     int ReflectSokuhoRecord(std::string_view text) { return sokuho_.ReflectSokuhoRecord(text); }
//     int OpenSokuhoTables() { return sokuho_.OpenSokuhoTables(); }
//     int CloseSokuhoTables(int commit) { return sokuho_.CloseSokuhoTables(commit); }
//     void BeginSokuhoText(platform::Date d) { sokuho_.BeginSokuhoText(d); }
//     int WriteSokuhoText(platform::Date d) { return sokuho_.WriteSokuhoText(d); }
//     ...
//   };
//
// and in the stored dispatcher (ReflectRecord), for the kinds WH, WE, AV, JC, TC and CC:
//
//     return sokuho_.ReflectSokuhoRecord(RecordText);   // routes them exactly as listed above
//
// Column writers: the live tables take exactly the columns, conversions and null rules of the
// store's own UpdateRA / UpdateSE / UpdateHR, so the store hands those column writers in. Each
// writes every column of its kind from `record` into `row`, which is in Append or Edit state,
// and neither posts nor catches: a failure (a strict number that is no number, a field outside
// the record, a database error) is thrown as a std::exception, whose message goes to the log.
// `record` is the record as delivered, cut to the kind's length (RA 1272, SE 555, HR 719) when
// longer; it may be shorter when the record was cut short. The local store passes its local
// writers (the SE load weight in hexadecimal and so on); central and local differ in nothing
// else here but the rules of the Side below.
//
// A live record whose race date (characters 12-19) is no date belongs to no race: RA, SE, HR,
// TC and CC refuse it alone, with an error entry and the record in the log, and answer 0, so
// that one broken record does not roll back the whole fetch.
//
// Answers: 0 done; -900 failure; -902 nothing to write (WriteSokuhoText); -903 a record kind
// that has no live handler; -907 the stored row is newer (no failure: the read loop goes on).
// Failures of the handlers are logged in the global ErrorLog (when there is one) under
// "ClassTablesJV - " or "ClassTablesNV - " and the method's name, as the record stores log.
//
// The live transaction. OpenSokuhoTables opens the three cursors and begins the transaction on
// conSokuhoRace. While the stored import holds a transaction on conRace the begin is refused at
// once: OpenSokuhoTables then answers -900 with a log entry, leaves the cursors closed (every
// live write of that fetch then answers -900 without touching a row) and never waits for or
// joins the other transaction; the fetch is simply made again later. Nothing here lets window
// messages through between the begin and the end of the live transaction.
//
// Paths: the live day folder is named only by the date the fetch was asked for, and a file in
// it by the record kind, the racecourse code and the race number, each checked to be digits
// before it becomes part of a name; a record that fails the check is refused (-900).
//
// Everything runs on the user-interface thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "import/ClassDayText.h"
#include "platform/Clock.h"
#include "platform/DatabaseTable.h"

// The order of the lines in a live file, and of the list its readers keep: ascending order of
// the whole line, letter case not counted.
bool SokuhoLineLess(const std::string& a, const std::string& b);

class TSokuhoStore {
 public:
  using Side = TDayText::Side;

  // Writes every column of one record kind into `row` (in Append or Edit state); no Post.
  using ColumnWriter = std::function<void(platform::DbTable& row, std::string_view record)>;
  struct ColumnWriters {
    ColumnWriter RA;  // レース詳細
    ColumnWriter SE;  // 馬毎レース情報
    ColumnWriter HR;  // 払戻
  };

  // `programDir` is the program folder (Config->ProgramDir); `dayText` the owning store's day
  // files, which must outlive this object. The writers must be set for RA, SE and HR.
  TSokuhoStore(Side side, std::filesystem::path programDir, TDayText& dayText, ColumnWriters writers);
  TSokuhoStore(const TSokuhoStore&) = delete;
  TSokuhoStore& operator=(const TSokuhoStore&) = delete;

  // The live dispatcher: makes the text the current record (SetRecord) and calls the handler of
  // its kind (characters 1-2): RA, SE, HR, O1-O6, WH/WE/AV/JC (AddSokuhoText), TC, CC, and for
  // central racing DM and TM. Any other kind answers -903 (local racing: DM, TM and OA too).
  int ReflectSokuhoRecord(std::string_view recordText);

  // The current record: its text as delivered, its kind (characters 1-2), data kind (3) and
  // creation date (4-11; Date{} when they are no date, so that it is older than any stored
  // row). The handlers below work on it.
  void SetRecord(std::string_view recordText);
  const std::string& RecordText() const { return recordText_; }
  const std::string& RecordKind() const { return recordKind_; }
  platform::Date MakeDate() const { return makeDate_; }

  // The live rule on the race tables: 0, -907 or -900.
  int ReflectSokuhoRA();
  int ReflectSokuhoSE();
  int ReflectSokuhoHR();
  // The row the rule put into Edit or Append state, written by the column writer and posted:
  // 0 or -900 (logged under UpdateRA, UpdateSE, UpdateHR).
  int UpdateSokuhoRA();
  int UpdateSokuhoSE();
  int UpdateSokuhoHR();

  // A start-time change (TC) or course change (CC) of the race-detail row: 0 or -900.
  int ReflectSokuhoTC();
  int ReflectSokuhoCC();

  // Live lines. AddSokuhoText appends the current WH, WE, AV or JC record without its closing
  // CR LF to the line buffer: 0, or -900 (nothing logged) when the record is shorter than its
  // kind's line, holds a line break, or its racecourse code or race number is not digits.
  int AddSokuhoText();
  // Empties the line buffer and creates the live day folder of the date when it is missing.
  // Throws (std::invalid_argument for a date that is not valid, std::filesystem's error when
  // the folder cannot be made).
  void BeginSokuhoText(platform::Date raceDate);
  // Replaces the files of the live day folder of the date by the buffered lines (one file per
  // course for WE, per race for WH, AV and JC; lines in case-blind ascending order), each file
  // written whole through a temporary file, then waits one second without letting messages
  // through. 0 written; -902 the buffer is empty and nothing was touched; -900 failure (nothing
  // logged; the folder may then hold part of the day's files). The buffer is kept.
  int WriteSokuhoText(platform::Date raceDate);
  const std::vector<std::string>& SokuhoLines() const { return sokuhoLines_; }

  // The live transaction around one fetch (see the top of this file). OpenSokuhoTables: 0, or
  // -900 with the cursors closed and no transaction. CloseSokuhoTables closes the cursors, then
  // commits when `commit` is 1 and rolls back otherwise: 0, or -900 when the commit failed (the
  // transaction is then rolled back). Both log their failures.
  int OpenSokuhoTables();
  int CloseSokuhoTables(int commit);

  // <program folder>/Sokuho/<yyyymmdd>. Throws std::invalid_argument for a date that is not
  // valid or not of four-digit year.
  std::filesystem::path SokuhoDayFolder(platform::Date raceDate) const;

 private:
  int ReflectRace(const char* label, std::size_t recordLength, bool runner);
  int Update(platform::DbTable& row, const ColumnWriter& writer, std::size_t recordLength, const char* label,
             bool runnerDetail);
  int ReflectChange(const char* label, bool courseChange);
  std::string_view Buffer(std::size_t recordLength) const;
  void LogFailure(const char* method, const std::string& message, const std::string& detail) const;
  // A record that can belong to no race (its race date is no date): logged like a failure
  // under `method`, with the record, but answered 0, so that the fetch keeps the records
  // before and after it.
  int RefuseRecord(const char* method, const std::string& message) const;
  std::string Detail19() const;

  Side side_;
  std::filesystem::path programDir_;
  TDayText& dayText_;
  ColumnWriters writers_;

  std::string recordText_;
  std::string recordKind_;
  char dataKubun_ = ' ';
  platform::Date makeDate_{};

  std::vector<std::string> sokuhoLines_;
};
