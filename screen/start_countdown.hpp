#pragma once

#include "race/race_state.hpp"

namespace rundomat {

// The start light sequence; redraws the board just before the start.
void StartCountdown(const RaceState& race);

}  // namespace rundomat
