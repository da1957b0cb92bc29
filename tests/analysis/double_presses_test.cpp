// Double presses taken out of a lane's rows: the time joins the next lap,
// lap numbers after it drop, splits stay.

#include "analysis/double_presses.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rundomat::analysis {
namespace {

// Plain numbers in the order of a LapRow's lap number, lap time and split; Rows adds the inner
// braces that each field needs.
struct Row {
  double lap, time, split;
};

std::vector<LapRow> Rows(const std::vector<Row>& rows) {
  std::vector<LapRow> out;
  for (const Row& r : rows) out.push_back({{r.lap}, {r.time}, {r.split}});
  return out;
}

// "lap time split +joined @logRow" per lap; times chosen exact in binary so
// that the sums compare exactly.
std::string Text(const FoldedRows& folded) {
  std::string out;
  for (const FoldedLap& lap : folded.laps) {
    // The cast drops the decimals of the lap number, while std::to_string gives the times six, so
    // 0.125 is expected as 0.125000.
    out += std::to_string(static_cast<int>(lap.row.lap.value)) + " " + std::to_string(lap.row.lapTime.value) + " " +
           std::to_string(lap.row.split.value) + " +" + std::to_string(lap.joinedPresses) + " @" +
           std::to_string(lap.logRow) + "\n";
  }
  return out + "out " + std::to_string(folded.doublePresses);
}

TEST(DoublePresses, TimeJoinsTheNextLapAndLapsAfterItDrop) {
  struct Case {
    const char* what;
    double minimum;
    std::vector<Row> rows;
    std::string expected;
  };
  // Traced for one in the middle: with a minimum of 1 the 0.25 of lap 2 is a press, so lap 3 comes
  // out as lap 2 with 0.25 + 1.75 = 2; its split stays 4 and @3 still names its row in the log. In
  // the gap case lap 5 becomes 4, one less for the one press before it, where numbering afresh
  // would give 2.
  const std::vector<Case> cases = {
      {"no minimum: every row is a lap",
       0,
       {{1, 0.125, 0.125}, {2, 2, 2.125}},
       "1 0.125000 0.125000 +0 @1\n2 2.000000 2.125000 +0 @2\nout 0"},
      {"one in the middle",
       1,
       {{1, 2, 2}, {2, 0.25, 2.25}, {3, 1.75, 4}, {4, 2.5, 6.5}},
       "1 2.000000 2.000000 +0 @1\n2 2.000000 4.000000 +1 @3\n3 2.500000 6.500000 +0 @4\nout 1"},
      {"two in a row join the same lap",
       1,
       {{1, 2, 2}, {2, 0.25, 2.25}, {3, 0.5, 2.75}, {4, 1.25, 4}},
       "1 2.000000 2.000000 +0 @1\n2 2.000000 4.000000 +2 @4\nout 2"},
      {"the first row", 1, {{1, 0.5, 0.5}, {2, 2, 2.5}}, "1 2.500000 2.500000 +1 @2\nout 1"},
      {"the last row joins no lap", 1, {{1, 2, 2}, {2, 0.25, 2.25}}, "1 2.000000 2.000000 +0 @1\nout 1"},
      {"a lap of exactly the minimum is a lap",
       1,
       {{1, 1, 1}, {2, 2, 3}},
       "1 1.000000 1.000000 +0 @1\n2 2.000000 3.000000 +0 @2\nout 0"},
      {"a gap in the lap numbers stays a gap",
       1,
       {{1, 2, 2}, {2, 0.25, 2.25}, {5, 1.75, 8}},
       "1 2.000000 2.000000 +0 @1\n4 2.000000 8.000000 +1 @3\nout 1"},
  };
  for (const Case& c : cases) {
    const auto rows = Rows(c.rows);
    EXPECT_EQ(Text(FoldDoublePresses(rows, c.minimum)), c.expected) << c.what;
  }
}

TEST(DoublePresses, RowByRowAPressWaitsForTheNextLap) {
  DoublePressFolder folder(1);
  EXPECT_TRUE(folder.Add({{1}, {2}, {2}}).has_value());
  // 0.25 is below the minimum of 1, so no lap comes out yet; the folder keeps the time and the
  // count until a row that is long enough takes them over.
  EXPECT_FALSE(folder.Add({{2}, {0.25}, {2.25}}).has_value());
  EXPECT_EQ(folder.PendingPresses(), 1u);
  EXPECT_EQ(folder.PendingTime(), 0.25);
  const auto lap = folder.Add({{3}, {1.75}, {4}});
  ASSERT_TRUE(lap.has_value());
  EXPECT_EQ(lap->row.lap.value, 2);
  EXPECT_EQ(lap->row.lapTime.value, 2);
  EXPECT_EQ(lap->joinedPresses, 1u);
  // Giving out the lap clears what was pending, or the following lap would get the same 0.25
  // again; the total over the lane stays.
  EXPECT_EQ(folder.PendingPresses(), 0u);
  EXPECT_EQ(folder.DoublePresses(), 1u);
}

}  // namespace
}  // namespace rundomat::analysis
