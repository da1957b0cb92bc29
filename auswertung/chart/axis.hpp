#pragma once

#include <span>
#include <vector>

namespace rundomat::auswertung::chart {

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

// A value more than twice the median is an outlier (a lap left running during a crash or
// a break), and so is a negative one (a lap across midnight); short laps are data, since
// double presses are taken out before, when the user gives a shortest lap. A race of
// fewer than five values has no outliers, nor does one where more than a quarter of the
// values would be: then they are the data, and all of them are drawn to scale.
InlierRange FindInliers(std::span<const double> values);

// Ticks in steps of 1, 2, 2.5 or 5 times a power of ten, about `targetTicks` of them,
// with some room around the values so that no point sits on the frame. Lap times are
// never negative, so a range starting at or above 0 is not padded below 0.
ValueAxis NiceValueAxis(double low, double high, int targetTicks);

// The axis of a lap-time chart: its inliers framed by NiceValueAxis, 0 to 10 s without
// values. Values outside it are the outliers, drawn at its edge.
ValueAxis LapTimeAxis(std::span<const double> values, int targetTicks);

// The tick values from `min` to `max`.
std::vector<double> TickValues(const ValueAxis& axis);

// The tick step for lap numbers 1 to `last`: whole steps of 1, 2 or 5 times a power of
// ten (25 from there on), about `targetTicks` of them.
int CountStep(int last, int targetTicks);

}  // namespace rundomat::auswertung::chart
