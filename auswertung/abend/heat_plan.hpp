#pragma once
// The heat plan of an evening: who drives against whom on which lane, in
// which order. Built the same way every time from the number of drivers and
// the mode, so the plan needs no storing: the evening file is enough.
//
// Fair by construction: every pair meets once (twice with swapped lanes in
// `spurwechsel`), every driver's heats on lane 1 and on lane 2 differ by at
// most one, and from five drivers on nobody drives two heats in a row.

#include <array>
#include <cstddef>
#include <vector>

#include "auswertung/abend/evening.hpp"

namespace rundomat::auswertung::abend {

struct Heat {
  std::size_t number = 0;                // 1-based, in driving order
  std::array<std::size_t, 2> drivers{};  // indexes into the evening's drivers: lane 1, lane 2
};

// From this many drivers on, a plan without two heats in a row for anyone
// exists; with three or four every heat shares a driver with most others.
inline constexpr std::size_t kRestFromDrivers = 5;

std::vector<Heat> PlanHeats(std::size_t drivers, Mode mode);

}  // namespace rundomat::auswertung::abend
