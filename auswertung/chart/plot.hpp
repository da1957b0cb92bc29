#pragma once

#include <optional>
#include <string>
#include <vector>

#include "auswertung/chart/axis.hpp"
#include "auswertung/chart/chart_canvas.hpp"
#include "auswertung/chart/chart_data.hpp"

namespace rundomat::auswertung::chart {

struct PlotPoint {
  double x = 0;
  double y = 0;  // NaN: no value here, the line breaks
};

struct PlotSeries {
  std::string legend{};
  Rgb colour{};
  std::vector<PlotPoint> points{};
  std::optional<PlotPoint> mark{};  // ringed and labelled with its value
  std::vector<PlotPoint> joined{};  // each marked with a small diamond
  bool second = false;              // drawn dashed with square dots where the style has patterns
};

// Everything one chart shows, in the terms of a plot: the race chart and the chart of a
// name both come down to this.
struct PlotContent {
  std::string title{};
  std::string dateText{};
  std::string xTitle{};
  std::string yTitle{};
  std::string unit{};  // after the values written into the plot
  // The x axis counts 1 to lastX with ticks in whole steps; or, when labels are given,
  // it has one tick for each of them at 1 to n with that text ("\n" begins a second
  // line, drawn dimmer).
  int lastX = 1;
  std::vector<std::string> xLabels;
  std::vector<PlotSeries> series{};
  std::string markLegend{};    // what the ring stands for, empty without marks
  std::string joinedLegend{};  // what the diamond stands for, empty without one
  std::string emptyText{};     // shown when no series has a value
};

void DrawPlot(ChartCanvas& canvas, const PlotContent& content, ChartSize size, const ChartStyle& style);

// A line of many more points than the plot has pixel columns: in each column only
// its first, lowest, highest and last point, in their order, which draws the same
// pixels at a fraction of the cost. A point without value (NaN) stays, as the gap
// it makes. `columnsPerUnit` is how many pixel columns one unit of x takes.
std::vector<PlotPoint> ThinToColumns(const std::vector<PlotPoint>& points, double columnsPerUnit);

}  // namespace rundomat::auswertung::chart
