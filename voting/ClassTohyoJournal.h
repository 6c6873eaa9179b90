#pragma once
// The vote journal, TohyoJournal.txt in the program folder: every block of a vote is written
// there and synced before it is sent, its answer once the service has answered, and its end
// once its raw vote log is written. A crash, a lost reply or a full disk at any point leaves a
// block whose fate the next start (or the next vote of its race) settles from the balance, and
// the journal tells which bets of a race were bought, refused or possibly bought.
//
// One line per step, comma-separated, digits and letters only:
//   O,<seq>,<I|R>,<race key>,<account set>,<masked account>,<service day>,<bought before|->,<lines>,
//     <account tag>
//   A,<seq>,<answer per line>,<amount>,<code>,<raw vote log time yyyymmddhhnnss>
//   L,<seq>                      the raw vote log holds the block
//   R,<seq>,<code>               nothing bought
//   U,<seq>,<code>,<amount>      possibly bought: neither confirmed nor ruled out
// The lines of a block are joined by blanks.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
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

class TTohyoJournal {
 public:
  explicit TTohyoJournal(std::filesystem::path programFolder);

  // Reads the journal. Blocks of races before today that have ended are dropped from the file;
  // a line that does not read is skipped.
  void Load();
  const std::vector<TohyoJournalBlock>& Blocks() const { return blocks_; }
  const TohyoJournalBlock* Find(std::int64_t seq) const;

  // Each step is on disk before it answers true; false when it could not be made durable.
  bool Open(TohyoJournalBlock& block);  // gives the block its sequence number
  bool Answer(std::int64_t seq, const std::string& message, std::int64_t amount, std::int32_t code,
              const std::string& stamp);
  bool Logged(std::int64_t seq);
  bool Refused(std::int64_t seq, std::int32_t code);
  bool Unknown(std::int64_t seq, std::int32_t code, std::int64_t amount);

  // The day a service counts its "bought today" by: for IPAT the racing day (from 18:00 the
  // next day), for Rakuten the calendar day; yyyymmdd.
  static std::string ServiceDay(bool ipat, platform::DateTime now);
  // A short digest of an account's ID: blocks of one account are told from another's without
  // the journal holding the ID.
  static std::string AccountTagOf(const std::string& id);
  // A vote line without its units: the same bet whatever its stake.
  static std::string BetOf(const std::string& line);
  // The race key of a vote line of the race date.
  static std::string RaceKeyOf(const std::string& line, platform::Date raceDate);

  std::filesystem::path Path() const { return path_; }

 private:
  bool Append(const std::string& record);
  TohyoJournalBlock* Mutable(std::int64_t seq);

  std::filesystem::path path_;
  std::vector<TohyoJournalBlock> blocks_;
  std::int64_t lastSeq_ = 0;
};
