#pragma once

#include <string>

#include "race_state/race_state.hpp"

namespace rundomat {

// Draws the flag and the winner over the race board and asks for another race;
// returns the answer as typed.
std::string FinishScreen(const RaceState& race);

}  // namespace rundomat
