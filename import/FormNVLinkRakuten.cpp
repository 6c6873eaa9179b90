// The Rakuten betting calls of the local import window. The window only hosts them: the service
// keeps the login, and the plain unit does the work so that the vote code without windows
// takes the same path.

#include "import/FormNVLink.h"
#include "import/UnitNVLinkRakuten.h"

int TfrmNVLink::RakutenLogin() { return rakuten::RakutenLogin(); }

int TfrmNVLink::RakutenLoginWith(const std::string& id, const std::string& password) {
  return rakuten::RakutenLoginWith(id, password);
}

int TfrmNVLink::RakutenLogout() { return rakuten::RakutenLogout(); }

int TfrmNVLink::RakutenTohyo(const std::string& voteText, std::int32_t& konyuKingaku, std::int32_t& konyuKanouKensu,
                             std::int32_t& gendogaku, std::string& message) {
  return rakuten::RakutenTohyo(voteText, konyuKingaku, konyuKanouKensu, gendogaku, message);
}

int TfrmNVLink::RakutenTohyoAuto(const std::string& pin, const std::string& voteText, std::int32_t& konyuKingaku,
                                 std::int32_t& konyuKanouKensu, std::int32_t& gendogaku, std::string& message) {
  return rakuten::RakutenTohyoAuto(pin, voteText, konyuKingaku, konyuKanouKensu, gendogaku, message);
}

int TfrmNVLink::RakutenGetZandaka(std::int32_t& gendogaku, std::int32_t& konyuKingaku,
                                  std::int32_t& haraimodoshiKingaku, std::int32_t& konyuKanouKensu) {
  return rakuten::RakutenGetZandaka(gendogaku, konyuKingaku, haraimodoshiKingaku, konyuKanouKensu);
}

int TfrmNVLink::RakutenNyukin() { return rakuten::RakutenNyukin(); }
