#pragma once
// The betting services as the program calls them: the IPAT betting library (central racing) and
// the Rakuten calls of the local data link. On this platform one practice service answers both;
// the program only ever votes into its practice accounts.
//
// Results are the services' own: 0 success, otherwise an error code read as five digits of its
// absolute value (two for the step, three for the reason), -202 from a Rakuten login meaning
// "log out and try once more". Texts are UTF-8; vote texts are the vote lines of one block (at
// most 50) joined without separators.

#include <cstdint>
#include <string>

namespace platform {

// The four codes of one IPAT account.
struct IpatCodes {
  std::string InetId;
  std::string KanyushaNo;  // subscriber number
  std::string Pin;
  std::string Pars;        // P-ARS number
};

// Outputs of a vote (IPAT and Rakuten alike; Rakuten has no further value).
struct BetVoteResult {
  std::int32_t KonyuKingaku = 0;     // amount bought by this call, yen
  std::int32_t KonyuKanouKensu = 0;  // purchasable count left
  std::int32_t Sonota = 0;           // IPAT's further value
  std::int32_t Gendogaku = 0;        // remaining limit, yen
  std::string Message;               // n-th character = status of the n-th line, '0' accepted
};

// Outputs of a balance call, by meaning.
struct BetBalance {
  std::int32_t Gendogaku = 0;             // limit (購入限度額)
  std::int32_t KonyuKingaku = 0;          // bought today (購入金額)
  std::int32_t HaraimodoshiKingaku = 0;   // paid out today (払戻金額)
  std::int32_t KonyuKanouKensu = 0;       // purchasable count (購入可能件数)
  std::int32_t Sonota = 0;                // IPAT's fifth value
};

class BettingService {
 public:
  virtual ~BettingService() = default;

  // IPAT. mode: 0 the race card's hand vote, 1 automatic voting.
  virtual std::int32_t IPATBet(const IpatCodes& codes, const std::string& voteData,
                               std::int32_t mode, BetVoteResult& out) = 0;
  virtual std::int32_t IPATDLLGetZandaka(const IpatCodes& codes, BetBalance& out) = 0;
  virtual std::int32_t IPATDLLSokuPatNyukin(const IpatCodes& codes) = 0;
  virtual std::string IPATDLLGetErrorCaption(std::int32_t code) = 0;

  // Rakuten: the login is kept between calls. ("show", "form") opens the service's own
  // account form, where the user chooses or changes the account.
  virtual std::int32_t RakutenLogIn(const std::string& id, const std::string& password) = 0;
  virtual std::int32_t RakutenLogOut() = 0;
  virtual std::int32_t RakutenVote(const std::string& pin, const std::string& voteText,
                                   std::int32_t mode, BetVoteResult& out) = 0;
  virtual std::int32_t RakutenBalance(BetBalance& out, const std::string& pin) = 0;
  virtual std::int32_t RakutenDeposit() = 0;
};

// The service the program's calls reach: the frame sets it at start and clears it at shutdown;
// tests set their own. Nullptr when none is set.
BettingService* CurrentBettingService();
void SetBettingService(BettingService* service);

}  // namespace platform
