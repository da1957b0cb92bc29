/*
 * Works out median, spread and best-lap figures in two ways. Summarise takes the laps of one race
 * and sorts a copy, while LapDistribution gathers races through Add and derives its result in
 * Statistics from counts and running sums. LaneFigure keeps just a sum, a count and a best. In all
 * three, estimated laps count towards totals but not towards best values.
 */
#include "analysis/lap_statistics.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rundomat::analysis {

LapStatistics Summarise(std::span<const StatisticsLap> laps) {
  LapStatistics out;
  out.laps = laps.size();
  if (laps.empty()) return out;

  std::vector<double> sorted;
  sorted.reserve(laps.size());
  double sum = 0;
  for (const StatisticsLap& lap : laps) {
    sorted.push_back(lap.time);
    sum += lap.time;
  }
  std::sort(sorted.begin(), sorted.end());
  const std::size_t middle = sorted.size() / 2;
  out.median = sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;

  const double mean = sum / static_cast<double>(laps.size());
  double squares = 0;
  for (const StatisticsLap& lap : laps) squares += (lap.time - mean) * (lap.time - mean);
  out.spread = std::sqrt(squares / static_cast<double>(laps.size()));

  // Adding 3 to the index, not subtracting it from the unsigned size, keeps the loop from running
  // when there are fewer than three laps.
  for (std::size_t first = 0; first + 3 <= laps.size(); ++first) {
    const auto run = laps.subspan(first, 3);
    if (std::any_of(run.begin(), run.end(), [](const StatisticsLap& lap) { return lap.estimated; })) continue;
    const double runSum = run[0].time + run[1].time + run[2].time;
    // Strictly less, so of equal runs the earliest keeps its place.
    if (!out.bestThreeInARow || runSum < *out.bestThreeInARow) {
      out.bestThreeInARow = runSum;
      out.bestThreeFrom = first + 1;
    }
  }

  std::vector<double> whole;
  for (const StatisticsLap& lap : laps) {
    if (!lap.estimated) whole.push_back(lap.time);
  }
  if (whole.size() >= 3) {
    std::partial_sort(whole.begin(), whole.begin() + 3, whole.end());
    out.meanOfThreeBest = (whole[0] + whole[1] + whole[2]) / 3;
  }
  return out;
}

void LaneFigure::Add(std::span<const StatisticsLap> race) {
  for (const StatisticsLap& lap : race) {
    lapTimeSum += lap.time;
    ++laps;
    if (!lap.estimated && (!best || lap.time < *best)) best = lap.time;
  }
}

void LapDistribution::Add(std::span<const StatisticsLap> race) {
  for (const StatisticsLap& lap : race) {
    // The key is the time in tenths of a millisecond, so 12.3456 s counts under 123456 and equal
    // times share one entry.
    ++counts_[std::llround(lap.time * 10000)];
    // Welford's running mean and sum of squared deviations: no cancellation over a million laps.
    ++laps_;
    // One factor uses the mean before this lap and the other the mean after it. Laps of 10 and 12
    // s give delta 2, mean 11 and a sum of 2 * 1 = 2, so the spread is 1.
    const double delta = lap.time - mean_;
    mean_ += delta / static_cast<double>(laps_);
    squaredDeviations_ += delta * (lap.time - mean_);
    if (lap.estimated) continue;
    // The sort below keeps the slowest kept lap at the back, the one a faster lap replaces.
    if (bestKept_ < best_.size()) {
      best_[bestKept_++] = lap.time;
    } else if (lap.time < best_.back()) {
      best_.back() = lap.time;
    }
    std::sort(best_.begin(), best_.begin() + static_cast<std::ptrdiff_t>(bestKept_));
  }
}

LapStatistics LapDistribution::Statistics() const {
  LapStatistics out;
  out.laps = laps_;
  if (laps_ == 0) return out;
  // The value at a rank (0-based) of the sorted laps.
  const auto at = [this](std::uint64_t rank) {
    // Walks the keys in ascending order, taking off each count passed. With 10 s twice, then 11 s
    // and 12 s, rank 2 passes the two tens and lands on 11 s.
    for (const auto& [key, count] : counts_) {
      if (rank < count) return static_cast<double>(key) / 10000;
      rank -= count;
    }
    return 0.0;
  };
  out.median = laps_ % 2 == 1 ? at(laps_ / 2) : (at(laps_ / 2 - 1) + at(laps_ / 2)) / 2;
  out.spread = std::sqrt(squaredDeviations_ / static_cast<double>(laps_));
  if (bestKept_ == best_.size()) out.meanOfThreeBest = (best_[0] + best_[1] + best_[2]) / 3;
  return out;
}

std::optional<double> LaneFigure::Mean() const {
  if (laps == 0) return std::nullopt;
  return lapTimeSum / static_cast<double>(laps);
}

}  // namespace rundomat::analysis
