#pragma once
// Per name, over both lanes and all races: what the name has driven and its
// best times. Tables without a lap do not count.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/races.hpp"

namespace rundomat::analysis {

struct PersonalBest {
  std::string name;  // as typed, CP437 bytes; names differing in case are different names
  std::size_t races = 0;
  double laps = 0;
  std::optional<double> bestLap;
  std::optional<LocalDateTime> bestLapSetUp;  // the set-up of the race of the best lap
  std::size_t bestLapRace = 0;
  std::optional<double> bestMean;
};

// What one lane of a race adds to its name.
struct LaneFigures {
  bool driven = false;  // a table without a lap (a race left before its start) is no race driven
  double laps = 0;
  std::optional<double> bestLap;
  std::optional<double> meanLap;
};

// The figures of a lane as its table holds them.
LaneFigures TableFigures(const LapTable& table);

// The bests gathered race by race, for races that are read one at a time.
class PersonalBestsTally {
 public:
  using Figures = std::function<LaneFigures(const Race&, Lane lane)>;
  void Add(const Race& race, const Figures& figures);
  // Sorted by best lap, shortest first; names without a lap at the end, by name.
  std::vector<PersonalBest> Result() &&;

 private:
  struct Entry {
    PersonalBest best;
    std::size_t lastRace = 0;
  };
  std::map<std::string, Entry> byName_;
};

// Sorted by best lap, shortest first; names without a lap at the end, by name.
std::vector<PersonalBest> PersonalBests(const std::vector<Race>& races);
// The same with each lane's figures from `figures` (lane 1 or 2 of a race
// with a table there), for races that are counted otherwise than logged.
std::vector<PersonalBest> PersonalBests(const std::vector<Race>& races,
                                        const std::function<LaneFigures(const Race&, Lane lane)>& figures);

}  // namespace rundomat::analysis
