#pragma once
// A race as the outputs that show it whole count it: both lanes' laps with
// their marks, the best, the result, the corrections, and the statistics.
// A race of the evening comes corrected; any other as the logs hold it, the
// double presses under --mindestrunde taken out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/lap_statistics.hpp"
#include "analysis/races.hpp"
#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/lap_logs.hpp"

namespace rundomat::auswertung {

struct CountedLap {
  std::uint64_t number = 0;
  double time = 0;
  double split = 0;
  bool best = false;
  bool estimated = false;           // half of a lap the operator missed
  bool joined = false;              // took in the time of a struck lap
  std::uint32_t doublePresses = 0;  // rows under the minimum lap whose time it took in
  bool counted = true;              // within the evening's `dauer`

  // The mark the tables show: "n" estimated, "g" with a struck lap's time,
  // "d" with a double press's, "" none.
  std::string Mark() const;
};

struct CountedLane {
  bool present = false;
  std::string name;  // UTF-8
  std::vector<CountedLap> laps;
  double result = 0;  // laps as the race counts them
  std::optional<double> bestLap;
  std::optional<double> meanLap;
  bool disqualified = false;
  std::vector<std::string> corrections;  // "Runde 5 gestrichen (Doppelzählung)"

  // The counted laps for the statistics; none of a disqualified lane.
  std::vector<analysis::StatisticsLap> StatisticsLaps() const;
  analysis::LapStatistics Statistics() const;
};

struct CountedRace {
  std::size_t number = 0;
  std::optional<analysis::LocalDateTime> setUp;
  std::array<CountedLane, 2> lanes;
  bool evening = false;                  // one of the evening's, corrected
  std::string remark;                    // "abgebrochen", "Lauf 3, korrigiert", …
  std::string result;                    // "Anna gewinnt 20:18"
  std::vector<std::string> corrections;  // of the whole race

  const CountedLane& Of(analysis::Lane lane) const { return lanes[analysis::IndexOf(lane)]; }
  // The lane's name; "Bahn 2" for a table without one.
  std::string NameOf(analysis::Lane lane) const;
};

// The laps of a race of the evening as corrected.
CountedRace CountedOf(const abend::CorrectedRace& race);

// Reads the race's rows from the logs once.
CountedRace CountRace(const LapLogs& logs, const abend::EveningCorrections& corrections, const analysis::Race& race);

// The races that bericht and xlsx show: race N; else with an evening file
// the evening's races unless `all`; else every race of the logs.
std::vector<CountedRace> CountRaces(const LapLogs& logs, const abend::EveningCorrections& corrections,
                                    const RaceChoice& race, bool all);

// A driver's laps over races: the best and mean on each lane, and the
// statistics of all the driver's counted laps, whose best three in a row are
// those of the best race for it. Taken race by race, in memory that grows
// with the drivers and their distinct lap times only.
struct DriverLanes {
  std::string name;  // as first seen
  std::size_t races = 0;
  std::array<analysis::LaneFigure, 2> lanes;
  analysis::LapStatistics overall;
  std::size_t bestThreeRace = 0;
};

class DriverTally {
 public:
  // `anyCase`: names that differ only in letter case are one driver.
  explicit DriverTally(bool anyCase) : anyCase_(anyCase) {}
  void Add(const CountedRace& race);
  // In the order first seen.
  std::vector<DriverLanes> Result() const;

 private:
  struct Driver {
    DriverLanes figures;
    std::string key;
    analysis::LapDistribution laps;
  };
  bool anyCase_;
  std::vector<Driver> drivers_;
};

std::vector<DriverLanes> DriverFigures(const std::vector<const CountedRace*>& races);
// The drivers over the races that drove the evening's heats, as the standings count them.
std::vector<DriverLanes> EveningDrivers(const abend::Reckoning& reckoning);

}  // namespace rundomat::auswertung
