#pragma once
// The one record of a run: lap target, names and both participants' standings.
// All numbers are single precision, times in seconds.

#include <optional>
#include <string>

namespace rundomat {

struct LaneStandings {
  float lapsDriven = 0;
  float lastLap = 0;
  float bestLap = 0;
  float meanLap = 0;
  float splitTime = 0;
  float previousSplit = 0;
};

// Values a lane takes at every race set-up.
inline constexpr LaneStandings kLaneAtSetUp{0, 0, 1000, 0, 0, 0};

struct RaceState {
  float startTime = 0;  // 0 marks stop mode
  float runningTime = 0;
  float lapsToDrive = 0;
  std::string name1;  // CP437
  std::string name2;
  LaneStandings lane1;
  LaneStandings lane2;
  // Present only in builds with a lap-key lockout.
  std::optional<float> lastLapKeyTime;
  float winner = 0;
};

}  // namespace rundomat
