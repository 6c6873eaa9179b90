/*
 * Turns the vote table's filled entries into writer rows, capping the count at kMaxKaime to stay
 * inside the array.
 */
#include "autobet/ClassAutoHandleYoso.h"

std::vector<YosoKaime> YosoKaimeOf(const TTohyoKaimeYoso& table) {
  std::vector<YosoKaime> kaime;
  for (std::int32_t i = 0; i < table.KaimeCount && i < TTohyoKaimeYoso::kMaxKaime; ++i) {
    const TTohyoKaimeYoso::Entry& e = table.Kaime[static_cast<std::size_t>(i)];
    kaime.push_back({e.BakenShubetsu, e.Uma1, e.Uma2, e.Uma3, e.Kuchisu, e.Kingaku});
  }
  return kaime;
}
