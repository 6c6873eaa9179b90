#pragma once
// The vote journal, TohyoJournal.txt in the program folder: every block of a vote is written
// there and synced before it is sent, its answer once the service has answered, and its end
// once its raw vote log is written. A crash, a lost reply or a full disk at any point leaves a
// block whose fate the next start (or the next vote of its race) settles from the balance, and
// the journal tells which bets of a race were bought, refused or possibly bought, and by which
// account.
//
// The journal is a help, not the only memory of what was bought: every bought line is also in
// a raw vote log or, distributed, in the vote history, and a race whose journal lines were lost
// or damaged is marked so that nothing of it counts as not bought any more (D records).
//
// One line per step, comma-separated, digits and letters only, ended by "#" and a check of the
// line's text (eight hex digits), so that a damaged line is never read as another step:
//   O,<seq>,<I|R>,<race key>,<account set>,<masked account>,<service day>,<bought before|->,<lines>,
//     <account tag>[,<marker>]
//   A,<seq>,<answer per line>,<amount>,<code>,<raw vote log time yyyymmddhhnnss>
//   L,<seq>                      the raw vote log holds the block
//   R,<seq>,<code>               nothing bought
//   U,<seq>,<code>,<amount>      possibly bought: neither confirmed nor ruled out
//   D,<race key|race day>,<I|R|*>  lines of the race (every race of the day) were lost or
//                                  damaged: what the journal does not know bought there is
//                                  possibly bought
// The lines of a block are joined by blanks. Lines without the check (written before it
// existed) are read when every field has its exact form.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"

enum class TohyoBlockState { Open, Bought, Logged, Refused, Unknown };

struct TohyoJournalBlock {
  std::int64_t Seq = 0;
  bool Ipat = true;
  std::string RaceKey;     // yyyymmdd + course code + race number, two digits
  std::int32_t SetNo = 1;  // the IPAT account set; 1 for Rakuten
  std::string Masked;      // the account as the raw vote log shows it
  std::string AccountTag;  // tells one account from another without naming it (AccountTagOf)
  std::string Day;         // the service's day when the block was sent, yyyymmdd
  std::optional<std::int64_t> BoughtBefore;  // the day's bought amount before the block
  std::vector<std::string> Lines;
  TohyoBlockState State = TohyoBlockState::Open;
  std::string Message;  // Bought, Logged: character n '0' when line n was bought
  std::int64_t Amount = 0;
  std::int32_t Code = 0;
  std::string Stamp;  // Bought, Logged: the time of the raw vote log, yyyymmddhhnnss
  std::string Marker;  // after the raw vote log's marker: an automatic run's "_hhnnss_nnn"
};

// A race (race key, or a race day yyyymmdd for every race of it) and its channel: 'I' IPAT,
// 'R' Rakuten, '*' both.
using TohyoJournalRace = std::pair<std::string, char>;

// What a load found damaged: the lines it could not read and the races they may have been
// about (every race of today and tomorrow when no line tells), not yet marked in the file.
struct TohyoJournalDamage {
  std::size_t UnreadableLines = 0;
  bool UnreadableFile = false;  // the file is there but cannot be read at all
  std::vector<TohyoJournalRace> Races;
};

class TTohyoJournal {
 public:
  explicit TTohyoJournal(std::filesystem::path programFolder);

  // Reads the journal; the file is not changed. A line that does not read (torn, cut, a byte
  // changed) is counted in Damage with the races it may concern.
  void Load();
  const std::vector<TohyoJournalBlock>& Blocks() const { return blocks_; }
  const TohyoJournalBlock* Find(std::int64_t seq) const;
  const TohyoJournalDamage& Damage() const { return damage_; }
  // The race's lines may be bought without the journal knowing which: it is marked, or a line
  // of the last load that did not read may have been about it.
  bool Damaged(const std::string& raceKey, bool ipat) const;
  // There is something to rewrite: lines that did not read, blocks of past races that ended,
  // marks of past days.
  bool NeedsRewrite() const;
  // Rewrites the file from what was read, atomically: the races of the damaged lines marked,
  // the damaged lines themselves, the ended blocks of past races and the marks of past days
  // gone. False when it could not be written (the file stays as it was); never for a file
  // that could not be read.
  bool Rewrite();
  // Marks the race's lines as possibly bought (a D record); on disk before it answers true.
  bool MarkDamaged(const std::string& raceKeyOrDay, char channel);

  // Each step is on disk before it answers true; false when it could not be made durable.
  // Logged is the exception: it is written at once (a kill of the program keeps it) and reaches
  // the disk with the next step, since a lost one is found again from the raw vote logs.
  // A vote of several blocks may pass `durable` false for a block's answer (Answer, Refused,
  // Unknown): the line is written at once (a kill of the program keeps it) and reaches the disk
  // with the next block's Open, before that block is sent, or with Flush, which the vote calls
  // when it ends.
  bool Open(TohyoJournalBlock& block);  // gives the block its sequence number
  bool Answer(std::int64_t seq, const std::string& message, std::int64_t amount, std::int32_t code,
              const std::string& stamp, bool durable = true);
  bool Logged(std::int64_t seq);
  bool Refused(std::int64_t seq, std::int32_t code, bool durable = true);
  bool Unknown(std::int64_t seq, std::int32_t code, std::int64_t amount, bool durable = true);
  // Has every step written so far on the disk; false when that failed.
  bool Flush();

  // The day a service counts its "bought today" by: for IPAT the racing day (from 18:00 the
  // next day), for Rakuten the calendar day; yyyymmdd.
  static std::string ServiceDay(bool ipat, platform::DateTime now);
  // A short digest of an account's ID: blocks of one account are told from another's without
  // the journal holding the ID.
  static std::string AccountTagOf(const std::string& id);
  // The race key of a vote line of the race date.
  static std::string RaceKeyOf(const std::string& line, platform::Date raceDate);

  std::filesystem::path Path() const { return path_; }

 private:
  bool Append(const std::string& record, bool durable = true);
  TohyoJournalBlock* Mutable(std::int64_t seq);
  bool Read(const std::string& record);
  void Unreadable(const std::string& line);

  std::filesystem::path path_;
  std::vector<TohyoJournalBlock> blocks_;
  std::vector<TohyoJournalRace> marks_;  // D records
  TohyoJournalDamage damage_;
  std::int64_t lastSeq_ = 0;
  bool unflushed_ = false;  // steps written since the last flush to disk
};
