/*
 * Chooses the range and the tick step of chart axes so that labels fall on round numbers. For lap
 * times, FindInliers first drops a few extreme values, NiceValueAxis then pads the rest and widens
 * it to whole steps, and TickValues lists the positions. Axes of counts use CountStep alone.
 */
#include "auswertung/chart/axis.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rundomat::auswertung::chart {
namespace {

constexpr double kOutlierRatio = 2.0;
constexpr double kMostOutliers = 0.25;  // share of the values that may be clipped
constexpr std::size_t kFewestWithOutliers = 5;
constexpr double kPadding = 0.08;  // room above and below the values, of their span
constexpr double kEpsilon = 1e-9;

struct Step {
  double value;
  int decimals;
};

// The smallest of 1, 2, 2.5, 5 (times a power of ten) at or above `raw`; without 2.5 for
// whole counts.
Step NiceStep(double raw, bool wholeNumbers) {
  const int exponent = static_cast<int>(std::floor(std::log10(raw)));
  const double base = std::pow(10.0, exponent);
  const double mantissa = raw / base;
  for (const double factor : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    // 2.5 itself is no whole number, but from the tens on 25 and 250 are, so the factor is allowed
    // there.
    if (wholeNumbers && factor == 2.5 && exponent < 1) {
      continue;
    }
    if (factor >= mantissa - kEpsilon) {
      const int decimals = std::max(0, -exponent + (factor == 2.5 ? 1 : 0) - (factor == 10.0 ? 1 : 0));
      return {factor * base, decimals};
    }
  }
  return {10.0 * base, std::max(0, -exponent - 1)};
}

// Expects sorted values and at least one of them.
double Median(const std::vector<double>& sorted) {
  const std::size_t n = sorted.size();
  return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

}  // namespace

InlierRange FindInliers(std::span<const double> values) {
  std::vector<double> finite;
  for (const double v : values) {
    if (std::isfinite(v)) {
      finite.push_back(v);
    }
  }
  if (finite.empty()) {
    return {};
  }
  std::sort(finite.begin(), finite.end());
  const double median = Median(finite);
  double low = finite.front();
  double high = finite.back();
  if (median > 0 && finite.size() >= kFewestWithOutliers) {
    const double highest = median * kOutlierRatio;
    const auto first = std::lower_bound(finite.begin(), finite.end(), 0.0);
    const auto last = std::upper_bound(finite.begin(), finite.end(), highest);
    const auto clipped = static_cast<double>(finite.size()) - static_cast<double>(last - first);
    // With 10, 10.2, 10.4, 10.6 and 45 the limit is 20.8, one value in five is clipped, and the
    // range is 10 to 10.6. With two such values the share is 40 % and the full range stays.
    // Passing this test also means values remain, so both iterators below are valid.
    if (clipped <= kMostOutliers * static_cast<double>(finite.size())) {
      low = *first;
      high = *(last - 1);
    }
  }
  return {low, high, false};
}

ValueAxis NiceValueAxis(double low, double high, int targetTicks) {
  if (low > high) {
    std::swap(low, high);
  }
  const bool nonNegative = low >= 0;
  const double span = high - low;
  // Nearly equal values have no span to pad, so they get 5 % of their size, at least 0.5; the step
  // would otherwise be computed from zero.
  const double pad = span > kEpsilon * std::max(1.0, std::fabs(high)) ? span * kPadding
                                                                      : std::max(std::fabs(low) * 0.05, 0.5);
  low -= pad;
  high += pad;
  if (nonNegative && low < 0) {
    low = 0;
  }
  const Step step = NiceStep((high - low) / std::max(1, targetTicks), false);
  // 10 to 12 with five ticks is padded to 9.84 to 12.16, takes step 0.5 and ends as 9.5 to 12.5.
  // The epsilon keeps a rounding error from adding a step.
  return {std::floor(low / step.value + kEpsilon) * step.value, std::ceil(high / step.value - kEpsilon) * step.value,
          step.value, step.decimals};
}

ValueAxis LapTimeAxis(std::span<const double> values, int targetTicks) {
  const InlierRange inliers = FindInliers(values);
  return inliers.empty ? NiceValueAxis(0, 10, targetTicks) : NiceValueAxis(inliers.low, inliers.high, targetTicks);
}

std::vector<double> TickValues(const ValueAxis& axis) {
  std::vector<double> ticks;
  const auto steps = static_cast<int>(std::lround((axis.max - axis.min) / axis.step));
  // Multiplying instead of adding up keeps rounding errors from growing along the axis.
  for (int i = 0; i <= steps; ++i) ticks.push_back(axis.min + axis.step * i);
  return ticks;
}

int CountStep(int last, int targetTicks) {
  const double raw = static_cast<double>(std::max(1, last)) / std::max(1, targetTicks);
  // The raw step is at least 1, so the result is too. For 12 laps and five ticks 2.4 becomes 5, as
  // 2.5 is skipped.
  return static_cast<int>(std::lround(NiceStep(std::max(1.0, raw), true).value));
}

}  // namespace rundomat::auswertung::chart
