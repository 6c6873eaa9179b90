// The vote table, the merging of vote lines and the race card's block-wise votes with their raw
// vote logs.
//
// A vote is never sent twice. When a block's answer says nothing was bought but carries an
// error code, the reply may have been lost after the service took the bets: the day's bought
// amount is asked again and compared with the amount before the block. Grown by the block's
// amount, the block counts as bought and is logged; grown by less, the vote stops with the
// amount noted; not grown, the block was refused. Nothing is ever resent blind.

#include "autobet/ClassTohyoKaime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "autobet/UnitIpatUtility.h"
#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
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

// The day's bought amount of the selected account as the service answers it; nullopt when the
// balance call fails.
std::optional<std::int64_t> IpatBoughtToday(platform::BetBalance& out) {
  platform::BettingService* service = platform::CurrentBettingService();
  if (service == nullptr || Config == nullptr) return std::nullopt;
  const platform::IpatCodes codes{Config->SelectedInetID, Config->SelectedKanyushaNo, Config->SelectedAnshoNo,
                                  Config->SelectedParsNo};
  if (service->IPATDLLGetZandaka(codes, out) != 0) return std::nullopt;
  return out.KonyuKingaku;
}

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
LostReply SettleLostReply(_TohyoKekkaWork& r, const std::vector<std::string>& block, const Layout& l,
                          std::optional<std::int64_t> before,
                          const std::function<std::optional<std::int64_t>(platform::BetBalance&)>& boughtToday,
                          platform::BetBalance& after) {
  const std::optional<std::int64_t> now = boughtToday(after);
  if (!before || !now) return LostReply::Unknown;
  const std::int64_t grown = *now - *before;
  if (grown <= 0) return LostReply::NotBought;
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

// What a block's answer leaves: the vote ends on a block that bought nothing, or only part of
// its lines (which part is unknown); otherwise it goes on and the caller logs the block.
bool BlockGoesOn(const _TohyoKekkaWork& r, LostReply lost, std::optional<std::int64_t>& bought,
                 const std::string& process, const std::string& channelName) {
  if (r.KonyuKingaku == 0) {
    WriteErrorQuiet(r.Code, process,
                    lost == LostReply::Unknown ? "応答がなく購入結果を確認できません。残高照会で確認してください" : "");
    return false;
  }
  if (bought) *bought += r.KonyuKingaku;
  if (lost == LostReply::PartlyBought) {
    WriteErrorQuiet(r.Code, process, "応答がなく一部の買い目だけが購入されました。購入された買い目は不明です");
    return false;
  }
  if (lost == LostReply::Bought) LogLine(channelName + "投票 応答なし 残高で購入を確認 " + std::to_string(r.KonyuKingaku) + "円");
  return true;
}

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

void TTohyoKaime::ExecIpatTohyo(const std::vector<std::string>& lines, platform::Date raceDate) {
  const std::string process = "zivoravuz - IPAT投票";
  QuietErrors quiet;
  SetResultCount(kIpatBlocks);
  if (Config == nullptr) return;
  const std::vector<std::string> used = UsedLines(lines, kIpatBlocks, process);
  if (!HasValidLine(TohyoBlockLines(used, 0), kIpat)) {
    RefuseEmptyVote(TohyoKekka[0], process);
    return;
  }
  platform::BetBalance balance;
  std::optional<std::int64_t> bought;
  for (std::int32_t b = 0; b < kIpatBlocks; ++b) {
    const std::vector<std::string> block = TohyoBlockLines(used, static_cast<std::size_t>(b));
    if (block.empty()) break;
    Config->UseSelectedIpatCode();
    if (b == 0) bought = IpatBoughtToday(balance);
    _TohyoKekkaWork& r = TohyoKekka[static_cast<std::size_t>(b)];
    r.Code = IpatTohyo(Config->SelectedInetID, Config->SelectedKanyushaNo, Config->SelectedAnshoNo,
                       Config->SelectedParsNo, Joined(block), 0, r.KonyuKingaku, r.KonyuKanouKensu, r.Yobi,
                       r.Gendogaku, r.Message);
    LostReply lost = LostReply::NotBought;
    if (r.KonyuKingaku == 0 && r.Code != 0) {
      lost = SettleLostReply(r, block, kIpat, bought, IpatBoughtToday, balance);
      if (ConfirmedFromBalance(lost)) BookIpatKonyu(r.KonyuKingaku, r.Gendogaku, r.KonyuKanouKensu);
    }
    if (!BlockGoesOn(r, lost, bought, process, "IPAT")) return;
    WriteIpatLog(static_cast<std::uint8_t>(b), used, raceDate);
  }
}

void TTohyoKaime::ExecRakutenTohyo(const std::vector<std::string>& lines, platform::Date raceDate) {
  const std::string process = "zivoravuz - 楽天投票";
  QuietErrors quiet;
  SetResultCount(kRakutenBlocks);
  if (Config == nullptr) return;
  const std::vector<std::string> used = UsedLines(lines, kRakutenBlocks, process);
  if (!HasValidLine(TohyoBlockLines(used, 0), kRakuten)) {
    RefuseEmptyVote(TohyoKekka[0], process);
    return;
  }
  platform::BetBalance balance;
  std::optional<std::int64_t> bought;
  for (std::int32_t b = 0; b < kRakutenBlocks; ++b) {
    const std::vector<std::string> block = TohyoBlockLines(used, static_cast<std::size_t>(b));
    if (block.empty()) break;
    if (Config->IsNARLoginChanged()) {
      Config->RakutenLoginDone = false;
      rakuten::RakutenLogout();
    }
    const std::int32_t login = rakuten::RakutenLogin();
    if (login != 0) {
      WriteErrorQuiet(login, "zivoravuz - 楽天ログイン");
      return;
    }
    if (b == 0) bought = RakutenBoughtToday(balance);
    _TohyoKekkaWork& r = TohyoKekka[static_cast<std::size_t>(b)];
    r.Code = rakuten::RakutenTohyo(Joined(block), r.KonyuKingaku, r.KonyuKanouKensu, r.Gendogaku, r.Message);
    LostReply lost = LostReply::NotBought;
    if (r.KonyuKingaku == 0 && r.Code != 0) {
      // Asked while the vote's login is still held.
      lost = SettleLostReply(r, block, kRakuten, bought, RakutenBoughtToday, balance);
      if (ConfirmedFromBalance(lost)) rakuten::BookRakutenKonyu(r.KonyuKingaku, r.Gendogaku, r.KonyuKanouKensu);
    }
    if (r.Code != 0 && !IsLoginKeptCode(r.Code)) {
      Config->RakutenLoginDone = false;
      rakuten::RakutenLogout();
    } else {
      Config->RakutenLoginDone = true;
      Config->LoginRakutenID = Config->SelectedRakutenID;
      Config->LoginRakutenPass = Config->SelectedRakutenPass;
      Config->LoginRakutenPin = Config->SelectedRakutenPin;
    }
    if (!BlockGoesOn(r, lost, bought, process, "楽天")) return;
    WriteNARLog(static_cast<std::uint8_t>(b), used, raceDate);
  }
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
  const bool ipat = channel == Channel::Ipat;
  const Layout& l = ipat ? kIpat : kRakuten;
  try {
    const platform::DateTime now = platform::Clock::Now();
    const platform::Date today = platform::DateOf(now);
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(platform::TimeOfDay(now)).count();
    char hhnn[8];
    std::snprintf(hhnn, sizeof hhnn, "%02d:%02d", static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60));
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%02d%02u%02u%02d%02d%02d", static_cast<int>(today.year()) % 100,
                  static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()),
                  static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));

    const std::string masked = ipat ? Config->SelectedInetID.substr(0, 3) + "*****" : std::string("********");
    const std::string setNo = ipat ? std::to_string(Config->SelectedIpatSetNo) : std::string("1");
    // Only as many answer characters as the block has lines are read.
    const std::vector<std::string> block = TohyoBlockLines(lines, blockNo);
    const std::string& message = TohyoKekka[blockNo].Message;
    const std::size_t n = std::min(message.size(), block.size());
    std::string records;
    for (std::size_t k = 0; k < n; ++k) {
      const std::string& line = block[k];
      if (message[k] != '0' || line.size() != l.length) continue;
      std::string type(1, line[l.typePos]);
      std::string method(1, line[l.methodPos]);
      std::string flags = line.substr(l.firstFlag, 3 * l.flagLength);
      if (!ipat) {
        type = NARKakeshikiToKakeshiki(type);
        method = NARHoshikiToHoshiki(method);
        flags = ReorderNARUmaFlags(method, flags);
      }
      records += JoinCommaText({ipat ? "OVBETLOG001" : "XRAKULOG001", DateText(today), "0000", hhnn, "00",
                                DateText(raceDate), line.substr(5, 2), line.substr(7, 2), type, method, flags,
                                std::string(1, line[l.multiPos]), line.substr(l.unitsPos, 5), masked, setNo});
      records += "\r\n";
    }
    if (records.empty()) return;
    const fs::path folder = fs::path(Config->ProgramDir) / "TohyoLog";
    fs::create_directories(folder);
    const fs::path file = folder / ((ipat ? "ipat" : "nar") + std::string(stamp) + ".log");
    std::string bytes;
    if (fs::exists(file) && !platform::ReadWholeFile(file, bytes)) throw std::runtime_error("cannot read " + file.string());
    if (!bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
    std::string error;
    if (!platform::WriteFileAtomically(file, bytes + records, &error)) throw std::runtime_error(error);
  } catch (const std::exception& e) {
    if (ErrorLog != nullptr) {
      ErrorLog->WriteError(-999, ipat ? "zivoravuz - 中央投票ログ出力" : "zivoravuz - 地方投票ログ出力", e.what(), "");
    }
  }
}
