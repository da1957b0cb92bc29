// The statistics of a lane's counted laps on small races: one lap, two, an
// even and an odd count, a long lap kept, estimated halves of a missed lap.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "analysis/lap_statistics.hpp"

namespace rundomat::testing {
namespace {

using analysis::LapStatistics;
using analysis::StatisticsLap;

std::string Shown(const std::optional<double>& value) {
  if (!value) return "–";
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", *value);
  return text;
}

// "median spread bestThree@from meanOfThreeBest" over the laps.
std::string Summary(const LapStatistics& s) {
  return std::to_string(s.laps) + " " + Shown(s.median) + " " + Shown(s.spread) + " " + Shown(s.bestThreeInARow) + "@" +
         std::to_string(s.bestThreeFrom) + " " + Shown(s.meanOfThreeBest);
}

std::vector<StatisticsLap> Laps(const std::vector<double>& times, const std::vector<std::size_t>& estimated = {}) {
  std::vector<StatisticsLap> laps;
  for (const double t : times) laps.push_back({t, false});
  for (const std::size_t i : estimated) laps[i].estimated = true;
  return laps;
}

TEST(LapStatistics, TableOfRaces) {
  struct Case {
    std::string name;
    std::vector<StatisticsLap> laps;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"no lap", {}, "0 – – –@0 –"},
      {"one lap: no spread, no run of three", Laps({9.5}), "1 9.5000 0.0000 –@0 –"},
      {"two laps: the median between them", Laps({10, 12}), "2 11.0000 1.0000 –@0 –"},
      {"three laps: one run", Laps({10, 11, 12}), "3 11.0000 0.8165 33.0000@1 11.0000"},
      // The long lap (a crash) stays in: it moves the spread, not the median.
      {"a long lap kept", Laps({10, 10, 40, 10, 10, 10}), "6 10.0000 11.1803 30.0000@4 10.0000"},
      {"the fastest run later in the race", Laps({12, 11, 10, 9, 9.5, 13}), "6 10.5000 1.4068 28.5000@3 9.5000"},
      // Halves of a missed lap count for the median and spread, never for a best.
      {"estimated halves", Laps({10, 5, 5, 10, 10, 10}, {1, 2}), "6 10.0000 2.3570 30.0000@4 10.0000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Summary(analysis::Summarise(c.laps)), c.expected) << c.name;
  }
}

// Over several races the distribution gives what Summarise gives over all
// their laps at once, but for the best three in a row, which are per race.
TEST(LapStatistics, DistributionOverRacesEqualsAllLapsAtOnce) {
  const std::vector<std::vector<StatisticsLap>> races = {Laps({10.001, 9.5, 11.25}), Laps({9.75}),
                                                         Laps({10, 5.0005, 5.0005, 10.4}, {1, 2}), Laps({12, 9.5})};
  analysis::LapDistribution distribution;
  std::vector<StatisticsLap> all;
  for (const auto& race : races) {
    distribution.Add(race);
    all.insert(all.end(), race.begin(), race.end());
  }
  LapStatistics expected = analysis::Summarise(all);
  expected.bestThreeInARow.reset();
  expected.bestThreeFrom = 0;
  EXPECT_EQ(Summary(distribution.Statistics()), Summary(expected));
  EXPECT_EQ(Summary(analysis::LapDistribution().Statistics()), "0 – – –@0 –");
}

TEST(LapStatistics, LaneFigureOverRaces) {
  analysis::LaneFigure lane;
  EXPECT_EQ(Shown(lane.Mean()), "–");
  lane.Add(Laps({10, 11}));
  const auto halves = Laps({4, 4, 12}, {0, 1});
  lane.Add(halves);
  EXPECT_EQ(Shown(lane.best), "10.0000");
  EXPECT_EQ(lane.laps, 5u);
  EXPECT_EQ(Shown(lane.Mean()), "8.2000");
}

}  // namespace
}  // namespace rundomat::testing
