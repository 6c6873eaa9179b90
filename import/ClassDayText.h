#pragma once
// Day files of odds and data-mining records: one text file per record kind and race date,
// <database folder>/<JRA|NAR>/<kind>/<yyyy>/<mmdd>.DAT, holding at most one line per race, each
// line the raw record (Shift-JIS bytes) without its closing CR LF.
//
// The central and the local record store each own one of these and forward their day-file
// writers to it, so the merge exists once. The caller keeps the order
//   ClearDayText, one writer call per record, SaveDayText
// and records of one file normally arrive together: one file is loaded at a time, read when its
// first record arrives and written back (whole, through a temporary file) when a record of
// another file arrives or the run ends. Nothing is written per record.
//
// Bulk runs (DeferSync) keep the day files they have touched in memory instead, so that a day
// file that several stored files reach is read once and written once: a save then only marks
// the lines as saved, and the files are written when they are pushed out of the bounded set
// (least recently used first) or at the run's commit point (SyncDayText), and by the
// destructor as a last resort. The commit point makes all of them durable with one or two syncs
// of the file system, however many files the run wrote.
//
// Writers answer 0 when the record was merged or lost against the stored line, -900 on failure
// (the failure is logged in the global ErrorLog under the store's label, "ClassTablesJV - " or
// "ClassTablesNV - " followed by the writer's name, with the record's first 19 characters and
// the whole record). A record fails, before anything is touched, when
// - it is shorter than its kind's line (the record length less its CR LF): the readers rely on
//   every line carrying the whole layout, so a cut record never reaches a file;
// - its meeting date (characters 12-19) is not the digits of a valid date: the date names the
//   file, and only a checked date may become part of a path.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/Clock.h"
#include "platform/DeferredReplace.h"

class TDayText {
 public:
  enum class Side { Central, Local };

  // `databaseDir` is the database folder ("/"-separated, normally ending in "/"); the side
  // chooses the "JRA" or "NAR" folder, the log label and the order of local O6 files.
  TDayText(std::string databaseDir, Side side);
  TDayText(const TDayText&) = delete;
  TDayText& operator=(const TDayText&) = delete;
  // Writes and flushes what a bulk run has saved and not yet written; a failure is logged.
  ~TDayText();

  // Each merges one record of its kind into the day file of the record's race date, in memory.
  // `recordText` is the record as delivered (its CR LF included or not); `makeDate` is its
  // creation date as the dispatcher read it, which decides against a stored line of the same
  // race (odds kinds).
  int ReflectO1Text(std::string_view recordText, platform::Date makeDate);
  int ReflectO2Text(std::string_view recordText, platform::Date makeDate);
  int ReflectO3Text(std::string_view recordText, platform::Date makeDate);
  int ReflectO4Text(std::string_view recordText, platform::Date makeDate);
  int ReflectO5Text(std::string_view recordText, platform::Date makeDate);
  int ReflectO6Text(std::string_view recordText, platform::Date makeDate);
  // Local racing only.
  int ReflectOAText(std::string_view recordText, platform::Date makeDate);
  // The same, taking the record's bytes: a stored line is made of them without a copy (a
  // trifecta record is 83 KB). The string is left empty when the record was merged.
  int ReflectO1Text(std::string&& recordText, platform::Date makeDate);
  int ReflectO2Text(std::string&& recordText, platform::Date makeDate);
  int ReflectO3Text(std::string&& recordText, platform::Date makeDate);
  int ReflectO4Text(std::string&& recordText, platform::Date makeDate);
  int ReflectO5Text(std::string&& recordText, platform::Date makeDate);
  int ReflectO6Text(std::string&& recordText, platform::Date makeDate);
  int ReflectOAText(std::string&& recordText, platform::Date makeDate);
  // Central racing only. The data kind (character 3) decides against a stored line; the
  // creation date plays no part.
  int ReflectDMText(std::string_view recordText);
  int ReflectTMText(std::string_view recordText);

  // Forgets the loaded day file and the merges since it was last saved or loaded.
  void ClearDayText();
  // Writes the lines to the loaded day file, replacing it whole, when a file is loaded and at
  // least one line is held; otherwise does nothing. Throws std::runtime_error when the file
  // cannot be written; the lines and the loaded file then stay, so a later save can retry.
  // The file is on disk when it returns, unless syncing is deferred (below).
  void SaveDayText();

  // Bulk runs: with `deferred` set, saved lines stay in memory (at most kHeldBytes of lines in
  // kHeldFiles files) and reach their files when pushed out or at SyncDayText. A day file that
  // nothing has counted as done yet (new, empty, or written since the last sync) is then
  // written without flushing it to disk; the caller makes it durable with SyncDayText before
  // anything counts it as done. A day file holding lines from before stays as it is until the
  // commit point: its new lines wait, unflushed, in a temporary file beside it (which this
  // store reads in its place meanwhile), and SyncDayText puts it in the file's place only once
  // it is on disk, so that a power loss can never cost lines a finished run had stored. A day
  // file that does not exist yet is first made when its lines are written. Lines still held or
  // pending when deferral is turned off stay so until the next SyncDayText.
  void DeferSync(bool deferred);
  // The commit point: writes every saved line still held in memory; flushes the day files
  // written without a flush, the waiting temporaries and everything else written to their file
  // system before (the databases' journals included, when they live there) with one sync; puts
  // the waiting temporaries in their files' places and, when there were any, syncs once more;
  // and lets go of the held files. Throws std::runtime_error on failure; what was not written,
  // flushed or put in place then stays pending.
  void SyncDayText();
  // Day files whose saved lines are not on disk for good yet: held in memory unwritten, written
  // since the last sync without a flush, or waiting in a temporary.
  std::size_t PendingSync() const;

  // Bounds of the day files a bulk run holds in memory.
  static constexpr std::size_t kHeldBytes = std::size_t{8} << 20;
  static constexpr std::size_t kHeldFiles = 512;
  // Bounds of the temporaries waiting for the commit point, which take room on the disk beside
  // their files: past either, the waiting files are put in place at once, as SyncDayText does.
  static constexpr std::size_t kWaitingFiles = 1000;
  static constexpr std::uintmax_t kWaitingBytes = std::uintmax_t{1} << 30;

 private:
  enum class Rule {
    Odds,      // later creation date, then later announcement time, replaces the stored line
    DataKind,  // greater data kind replaces the stored line
  };
  struct Kind {
    std::string_view name;     // record kind, also the name of the kind's folder
    std::size_t recordLength;  // closing CR LF included
    Rule rule;
    std::string_view writer;   // the writer's name in log entries
  };
  static const Kind kO1, kO2, kO3, kO4, kO5, kO6, kOA, kDM, kTM;

  // `owned`, when given, holds the record's bytes and gives them to its line.
  int Reflect(const Kind& kind, std::string_view recordText, platform::Date makeDate, std::string* owned = nullptr);
  void Merge(const Kind& kind, std::string_view recordText, platform::Date makeDate, std::string* owned);
  std::filesystem::path DayFilePath(const Kind& kind, std::string_view recordText) const;
  void LoadDayFile(const std::filesystem::path& path);
  // Puts the loaded file's lines, without their unsaved merges, among the held files (bulk
  // runs, or saved lines not yet written) or drops them; nothing is loaded afterwards.
  void UnloadDayFile();
  // The merges since the last save or load, undone newest first.
  void UndoMerges();
  // Writes lines to the file of `key`: unflushed when deferral allows it (then the file is
  // pending), to a waiting temporary when the file holds lines from before, else flushed.
  // Throws std::runtime_error.
  void WriteLines(const std::string& key, const std::vector<std::string>& lines, bool heldLines);
  // The sync of the commit point: the pending files and the waiting temporaries on disk, and
  // the temporaries in their places. Throws std::runtime_error.
  void SyncWritten();
  // Writes every held file whose saved lines are not written yet, and the loaded one.
  void WriteHeld();
  // Writes and lets go of the least recently used held files while over the bounds.
  void PushOutHeld();
  void LogFailure(const Kind& kind, const std::string& message, std::string_view recordText) const;

  std::filesystem::path databaseDir_;
  Side side_;
  std::filesystem::path currentPath_;  // the file the record in hand belongs to
  std::filesystem::path loadedPath_;   // the file whose lines are held; empty when none
  std::vector<std::string> lines_;
  bool loadedHeldLines_ = false;  // the loaded file had lines when it was read
  bool loadedUnwritten_ = false;  // the loaded file's saved lines are not written yet
  // One step back of a merge: a line inserted at `index` (no `old`), or replaced there.
  struct Undo {
    std::size_t index;
    std::optional<std::string> old;
  };
  std::vector<Undo> undo_;
  bool deferSync_ = false;
  std::unordered_set<std::string> pending_;  // written without a flush since the last sync
  platform::DeferredReplacements waiting_;   // new lines of files that held lines from before

  // Day files a bulk run holds in memory, by path; the loaded file is never among them.
  struct Held {
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    bool heldLines = false;  // the file had lines when it was read
    bool unwritten = false;  // saved here, not yet written to the file
    std::list<std::string>::iterator use;
  };
  std::unordered_map<std::string, Held> held_;
  std::list<std::string> uses_;  // paths of the held files, most recently used first
  std::size_t heldBytes_ = 0;
  std::size_t heldUnwritten_ = 0;
};
