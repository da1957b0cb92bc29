#pragma once
// What drivers compare besides the best lap: how even their laps were and
// how fast they went over a short run. Computed over the counted laps of one
// lane of one race, in their order: whoever counts them (the double presses
// folded in, the evening's corrections applied) hands them over. A long lap
// (a crash, a break) stays in: it is a lap the driver drove.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>

namespace rundomat::analysis {

struct StatisticsLap {
  double time = 0;
  bool estimated = false;  // half of a lap the operator missed: counted, but never among the best
};

struct LapStatistics {
  std::size_t laps = 0;          // what the median and the spread are over
  std::optional<double> median;  // of an even count the mean of the middle two
  std::optional<double> spread;  // population standard deviation, "Gleichmäßigkeit": 0 is perfectly even
  // The fastest three laps in a row, their sum; a run with an estimated lap
  // is none. `bestThreeFrom` is the number (1-based) of its first lap.
  std::optional<double> bestThreeInARow;
  std::size_t bestThreeFrom = 0;
  std::optional<double> meanOfThreeBest;  // of the three fastest laps not estimated
};

LapStatistics Summarise(std::span<const StatisticsLap> laps);

// A driver's laps on one lane over several races: the best and the mean,
// set beside the other lane's to show what the lane gives.
struct LaneFigure {
  std::optional<double> best;  // estimated laps are never the best
  double lapTimeSum = 0;
  std::size_t laps = 0;

  void Add(std::span<const StatisticsLap> race);
  std::optional<double> Mean() const;
};

// The laps of many races at once (a driver's evening, or all the logs): the
// median and spread of them all and the mean of the three best, in memory
// that grows with the distinct lap times only, kept as a count per tenth of
// a millisecond (the logs have milliseconds; an estimated half, tenths).
class LapDistribution {
 public:
  void Add(std::span<const StatisticsLap> race);
  // Median, spread and mean of the three best as Summarise has them; the
  // best three in a row are the caller's, race by race.
  LapStatistics Statistics() const;

 private:
  std::map<std::int64_t, std::uint64_t> counts_;
  std::uint64_t laps_ = 0;
  double mean_ = 0;
  double squaredDeviations_ = 0;
  std::array<double, 3> best_{};  // the fastest laps not estimated, shortest first
  std::size_t bestKept_ = 0;
};

}  // namespace rundomat::analysis
