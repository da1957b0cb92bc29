#pragma once

#include "race_state/race_state.hpp"

namespace rundomat {

// Closes the logs, shows the credits on the text screen and ends the program.
[[noreturn]] void Farewell(const RaceState& race);

}  // namespace rundomat
