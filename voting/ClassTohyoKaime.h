#pragma once
// The bets to be bought for one race, with their running totals, plus the two work arrays of
// voting: the merged vote lines of the automatic run and the results of the vote calls. The
// block-wise votes of the race card send the lines in blocks of 50 and log every accepted bet
// in a raw vote log (TohyoLog/ipat<yymmddhhnnss>.log, TohyoLog/nar<yymmddhhnnss>.log).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"

// One bet.
struct _TohyoKaimeInfo {
  std::uint8_t BakenShubetsu = 0;  // 1 単勝 .. 8 ３連単
  std::uint8_t Uma1 = 0;
  std::uint8_t Uma2 = 0;
  std::uint8_t Uma3 = 0;
  std::int32_t Kuchisu = 0;  // 100-yen units
  std::int32_t Kingaku = 0;  // yen
};

// One vote call.
struct _TohyoKekkaWork {
  std::int32_t Code = 0;
  std::int32_t KonyuKingaku = 0;
  std::int32_t KonyuKanouKensu = 0;
  std::int32_t Yobi = 0;
  std::int32_t Gendogaku = 0;
  std::string Message;  // character n: status of line n of the block, '0' accepted
};

class TTohyoKaime {
 public:
  static constexpr std::int32_t kMaxKaime = 5000;
  static constexpr std::size_t kBlockLines = 50;
  static constexpr std::int32_t kIpatBlocks = 54;
  static constexpr std::int32_t kRakutenBlocks = 60;
  // AddKaime on a full table; a merge that found no free element.
  static constexpr std::int32_t kTableFull = -906;
  // A vote refused before anything was sent (no line of at least one unit).
  static constexpr std::int32_t kNoValidKaime = -900;

  std::vector<_TohyoKekkaWork> TohyoKekka;
  std::array<_TohyoKaimeInfo, kMaxKaime + 1> Kaime{};  // the last slot is never written
  std::int32_t KaimeCount = 0;
  std::int64_t TotalKingaku = 0;
  double TotalTekichuRitsu = 0;
  double TotalKitaichi = 0;
  std::vector<std::string> MergeKaime;  // an empty string ends the used part
  // Lines the merge had to drop since InitMergeKaime because MergeKaime was full; a race with
  // any is not to be voted, its bets would be bought only in part.
  std::int32_t MergeDropCount = 0;

  void Clear();
  // 0, or kTableFull when 5,000 bets are held already (nothing changes then).
  std::int32_t AddKaime(std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2, std::uint8_t uma3,
                        std::int32_t kingaku, double tekichuRitsu);
  std::int32_t AddKitaichi(std::int32_t kingaku, double tekichuRitsu, double odds);
  void InitMergeKaime(std::int32_t n);
  void SetResultCount(std::int32_t n);

  // Adds one single-combination line to MergeKaime, joining it to a formation line of the same
  // bet type, fixed horses and units where the combination is new there. 0 when placed or
  // merged; kTableFull when MergeKaime had no free element (counted in MergeDropCount and
  // logged); -900 for a bet type the layout does not merge (the line is dropped).
  std::int32_t MergeKaimeJRA(const std::string& line);
  std::int32_t MergeKaimeNAR(const std::string& line);

  // The race card's votes: the lines up to the first empty one, in blocks of 50, with the
  // selected account (for IPAT, the set IpatSetNo names when it names one). A block that
  // bought nothing ends the vote (unless GoOnAfterRefusal); the results stay in TohyoKekka, one
  // element per block (the last attempt of each), and what the vote bought, what was refused
  // and why, what was not sent and what is uncertain in TohyoOutcome. Before anything is sent,
  // a broken off vote of the race is settled, and bets that account bought or possibly bought
  // before (by the journal, the raw vote logs and the vote history together) are sent again
  // only when the user says yes.
  void ExecIpatTohyo(const std::vector<std::string>& lines, platform::Date raceDate);
  void ExecRakutenTohyo(const std::vector<std::string>& lines, platform::Date raceDate);
  // Append the accepted lines of block `blockNo` to a raw vote log.
  void WriteIpatLog(std::uint8_t blockNo, const std::vector<std::string>& lines, platform::Date raceDate);
  void WriteNARLog(std::uint8_t blockNo, const std::vector<std::string>& lines, platform::Date raceDate);

  // The outcome of the last vote as the user is to read it; empty when nothing was tried.
  std::string TohyoOutcome;
  // The last vote bought every line it was given: nothing refused, left unsent or uncertain.
  bool TohyoOutcomeAllBought = false;
  // Of the last vote: lines left out because the account bought them before, lines left out
  // because they may have been bought (a reply never confirmed, a damaged vote journal), and
  // what the lines cost whose own block this vote left possibly bought.
  std::int64_t TohyoLeftOutBought = 0;
  std::int64_t TohyoLeftOutUncertain = 0;
  std::int64_t TohyoUncertainYen = 0;

  // The automatic run's way with a block that bought nothing for certain: sent again up to
  // BlockRetryCount times, with a wait of BlockRetryWaitSeconds after every such answer, then
  // the vote goes on with the next block; an answer whose reason says the account can buy no
  // more (EndsAccountVote) ends the vote at once, and nothing is sent once SendUntil has come.
  // Off (the race card): the first block that bought nothing ends the vote.
  bool GoOnAfterRefusal = false;
  int BlockRetryCount = 0;
  int BlockRetryWaitSeconds = 0;
  std::optional<platform::DateTime> SendUntil;
  // Told of every such answer before the wait: the block (from 0), the code, whether the block
  // goes again, and whether it was the Rakuten login that failed.
  std::function<void(std::size_t block, std::int32_t code, bool again, bool login)> OnRefused;
  // Called at the named points of every block: "sent" (the service answered, nothing of the
  // answer is recorded yet), "answered" (the answer is in the vote journal, its raw vote log
  // not written yet) and "logged" (the raw vote log is written, the journal does not say so
  // yet). Tests stop the vote there as a crash would.
  std::function<void(const std::string& point)> StopAt;
  // An unattended vote (the automatic run): no question and no box. Bets bought or possibly
  // bought for the race before are never sent again, and what a settled broken-off vote says
  // goes to the front of TohyoOutcome.
  bool Unattended = false;
  // The IPAT account set (1..5) an IPAT vote buys with, its codes taken from that set whether
  // it is marked in use or not (an automatic-betting condition names its own account); 0 the
  // set marked in use (the race card). A vote of a named set leaves out what that set's account
  // bought or possibly bought for the race before; another account's purchases are its own.
  int IpatSetNo = 0;
  // Appended to the marker of the raw vote log's records: an automatic run's start time and
  // vote sequence number ("_hhnnss_nnn"), by which the run finds its own bets again.
  std::string LogMarker;

 private:
  enum class Channel { Ipat, Rakuten };
  std::string settledText_;  // an unattended vote's settled broken-off vote, with its line end
  std::int32_t Merge(const std::string& line, Channel channel);
  void Vote(bool ipat, const std::vector<std::string>& lines, platform::Date raceDate);
  // The lines of the vote less the bets the vote's account bought (or possibly bought) for the
  // race before, unless the user wants them again; TohyoLeftOut* count those left out.
  std::vector<std::string> LinesToSend(bool ipat, const std::vector<std::string>& used, platform::Date raceDate);
  void WriteVoteLog(Channel channel, std::uint8_t blockNo, const std::vector<std::string>& lines,
                    platform::Date raceDate);
};

// Settles the blocks of the vote journal whose end the program never saw (of one race, or of
// every race when `raceKey` is empty): from the balance, bought (and logged), not bought, or
// possibly bought; a bought block whose raw vote log is in neither the raw vote logs nor the
// vote history gets it, once. First the journal is checked: lines that do not read, and bought
// lines of the raw vote logs and the vote history that it lacks (a deleted or cut journal),
// mark their races as possibly bought. Answers what the user is to be told (the damage once,
// and what was rebuilt), empty when there was nothing to settle.
std::string SettleTohyoJournal(const std::string& raceKey = {});

// A refusal whose reason ends an account's automatic vote: IPAT, the fifth of seven digits is
// 8; Rakuten, the third of five is 8, except -17898 (no answer), which is tried again.
bool EndsAccountVote(std::int32_t code, bool ipat);

// The lines of block `blockNo` (50 per block), ending at the first empty line of `lines`.
std::vector<std::string> TohyoBlockLines(const std::vector<std::string>& lines, std::size_t blockNo);
