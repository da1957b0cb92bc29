#pragma once

#include "race_state/race_state.hpp"

namespace rundomat {

// Asks for the lap target and both names; a target above 100 ends the program.
void SetupDialogue(RaceState& race);

}  // namespace rundomat
