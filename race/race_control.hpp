#pragma once

#include <optional>

#include "race_state/race_state.hpp"

namespace rundomat {

struct RaceOptions {
  // Seconds that must pass between two lap key presses for the second to
  // count; none in builds without a lockout.
  std::optional<float> lapKeyLockout;
};

// The main routine: dialogue, then races until the operator quits. Never
// returns; the program ends inside the farewell or the setup dialogue.
// `race` is the run's record, handed in so tests can look at it.
[[noreturn]] void RaceControl(const RaceOptions& options, RaceState& race);

}  // namespace rundomat
