#pragma once
// Races of an evening built in memory: names and lap times, the rows as the
// race program would have logged them.

#include <cmath>
#include <string>
#include <vector>

#include "auswertung/abend/corrections.hpp"
#include "auswertung/abend/evening.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::testing {

using auswertung::abend::RaceLaps;

inline auswertung::abend::LaneLaps Lane(const std::string& name, const std::vector<double>& times) {
  auswertung::abend::LaneLaps lane;
  lane.present = true;
  lane.name = name;
  double split = 0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    split = std::round((split + times[i]) * 1000) / 1000;
    lane.rows.push_back({{static_cast<double>(i + 1)}, {times[i]}, {split}});
  }
  return lane;
}

inline RaceLaps Race(std::size_t number, const std::string& name1, const std::vector<double>& times1,
                     const std::string& name2, const std::vector<double>& times2, bool closed = true) {
  RaceLaps race;
  race.number = number;
  race.setUp = analysis::LocalDateTime{2026, 12, 28, 19, static_cast<int>(number), 0};
  race.closed = closed;
  race.lanes = {Lane(name1, times1), Lane(name2, times2)};
  return race;
}

inline const char* kFourDrivers = "fahrer = [\"Anna\", \"Bert\", \"Carla\", \"Dieter\"]\n";

inline auswertung::abend::Evening EveningOf(const std::string& text) {
  return auswertung::abend::ParseEvening(text, "rennabend.toml");
}

// A lane's laps as "time/split" with the log's three decimals, "~" for an
// estimated lap, "+" for one that took in a struck lap.
inline std::string LapsOf(const auswertung::abend::CorrectedLane& lane) {
  std::string out;
  for (const auto& lap : lane.laps) {
    if (!out.empty()) out += ' ';
    out += auswertung::TimeText(lap.time) + "/" + auswertung::TimeText(lap.split);
    if (lap.estimated) out += '~';
    if (lap.joined) out += '+';
  }
  return out;
}

}  // namespace rundomat::testing
