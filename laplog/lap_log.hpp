#pragma once

#include <string_view>

#include "race_state/race_state.hpp"

namespace rundomat {

// The lap logs f1.rnd and f2.rnd: "open", "F1", "F2", "close"; any other word
// does nothing.
void LapLog(std::string_view command, const RaceState& race);

}  // namespace rundomat
