// Heat plans of 2 to 32 drivers in both modes: every pair as often as the
// mode says, lanes balanced, nobody twice in a row from five drivers on.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "auswertung/abend/heat_plan.hpp"

namespace rundomat::testing {
namespace {

using namespace auswertung::abend;

TEST(HeatPlan, IsFairForEveryNumberOfDrivers) {
  for (const Mode mode : {Mode::kJederGegenJeden, Mode::kSpurwechsel}) {
    for (std::size_t n = 2; n <= 32; ++n) {
      SCOPED_TRACE(ModeText(mode) + ", " + std::to_string(n) + " Fahrer");
      const std::vector<Heat> plan = PlanHeats(n, mode);
      const std::size_t legs = mode == Mode::kSpurwechsel ? 2 : 1;
      ASSERT_EQ(plan.size(), legs * n * (n - 1) / 2);
      std::map<std::array<std::size_t, 2>, std::size_t> meetings;  // by lane 1, lane 2
      std::vector<int> laneBalance(n, 0);
      std::size_t inARow = 0;
      for (std::size_t i = 0; i < plan.size(); ++i) {
        const Heat& heat = plan[i];
        ASSERT_EQ(heat.number, i + 1);
        ASSERT_NE(heat.drivers[0], heat.drivers[1]);
        ASSERT_LT(std::max(heat.drivers[0], heat.drivers[1]), n);
        ++meetings[heat.drivers];
        ++laneBalance[heat.drivers[0]];
        --laneBalance[heat.drivers[1]];
        if (i > 0) {
          const auto& before = plan[i - 1].drivers;
          for (std::size_t d : heat.drivers) inARow += (d == before[0] || d == before[1]) ? 1 : 0;
        }
      }
      for (std::size_t a = 0; a < n; ++a) {
        for (std::size_t b = a + 1; b < n; ++b) {
          if (mode == Mode::kSpurwechsel) {
            EXPECT_EQ(meetings[(std::array<std::size_t, 2>{a, b})], 1u) << a << " auf Bahn 1 gegen " << b;
            EXPECT_EQ(meetings[(std::array<std::size_t, 2>{b, a})], 1u) << b << " auf Bahn 1 gegen " << a;
          } else {
            const std::size_t both = meetings[{a, b}] + meetings[{b, a}];
            EXPECT_EQ(both, 1u) << a << " gegen " << b;
          }
        }
        EXPECT_LE(std::abs(laneBalance[a]), mode == Mode::kSpurwechsel ? 0 : 1) << "Fahrer " << a;
      }
      if (n >= kRestFromDrivers) {
        EXPECT_EQ(inARow, 0u);
      }
    }
  }
}

// With four drivers only a heat's complement shares nobody: the plan
// alternates where it can, so just two drivers drive twice in a row.
TEST(HeatPlan, FourDriversRestWhereTheyCan) {
  const std::vector<Heat> plan = PlanHeats(4, Mode::kJederGegenJeden);
  std::size_t inARow = 0;
  for (std::size_t i = 1; i < plan.size(); ++i) {
    const std::set<std::size_t> before(plan[i - 1].drivers.begin(), plan[i - 1].drivers.end());
    for (std::size_t d : plan[i].drivers) inARow += before.count(d);
  }
  EXPECT_EQ(inARow, 2u);
  EXPECT_EQ(PlanHeats(4, Mode::kJederGegenJeden).size(), plan.size());
  for (std::size_t i = 0; i < plan.size(); ++i)
    EXPECT_EQ(PlanHeats(4, Mode::kJederGegenJeden)[i].drivers, plan[i].drivers);
}

}  // namespace
}  // namespace rundomat::testing
