#pragma once
// The rows of a race as its two tables hold them, read from the logs once
// for the evening's reckoning.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/log_line.hpp"
#include "analysis/races.hpp"

namespace rundomat::auswertung::abend {

struct LaneLaps {
  bool present = false;  // a table without partner leaves the other lane absent
  std::string name;      // CP437, as typed
  std::vector<analysis::LapRow> rows;
};

struct RaceLaps {
  std::size_t number = 0;  // as `liste` counts
  std::optional<analysis::LocalDateTime> setUp;
  bool closed = false;  // both tables ended with their summary
  std::array<LaneLaps, 2> lanes;

  const LaneLaps& Of(analysis::Lane lane) const { return lanes[analysis::IndexOf(lane)]; }
  std::size_t Rows(analysis::Lane lane) const { return Of(lane).rows.size(); }
  // The last row's lap number, 0 without rows.
  double LoggedLaps(analysis::Lane lane) const;
  // The winner the race program named: more laps, equal laps lane 2.
  analysis::Lane ProgramWinner() const;
};

RaceLaps LoadRace(const analysis::Race& race, const std::array<std::filesystem::path, 2>& files);

}  // namespace rundomat::auswertung::abend
