#pragma once
// Everything an evening shows, rebuilt from the logs and the evening file:
// the plan, the evening's races corrected, which race drove which heat, and
// the standings.

#include <array>
#include <filesystem>
#include <vector>

#include "analysis/races.hpp"
#include "auswertung/abend/corrections.hpp"
#include "auswertung/abend/evening.hpp"
#include "auswertung/abend/heat_matching.hpp"
#include "auswertung/abend/heat_plan.hpp"
#include "auswertung/abend/standings.hpp"

namespace rundomat::auswertung::abend {

struct Reckoning {
  std::vector<Heat> plan;
  std::vector<CorrectedRace> races;  // the evening's, in log order
  Matching matching;
  Standings standings;
};

// A race belongs to the evening when it was set up on the evening's date;
// without a date every race does.
bool OnEvening(const Evening& evening, const analysis::Race& race);

// EveningFileError for a correction of a race that the logs lack or that
// is not of the evening, and for one that does not fit its race.
Reckoning Reckon(const Evening& evening, const std::vector<analysis::Race>& races,
                 const std::array<std::filesystem::path, 2>& files);

}  // namespace rundomat::auswertung::abend
