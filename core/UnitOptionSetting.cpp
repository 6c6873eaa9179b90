#include "core/UnitOptionSetting.h"

#include <utility>

#include "core/ProcessFormats.h"

namespace option_setting {
namespace {

using EditPair = std::pair<int, int>;
// Lower and upper end of the three bands that have both.
constexpr EditPair kBandEnds[] = {{k2_1, k2_2}, {k3_1, k3_2}, {k4_1, k4_2}};
// Where one band ends and the next one starts.
constexpr EditPair kJoins[] = {{k1_2, k2_1}, {k2_2, k3_1}, {k3_2, k4_1}, {k4_2, k5_1}};

}  // namespace

std::int32_t NumberOr(std::string_view text, std::int32_t def) { return TryStrToInt(text).value_or(def); }

std::optional<KyoriFault> CheckKyoriValues(const KyoriValues& v) {
  for (const std::int32_t value : v) {
    if (value == 0) return KyoriFault{kMsgIntOneOrMore, -1, {}};
  }
  // Widened, so that no pair of values can overflow the difference.
  const auto at = [&v](int i) { return static_cast<std::int64_t>(v[static_cast<std::size_t>(i)]); };

  // Each band's lower end lies below its upper end.
  for (const auto& [lower, upper] : kBandEnds) {
    if (at(lower) >= at(upper)) return KyoriFault{kMsgKyoriOrder, lower, {lower, upper}};
  }
  // No band starts before the previous one ends ...
  for (const auto& [end, start] : kJoins) {
    if (at(start) < at(end)) return KyoriFault{kMsgKyoriOrder, end, {end, start}};
  }
  // ... nor after it: no distance falls between two bands.
  for (const auto& [end, start] : kJoins) {
    if (at(start) - at(end) >= 1) return KyoriFault{kMsgKyoriGap, start, {start, end}};
  }
  return std::nullopt;
}

bool IsRaceDispJokenNNValid(std::string_view text) {
  const std::int32_t minutes = NumberOr(text, 0);
  return minutes >= 0 && minutes <= 60;
}

std::string MemberTorokuUrl(std::string_view baseUrl) {
  while (!baseUrl.empty() && baseUrl.back() == '/') baseUrl.remove_suffix(1);
  if (baseUrl.empty()) return {};
  return std::string(baseUrl) + kMemberTorokuPath;
}

}  // namespace option_setting
