#pragma once
// The Rakuten betting calls of the local data link, as the local import window offers them
// (TfrmNVLink's Rakuten methods call these). They reach the betting service in use
// (platform::CurrentBettingService) and keep no state of their own: the service keeps the login
// between calls. No function shows a message; failures are the returned codes.

#include <cstdint>
#include <string>

namespace rakuten {

// The answer when no betting service is set.
inline constexpr std::int32_t kNoService = -900;
// A login answered this way is retried once after a logout.
inline constexpr std::int32_t kRetryLogin = -202;

// Logs in with the selected local-racing account of the settings.
std::int32_t RakutenLogin();
// Logs in with the given pair; ("show", "form") lets the service's own account form choose.
std::int32_t RakutenLoginWith(const std::string& id, const std::string& password);
std::int32_t RakutenLogout();
// The race card's vote with the selected account's PIN; books a purchase into the day's
// local-racing balance when the balance is kept automatically and belongs to today.
std::int32_t RakutenTohyo(const std::string& voteText, std::int32_t& konyuKingaku,
                          std::int32_t& konyuKanouKensu, std::int32_t& gendogaku, std::string& message);
// Books a purchase into the day's local-racing balance when the balance is kept automatically
// and belongs to today; a purchase of nothing is not booked.
void BookRakutenKonyu(std::int32_t konyuKingaku, std::int32_t gendogaku, std::int32_t konyuKanouKensu);
// The automatic run's vote with the given PIN; never books.
std::int32_t RakutenTohyoAuto(const std::string& pin, const std::string& voteText, std::int32_t& konyuKingaku,
                              std::int32_t& konyuKanouKensu, std::int32_t& gendogaku, std::string& message);
// Logs in, asks the balance with the selected account's PIN, logs out. The outputs are taken
// from the service's answer by meaning.
std::int32_t RakutenGetZandaka(std::int32_t& gendogaku, std::int32_t& konyuKingaku,
                               std::int32_t& haraimodoshiKingaku, std::int32_t& konyuKanouKensu);
// Logs in, orders the deposit, logs out.
std::int32_t RakutenNyukin();

}  // namespace rakuten
