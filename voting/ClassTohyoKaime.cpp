// The vote table, the merging of vote lines and the race card's block-wise votes with their raw
// vote logs.
//
// A vote is never sent twice. Every block goes through the vote journal (ClassTohyoJournal):
// written before it is sent, answered, logged. When a block's answer says nothing was bought
// but carries an error code, the reply may have been lost after the service took the bets: the
// day's bought amount is asked again and compared with the amount before the block. Grown by
// the block's amount, the block counts as bought and is logged; grown by less, the vote stops
// and the block stays "possibly bought"; not grown, the block was refused. A block the program
// never saw the end of (a crash, a full disk) is settled the same way before anything more goes
// to its race. Nothing is ever resent blind: a bet the account bought or possibly bought before
// is sent again only on the user's yes. What was bought is what the journal, the raw vote logs
// and the vote history say together, so that a journal deleted, cut or damaged never makes a
// bought bet look new.

#include "voting/ClassTohyoKaime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>

#include "voting/ClassTohyoJournal.h"
#include "voting/UnitIpatUtility.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "core/ProcessFormats.h"
#include "core/UnitGeneral.h"
#include "core/UnitGeneralCodes.h"
#include "import/UnitNVLinkRakuten.h"
#include "platform/AtomicFile.h"
#include "platform/BettingService.h"
#include "platform/DialogService.h"
#include "platform/PracticeBetting.h"

namespace fs = std::filesystem;

namespace {

// Error entries of a vote go to the log without a box; the flag comes back however the vote
// ends.
class QuietErrors {
 public:
  QuietErrors() {
    if (ErrorLog != nullptr) ErrorLog->SetShowDialog(0);
  }
  ~QuietErrors() {
    if (ErrorLog != nullptr) ErrorLog->SetShowDialog(1);
  }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;
};

void WriteErrorQuiet(std::int32_t code, const std::string& process, const std::string& content = {}) {
  if (ErrorLog != nullptr) ErrorLog->WriteErrorQuiet(code, process, content, "");
}

void LogLine(const std::string& text) {
  if (ErrorLog != nullptr) ErrorLog->AddLine(text);
}

std::int32_t ClampYen(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

bool IsUsedElement(const std::string& e) {
  const std::size_t n = std::min<std::size_t>(e.size(), 7);
  for (std::size_t i = 0; i < n; ++i) {
    if (e[i] != ' ') return true;
  }
  return false;
}

// The number of the one horse set in a bitmap (the first 18 characters count); 0 when none.
int FlagHorse(std::string_view flag) {
  const std::string list = UmaFlagsToList(flag);
  return list.empty() ? 0 : std::stoi(list);  // a single-combination line has one
}

// Where the parts of a vote line lie (0-based) for the merge and the logs.
struct Layout {
  std::size_t length;
  std::size_t typePos;     // bet type
  std::size_t methodPos;   // method code
  std::size_t flagLength;  // one place
  std::size_t firstFlag;   // offset of the first place
  std::size_t unitsPos;    // five digits
  std::size_t multiPos;    // マルチ flag
};
constexpr Layout kIpat{kIpatLineLength, 10, 9, kIpatFlagLength, 11, 65, 71};
constexpr Layout kRakuten{kRakutenLineLength, 9, 10, kRakutenFlagLength, 11, 83, 89};

std::size_t FlagPos(const Layout& l, int place) { return l.firstFlag + l.flagLength * static_cast<std::size_t>(place); }

// What a block costs when every line of it that can be bought is: each line's combinations
// times its units, with the status a service answers for each line ('0' for a line it can buy,
// '1' for a line without units or combinations, which no service buys). Nullopt when a line
// cannot be read at all.
struct BlockCost {
  std::int64_t amount = 0;
  std::string message;
};
std::optional<BlockCost> CostOf(const std::vector<std::string>& block, const Layout& l) {
  const platform::Date today = platform::Clock::Today();
  BlockCost cost;
  for (const std::string& line : block) {
    const auto ticket = l.length == kIpatLineLength ? platform::practice::ReadIpatLine(line, today)
                                                    : platform::practice::ReadRakutenLine(line, today);
    if (!ticket) return std::nullopt;
    const auto combinations = static_cast<std::int64_t>(platform::practice::ExpandTicket(*ticket).size());
    const std::int64_t yen = combinations * ticket->units * 100;
    cost.amount += yen;
    cost.message += yen > 0 ? '0' : '1';
  }
  return cost;
}

bool HasValidLine(const std::vector<std::string>& block, const Layout& l) {
  for (const std::string& line : block) {
    const std::int32_t units = l.length == kIpatLineLength ? IpatLineKuchisu(line) : RakutenLineKuchisu(line);
    if (units >= 1) return true;
  }
  return false;
}

std::string Joined(const std::vector<std::string>& block) {
  std::string text;
  for (const std::string& line : block) text += line;
  return text;
}

// The lines of the list up to its first empty one; lines beyond the blocks a vote can send are
// noted in the log, never dropped silently.
std::vector<std::string> UsedLines(const std::vector<std::string>& lines, std::int32_t blocks,
                                   const std::string& process) {
  std::vector<std::string> used;
  for (const std::string& line : lines) {
    if (line.empty()) break;
    used.push_back(line);
  }
  const std::size_t cap = static_cast<std::size_t>(blocks) * TTohyoKaime::kBlockLines;
  if (used.size() > cap) {
    WriteErrorQuiet(-900, process, "買い目が多すぎるため " + std::to_string(used.size() - cap) + " 件は送信しません");
    used.resize(cap);
  }
  return used;
}

void RefuseEmptyVote(_TohyoKekkaWork& result, const std::string& process) {
  result.Code = TTohyoKaime::kNoValidKaime;
  WriteErrorQuiet(result.Code, process, "有効な買い目がありません");
  platform::ShowWarning("有効な買い目がありません");
}

// The day's bought amount of the account of `codes` as the service answers it; nullopt when
// the balance call fails.
std::optional<std::int64_t> IpatBoughtToday(const platform::IpatCodes& codes, platform::BetBalance& out) {
  platform::BettingService* service = platform::CurrentBettingService();
  if (service == nullptr || Config == nullptr) return std::nullopt;
  if (service->IPATDLLGetZandaka(codes, out) != 0) return std::nullopt;
  return out.KonyuKingaku;
}

// The account set number an IPAT vote records: the set it names, or the one marked in use.
std::int32_t IpatSetNoOf(int ipatSetNo) { return ipatSetNo != 0 ? ipatSetNo : Config->SelectedIpatSetNo; }

// The raw vote log's account: the first three characters of the INET-ID.
std::string MaskedIpat(const platform::IpatCodes& codes) { return codes.InetId.substr(0, 3) + "*****"; }

// While the vote's login is held: the balance call of the service itself, which keeps it.
std::optional<std::int64_t> RakutenBoughtToday(platform::BetBalance& out) {
  platform::BettingService* service = platform::CurrentBettingService();
  if (service == nullptr || Config == nullptr) return std::nullopt;
  if (service->RakutenBalance(out, Config->SelectedRakutenPin) != 0) return std::nullopt;
  return out.KonyuKingaku;
}

enum class LostReply { NotBought, Bought, PartlyBought, Unknown };

// Settles a block answered "nothing bought" with an error code; fills the result when the
// balance shows the block was bought after all.
// `day`: the service's day `before` was counted on; a balance of another day tells nothing.
LostReply SettleLostReply(_TohyoKekkaWork& r, const std::vector<std::string>& block, const Layout& l,
                          std::optional<std::int64_t> before, const std::string& day,
                          const std::function<std::optional<std::int64_t>(platform::BetBalance&)>& boughtToday,
                          platform::BetBalance& after) {
  const std::optional<std::int64_t> now = boughtToday(after);
  const bool ipat = l.length == kIpatLineLength;
  if (!before || !now || TTohyoJournal::ServiceDay(ipat, platform::Clock::Now()) != day) return LostReply::Unknown;
  const std::int64_t grown = *now - *before;
  if (grown < 0) return LostReply::Unknown;
  if (grown == 0) return LostReply::NotBought;
  r.KonyuKingaku = ClampYen(grown);
  r.Gendogaku = after.Gendogaku;
  r.KonyuKanouKensu = after.KonyuKanouKensu;
  const std::optional<BlockCost> cost = CostOf(block, l);
  if (cost && cost->amount == grown) {
    r.Message = cost->message;
    return LostReply::Bought;
  }
  return LostReply::PartlyBought;
}

// A purchase confirmed from the balance after a lost reply counts for the day's bookkeeping.
bool ConfirmedFromBalance(LostReply lost) { return lost == LostReply::Bought || lost == LostReply::PartlyBought; }

struct VotePlan {
  Layout layout;
  std::int32_t blocks;
  std::string process;
};

std::string DateText(platform::Date d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                static_cast<unsigned>(d.day()));
  return buf;
}

}  // namespace

std::vector<std::string> TohyoBlockLines(const std::vector<std::string>& lines, std::size_t blockNo) {
  std::vector<std::string> block;
  for (std::size_t i = 0; i < blockNo * TTohyoKaime::kBlockLines + TTohyoKaime::kBlockLines && i < lines.size(); ++i) {
    if (lines[i].empty()) break;
    if (i >= blockNo * TTohyoKaime::kBlockLines) block.push_back(lines[i]);
  }
  return block;
}

// ---- The table ------------------------------------------------------------------------------------

void TTohyoKaime::Clear() {
  KaimeCount = 0;
  TotalKingaku = 0;
  TotalTekichuRitsu = 0;
  TotalKitaichi = 0;
  for (std::int32_t i = 0; i < kMaxKaime; ++i) {
    _TohyoKaimeInfo& k = Kaime[static_cast<std::size_t>(i)];
    k.BakenShubetsu = k.Uma1 = k.Uma2 = k.Uma3 = 0;
    k.Kuchisu = 0;
  }
}

std::int32_t TTohyoKaime::AddKaime(std::uint8_t bakenShubetsu, std::uint8_t uma1, std::uint8_t uma2,
                                   std::uint8_t uma3, std::int32_t kingaku, double tekichuRitsu) {
  if (KaimeCount >= kMaxKaime) return kTableFull;
  _TohyoKaimeInfo& k = Kaime[static_cast<std::size_t>(KaimeCount)];
  k.BakenShubetsu = bakenShubetsu;
  k.Uma1 = uma1;
  k.Uma2 = uma2;
  k.Uma3 = uma3;
  k.Kuchisu = static_cast<std::int32_t>(std::floor(kingaku / 100.0));
  k.Kingaku = kingaku;
  ++KaimeCount;
  TotalKingaku += kingaku;
  TotalTekichuRitsu += tekichuRitsu;
  return 0;
}

std::int32_t TTohyoKaime::AddKitaichi(std::int32_t kingaku, double tekichuRitsu, double odds) {
  TotalKitaichi += kingaku * CalcKitaiValue(odds, tekichuRitsu);
  return 0;
}

void TTohyoKaime::InitMergeKaime(std::int32_t n) {
  MergeKaime.assign(static_cast<std::size_t>(std::max(n, 0)), std::string());
  MergeDropCount = 0;
}

void TTohyoKaime::SetResultCount(std::int32_t n) {
  TohyoKekka.assign(static_cast<std::size_t>(std::max(n, 0)), _TohyoKekkaWork{});
}

// ---- Merging ----------------------------------------------------------------------------------------

std::int32_t TTohyoKaime::MergeKaimeJRA(const std::string& line) { return Merge(line, Channel::Ipat); }

std::int32_t TTohyoKaime::MergeKaimeNAR(const std::string& line) { return Merge(line, Channel::Rakuten); }

std::int32_t TTohyoKaime::Merge(const std::string& line, Channel channel) {
  const Layout& l = channel == Channel::Ipat ? kIpat : kRakuten;
  if (line.size() != l.length) return -900;
  const char type = line[l.typePos];
  // Bet types kept as they are, two-horse types (partner place) and three-horse types.
  const bool single = type == '1' || type == '2';
  const bool twoHorse = channel == Channel::Ipat ? (type >= '3' && type <= '6') : (type >= '3' && type <= '7');
  const bool threeHorse = channel == Channel::Ipat ? (type == '7' || type == '8') : (type == '8' || type == '9');
  if (!single && !twoHorse && !threeHorse) return -900;

  std::string key = line;
  int partnerPlace = 2;  // the place that collects the partners
  if (twoHorse && channel == Channel::Ipat) {
    // The same bet as a 流し line: the second horse moves to the third place.
    key = line.substr(0, 9) + "3" + line.substr(10, 19) + std::string(kIpatFlagLength, '0') + line.substr(29, 18) +
          line.substr(65, 7);
  } else if (twoHorse) {
    key[l.methodPos] = '1';
    partnerPlace = 1;
  } else if (threeHorse) {
    key[l.methodPos] = '6';
  }

  std::size_t i = 0;
  if (!single) {
    const int h = FlagHorse(std::string_view(key).substr(FlagPos(l, partnerPlace), kIpatFlagLength));
    const int fixedPlaces = partnerPlace;  // places that must be equal besides type and units
    for (; i < MergeKaime.size() && IsUsedElement(MergeKaime[i]); ++i) {
      std::string& e = MergeKaime[i];
      if (h == 0 || e.size() != l.length || e[l.typePos] != key[l.typePos] ||
          e.compare(l.unitsPos, 5, key, l.unitsPos, 5) != 0) {
        continue;
      }
      bool same = true;
      for (int p = 0; p < fixedPlaces; ++p) same = same && e.compare(FlagPos(l, p), l.flagLength, key, FlagPos(l, p), l.flagLength) == 0;
      if (!same) continue;
      char& slot = e[FlagPos(l, partnerPlace) + static_cast<std::size_t>(h) - 1];
      if (slot == '1') continue;  // the combination is in this line already
      slot = '1';
      return 0;
    }
  } else {
    while (i < MergeKaime.size() && IsUsedElement(MergeKaime[i])) ++i;
  }
  if (i < MergeKaime.size()) {
    MergeKaime[i] = key;
    return 0;
  }
  ++MergeDropCount;
  LogLine("買い目の統合エラー 統合領域が一杯のため買い目を投票しません : " + line);
  return kTableFull;
}

// ---- Voting -------------------------------------------------------------------------------------------

namespace {

constexpr const char* kChannelIpat = "IPAT";
constexpr const char* kChannelRakuten = "楽天";

std::string Yen(std::int64_t v) { return FormatThousands(v); }

// The bet type, method and place bitmaps of a vote line in the central coding.
struct CentralBet {
  std::string type;
  std::string method;
  std::string flags;  // 54 characters
};
CentralBet CentralOf(const std::string& line, const Layout& l, bool ipat) {
  CentralBet c{std::string(1, line[l.typePos]), std::string(1, line[l.methodPos]), line.substr(l.firstFlag, 3 * l.flagLength)};
  if (!ipat) {
    c.type = NARKakeshikiToKakeshiki(c.type);
    c.method = NARHoshikiToHoshiki(c.method);
    c.flags = ReorderNARUmaFlags(c.method, c.flags);
  }
  return c;
}

// A vote line as the user reads it: bet type, horses, stake.
std::string LineText(const std::string& line) {
  const bool ipat = line.size() == kIpatLineLength;
  const Layout& l = ipat ? kIpat : kRakuten;
  if (line.size() != l.length) return line;
  const auto [type, method, flags] = CentralOf(line, l, ipat);
  const auto kind = static_cast<std::uint8_t>(type.empty() ? 0 : type[0] - '0');
  const std::int32_t units = ipat ? IpatLineKuchisu(line) : RakutenLineKuchisu(line);
  return KakeshikiToName(kind) + " " + UmaFlagsToKaimeText(kind, {flags.substr(0, 18), flags.substr(18, 18), flags.substr(36, 18)}) +
         " " + Yen(100LL * units) + "円";
}

// The reason of a service's code as its caption gives it.
std::string ReasonOf(std::int32_t code) {
  platform::BettingService* service = platform::CurrentBettingService();
  std::string caption = service != nullptr ? service->IPATDLLGetErrorCaption(code) : std::string();
  const std::size_t at = caption.find("理由：");
  if (at != std::string::npos) caption = caption.substr(at + std::string("理由：").size());
  if (caption.empty()) caption = "エラーコード=" + BetErrorCodeText(code);
  return caption;
}

std::string StampNow() {
  const platform::DateTime now = platform::Clock::Now();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(platform::TimeOfDay(now)).count();
  char buf[24];
  std::snprintf(buf, sizeof buf, "%s%02d%02d%02d", DateText(platform::DateOf(now)).c_str(), static_cast<int>(secs / 3600),
                static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
  return buf;
}

// One record of a raw vote log: the bet of vote line `line`, voted at `stamp` (yyyymmddhhnnss).
std::vector<std::string> RecordFields(bool ipat, const std::string& line, platform::Date raceDate, const std::string& stamp,
                                      const std::string& masked, const std::string& setNo, const std::string& marker) {
  const Layout& l = ipat ? kIpat : kRakuten;
  const auto [type, method, flags] = CentralOf(line, l, ipat);
  return {(ipat ? "OVBETLOG001" : "XRAKULOG001") + marker, stamp.substr(0, 8), "0000",
          stamp.substr(8, 2) + ":" + stamp.substr(10, 2), "00", DateText(raceDate), line.substr(5, 2), line.substr(7, 2),
          type, method, flags, std::string(1, line[l.multiPos]), line.substr(l.unitsPos, 5), masked, setNo};
}

// The records of the accepted lines of one block in a raw vote log, written at `stamp`
// (yyyymmddhhnnss).
std::string VoteLogRecords(bool ipat, const std::vector<std::string>& block, const std::string& message,
                           platform::Date raceDate, const std::string& stamp, const std::string& masked,
                           const std::string& setNo, const std::string& marker) {
  const Layout& l = ipat ? kIpat : kRakuten;
  std::string records;
  const std::size_t n = std::min(message.size(), block.size());
  for (std::size_t k = 0; k < n; ++k) {
    if (message[k] != '0' || block[k].size() != l.length) continue;
    records += JoinCommaText(RecordFields(ipat, block[k], raceDate, stamp, masked, setNo, marker)) + "\r\n";
  }
  return records;
}

// Puts the records into the raw vote log of `stamp`. Throws on failure.
void EnsureVoteLog(bool ipat, const std::string& records, const std::string& stamp) {
  if (records.empty() || Config == nullptr) return;
  const fs::path folder = fs::path(Config->ProgramDir) / "TohyoLog";
  fs::create_directories(folder);
  const fs::path file = folder / ((ipat ? "ipat" : "nar") + stamp.substr(2) + ".log");
  std::string bytes;
  if (fs::exists(file) && !platform::ReadWholeFile(file, bytes)) throw std::runtime_error("cannot read " + file.string());
  if (!bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
  std::string error;
  if (!platform::WriteFileAtomically(file, bytes + records, &error)) throw std::runtime_error(error);
}

// ---- What was bought, by the journal, the raw vote logs and the vote history together --------

fs::path TohyoLogFolder() { return fs::path(Config->ProgramDir) / "TohyoLog"; }

// A bought bet as a raw vote log or a day file of the vote history records it.
struct BoughtRecord {
  bool ipat = true;
  std::string raceKey;  // yyyymmdd + course + race number, two digits
  // The bet whatever its stake: channel, race, bet type, method, places, マルチ (central coding).
  std::string bet;
  std::string masked;  // the account as the record shows it
  // All that stays of the record wherever it is: every field but the date and time of the vote,
  // which a block settled later gets anew.
  std::string identity;
};

BoughtRecord RecordOf(const std::vector<std::string>& f) {
  BoughtRecord r;
  r.ipat = f[0].compare(0, 8, "OVBETLOG") == 0;
  r.raceKey = f[5] + f[6] + f[7];
  r.bet = (r.ipat ? "I" : "R") + r.raceKey + "," + f[8] + "," + f[9] + "," + f[10] + "," + f[11];
  r.masked = f[13];
  r.identity = f[0];
  for (std::size_t i = 5; i < 15; ++i) r.identity += "," + f[i];
  return r;
}

// The bet of a vote line of race `raceKey`, as BoughtRecord::bet.
std::string BetKeyOfLine(const std::string& line, const std::string& raceKey, bool ipat) {
  const Layout& l = ipat ? kIpat : kRakuten;
  if (line.size() != l.length) return line;
  const auto [type, method, flags] = CentralOf(line, l, ipat);
  return (ipat ? "I" : "R") + raceKey + "," + type + "," + method + "," + flags + "," + std::string(1, line[l.multiPos]);
}

std::optional<platform::Date> RaceDateOfKey(const std::string& key) {
  if (key.size() < 8) return std::nullopt;
  const int y = std::atoi(key.substr(0, 4).c_str());
  const unsigned m = static_cast<unsigned>(std::atoi(key.substr(4, 2).c_str()));
  const unsigned d = static_cast<unsigned>(std::atoi(key.substr(6, 2).c_str()));
  const platform::Date date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  if (!date.ok()) return std::nullopt;
  return date;
}

// The records a bought block's raw vote log holds.
std::vector<BoughtRecord> ExpectedOf(const TohyoJournalBlock& b) {
  std::vector<BoughtRecord> out;
  if (b.State != TohyoBlockState::Bought && b.State != TohyoBlockState::Logged) return out;
  const std::optional<platform::Date> raceDate = RaceDateOfKey(b.RaceKey);
  if (!raceDate) return out;
  const Layout& l = b.Ipat ? kIpat : kRakuten;
  for (std::size_t k = 0; k < b.Lines.size() && k < b.Message.size(); ++k) {
    if (b.Message[k] != '0' || b.Lines[k].size() != l.length) continue;
    out.push_back(RecordOf(RecordFields(b.Ipat, b.Lines[k], *raceDate, std::string(14, '0'), b.Masked, std::to_string(b.SetNo), b.Marker)));
  }
  return out;
}

std::vector<BoughtRecord> RecordsOf(const TohyoLogRecords& read, const std::string& raceKey) {
  std::vector<BoughtRecord> out;
  for (const auto& f : read.Records) {
    BoughtRecord r = RecordOf(f);
    if (raceKey.empty() || r.raceKey == raceKey) out.push_back(std::move(r));
  }
  return out;
}

// The records of the files that no bought block of the journal accounts for: bets whose only
// memory left is a raw vote log or the vote history.
std::vector<BoughtRecord> Unattributed(const TTohyoJournal& journal, const std::vector<BoughtRecord>& found) {
  std::multiset<std::string> expected;
  for (const TohyoJournalBlock& b : journal.Blocks()) {
    for (const BoughtRecord& r : ExpectedOf(b)) expected.insert(r.identity);
  }
  std::vector<BoughtRecord> out;
  for (const BoughtRecord& r : found) {
    const auto it = expected.find(r.identity);
    if (it != expected.end()) {
      expected.erase(it);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

// A record that names its account: the first three characters of an INET-ID. A Rakuten record
// names none.
bool TellsAccount(const std::string& masked) {
  return masked.size() == 8 && masked.compare(3, 5, "*****") == 0 && masked.substr(0, 3).find('*') == std::string::npos;
}

// Whether the raw vote log of a bought block was written before: its records are in a raw vote
// log or, distributed, in the vote history, beyond those of the blocks whose log the journal
// knows written. Nothing when the files cannot all be read.
std::optional<bool> LogWritten(const TTohyoJournal& journal, const TohyoJournalBlock& b, platform::Date raceDate) {
  if (Config == nullptr) return std::nullopt;
  const std::string day = DateText(raceDate);
  const TohyoLogRecords read = ReadTohyoLogRecords(TohyoLogFolder(), day, day);
  if (!read.Complete) return std::nullopt;
  std::multiset<std::string> found;
  for (const BoughtRecord& r : RecordsOf(read, b.RaceKey)) found.insert(r.identity);
  for (const TohyoJournalBlock& o : journal.Blocks()) {
    if (o.Seq == b.Seq || o.State != TohyoBlockState::Logged) continue;
    for (const BoughtRecord& r : ExpectedOf(o)) {
      const auto it = found.find(r.identity);
      if (it != found.end()) found.erase(it);
    }
  }
  std::size_t need = 0, have = 0;
  for (const BoughtRecord& r : ExpectedOf(b)) {
    ++need;
    const auto it = found.find(r.identity);
    if (it == found.end()) continue;
    found.erase(it);
    ++have;
  }
  // A block's records are written in one piece; a part of them found is never written twice.
  if (have > 0 && have < need) {
    WriteErrorQuiet(-900, "zivoravuz - 投票ログの確認", "投票ログに一部の買い目しかありません : " + b.RaceKey);
  }
  return have > 0;
}

// Writes the block's raw vote log. With `journal` (settling a block an earlier run answered),
// only when its records are not in a raw vote log or the vote history already, wherever the
// distribution has put them; false when that cannot be told.
bool WriteBlockLog(const TohyoJournalBlock& b, platform::Date raceDate, const TTohyoJournal* journal = nullptr) {
  try {
    if (journal != nullptr) {
      const std::optional<bool> written = LogWritten(*journal, b, raceDate);
      if (!written) return false;
      if (*written) return true;
    }
    EnsureVoteLog(b.Ipat, VoteLogRecords(b.Ipat, b.Lines, b.Message, raceDate, b.Stamp, b.Masked, std::to_string(b.SetNo), b.Marker),
                  b.Stamp);
    return true;
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) {
      ErrorLog->WriteError(-999, b.Ipat ? "zivoravuz - 中央投票ログ出力" : "zivoravuz - 地方投票ログ出力", e.what(), "");
    }
    return false;
  }
}

// The day's bought amount of the block's account as the service answers it now. An IPAT
// block is asked with the codes of its own set, marked in use or not, so that a vote of any
// account is settled whichever account is marked now.
std::optional<std::int64_t> BoughtTodayFor(const TohyoJournalBlock& b) {
  if (Config == nullptr) return std::nullopt;
  if (b.Ipat) {
    if (b.SetNo < 0 || b.SetNo > Config->IpatAccounts.Count()) return std::nullopt;
    const platform::IpatCodes codes = IpatCodesOfSet(b.SetNo);
    // The set's codes changed since: that balance tells nothing of this block.
    if (TTohyoJournal::AccountTagOf(codes.InetId) != b.AccountTag) return std::nullopt;
    platform::BetBalance balance;
    return IpatBoughtToday(codes, balance);
  }
  if (TTohyoJournal::AccountTagOf(Config->SelectedRakutenID) != b.AccountTag) {
    return std::nullopt;  // another account's balance tells nothing of this block
  }
  std::int32_t gendogaku = 0, konyu = 0, harai = 0, kensu = 0;
  const std::int32_t code = rakuten::RakutenGetZandaka(gendogaku, konyu, harai, kensu);
  Config->RakutenLoginDone = false;  // the call logs out again
  if (code != 0) return std::nullopt;
  return konyu;
}

// What an open block bought, from the balance: the growth of the day's bought amount since
// the block was opened, less what the blocks sent after it bought. Unknown when the day
// changed, the account is another, the balance cannot be had or a later block is itself
// uncertain.
enum class Settled { Bought, NotBought, Unknown };
Settled SettleFromBalance(const TTohyoJournal& journal, const TohyoJournalBlock& b, std::string& message,
                          std::int64_t& amount) {
  if (!b.BoughtBefore || TTohyoJournal::ServiceDay(b.Ipat, platform::Clock::Now()) != b.Day) return Settled::Unknown;
  std::int64_t later = 0;
  for (const TohyoJournalBlock& o : journal.Blocks()) {
    if (o.Seq <= b.Seq || o.Ipat != b.Ipat || o.AccountTag != b.AccountTag || o.Day != b.Day) continue;
    if (o.State == TohyoBlockState::Open || o.State == TohyoBlockState::Unknown) return Settled::Unknown;
    if (o.State != TohyoBlockState::Refused) later += o.Amount;
  }
  const std::optional<std::int64_t> now = BoughtTodayFor(b);
  if (!now) return Settled::Unknown;
  const std::int64_t grown = *now - *b.BoughtBefore - later;
  if (grown == 0) return Settled::NotBought;
  const std::optional<BlockCost> cost = CostOf(b.Lines, b.Ipat ? kIpat : kRakuten);
  if (grown > 0 && cost && cost->amount == grown) {
    message = cost->message;
    amount = grown;
    return Settled::Bought;
  }
  amount = std::max<std::int64_t>(grown, 0);
  return Settled::Unknown;
}

// What a vote (or a settling) leaves, for the user.
struct Tally {
  std::int64_t boughtLines = 0;
  std::int64_t boughtYen = 0;
  std::vector<std::string> refused;  // line text and reason
  std::int64_t unknownLines = 0;
  std::int64_t unsentLines = 0;
  std::int64_t leftOut = 0;  // bought before; left out by the user's choice
  bool stopped = false;

  void AddBlock(const TohyoJournalBlock& b) {
    if (b.State == TohyoBlockState::Unknown || b.State == TohyoBlockState::Open) {
      unknownLines += static_cast<std::int64_t>(b.Lines.size());
      return;
    }
    const bool bought = b.State == TohyoBlockState::Bought || b.State == TohyoBlockState::Logged;
    const std::string reason = ReasonOf(b.Code);
    for (std::size_t k = 0; k < b.Lines.size(); ++k) {
      if (bought && k < b.Message.size() && b.Message[k] == '0') {
        ++boughtLines;
        const bool ipat = b.Lines[k].size() == kIpatLineLength;
        const std::int32_t units = ipat ? IpatLineKuchisu(b.Lines[k]) : RakutenLineKuchisu(b.Lines[k]);
        const auto cost = CostOf({b.Lines[k]}, ipat ? kIpat : kRakuten);
        boughtYen += cost ? cost->amount : 100LL * units;
      } else {
        refused.push_back(LineText(b.Lines[k]) + "　理由：" + reason);
      }
    }
  }
  bool AllBought() const { return refused.empty() && unknownLines == 0 && unsentLines == 0 && !stopped; }
  std::string Text() const {
    std::string t = "購入した買い目：" + std::to_string(boughtLines) + "点　" + Yen(boughtYen) + "円";
    if (!refused.empty()) {
      t += "\r\n\r\n購入できなかった買い目：" + std::to_string(refused.size()) + "点";
      // Each reason once with its count, then the first lines themselves.
      std::vector<std::pair<std::string, std::size_t>> reasons;
      for (const std::string& r : refused) {
        const std::string why = r.substr(r.find("理由：") + std::string("理由：").size());
        auto it = std::find_if(reasons.begin(), reasons.end(), [&](const auto& p) { return p.first == why; });
        if (it == reasons.end()) reasons.emplace_back(why, 1);
        else ++it->second;
      }
      for (const auto& [why, count] : reasons) t += "\r\n　理由：" + why + "（" + std::to_string(count) + "点）";
      constexpr std::size_t kShown = 10;
      for (std::size_t i = 0; i < refused.size() && i < kShown; ++i) t += "\r\n　" + refused[i];
      if (refused.size() > kShown) t += "\r\n　ほか" + std::to_string(refused.size() - kShown) + "点";
    }
    if (unknownLines > 0) {
      t += "\r\n\r\n購入されたか確認できない買い目：" + std::to_string(unknownLines) +
           "点\r\n（購入済みの可能性があります。残高照会で確認してください）";
    }
    if (unsentLines > 0) {
      t += "\r\n\r\n投票を中止しました。送信しなかった買い目：" + std::to_string(unsentLines) + "点";
    }
    if (leftOut > 0) t += "\r\n\r\n購入済み（または購入未確認）のため送信しなかった買い目：" + std::to_string(leftOut) + "点";
    return t;
  }
};

// A race as the user reads it: "2024/05/26 東京 11R"; a race day alone: "2024/05/26 の全レース".
std::string RaceText(const std::string& key) {
  const std::optional<platform::Date> date = RaceDateOfKey(key);
  if (!date) return key;
  if (key.size() < 12) return FormatShortDate(*date) + " の全レース";
  const std::string course = CourseCodeToName(key.substr(8, 2));
  return FormatShortDate(*date) + " " + (course.empty() ? key.substr(8, 2) : course) + " " +
         std::to_string(std::atoi(key.substr(10, 2).c_str())) + "R";
}

// Checks the journal against itself and against what the raw vote logs and the vote history
// say was bought (of one race, or of every race from today on): lines that do not read are
// dropped after their races are marked, and a race with bought records that no block of the
// journal accounts for (the journal deleted or cut) is marked as well. Answers what the user is
// to be told, once: the damage, what was read again, the races now possibly bought.
std::string CheckJournal(TTohyoJournal& journal, const std::string& raceKey) {
  const TohyoJournalDamage damage = journal.Damage();
  const bool damaged = damage.UnreadableLines > 0;
  if (journal.NeedsRewrite()) journal.Rewrite();
  std::vector<TohyoJournalRace> lost;
  std::int64_t rebuilt = 0;
  // A distribution left open is finished first: in its middle a record may stand in a raw vote
  // log and a day file at once. One that cannot be finished leaves the count to the next check.
  if (SettleTohyoLogJournal(TohyoLogFolder().string())) {
    const std::string from = raceKey.empty() ? DateText(platform::Clock::Today()) : raceKey.substr(0, 8);
    const TohyoLogRecords read = ReadTohyoLogRecords(TohyoLogFolder(), from, raceKey.empty() ? "99991231" : from);
    for (const BoughtRecord& r : Unattributed(journal, RecordsOf(read, raceKey))) {
      const bool marked = journal.Damaged(r.raceKey, r.ipat);
      const TohyoJournalRace race{r.raceKey, r.ipat ? 'I' : 'R'};
      if (!marked && std::find(lost.begin(), lost.end(), race) == lost.end()) lost.push_back(race);
      if (!marked || damaged) ++rebuilt;
    }
    for (const TohyoJournalRace& race : lost) journal.MarkDamaged(race.first, race.second);
  }
  if (!damaged && lost.empty()) return {};
  std::string t = "投票記録（TohyoJournal.txt）";
  if (damage.UnreadableFile) {
    t += "を読み込めません。";
  } else if (damaged) {
    t += "が壊れていました（読めない行：" + std::to_string(damage.UnreadableLines) + "行）。";
  } else {
    t += "にない購入済みの買い目が、投票ログと投票履歴にありました（投票記録が削除されたか、途中で切れています）。";
  }
  if (rebuilt > 0) {
    t += "\r\n投票ログと投票履歴から購入済みの買い目" + std::to_string(rebuilt) + "点を読み直しました。これらは購入済みとして扱います。";
  }
  std::vector<TohyoJournalRace> races = damage.Races;
  for (const TohyoJournalRace& race : lost) {
    if (std::find(races.begin(), races.end(), race) == races.end()) races.push_back(race);
  }
  if (!races.empty()) {
    t += "\r\n次のレースの買い目は購入済みの可能性があります。もう一度投票するときは確認します（自動投票では投票しません）：";
    for (const TohyoJournalRace& race : races) t += "\r\n　" + RaceText(race.first);
  }
  return t;
}

}  // namespace

std::string SettleTohyoJournal(const std::string& raceKey) {
  if (Config == nullptr) return {};
  TTohyoJournal journal(Config->ProgramDir);
  journal.Load();
  std::string text = CheckJournal(journal, raceKey);
  std::vector<std::int64_t> pending;
  for (const TohyoJournalBlock& b : journal.Blocks()) {
    // A possibly bought block is asked again while the balance can still tell (the same day,
    // its amount before known): a balance call that failed once may answer now.
    const bool retry = b.State == TohyoBlockState::Unknown && b.BoughtBefore &&
                       TTohyoJournal::ServiceDay(b.Ipat, platform::Clock::Now()) == b.Day;
    if ((b.State == TohyoBlockState::Open || b.State == TohyoBlockState::Bought || retry) &&
        (raceKey.empty() || b.RaceKey == raceKey)) {
      pending.push_back(b.Seq);
    }
  }
  for (const std::int64_t seq : pending) {
    const TohyoJournalBlock& b = *journal.Find(seq);
    const std::optional<platform::Date> raceDate = RaceDateOfKey(b.RaceKey);
    if (!raceDate) continue;
    const std::string race = RaceText(b.RaceKey);
    Tally tally;
    if (b.State == TohyoBlockState::Open || b.State == TohyoBlockState::Unknown) {
      std::string message;
      std::int64_t amount = 0;
      const Settled settled = SettleFromBalance(journal, b, message, amount);
      if (b.State == TohyoBlockState::Unknown && settled == Settled::Unknown) continue;  // nothing new
      switch (settled) {
        case Settled::Bought:
          if (!journal.Answer(seq, message, amount, 0, StampNow())) return text;
          LogLine(std::string(b.Ipat ? kChannelIpat : kChannelRakuten) + "投票 中断した投票を残高で購入と確認 " +
                  std::to_string(amount) + "円");
          break;
        case Settled::NotBought:
          if (!journal.Refused(seq, b.Code)) return text;
          LogLine(std::string(b.Ipat ? kChannelIpat : kChannelRakuten) + "投票 中断した投票は購入されていません");
          break;
        case Settled::Unknown:
          if (!journal.Unknown(seq, platform::practice::Code(platform::practice::kStepVoteResult, platform::practice::kNoReply), amount)) return text;
          WriteErrorQuiet(-900, "zivoravuz - 投票記録の確認", "中断した投票が購入されたか確認できません : " + race);
          break;
      }
    }
    // The block's raw vote log may have been written, and even distributed into the vote
    // history, before the journal could say so: it is looked for there before it is written.
    const TohyoJournalBlock& now = *journal.Find(seq);
    if (now.State == TohyoBlockState::Bought && WriteBlockLog(now, *raceDate, &journal)) journal.Logged(seq);
    tally.AddBlock(*journal.Find(seq));
    if (now.State == TohyoBlockState::Refused) {
      text += (text.empty() ? "" : "\r\n\r\n") + race + "　中断した投票（" + std::to_string(now.Lines.size()) +
              "点）は購入されていませんでした";
    } else {
      text += (text.empty() ? "" : "\r\n\r\n") + race + "　中断した投票の結果\r\n" + tally.Text();
    }
  }
  return text;
}

bool EndsAccountVote(std::int32_t code, bool ipat) {
  if (code == 0) return false;
  if (!ipat) return code != platform::practice::Code(platform::practice::kStepVoteResult, platform::practice::kNoReply) && IsLoginKeptCode(code);
  char digits[24];
  std::snprintf(digits, sizeof digits, "%.7lld", std::llabs(static_cast<long long>(code)));
  return std::strlen(digits) >= 5 && digits[4] == '8';
}

std::vector<std::string> TTohyoKaime::LinesToSend(bool ipat, const std::vector<std::string>& used, platform::Date raceDate) {
  TohyoLeftOutBought = TohyoLeftOutUncertain = 0;
  if (used.empty() || Config == nullptr) return used;
  const std::string raceKey = TTohyoJournal::RaceKeyOf(used.front(), raceDate);
  // Nothing more goes to a race whose last vote broke off before the user knows its outcome.
  const std::string settled = SettleTohyoJournal(raceKey);
  if (!settled.empty()) {
    if (Unattended) settledText_ = settled + "\r\n\r\n";
    else platform::ShowWarning(settled);
  }
  TTohyoJournal journal(Config->ProgramDir);
  journal.Load();
  // What this account bought: the same bet bought by another account is another purchase, for
  // the race card as for the automatic run.
  const platform::IpatCodes codes = ipat ? IpatCodesOfSet(IpatSetNo) : platform::IpatCodes{};
  const std::string tag = TTohyoJournal::AccountTagOf(ipat ? codes.InetId : Config->SelectedRakutenID);
  const std::string masked = ipat ? MaskedIpat(codes) : std::string();
  std::set<std::string> bought, possibly;
  for (const TohyoJournalBlock& b : journal.Blocks()) {
    if (b.RaceKey != raceKey || b.Ipat != ipat || b.AccountTag != tag) continue;
    for (std::size_t k = 0; k < b.Lines.size(); ++k) {
      const std::string bet = BetKeyOfLine(b.Lines[k], raceKey, ipat);
      if (b.State == TohyoBlockState::Unknown || b.State == TohyoBlockState::Open) possibly.insert(bet);
      if ((b.State == TohyoBlockState::Bought || b.State == TohyoBlockState::Logged) && k < b.Message.size() &&
          b.Message[k] == '0') {
        bought.insert(bet);
      }
    }
  }
  // A bet the raw vote logs or the vote history hold and no block of the journal accounts for
  // is bought all the same: by the account its record names, or, naming none, by any account of
  // its channel.
  const std::string day = raceKey.substr(0, 8);
  const TohyoLogRecords read = ReadTohyoLogRecords(TohyoLogFolder(), day, day);
  for (const BoughtRecord& r : Unattributed(journal, RecordsOf(read, raceKey))) {
    if (r.ipat != ipat) continue;
    if (!ipat || !TellsAccount(r.masked) || r.masked == masked) bought.insert(r.bet);
  }
  // Lines of the journal that were lost or do not read, or logs that cannot be read: whatever
  // is not known bought may be.
  const bool damaged = journal.Damaged(raceKey, ipat) || !read.Complete;
  enum class Known { New, Bought, Possibly, Damaged };
  std::vector<Known> known;
  std::size_t nBought = 0, nPossibly = 0, nDamaged = 0;
  for (const std::string& line : used) {
    const std::string bet = BetKeyOfLine(line, raceKey, ipat);
    known.push_back(bought.count(bet)     ? Known::Bought
                    : possibly.count(bet) ? Known::Possibly
                    : damaged             ? Known::Damaged
                                          : Known::New);
    nBought += known.back() == Known::Bought;
    nPossibly += known.back() == Known::Possibly;
    nDamaged += known.back() == Known::Damaged;
  }
  bool sendBought = nBought == 0, sendPossibly = nPossibly == 0, sendDamaged = nDamaged == 0;
  if (nBought > 0 && !Unattended) {
    sendBought = platform::AskYesNo("このレースで本日すでに購入した買い目が" + std::to_string(nBought) +
                                        "点あります。\r\nこれらの買い目をもう一度購入しますか？\r\n\r\n"
                                        "「いいえ」を選ぶと、購入済みの買い目を除いて投票します。",
                                    {}, platform::MsgIcon::Warning, platform::MsgResult::No);
  }
  if (nPossibly > 0 && !Unattended) {
    sendPossibly = platform::AskYesNo("前回の投票で購入されたか確認できなかった買い目が" + std::to_string(nPossibly) +
                                          "点あります。すでに購入されている可能性があります。\r\n"
                                          "これらの買い目も投票しますか？（二重に購入されるおそれがあります）\r\n\r\n"
                                          "「いいえ」を選ぶと、これらの買い目を除いて投票します。",
                                      {}, platform::MsgIcon::Warning, platform::MsgResult::No);
  }
  if (nDamaged > 0 && !Unattended) {
    sendDamaged = platform::AskYesNo("投票記録（TohyoJournal.txt）が壊れていたため、購入済みか確認できない買い目が" +
                                         std::to_string(nDamaged) +
                                         "点あります。すでに購入されている可能性があります。\r\n"
                                         "これらの買い目も投票しますか？（二重に購入されるおそれがあります）\r\n\r\n"
                                         "「いいえ」を選ぶと、これらの買い目を除いて投票します。",
                                     {}, platform::MsgIcon::Warning, platform::MsgResult::No);
  }
  std::vector<std::string> send;
  for (std::size_t i = 0; i < used.size(); ++i) {
    const Known k = known[i];
    if (k == Known::Bought && !sendBought) {
      ++TohyoLeftOutBought;
    } else if ((k == Known::Possibly && !sendPossibly) || (k == Known::Damaged && !sendDamaged)) {
      ++TohyoLeftOutUncertain;
    } else {
      send.push_back(used[i]);
    }
  }
  if (TohyoLeftOutBought + TohyoLeftOutUncertain > 0) {
    LogLine(std::string(ipat ? kChannelIpat : kChannelRakuten) + "投票 購入済みまたは購入未確認の" +
            std::to_string(TohyoLeftOutBought + TohyoLeftOutUncertain) + "点を除いて投票");
  }
  return send;
}

void TTohyoKaime::Vote(bool ipat, const std::vector<std::string>& lines, platform::Date raceDate) {
  const std::string process = ipat ? "zivoravuz - IPAT投票" : "zivoravuz - 楽天投票";
  const std::int32_t blocks = ipat ? kIpatBlocks : kRakutenBlocks;
  const Layout& l = ipat ? kIpat : kRakuten;
  QuietErrors quiet;
  SetResultCount(blocks);
  TohyoOutcome.clear();
  TohyoOutcomeAllBought = false;
  TohyoLeftOutBought = TohyoLeftOutUncertain = TohyoUncertainYen = 0;
  settledText_.clear();
  if (Config == nullptr) return;
  std::vector<std::string> used = UsedLines(lines, blocks, process);
  if (!HasValidLine(TohyoBlockLines(used, 0), l)) {
    RefuseEmptyVote(TohyoKekka[0], process);
    return;
  }
  Tally tally;
  used = LinesToSend(ipat, used, raceDate);
  tally.leftOut = TohyoLeftOutBought + TohyoLeftOutUncertain;
  if (used.empty()) {
    TohyoOutcome = settledText_ + "送信する買い目がありません。\r\n\r\n" + tally.Text();
    return;
  }
  TTohyoJournal journal(Config->ProgramDir);
  journal.Load();
  const std::string raceKey = TTohyoJournal::RaceKeyOf(used.front(), raceDate);
  // One account for the whole vote: its codes buy, its balance settles, the journal names it.
  const platform::IpatCodes codes = ipat ? IpatCodesOfSet(IpatSetNo) : platform::IpatCodes{};
  const std::int32_t setNo = ipat ? IpatSetNoOf(IpatSetNo) : 1;
  // The day's balance the program keeps is the marked account's: another account's purchases
  // are not booked into it.
  const bool booked = !ipat || IpatSetNo == 0 || IpatSetNo == Config->SelectedIpatSetNo;
  const std::function<std::optional<std::int64_t>(platform::BetBalance&)> boughtToday =
      ipat ? std::function<std::optional<std::int64_t>(platform::BetBalance&)>(
                 [&codes](platform::BetBalance& out) { return IpatBoughtToday(codes, out); })
           : RakutenBoughtToday;
  platform::BetBalance balance;
  std::optional<std::int64_t> bought;
  bool askedBefore = false;
  std::string day;  // the service's day `bought` is counted on
  const std::size_t nBlocks = (used.size() + kBlockLines - 1) / kBlockLines;
  std::size_t b = 0;
  const auto stop = [&] {
    tally.stopped = true;
    for (std::size_t rest = b + 1; rest < nBlocks; ++rest) {
      tally.unsentLines += static_cast<std::int64_t>(TohyoBlockLines(used, rest).size());
    }
  };
  // One call for one block: bought (in whole or in part, known), refused for certain, or the
  // vote stops (the journal cannot hold it, or what was bought is uncertain).
  enum class Sent { Bought, Refused, Stop };
  std::vector<std::string> block;
  TohyoJournalBlock last;  // the block as the journal holds it after the call
  bool loginFailed = false;
  const auto send = [&](_TohyoKekkaWork& r) -> Sent {
    loginFailed = false;
    if (ipat) {
      if (IpatSetNo != 0) {
        Config->UseIpatCodeSet(IpatSetNo);
      } else {
        Config->UseSelectedIpatCode();
      }
    } else {
      if (Config->IsNARLoginChanged()) {
        Config->RakutenLoginDone = false;
        rakuten::RakutenLogout();
      }
      const std::int32_t login = rakuten::RakutenLogin();
      if (login != 0) {
        WriteErrorQuiet(login, "zivoravuz - 楽天ログイン");
        r.Code = login;
        loginFailed = true;
        last = TohyoJournalBlock{};
        last.Ipat = false;
        last.Lines = block;
        last.State = TohyoBlockState::Refused;
        last.Code = login;
        return Sent::Refused;
      }
    }
    if (!askedBefore) {
      day = TTohyoJournal::ServiceDay(ipat, platform::Clock::Now());
      bought = boughtToday(balance);
      askedBefore = true;
    }
    TohyoJournalBlock entry;
    entry.Ipat = ipat;
    entry.RaceKey = raceKey;
    entry.SetNo = setNo;
    entry.Marker = LogMarker;
    entry.AccountTag = TTohyoJournal::AccountTagOf(ipat ? codes.InetId : Config->SelectedRakutenID);
    entry.Masked = ipat ? MaskedIpat(codes) : std::string("********");
    entry.Day = day;
    entry.BoughtBefore = bought;
    entry.Lines = block;
    // Nothing is sent that the journal does not hold first.
    if (!journal.Open(entry)) {
      r.Code = kNoValidKaime;
      WriteErrorQuiet(r.Code, process, "投票記録を書き込めないため投票を中止しました : " + journal.Path().string());
      tally.unsentLines += static_cast<std::int64_t>(block.size());
      return Sent::Stop;
    }
    if (ipat) {
      r.Code = IpatTohyo(codes.InetId, codes.KanyushaNo, codes.Pin, codes.Pars, Joined(block), booked ? 0 : 1,
                         r.KonyuKingaku, r.KonyuKanouKensu, r.Yobi, r.Gendogaku, r.Message);
    } else {
      r.Code = rakuten::RakutenTohyo(Joined(block), r.KonyuKingaku, r.KonyuKanouKensu, r.Gendogaku, r.Message);
    }
    if (StopAt) StopAt("sent");
    LostReply lost = LostReply::NotBought;
    // A wrong PIN or a refused login is the service's own answer: nothing was taken.
    const std::string reason = BetErrorCodeText(r.Code).substr(2);
    const bool callRefused = reason == "807" || reason == "005";
    if (r.KonyuKingaku == 0 && r.Code != 0 && !callRefused) {
      // A Rakuten balance is asked while the vote's login is still held.
      lost = SettleLostReply(r, block, l, bought, day, boughtToday, balance);
      if (ConfirmedFromBalance(lost) && booked) {
        if (ipat) BookIpatKonyu(r.KonyuKingaku, r.Gendogaku, r.KonyuKanouKensu);
        else rakuten::BookRakutenKonyu(r.KonyuKingaku, r.Gendogaku, r.KonyuKanouKensu);
      }
    }
    if (!ipat) {
      if (r.Code != 0 && !IsLoginKeptCode(r.Code)) {
        Config->RakutenLoginDone = false;
        rakuten::RakutenLogout();
      } else {
        Config->RakutenLoginDone = true;
        Config->LoginRakutenID = Config->SelectedRakutenID;
        Config->LoginRakutenPass = Config->SelectedRakutenPass;
        Config->LoginRakutenPin = Config->SelectedRakutenPin;
      }
    }
    // What the lines cost when the block may have bought them all.
    const auto cost = [&] {
      const std::optional<BlockCost> c = CostOf(block, l);
      if (c) return c->amount;
      std::int64_t yen = 0;
      for (const std::string& line : block) yen += 100LL * (ipat ? IpatLineKuchisu(line) : RakutenLineKuchisu(line));
      return yen;
    };
    // The answer is written to the journal at once (a kill keeps it) and reaches the disk with
    // the next block's opening, before that block is sent, or with the flush at the end of the
    // vote: one flush per block instead of two. A power cut before that leaves the block open
    // with its raw vote log on the disk: the next check settles it from the balance and finds
    // the log, as for a kill between the answer and its record.
    bool recorded = true;
    if (r.KonyuKingaku == 0) {
      recorded = lost == LostReply::Unknown ? journal.Unknown(entry.Seq, r.Code, 0, false)
                                            : journal.Refused(entry.Seq, r.Code, false);
    } else if (lost == LostReply::PartlyBought) {
      recorded = journal.Unknown(entry.Seq, r.Code, r.KonyuKingaku, false);
    } else {
      recorded = journal.Answer(entry.Seq, r.Message.substr(0, block.size()), r.KonyuKingaku, r.Code, StampNow(), false);
      if (recorded) {
        if (StopAt) StopAt("answered");
        if (WriteBlockLog(*journal.Find(entry.Seq), raceDate)) {
          if (StopAt) StopAt("logged");
          journal.Logged(entry.Seq);
        }
      }
    }
    last = *journal.Find(entry.Seq);
    if (!recorded) {
      // The block stays open in the journal: the next vote of the race settles it first.
      WriteErrorQuiet(-999, process, "投票記録を書き込めないため投票を中止しました : " + journal.Path().string());
      if (r.KonyuKingaku == 0 && lost == LostReply::Unknown) TohyoUncertainYen += cost();
      last.State = TohyoBlockState::Unknown;
      tally.AddBlock(last);
      return Sent::Stop;
    }
    if (r.KonyuKingaku == 0) {
      if (lost == LostReply::Unknown) {
        WriteErrorQuiet(r.Code, process, "応答がなく購入結果を確認できません。残高照会で確認してください");
        TohyoUncertainYen += cost();
        tally.AddBlock(last);
        return Sent::Stop;
      }
      WriteErrorQuiet(r.Code, process);
      return Sent::Refused;
    }
    tally.AddBlock(last);
    if (bought) *bought += r.KonyuKingaku;
    // Only part of the lines bought, which part unknown: nothing more goes until the user knows.
    if (lost == LostReply::PartlyBought) {
      WriteErrorQuiet(r.Code, process, "応答がなく一部の買い目だけが購入されました。購入された買い目は不明です");
      return Sent::Stop;
    }
    if (lost == LostReply::Bought) {
      LogLine(std::string(ipat ? kChannelIpat : kChannelRakuten) + "投票 応答なし 残高で購入を確認 " +
              std::to_string(r.KonyuKingaku) + "円");
    }
    return Sent::Bought;
  };
  bool stopped = false;
  for (; b < nBlocks && !stopped; ++b) {
    block = TohyoBlockLines(used, b);
    _TohyoKekkaWork& r = TohyoKekka[b];
    for (int attempt = 0;; ++attempt) {
      // A race is bought only before its sales end: nothing more is sent once they have.
      if (GoOnAfterRefusal && SendUntil && platform::Clock::Now() >= *SendUntil) {
        if (attempt > 0) {
          tally.AddBlock(last);
        } else {
          tally.unsentLines += static_cast<std::int64_t>(block.size());
        }
        stop();
        stopped = true;
        break;
      }
      r = _TohyoKekkaWork{};
      const Sent sent = send(r);
      if (sent == Sent::Bought) break;
      if (sent == Sent::Stop) {
        stop();
        stopped = true;
        break;
      }
      // Nothing bought, for certain. The race card's vote ends here; the automatic run tries
      // the block again and then goes on with the next one, unless the reason says the account
      // can buy no more.
      if (!GoOnAfterRefusal) {
        if (loginFailed) {
          tally.unsentLines += static_cast<std::int64_t>(block.size());
        } else {
          tally.AddBlock(last);
        }
        stop();
        stopped = true;
        break;
      }
      const bool ends = EndsAccountVote(r.Code, ipat);
      const bool again = !ends && attempt < BlockRetryCount;
      if (OnRefused) OnRefused(b, r.Code, again, loginFailed);
      if (ends) {
        tally.AddBlock(last);
        stop();
        stopped = true;
        break;
      }
      if (BlockRetryWaitSeconds > 0) WaitWithMessages(BlockRetryWaitSeconds * 1000);
      if (!again) {
        tally.AddBlock(last);
        break;
      }
    }
  }
  // The last block's answer, written at once, reaches the disk here.
  if (!journal.Flush()) {
    WriteErrorQuiet(-999, process, "投票記録をディスクに書き込めません : " + journal.Path().string());
  }
  TohyoOutcome = settledText_ + tally.Text();
  TohyoOutcomeAllBought = tally.AllBought();
}

void TTohyoKaime::ExecIpatTohyo(const std::vector<std::string>& lines, platform::Date raceDate) {
  Vote(true, lines, raceDate);
}

void TTohyoKaime::ExecRakutenTohyo(const std::vector<std::string>& lines, platform::Date raceDate) {
  Vote(false, lines, raceDate);
}

// ---- Raw vote logs ------------------------------------------------------------------------------------

void TTohyoKaime::WriteIpatLog(std::uint8_t blockNo, const std::vector<std::string>& lines, platform::Date raceDate) {
  WriteVoteLog(Channel::Ipat, blockNo, lines, raceDate);
}

void TTohyoKaime::WriteNARLog(std::uint8_t blockNo, const std::vector<std::string>& lines, platform::Date raceDate) {
  WriteVoteLog(Channel::Rakuten, blockNo, lines, raceDate);
}

void TTohyoKaime::WriteVoteLog(Channel channel, std::uint8_t blockNo, const std::vector<std::string>& lines,
                               platform::Date raceDate) {
  if (Config == nullptr || blockNo >= TohyoKekka.size()) return;
  TohyoJournalBlock b;
  b.Ipat = channel == Channel::Ipat;
  b.Lines = TohyoBlockLines(lines, blockNo);
  b.Message = TohyoKekka[blockNo].Message;
  b.Stamp = StampNow();
  b.Masked = b.Ipat ? MaskedIpat(IpatCodesOfSet(IpatSetNo)) : std::string("********");
  b.SetNo = b.Ipat ? IpatSetNoOf(IpatSetNo) : 1;
  b.Marker = LogMarker;
  WriteBlockLog(b, raceDate);
}
