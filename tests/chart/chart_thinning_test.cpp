#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "auswertung/chart/plot.hpp"

namespace rundomat::auswertung::chart {
namespace {

std::vector<double> Ys(const std::vector<PlotPoint>& points) {
  std::vector<double> ys;
  for (const PlotPoint& p : points) ys.push_back(p.y);
  return ys;
}

// Two pixel columns per lap: laps 1-2 share no column, so nothing goes.
TEST(ThinToColumns, KeepsEveryPointWhereLapsHaveColumnsOfTheirOwn) {
  const std::vector<PlotPoint> laps = {{1, 12.0}, {2, 11.5}, {3, 13.0}, {4, 12.2}};
  EXPECT_EQ(Ys(ThinToColumns(laps, 2.0)), Ys(laps));
}

// Ten laps to a column: each column keeps its first, lowest, highest and last lap
// in the order driven, so the outline of the line and every outlier stay.
TEST(ThinToColumns, KeepsFirstLowestHighestAndLastOfEachColumnInOrder) {
  std::vector<PlotPoint> laps;
  const double times[] = {12.0, 11.9, 1000.0, 12.1, 12.0, 11.2, 12.3, 12.0, 12.1, 12.4,   // laps 0-9
                          12.2, 12.2, 12.2,   12.2, 12.2, 12.2, 12.2, 12.2, 12.2, 12.2};  // laps 10-19
  for (int i = 0; i < 20; ++i) laps.push_back({static_cast<double>(i), times[i]});
  EXPECT_EQ(Ys(ThinToColumns(laps, 0.1)), (std::vector<double>{12.0, 1000.0, 11.2, 12.4, 12.2, 12.2}));
}

TEST(ThinToColumns, AGapStaysAGap) {
  const std::vector<PlotPoint> points = {{0, 12.0}, {0.1, 12.5}, {0.2, std::nan("")}, {0.3, 11.0}, {0.4, 11.5}};
  const std::vector<PlotPoint> thinned = ThinToColumns(points, 1.0);
  ASSERT_EQ(thinned.size(), 5u);
  EXPECT_TRUE(std::isnan(thinned[2].y));
  EXPECT_EQ(thinned[3].y, 11.0);
}

}  // namespace
}  // namespace rundomat::auswertung::chart
