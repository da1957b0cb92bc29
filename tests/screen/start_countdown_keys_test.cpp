// Keys typed during the countdown's pauses: each ends its pause and stays
// waiting, and the race reads it as the status byte turned it when typed.

#include <gtest/gtest.h>

#include <string>

#include "tests/race/race_scenario.hpp"

namespace rundomat::testing {
namespace {

TEST(StartCountdownKeys, EachKeyEndsItsPauseAndReachesTheRaceAsTheLightsTurnedIt) {
  struct Case {
    char key;
    int pause;  // 1 to 4
    int laps1, laps2;
    bool finished;
    std::string_view best1, best2;  // row 15
  };
  const Case cases[] = {
      // The first pause runs with the operator's lock states: "g" is a lap of
      // participant 1 right at the start, "s" ends the race at once.
      {'g', 1, 2, 0, false, "    0.000", ""},
      {'s', 1, 0, 0, true, "", ""},
      // Caps Lock, then the left Shift bit: "g" arrives as "G", "s" as "S".
      {'g', 2, 1, 1, false, "    1.000", "    0.000"},
      {'g', 3, 1, 1, false, "    1.000", "    0.000"},
      {'g', 4, 1, 1, false, "    1.000", "    0.000"},
      {'s', 2, 1, 0, false, "    1.000", ""},
      {'s', 4, 1, 0, false, "    1.000", ""},
  };
  // "s" at 2 s; the pauses end at 3, 3.5, 4 and 4.5 s, by the case's key in
  // its pause and by Shift, which leaves no key, in the others.
  const double pauseEnds[] = {3.0, 3.5, 4.0, 4.5};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key) + " in pause " + std::to_string(c.pause));
    RaceRun run(0.3f);
    run.AnswerDialogueAhead("0", "Anna", "Bert");
    run.Type(2.0, "s");
    for (int p = 1; p <= 4; ++p) {
      if (p == c.pause) {
        run.Type(pauseEnds[p - 1], std::string(1, c.key));
      } else {
        run.Shift(pauseEnds[p - 1]);
      }
    }
    // After the countdown Caps Lock is off: a "g" a second into the race is
    // participant 1's.
    if (!c.finished) run.Type(4.5 + 1.005, "g");
    ASSERT_TRUE(run.RunUntil(7).timedOut);

    ASSERT_EQ(run.platform.tones().size(), 4u);
    for (int p = 0; p < 4; ++p) EXPECT_NEAR(run.platform.tones()[p].at, pauseEnds[p], 1e-9) << p;
    EXPECT_EQ(run.race.startTime, 3604.5f);
    EXPECT_EQ(run.race.lane1.lapsDriven, static_cast<float>(c.laps1));
    EXPECT_EQ(run.race.lane2.lapsDriven, static_cast<float>(c.laps2));
    EXPECT_EQ(RowTrimmed(15), BoardRows(15, 15, {std::string(c.best1)}, {std::string(c.best2)}));
    EXPECT_EQ(RowTrimmed(25).empty(), !c.finished) << RowTrimmed(25);
  }
}

}  // namespace
}  // namespace rundomat::testing
