// The Rakuten calls over the betting service. The PIN and the password go to the service only:
// nothing here writes them anywhere.

#include "import/UnitNVLinkRakuten.h"

#include <string>

#include "core/ClassConfig.h"
#include "core/ClassErrorLog.h"
#include "platform/BettingService.h"
#include "platform/Clock.h"
#include "platform/DialogService.h"

namespace rakuten {

namespace {

// The log object may not exist; the line is then dropped and the call goes on.
void LogLine(const std::string& text) {
  if (ErrorLog != nullptr) ErrorLog->AddLine(text);
}

// The common path of both votes: RakutenTohyo passes mode 0, RakutenTohyoAuto mode 1. Booking is
// left out here, so that only the first of them does it.
std::int32_t Vote(const std::string& pin, const std::string& voteText, std::int32_t mode,
                  std::int32_t& konyuKingaku, std::int32_t& konyuKanouKensu, std::int32_t& gendogaku,
                  std::string& message) {
  // Zeroed before the service is looked up, so that without one the caller gets kNoService with
  // zero amounts and no leftovers from an earlier vote.
  konyuKingaku = 0;
  konyuKanouKensu = 0;
  gendogaku = 0;
  message.clear();
  platform::BettingService* service = platform::CurrentBettingService();
  std::int32_t code = kNoService;
  if (service != nullptr) {
    platform::BetVoteResult out;
    code = service->RakutenVote(pin, voteText, mode, out);
    // Copied whatever the code is, so an error code can come back together with amounts and a
    // message.
    konyuKingaku = out.KonyuKingaku;
    konyuKanouKensu = out.KonyuKanouKensu;
    gendogaku = out.Gendogaku;
    message = out.Message;
  }
  platform::ProcessMessages();
  if (code != 0) LogLine("楽天投票エラー エラーコード=" + std::to_string(code));
  return code;
}

}  // namespace

// At most two attempts: only kRetryLogin leads to the logout and second login, and the second
// answer is returned as it is, even if it is kRetryLogin again.
std::int32_t RakutenLoginWith(const std::string& id, const std::string& password) {
  platform::BettingService* service = platform::CurrentBettingService();
  if (service == nullptr) return kNoService;
  const std::int32_t code = service->RakutenLogIn(id, password);
  if (code != kRetryLogin) return code;
  // The logout's own code is ignored; the second login decides the result.
  RakutenLogout();
  return service->RakutenLogIn(id, password);
}

std::int32_t RakutenLogin() {
  // Without settings the service is still asked, with an empty pair, so the returned code is its
  // own answer.
  if (Config == nullptr) return RakutenLoginWith({}, {});
  return RakutenLoginWith(Config->SelectedRakutenID, Config->SelectedRakutenPass);
}

std::int32_t RakutenLogout() {
  platform::BettingService* service = platform::CurrentBettingService();
  return service == nullptr ? kNoService : service->RakutenLogOut();
}

std::int32_t RakutenTohyo(const std::string& voteText, std::int32_t& konyuKingaku, std::int32_t& konyuKanouKensu,
                          std::int32_t& gendogaku, std::string& message) {
  const std::string pin = Config != nullptr ? Config->SelectedRakutenPin : std::string();
  const std::int32_t code = Vote(pin, voteText, 0, konyuKingaku, konyuKanouKensu, gendogaku, message);
  // Called whatever the code; the amount decides. A failed vote that reports 0 bought is filtered
  // out inside, while an amount reported along with an error code is still booked.
  BookRakutenKonyu(konyuKingaku, gendogaku, konyuKanouKensu);
  return code;
}

void BookRakutenKonyu(std::int32_t konyuKingaku, std::int32_t gendogaku, std::int32_t konyuKanouKensu) {
  // Config is tested before its fields are read. The date test keeps today's purchase out of a
  // balance that belongs to another day.
  if (konyuKingaku > 0 && Config != nullptr && Config->AutoZandakaKanri &&
      platform::Clock::Today() == Config->NARLatestKanriDate) {
    Config->AddNARKonyu(konyuKingaku, gendogaku, konyuKanouKensu);
  }
}

std::int32_t RakutenTohyoAuto(const std::string& pin, const std::string& voteText, std::int32_t& konyuKingaku,
                              std::int32_t& konyuKanouKensu, std::int32_t& gendogaku, std::string& message) {
  return Vote(pin, voteText, 1, konyuKingaku, konyuKanouKensu, gendogaku, message);
}

std::int32_t RakutenGetZandaka(std::int32_t& gendogaku, std::int32_t& konyuKingaku,
                               std::int32_t& haraimodoshiKingaku, std::int32_t& konyuKanouKensu) {
  gendogaku = 0;
  konyuKingaku = 0;
  haraimodoshiKingaku = 0;
  konyuKanouKensu = 0;
  RakutenLogin();  // a failed login still asks: the service's own code tells the caller
  platform::BettingService* service = platform::CurrentBettingService();
  std::int32_t code = kNoService;
  if (service != nullptr) {
    platform::BetBalance out;
    code = service->RakutenBalance(out, Config != nullptr ? Config->SelectedRakutenPin : std::string());
    gendogaku = out.Gendogaku;
    konyuKingaku = out.KonyuKingaku;
    haraimodoshiKingaku = out.HaraimodoshiKingaku;
    konyuKanouKensu = out.KonyuKanouKensu;
  }
  // Runs whatever the login and the balance call answered. A caller must not count on an earlier
  // login lasting through this call.
  RakutenLogout();
  platform::ProcessMessages();
  if (code != 0) LogLine("楽天残高取得エラー エラーコード=" + std::to_string(code));
  return code;
}

// Returns the deposit's code alone; the codes of the login before it and the logout after it are
// dropped. Unlike the balance call, a failure adds no log line here.
std::int32_t RakutenNyukin() {
  RakutenLogin();
  platform::BettingService* service = platform::CurrentBettingService();
  const std::int32_t code = service == nullptr ? kNoService : service->RakutenDeposit();
  RakutenLogout();
  return code;
}

}  // namespace rakuten
