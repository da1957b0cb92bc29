#pragma once
// The standings of the evening from the races that drove its heats.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "auswertung/abend/corrections.hpp"
#include "auswertung/abend/heat_matching.hpp"

namespace rundomat::auswertung::abend {

struct StandingRow {
  std::size_t place = 0;  // equal drivers share a place
  std::size_t driver = 0;
  std::string name;  // UTF-8, as the evening file has it
  std::size_t races = 0;
  std::size_t wins = 0;
  std::size_t losses = 0;
  int points = 0;
  double laps = 0;  // counted laps over all races, parts of laps under way included
  std::optional<double> bestLap;
  std::size_t bestLapRace = 0;
  std::optional<double> meanLap;  // over all counted laps of the evening
  std::vector<CorrectionNote> corrections;
};

// A race whose winner for the standings is not the one the race program named.
struct WinnerDifference {
  std::size_t race = 0;
  std::optional<analysis::Lane> counted;        // nobody for a draw
  analysis::Lane named = analysis::Lane::kTwo;  // the race program's
  bool sameLaps = false;                        // the logs' laps were equal: the earlier finish decides
};

struct Standings {
  std::vector<StandingRow> rows;  // by place
  std::vector<WinnerDifference> differences;
};

// Ranked by points (or laps with `wertung = "runden"`); equal ones by the
// points of the races among them, then by the best lap.
Standings RankDrivers(const Evening& evening, const Matching& matching, const std::vector<CorrectedRace>& races);

// The rule under the table, German.
std::string TieRuleText(Scoring scoring);

}  // namespace rundomat::auswertung::abend
