#pragma once
// The plain rules of the options dialog: how its number boxes read, the order check of the
// distance bands, the partner-service account in the user's key store and the address of the
// service's sign-up page.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace option_setting {

inline constexpr const char* kMsgIntOneOrMore = "１以上の整数を入力してください";
inline constexpr const char* kMsgIntervalOneOrMore = "１分以上を入力してください";
inline constexpr const char* kMsgSixtyOrLess = "６０分以下を設定してください";
inline constexpr const char* kMsgKyoriOrder = "大小関係を正しくしてください";
inline constexpr const char* kMsgKyoriGap = "差が１ｍ以上あかないようにしてください";

// The process label of the log entry written when the account cannot be stored.
inline constexpr const char* kMemberAccountProcess = "オプション設定 - 認証IDレジストリ登録";
inline constexpr const char* kMemberTorokuPath = "/user/join.cgi";

// The text of a number box as a whole decimal number; `def` for any other text (empty ones
// included).
std::int32_t NumberOr(std::string_view text, std::int32_t def);

// The eight distance boxes, in the order of the bands: the short band's limit, then lower and
// upper end of the mile, middle and long-middle bands, then the long band's lower end.
enum KyoriEdit : int { k1_2, k2_1, k2_2, k3_1, k3_2, k4_1, k4_2, k5_1, kKyoriEditCount };
using KyoriValues = std::array<std::int32_t, kKyoriEditCount>;

// What the band check refuses: the message, the box to focus (-1: none) and the boxes to mark.
struct KyoriFault {
  const char* message;
  int focus;
  std::vector<int> marked;
};

// Each band must start exactly where the previous one ends and be at least one metre wide;
// every value must be non-zero. The first fault in the order the user is told about, or none.
std::optional<KyoriFault> CheckKyoriValues(const KyoriValues& values);

// The race-list delay (minutes after the start) as typed: its number, an empty or non-numeric
// text counting as 0, must lie in 0 .. 60.
bool IsRaceDispJokenNNValid(std::string_view text);

// The sign-up page of the partner service under its base address; empty when no service is set.
std::string MemberTorokuUrl(std::string_view baseUrl);

}  // namespace option_setting
