// The race controller run whole: lap arithmetic, lap targets, the winner rule,
// the shared lap-key lockout of each build, new races, keys typed ahead, case,
// and a race through midnight.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/race/race_scenario.hpp"

namespace rundomat::testing {
namespace {

// Stop mode begins before 1 s; "s" at 2 s starts the race at 4 s, 01:00:04.00.
constexpr double kRaceStart = 4.0;

std::string WinnerRow(std::string_view name) {
  std::string row = "   █" + std::string(18, ' ') + std::string(name);
  row.resize(row.size() + (32 - 22 - name.size()), ' ');
  return row + " hat gewonnen!!!";
}

constexpr std::string_view kQuestion = "Wollen sie noch ein Rennen starten? (j\\n):";

std::string LaneRows(const LaneStandings& lane) {
  return std::to_string(lane.lapsDriven) + " " + std::to_string(lane.lastLap) + " " + std::to_string(lane.bestLap) +
         " " + std::to_string(lane.meanLap) + " " + std::to_string(lane.splitTime) + " " +
         std::to_string(lane.previousSplit);
}

bool Same(const LaneStandings& a, const LaneStandings& b) {
  return a.lapsDriven == b.lapsDriven && a.lastLap == b.lastLap && a.bestLap == b.bestLap && a.meanLap == b.meanLap &&
         a.splitTime == b.splitTime && a.previousSplit == b.previousSplit;
}

// The race's start reading and the board of a race begun on 5 March 2024:
// the time of day in row 4 and both columns of rows 8 to 15.
void ExpectBoard(const RaceRun& run, float startTime, std::string_view timeOfDay, const std::vector<std::string>& lane1,
                 const std::vector<std::string>& lane2) {
  EXPECT_EQ(run.race.startTime, startTime);
  EXPECT_EQ(RowTrimmed(4), "  Rennen vom         :      03-05-2024        Uhrzeit:  " + std::string(timeOfDay));
  EXPECT_EQ(Rows(8, 15), BoardRows(8, 15, lane1, lane2));
}

// Lap rows in a log: the only lines that begin with "│" and a blank.
std::size_t LapRows(const char* log) { return Count(RaceRun::Log(log), "│ "); }

TEST(RaceControl, LapArithmeticFromTheFirstLapOnAndTheBestFrom1000) {
  RaceRun run(0.3f);
  run.AnswerDialogueAhead("0", "Anna", "Bert");
  run.StartRace(2);
  run.TypeInRace(10.25, "g");   // first lap: last and mean equal the split
  run.TypeInRace(30.75, "g");   // 20.5, slower than the best
  run.TypeInRace(41.00, "g");   // 10.25 again, equal to the best
  run.TypeInRace(1000.5, "G");  // a first lap of 1000 s or more leaves the best at 1000
  run.TypeInRace(1001.0, "s");
  ASSERT_TRUE(run.RunUntil(1010).timedOut);  // stopped in the finish question

  ExpectBoard(run, 3604.0f, "01:16:45",
              {" 01:00:04", " 1001.000", "   41.000", "        3", "       -3", "   10.250", "   13.667", "   10.250"},
              {" 01:00:04", " 1001.000", " 1000.500", "        1", "       -1", " 1000.500", " 1000.500", " 1000.000"});
  EXPECT_TRUE(Same(run.race.lane1, {3, 10.25f, 10.25f, 41.0f / 3, 41.0f, 41.0f})) << LaneRows(run.race.lane1);
  EXPECT_TRUE(Same(run.race.lane2, {1, 1000.5f, 1000.0f, 1000.5f, 1000.5f, 1000.5f})) << LaneRows(run.race.lane2);
  // More laps win, whatever the times.
  EXPECT_EQ(run.race.winner, 1);
  EXPECT_EQ(RowTrimmed(23), WinnerRow("Anna"));
  EXPECT_EQ(RowTrimmed(25), std::string(22, ' ') + std::string(kQuestion));
}

TEST(RaceControl, LapTargetsEndTheRaceOnlyWhenReachedExactlyAndEqualLapsGoToParticipant2) {
  struct Case {
    std::string_view target;
    std::string_view keys;  // one a second from 1 s of race time on
    bool finished;
    int laps1, laps2;
    std::string_view toGo1, toGo2;  // row 12, blank before a lane's first lap
    int winner;                     // 0: no finish yet
  };
  const Case cases[] = {
      {"0", "ggg", false, 3, 0, "       -3", "", 0},
      {"0", "ggGs", true, 2, 1, "       -2", "       -1", 1},
      {"1", "g", true, 1, 0, "        0", "", 1},
      {"1", "G", true, 0, 1, "", "        0", 2},
      {"3", "gGgGg", true, 3, 2, "        0", "        1", 1},
      {"3", "gGgGs", true, 2, 2, "        1", "        1", 2},
      {"3", "s", true, 0, 0, "", "", 2},
      {"2.5", "ggg", false, 3, 0, "       -1", "", 0},  // -0.5 rounds away from zero
      {"-5", "gg", false, 2, 0, "       -7", "", 0},
      {"-100", "g", false, 1, 0, "      %-101", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + std::string(c.keys));
    RaceRun run(0.3f);
    run.AnswerDialogueAhead(c.target, "Anna", "Bert");
    run.StartRace(2);
    for (std::size_t i = 0; i < c.keys.size(); ++i) run.TypeInRace(1.0 + static_cast<double>(i), c.keys.substr(i, 1));
    ASSERT_TRUE(run.RunUntil(kRaceStart + 8).timedOut);

    EXPECT_EQ(run.race.lane1.lapsDriven, static_cast<float>(c.laps1));
    EXPECT_EQ(run.race.lane2.lapsDriven, static_cast<float>(c.laps2));
    EXPECT_EQ(RowTrimmed(12), BoardRows(12, 12, {std::string(c.toGo1)}, {std::string(c.toGo2)}));
    // Every counted lap, the last one too, is on the board and in the log.
    EXPECT_EQ(LapRows("f1.rnd"), static_cast<std::size_t>(c.laps1));
    EXPECT_EQ(LapRows("f2.rnd"), static_cast<std::size_t>(c.laps2));
    EXPECT_EQ(run.race.winner, static_cast<float>(c.winner));
    if (c.finished) {
      EXPECT_EQ(RowTrimmed(23), WinnerRow(c.winner == 1 ? "Anna" : "Bert"));
      EXPECT_EQ(RowTrimmed(25), std::string(22, ' ') + std::string(kQuestion));
    } else {
      EXPECT_EQ(RowTrimmed(17), std::string(64, ' ') + "...los!!!");
      EXPECT_EQ(Rows(18, 25), std::string(7, '\n'));
      EXPECT_NE(run.race.startTime, 0.0f);
    }
  }
}

class RaceControlBuilds : public ::testing::TestWithParam<LockoutVariant> {};

INSTANTIATE_TEST_SUITE_P(Builds, RaceControlBuilds, ::testing::ValuesIn(kLockoutVariants),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_P(RaceControlBuilds, TheLockoutIsSharedAndRestartedByEveryPress) {
  struct Press {
    double at;  // seconds after the first press, which comes at 10.25 s of race time
    char key;
  };
  struct Case {
    std::string_view what;
    std::string_view target;
    std::vector<Press> presses;
    // Laps counted (participant 1, 2) with 0.3 s, with 0.75 s, without a lockout.
    std::array<std::pair<int, int>, 3> laps;
    double stampAt;  // the press whose reading lastLapKeyTime keeps; below 0: it stays 0
  };
  std::vector<Press> held;
  for (int i = 0; i < 90; ++i) held.push_back({i / 30.0, 'g'});  // 30 Hz for 3 s
  const Case cases[] = {
      {"g, then G 0.2 s later", "0", {{0, 'g'}, {0.2, 'G'}}, {{{1, 0}, {1, 0}, {1, 1}}}, 0.2},
      {"a press that does not count restarts the interval",
       "0",
       {{0, 'g'}, {0.2, 'G'}, {0.4, 'g'}},
       {{{1, 0}, {1, 0}, {2, 1}}},
       0.4},
      {"a held key", "0", held, {{{1, 0}, {1, 0}, {90, 0}}}, 89 / 30.0},
      {"just inside and just outside 0.3 s", "0", {{0, 'g'}, {0.29, 'G'}, {0.6, 'g'}}, {{{2, 0}, {1, 0}, {2, 1}}}, 0.6},
      {"exactly 0.75 s does not count", "0", {{0, 'g'}, {0.75, 'G'}}, {{{1, 1}, {1, 0}, {1, 1}}}, 0.75},
      {"0.76 s after a press that did not count",
       "0",
       {{0, 'g'}, {0.31, 'G'}, {1.07, 'g'}},
       {{{2, 1}, {2, 0}, {2, 1}}},
       1.07},
      {"the lap that reaches the target takes no stamp", "1", {{0, 'g'}}, {{{1, 0}, {1, 0}, {1, 0}}}, -1},
  };
  const int variant = GetParam().index;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RaceRun run(GetParam().lockout);
    run.AnswerDialogueAhead(c.target, "Anna", "Bert");
    run.StartRace(2);
    for (const Press& p : c.presses) run.TypeInRace(10.25 + p.at, std::string(1, p.key));
    ASSERT_TRUE(run.RunUntil(kRaceStart + 15).timedOut);

    EXPECT_EQ(run.race.lane1.lapsDriven, static_cast<float>(c.laps[variant].first));
    EXPECT_EQ(run.race.lane2.lapsDriven, static_cast<float>(c.laps[variant].second));
    if (!GetParam().lockout) {
      EXPECT_FALSE(run.race.lastLapKeyTime.has_value());
    } else if (c.stampAt < 0) {
      EXPECT_EQ(run.race.lastLapKeyTime, 0.0f);
    } else {
      // Readings are whole hundredths: 01:00:14.25 plus the press's offset.
      const long hundredths = 361425 + std::lround(c.stampAt * 100);
      EXPECT_EQ(run.race.lastLapKeyTime, static_cast<float>(hundredths) / 100.0f);
    }
  }
}

TEST_P(RaceControlBuilds, KeysTypedBeforeTheStartAreReadOnePerPassInOrder) {
  RaceRun run(GetParam().lockout);
  run.AnswerDialogueAhead("0", "Anna", "Bert");
  run.Type(2.0, "s");
  run.Type(2.2, "gxGs");  // in the first pause, with the operator's own lock states
  run.Shift(3.0);
  run.Shift(3.5);
  run.Shift(4.0);
  ASSERT_TRUE(run.RunUntil(6).timedOut);

  // "g" is a lap right at the start, "x" nothing, "G" a lap unless the lockout
  // holds it back, and "s" then ends the race at once.
  const bool lockout = GetParam().lockout.has_value();
  EXPECT_EQ(run.race.startTime, 3604.0f);
  EXPECT_EQ(Rows(9, 11), BoardRows(9, 11, {"    0.000", "    0.000", "        1"},
                                   {"    0.000", lockout ? "" : "    0.000", lockout ? "" : "        1"}));
  EXPECT_EQ(run.race.winner, lockout ? 1 : 2);
  EXPECT_EQ(RowTrimmed(23), WinnerRow(lockout ? "Anna" : "Bert"));
}

TEST(RaceControl, KeysAndCommandWordsAreCaseSensitive) {
  RaceRun run(0.3f);
  run.AnswerDialogueAhead("0", "Anna", "Bert");
  run.Type(2.0, "gGSNBx");  // in stop mode: nothing
  run.StartRace(3.0);
  run.Type(6.0, "SNBnbxjJ");  // in the race: nothing
  ASSERT_TRUE(run.RunUntil(8).timedOut);

  EXPECT_NE(run.race.startTime, 0.0f);  // still racing
  EXPECT_EQ(run.race.lane1.lapsDriven, 0.0f);
  EXPECT_EQ(run.race.lane2.lapsDriven, 0.0f);
  EXPECT_EQ(Rows(10, 25),
            BoardRows(10, 15, {}, {}) + "\n\n" + std::string(64, ' ') + "...los!!!" + std::string(8, '\n'));
  // The logs were opened once and never closed.
  const std::string log = RaceRun::Log("f1.rnd");
  EXPECT_EQ(Count(log, "┌─Rundomatika"), 1u);
  EXPECT_EQ(Count(log, "└"), 0u);
}

TEST(RaceControl, NewRacesKeepNamesTargetAndTheLockoutStamp) {
  // A race with a counted and a held-back press, "j", then "n" in stop mode.
  auto script = [](RaceRun& run) {
    run.AnswerDialogueAhead("3", "Anna", "Bert");
    run.StartRace(2);
    run.TypeInRace(10.25, "g");
    run.TypeInRace(10.50, "G");  // held back: the stamp moves to 01:00:14.50
    run.TypeInRace(11.0, "s");
    run.TypeInRace(11.5, "j\r");
    run.TypeInRace(12.5, "n");
  };
  {
    RaceRun run(0.3f);
    script(run);
    ASSERT_TRUE(run.RunUntil(kRaceStart + 13.5).timedOut);
    EXPECT_EQ(run.race.lastLapKeyTime, 3614.5f);
    EXPECT_EQ(run.race.startTime, 0.0f);
    EXPECT_TRUE(Same(run.race.lane1, kLaneAtSetUp)) << LaneRows(run.race.lane1);
    EXPECT_TRUE(Same(run.race.lane2, kLaneAtSetUp)) << LaneRows(run.race.lane2);
    EXPECT_EQ(run.race.lapsToDrive, 3.0f);
    EXPECT_EQ(RowTrimmed(6), "                        Anna              Bert");
    // Stop mode shows the race clock at 0; no other value is left.
    const std::vector<std::string> raceClockOnly = {"", "    0.000", "", "", "", "", "", ""};
    EXPECT_EQ(Rows(8, 15), BoardRows(8, 15, raceClockOnly, raceClockOnly));
    EXPECT_EQ(RowTrimmed(27), "  s: Stop   g: Anna   G: Bert");
    // Three tables begun, two closed: the race, the one left with "n", the open one.
    for (const char* name : {"f1.rnd", "f2.rnd"}) {
      const std::string log = RaceRun::Log(name);
      EXPECT_EQ(Count(log, "┌─Rundomatika"), 3u) << name;
      EXPECT_EQ(Count(log, "└"), 2u) << name;
    }
    EXPECT_EQ(LapRows("f1.rnd"), 1u);
    EXPECT_EQ(LapRows("f2.rnd"), 0u);
  }
  {
    // The next race counts from scratch against the same target.
    RaceRun run(0.3f);
    script(run);
    const double start = run.StartRace(kRaceStart + 13.5);
    run.TypeInRace(5, "g");
    ASSERT_TRUE(run.RunUntil(start + 6.5).timedOut);
    EXPECT_EQ(Rows(10, 15),
              BoardRows(10, 15, {"    5.000", "        1", "        2", "    5.000", "    5.000", "    5.000"}, {}));
  }
}

TEST(RaceControl, ARaceThroughMidnightKeepsItsTimesAndLapKeys) {
  // The race starts at 23:59:54.00; the clock passes midnight 6 s later.
  RaceRun run(0.3f, {2024, 3, 5, 23, 59, 50, 0});
  run.AnswerDialogueAhead("0", "Anna", "Bert");
  run.StartRace(2);
  run.TypeInRace(4.5, "g");   // 23:59:58.50
  run.TypeInRace(7.0, "G");   // 00:00:01.00, 2.5 s after the last press
  run.TypeInRace(8.75, "g");  // 00:00:02.75, a lap across midnight
  run.TypeInRace(9.2, "s");
  ASSERT_TRUE(run.RunUntil(kRaceStart + 12).timedOut);

  // The date is the one of the set-up; the time of day runs on.
  ExpectBoard(run, 86394.0f, "00:00:03",
              {" 23:59:54", "    9.200", "    8.750", "        2", "       -2", "    4.250", "    4.375", "    4.250"},
              {" 23:59:54", "    9.200", "    7.000", "        1", "       -1", "    7.000", "    7.000", "    7.000"});
}

TEST(RaceControl, AStartReadingOfExactlyMidnightStaysInStopMode) {
  RaceRun run(0.3f, {2024, 3, 5, 23, 59, 56, 0});
  run.AnswerDialogueAhead("0", "Anna", "Bert");
  run.StartRace(2);      // the countdown ends at 00:00:00.00
  run.Type(5.005, "g");  // stop mode: no lap
  run.StartRace(6);      // a second countdown; this race starts at 00:00:04.00
  run.Type(9.005, "g");
  ASSERT_TRUE(run.RunUntil(10).timedOut);

  EXPECT_EQ(run.platform.tones().size(), 8u);
  EXPECT_EQ(run.race.startTime, 4.0f);
  EXPECT_TRUE(Same(run.race.lane1, {1, 1, 1, 1, 1, 1})) << LaneRows(run.race.lane1);
}

}  // namespace
}  // namespace rundomat::testing
