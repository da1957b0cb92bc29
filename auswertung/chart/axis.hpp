#pragma once

#include <span>
#include <string>

namespace rundomat {

// A value axis: ticks every `step` from `min` to `max`, both multiples of the step.
struct ValueAxis {
  double min = 0;
  double max = 1;
  double step = 1;
  int decimals = 0;  // what a tick label needs to show its step exactly
};

// The values drawn to scale; the rest is clipped to the plot's edge and marked.
struct InlierRange {
  double low = 0;
  double high = 0;
  bool empty = true;
};

// A value more than twice the median or below half of it is an outlier (a lap left
// running during a break, a double press), unless that would be more than a quarter of
// the values: then they are the data, and all of them are drawn to scale.
InlierRange FindInliers(std::span<const double> values);

// Ticks in steps of 1, 2, 2.5 or 5 times a power of ten, about `targetTicks` of them,
// with some room around the values so that no point sits on the frame. Lap times are
// never negative, so a range starting at or above 0 is not padded below 0.
ValueAxis NiceValueAxis(double low, double high, int targetTicks);

// The tick step for lap numbers 1 to `last`: whole steps of 1, 2 or 5 times a power of
// ten (25 from there on), about `targetTicks` of them.
int CountStep(int last, int targetTicks);

// German number text with a decimal comma: 12.5 with 2 decimals is "12,50".
std::string GermanNumber(double value, int decimals);

}  // namespace rundomat
