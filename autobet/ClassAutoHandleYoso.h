#pragma once
// The run's prediction bets handed to the prediction-file writer of the automatic-betting
// window: the bet table of the race in table order. The first-leg flags of the selection
// (`TAutoHandleSelect::UmaSelect1`) are the writer's `YosoUmaFlags` as they are.

#include <type_traits>
#include <vector>

#include "autobet/ClassYosoXml.h"
#include "autobet/ClassAutoHandleKaime.h"
#include "autobet/ClassAutoHandleSelect.h"

static_assert(std::is_same_v<TUmaSelect, YosoUmaFlags>, "the first leg is handed to the writer as it is");

std::vector<YosoKaime> YosoKaimeOf(const TTohyoKaimeYoso& table);
