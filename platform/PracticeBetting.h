#pragma once
// The practice betting service: the one betting service of this platform. It answers the IPAT
// calls and the Rakuten calls as the real services do, with practice accounts and no money.
//
// Its folder ([Betting] Folder of platform.ini) holds
//   accounts.ini  [IPAT<n>] InetId, KanyushaNo, Pin, Pars, Limit, Count, Deposit (n = 1..5)
//                 [Rakuten<n>] Id, Password, Pin, Limit, Count, Deposit
//                 [Rakuten] Account: the account the account form chose last
//                 Pin, Pars and Password are stored protected for the user; a plain value that
//                 a person typed in is rewritten protected as soon as the file is read.
//                 Limit is the account's starting purchase limit in yen, Count the bets it may
//                 buy per day, Deposit what one deposit instruction adds.
//   ledger.csv    append-only, one line per accepted bet, on disk before the call answers:
//                 time, channel, account, race key, bet type, method, bitmaps, マルチ flag,
//                 units, amount, request number (bet type, method and bitmaps in the central
//                 coding whatever the channel). An append that fails is cut back before the
//                 call answers "not bought"; should even that fail, the answer is no answer.
//   deposits.csv  append-only, one line per deposit: time, channel, account, amount
//   faults.ini    one-shot answers for tests, [Faults]:
//                   RefuseBlock=N, RefuseCode=C  the N-th vote call from now is refused with C
//                   AcceptLines=n                the next vote call accepts only its first n lines
//                   LoseReply=1                  the next vote call buys and its answer is lost
//                   NoReply=1                    the next vote call gets no answer, buys nothing
//                   LoginCode=C                  the next login answers C
//                   BalanceCode=C                the next balance call answers C
//                   LedgerFull=n                 the next ledger append writes only its first
//                                                n bytes and fails, as on a full disk
//                 A fault that fired is removed from the file.
//
// Sales follow the race database and the clock: a line is bought only when its race is in a
// race database, the post time minus one minute has not come, the bet type is sold for the
// number of runners, every horse (frame) of it runs and is not scratched, its units are at
// least 1 and the account's limit and count for the day cover it. The balance call first
// settles the bets of races whose payouts are stored: hits and refunds go back to the limit.
// "Today" (bought today, the day's count) is the service's sales day: for IPAT the racing day
// that begins at 18:00 the evening before, for Rakuten the calendar day; a reply that crosses
// midnight still counts on the day of its sale.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BettingService.h"
#include "platform/Clock.h"
#include "platform/UserFolders.h"

namespace platform {

// Codes of the practice service: minus (step x 1000 + reason).
namespace practice {
inline constexpr int kStepLogin = 12;
inline constexpr int kStepVote = 15;
inline constexpr int kStepVoteResult = 17;
inline constexpr int kStepInquiry = 22;
inline constexpr int kStepDeposit = 32;

inline constexpr int kNoData = 1;            // パラメタにデータがありません
inline constexpr int kLoginFailed = 5;       // ログインまたはログアウトに失敗
inline constexpr int kNoMeeting = 601;       // 開催情報エラー
inline constexpr int kBetTypeError = 602;    // 式別エラー
inline constexpr int kRaceNoError = 604;     // レース番号エラー
inline constexpr int kHorseError = 606;      // 馬／枠番エラー
inline constexpr int kScratched = 607;       // 出走取消／除外
inline constexpr int kContentError = 609;    // 投票内容エラー
inline constexpr int kFormatError = 699;     // フォーマットエラー
inline constexpr int kClosed = 799;          // 該当レース締切済み
inline constexpr int kLimitOver = 803;       // 購入限度額を超過
inline constexpr int kPartlyRefused = 804;   // 一部投票申込が受け付けられませんでした
inline constexpr int kWrongPin = 807;        // 暗証番号が違います
inline constexpr int kCountOver = 809;       // １日の購入件数上限
inline constexpr int kAmountError = 810;     // 投票金額の入力ミス
inline constexpr int kCancelled = 901;       // キャンセルされました
inline constexpr int kNoReply = 898;         // 応答がありません
inline constexpr int kUnexpected = 999;      // 予期せぬエラー

constexpr std::int32_t Code(int step, int reason) { return -(step * 1000 + reason); }
// A Rakuten login the service refuses because one is open already: log out and try again.
inline constexpr std::int32_t kLoginOpen = -202;

// One vote line read into the central coding: bet type 1..8 (単勝 .. ３連単) or 9 (枠単, local
// only), the method code, the マルチ flag, three 18-character place bitmaps and the units.
struct Ticket {
  Date raceDate{};
  std::string course;  // two digits
  int raceNo = 0;
  int betType = 0;
  char method = '0';
  bool multi = false;
  std::array<std::string, 3> places;
  std::int64_t units = 0;
};

// Reads a 72-character IPAT line or a 90-character Rakuten line; nothing for a line that is
// not one. The line gives only month and day: the year is the one that puts the date nearest
// to `today`.
std::optional<Ticket> ReadIpatLine(std::string_view line, Date today);
std::optional<Ticket> ReadRakutenLine(std::string_view line, Date today);

// The single combinations a ticket buys, each as up to three numbers (0 where the bet type has
// fewer): ascending for unordered bet types, in finishing order for ordered ones. Empty when
// the places do not fit the method.
std::vector<std::array<int, 3>> ExpandTicket(const Ticket& ticket);
}  // namespace practice

// One Rakuten account as the account form lists it (no secrets).
struct RakutenAccountChoice {
  int number = 0;  // n of [Rakuten<n>]
  std::string id;
};

// The service's own account form: shows the accounts with the current one (0: none) marked and
// answers the chosen number, or nothing when the user cancels.
using RakutenAccountForm =
    std::function<std::optional<int>(const std::vector<RakutenAccountChoice>& accounts, int current)>;

class PracticeBetting : public BettingService {
 public:
  // `folder`: the service's folder (made when missing). `raceDatabases`: the race database
  // files asked in turn for a race. `keyFolder`: where the user's key of the protected values
  // lives.
  PracticeBetting(std::filesystem::path folder, std::vector<std::filesystem::path> raceDatabases,
                  std::filesystem::path keyFolder = UserConfigFolder());
  ~PracticeBetting() override;

  void SetAccountForm(RakutenAccountForm form) { accountForm_ = std::move(form); }

  std::int32_t IPATBet(const IpatCodes& codes, const std::string& voteData, std::int32_t mode,
                       BetVoteResult& out) override;
  std::int32_t IPATDLLGetZandaka(const IpatCodes& codes, BetBalance& out) override;
  std::int32_t IPATDLLSokuPatNyukin(const IpatCodes& codes) override;
  std::string IPATDLLGetErrorCaption(std::int32_t code) override;

  // ("show", "form") opens the account form; an empty pair logs into the account it chose.
  std::int32_t RakutenLogIn(const std::string& id, const std::string& password) override;
  std::int32_t RakutenLogOut() override;
  std::int32_t RakutenVote(const std::string& pin, const std::string& voteText, std::int32_t mode,
                           BetVoteResult& out) override;
  std::int32_t RakutenBalance(BetBalance& out, const std::string& pin) override;
  std::int32_t RakutenDeposit() override;

  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path LedgerPath() const { return folder_ / "ledger.csv"; }
  std::filesystem::path AccountsPath() const { return folder_ / "accounts.ini"; }
  std::filesystem::path FaultsPath() const { return folder_ / "faults.ini"; }
  std::filesystem::path DepositsPath() const { return folder_ / "deposits.csv"; }
  // The Rakuten account logged in, 0 when none.
  int RakutenLoggedIn() const { return rakutenLogin_; }
  // The sales day a moment belongs to on a channel.
  static Date SalesDayOf(bool ipat, DateTime moment);

  struct Account;
  struct LedgerEntry;
  struct Faults;

 private:
  enum class Channel { Ipat, Rakuten };

  std::vector<Account> LoadAccounts(Channel channel);
  const Account* FindIpat(const std::vector<Account>& accounts, const IpatCodes& codes) const;
  std::int32_t Vote(Channel channel, const Account& account, std::string_view voteData, BetVoteResult& out);
  // The account's figures, every bought race whose payouts are stored settled first.
  struct Figures {
    std::int64_t available = 0;  // limit + deposits - bought + hits and refunds
    std::int64_t boughtToday = 0;
    std::int64_t paidToday = 0;  // hits and refunds of today's races
    std::int64_t countToday = 0;
  };
  Figures Settle(Channel channel, const Account& account);
  std::int32_t Balance(Channel channel, const Account& account, BetBalance& out);
  std::int32_t Deposit(Channel channel, const Account& account, int step);
  Faults TakeFaults();
  // Appends ledger lines durably; on failure cuts the ledger back to what it held before.
  // `failAfter`: the fault script's full disk after that many bytes.
  enum class LedgerAppend { Written, CutBack, Torn };
  LedgerAppend AppendLedger(const std::string& lines, std::optional<std::size_t> failAfter);

  std::filesystem::path folder_;
  std::vector<std::filesystem::path> raceDatabases_;
  std::filesystem::path keyFolder_;
  RakutenAccountForm accountForm_;
  int rakutenLogin_ = 0;
  bool rakutenByForm_ = false;
  std::int64_t lastRequest_ = 0;
  bool ledgerRead_ = false;
  std::vector<LedgerEntry> ledger_;
};

}  // namespace platform
