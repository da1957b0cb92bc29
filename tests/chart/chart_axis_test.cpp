/*
 * Checks how lap times and lap numbers become the scales of a chart. FindInliers narrows the
 * values to the range drawn to scale, and NiceValueAxis turns that range and a wished number of
 * ticks into ends, step and decimals; LapTimeAxis goes from laps to axis in one call. CountStep is
 * apart from these and gives whole steps for lap numbers. The range's empty flag has to be looked
 * at before its low and high are used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "auswertung/chart/axis.hpp"

namespace rundomat::auswertung::chart {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

bool MultipleOf(double value, double step) {
  const double ratio = value / step;
  // The tolerance is needed because steps such as 0.1 have no exact double, so the ratio may miss
  // its integer by a hair.
  return std::fabs(ratio - std::round(ratio)) < 1e-6;
}

bool NiceStepValue(double step) {
  // Divides out the power of ten, so 20 becomes 2 and 0.02 does too. The 1e-9 guards exact powers:
  // a logarithm a hair below its integer would otherwise be floored one too low and give 10, which
  // matches nothing. The step must be above 0.
  const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  for (const double nice : {1.0, 2.0, 2.5, 5.0}) {
    if (std::fabs(mantissa - nice) < 1e-6) return true;
  }
  return false;
}

// Which values are drawn to scale, and that the axis then holds them with nice ticks
// while every other value lies off it.
TEST(LapTimeScale, ClipsFarOutliersAndFramesTheRestWithNiceTicks) {
  struct Case {
    const char* what;
    std::vector<double> values;
    double low, high;
  };
  // The crash lap's row has a median of 10.2, so 25 is above twice that and left out, while 19
  // against a median of 10.3 stays. Two of five values far out are more than a quarter and stay as
  // well, but the two infinities are left out although they are 2 of 7.
  const Case cases[] = {
      {"one 1000-s lap among 12-s laps", {12.1, 11.9, 12.3, 12.0, 1000, 12.2}, 11.9, 12.3},
      {"a short lap is data", {12.1, 0.8, 12.0, 11.8, 12.2}, 0.8, 12.2},
      {"a lap across midnight, negative", {12, 12.5, -86387.5, 12.2, 12.1}, 12, 12.5},
      {"the first laps are never outliers", {12, 12.5, 30, 12.2}, 12, 30},
      {"a crash lap of two and a half laps", {10, 10.5, 25, 10.2, 10.1}, 10, 10.5},
      {"a slow lap under twice the median stays", {10, 10.5, 19, 10.2, 10.3}, 10, 19},
      {"more than a quarter far out: they are the data", {5, 5, 5, 100, 100}, 5, 100},
      {"all laps equal", {12, 12, 12}, 12, 12},
      {"one lap", {42.5}, 42.5, 42.5},
      {"zero laps times", {0, 0}, 0, 0},
      {"infinite values are never to scale", {12, kInf, 12.5, -kInf, 12.2, 12.1, 12.3}, 12, 12.5},
      {"long laps of a slow race", {310, 295.5, 305}, 295.5, 310},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const InlierRange inliers = FindInliers(c.values);
    ASSERT_FALSE(inliers.empty);
    EXPECT_DOUBLE_EQ(inliers.low, c.low);
    EXPECT_DOUBLE_EQ(inliers.high, c.high);

    const ValueAxis axis = NiceValueAxis(inliers.low, inliers.high, 6);
    EXPECT_TRUE(NiceStepValue(axis.step)) << axis.step;
    EXPECT_TRUE(MultipleOf(axis.min, axis.step)) << axis.min;
    EXPECT_TRUE(MultipleOf(axis.max, axis.step)) << axis.max;
    // One more than the number of steps, as both ends carry a tick. The wish for 6 is not met
    // exactly: 11.9 to 12.3 gives 11.8 to 12.4 by 0.1, which is 7 ticks.
    const double ticks = (axis.max - axis.min) / axis.step + 1;
    EXPECT_GE(ticks, 3);
    EXPECT_LE(ticks, 13);
    // Room around the values, except at 0 for times that cannot be negative.
    EXPECT_TRUE(axis.min < c.low || (c.low == 0 && axis.min == 0)) << axis.min;
    EXPECT_GT(axis.max, c.high);
    // The values take a fair part of the height, unless there is one value only.
    if (c.high > c.low) {
      EXPECT_GT((c.high - c.low) / (axis.max - axis.min), 0.4);
    }
    for (const double v : c.values) {
      const bool drawnToScale = v >= c.low && v <= c.high;
      // Holds both ways: the room added around the inliers must not reach as far as a value that
      // was left out.
      EXPECT_EQ(drawnToScale, v >= axis.min && v <= axis.max) << v;
    }
  }
}

TEST(LapTimeScale, NoValuesNoRange) {
  EXPECT_TRUE(FindInliers(std::vector<double>{}).empty);
  // NaN does not count as a value, so a list of nothing else is as empty as one without entries.
  EXPECT_TRUE(FindInliers(std::vector<double>{std::nan("")}).empty);
}

// The axis of a fast race's laps has round ticks (once the page labelled
// 1,4 / 1,8 / 2,3 / 2,7 here); without laps the range of 0 to 10 s.
TEST(LapTimeAxis, RoundTicksFromTheInliers) {
  const std::vector<double> laps = {1.5, 3.0, 2.2, 2.0, 60.0, 1.9};
  const ValueAxis axis = LapTimeAxis(laps, 5);
  // The 60 is left out, leaving 1.5 to 3.0. Both ends fall on a tick of the 0.5 step, so the axis
  // goes one step further each way.
  EXPECT_EQ(TickValues(axis), (std::vector<double>{1.0, 1.5, 2.0, 2.5, 3.0, 3.5}));
  EXPECT_EQ(axis.decimals, 1);
  const ValueAxis none = LapTimeAxis(std::vector<double>{}, 5);
  // 10 is itself a tick of the 2.5 step, so the top moves on to 12.5.
  EXPECT_EQ(TickValues(none), (std::vector<double>{0, 2.5, 5, 7.5, 10, 12.5}));
}

TEST(NiceValueAxis, StepsAndDecimalsForTheirSpans) {
  struct Case {
    double low, high;
    int ticks;
    ValueAxis expected;
  };
  // Expected values are min, max, step and decimals, the last being just what the step needs: 1
  // for 2.5, 2 for 0.02. A single value such as 12 still gets a span of its own.
  const Case cases[] = {
      {11.9, 12.3, 6, {11.8, 12.4, 0.1, 1}}, {12, 12, 6, {11.4, 12.6, 0.2, 1}}, {0, 11, 5, {0, 12.5, 2.5, 1}},
      {0.2, 0.25, 5, {0.18, 0.26, 0.02, 2}}, {1, 3.5, 5, {0, 4, 1, 0}},         {100, 900, 8, {0, 1000, 200, 0}},
      {-5, 5, 4, {-10, 10, 5, 0}},  // a range already below 0 keeps its room there
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << " to " << c.high);
    const ValueAxis axis = NiceValueAxis(c.low, c.high, c.ticks);
    EXPECT_NEAR(axis.min, c.expected.min, 1e-9);
    EXPECT_NEAR(axis.max, c.expected.max, 1e-9);
    EXPECT_NEAR(axis.step, c.expected.step, 1e-12);
    EXPECT_EQ(axis.decimals, c.expected.decimals);
  }
}

TEST(CountStep, WholeStepsForLapNumbers) {
  struct Case {
    int last, ticks, step;
  };
  // 150 laps over 8 ticks make 18.75, taken up to 20, while 250 over 10 make 25, which is whole
  // and stays. With no laps the step is still 1, never 0.
  const Case cases[] = {
      {12, 10, 2},  {1, 10, 1},    {0, 10, 1},      {7, 20, 1}, {24, 10, 5},  // 2.5 is no whole step
      {150, 8, 20}, {250, 10, 25}, {1000, 10, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    EXPECT_EQ(CountStep(c.last, c.ticks), c.step);
  }
}

}  // namespace
}  // namespace rundomat::auswertung::chart
