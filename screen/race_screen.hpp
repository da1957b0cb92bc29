#pragma once

#include <string_view>

#include "race_state/race_state.hpp"

namespace rundomat {

// Draws or updates the race board: "init", "uhr", "start", "F1", "F2"; any
// other word does nothing. "F1" and "F2" pass the word on to the lap log.
void RaceScreen(std::string_view command, const RaceState& race);

}  // namespace rundomat
