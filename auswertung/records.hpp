#pragma once
// The records that csv and json write: one per lap, or one per race.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/log_line.hpp"
#include "analysis/races.hpp"
#include "auswertung/lap_logs.hpp"

namespace rundomat::auswertung {

struct LapRecord {
  std::size_t race = 0;
  std::optional<analysis::LocalDateTime> setUp;
  analysis::Lane lane = analysis::Lane::kOne;
  std::string name;  // UTF-8
  analysis::LapRow row;
  std::uint32_t joinedPresses = 0;  // double presses whose time the lap took in
  bool korrigiert = false;          // a correction of the evening touched the lap, its lane or its race
};

// Every lap of the race, lane 1 before lane 2, read again from the files one
// row at a time.
void ForEachLap(const LapLogs& logs, const analysis::Race& race, const std::function<void(const LapRecord&)>& onLap);

struct LaneRecord {
  std::string name;  // UTF-8
  double laps = 0;
  bool lapsRounded = false;
  std::optional<double> bestLap;
  std::optional<double> meanLap;
  bool abgebrochen = false;
};

struct RaceRecord {
  std::size_t race = 0;
  std::optional<analysis::LocalDateTime> setUp;
  std::array<std::optional<LaneRecord>, 2> lanes;  // nothing for a table without partner
  std::optional<analysis::Lane> leader;            // nobody when nobody drove a lap
  bool abgebrochen = false;
  std::uint64_t skippedLines = 0;
  std::uint64_t doublePresses = 0;
  bool korrigiert = false;  // a correction of the evening touched the race
};

RaceRecord SummaryOf(const analysis::Race& race);

}  // namespace rundomat::auswertung
