#pragma once
// Which race of the evening filled which heat of the plan. Races are taken
// in log order: a race whose two names are the pair of an open heat fills
// the first such heat, on swapped lanes too (and marked so); a race that
// fits no open heat is practice and counts nowhere; a heat whose race was
// declared `ungueltig` stays open for the race that drives it again.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "auswertung/abend/corrections.hpp"
#include "auswertung/abend/heat_plan.hpp"

namespace rundomat::auswertung::abend {

enum class HeatState { kOpen, kNext, kRunning, kDriven };

struct HeatStatus {
  HeatState state = HeatState::kOpen;
  std::size_t race = 0;                   // the race number that drives or drove it
  bool swapped = false;                   // driven on the lanes the other way round
  std::vector<std::size_t> invalidRaces;  // races of this heat that do not count
};

enum class RaceFate {
  kFilled,   // drove a heat
  kRunning,  // drives a heat and has not ended yet
  kInvalid,  // drove a heat, declared `ungueltig`: the heat stays open
  kPractice  // außer Wertung
};

struct RaceAssignment {
  std::size_t race = 0;  // number as `liste` counts
  RaceFate fate = RaceFate::kPractice;
  std::size_t heat = 0;  // 1-based; 0 for practice
  bool swapped = false;
  std::size_t replaces = 0;              // the `ungueltig` race of the heat that this one drives again
  std::array<std::size_t, 2> drivers{};  // the drivers of the race's lanes 1 and 2 (not for practice)
  std::string why;                       // practice: why no heat, German
};

struct Matching {
  std::vector<HeatStatus> heats;      // in plan order
  std::vector<RaceAssignment> races;  // the evening's races in log order
};

Matching MatchRaces(const Evening& evening, const std::vector<Heat>& plan, const std::vector<CorrectedRace>& races);

}  // namespace rundomat::auswertung::abend
