#pragma once

#include "race_state/race_state.hpp"

namespace rundomat {

// The start light sequence; redraws the board just before the start.
void StartCountdown(const RaceState& race);

}  // namespace rundomat
