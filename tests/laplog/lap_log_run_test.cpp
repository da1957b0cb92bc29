// Whole runs of the race program on the simulated platform, the lap logs
// compared byte for byte with the files in data/.
//
// Run 1 (5 March 2024, from 12:00:00.00): lap target 3, "Schmidt" (7
// characters, so the title closes flush) and "Müller-Thurg" (12). "s" ends
// the dialogue's pause at 3.50 s, so both tables are dated 12:00:04. Race 1
// starts at 5.5 s; laps of both participants on quarter seconds keep the
// clock readings exact: "g" at splits 15.75, 27.75 and 40.25 (the third
// reaches the target), "G" at 17.0 and 30.5. "j" at 50 s sets up race 2, in
// which only participant 2 drives ("G" at 10.25 and 21.0), ended by "s"; the
// answer "nein" leads to the farewell.
//
// Run 2 (6 March 2024, from 08:15:30.00) in the same folder: an empty lap
// target, an empty name and "Lisa Marie" typed with blanks around it; "n"
// at once, then "b".

#include <string>

#include "race/race_control.hpp"
#include "tests/laplog/log_test_support.hpp"
#include "tests/support/operator.hpp"
#include "tests/support/scenario.hpp"

namespace rundomat::testing {
namespace {

std::string Fixture(std::string_view name) { return ReadBytes(std::filesystem::path(RUNDOMAT_TEST_DATA) / name); }

RunResult RunRaceProgram(SimulatedPlatform& platform) {
  platform.SetTimeLimit(600);
  StartConsole(platform, TestFont());
  RaceState race;
  return RunProgram([&] { RaceControl(RaceOptions{0.3f}, race); });
}

void ScriptFirstRun(SimulatedPlatform& platform) {
  Operator op(platform);
  op.AnswerDialogue(1, "3", "Schmidt", "Müller-Thurg");
  const double start1 = op.StartRace(3.5);
  op.Type(start1 + 15.75, "g");
  op.Type(start1 + 17.0, "G");
  op.Type(start1 + 27.75, "g");
  op.Type(start1 + 30.5, "G");
  op.Type(start1 + 40.25, "g");
  op.Type(50, "j\r");
  const double start2 = op.StartRace(51);
  op.Type(start2 + 10.25, "G");
  op.Type(start2 + 21.0, "G");
  op.Type(start2 + 25, "s");
  op.Type(start2 + 27, "nein\r");
}

void ScriptSecondRun(SimulatedPlatform& platform) {
  Operator op(platform);
  op.AnswerDialogue(1, "", "", "   Lisa Marie  ");
  op.Type(3.25, "n");
  op.Type(5, "b");
}

// The run ended by itself with status 0, the logs as the fixtures
// `run`_f1.rnd and `run`_f2.rnd.
void ExpectEndedWithLogs(const RunResult& result, const std::string& run) {
  ASSERT_TRUE(result.ended) << "timed out: " << result.timedOut;
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadBytes("f1.rnd"), Fixture(run + "_f1.rnd"));
  EXPECT_EQ(ReadBytes("f2.rnd"), Fixture(run + "_f2.rnd"));
}

class LapLogRunTest : public ::testing::Test {
 protected:
  TemporaryFolder folder;
};

TEST_F(LapLogRunTest, ARunOfTwoRacesAppendsOneTablePerRaceToEachLog) {
  SimulatedPlatform platform;
  ScriptFirstRun(platform);
  ExpectEndedWithLogs(RunRaceProgram(platform), "run1");
}

TEST_F(LapLogRunTest, ASecondRunAppendsAndLeavesTheFirstUntouched) {
  SimulatedPlatform first;
  ScriptFirstRun(first);
  ASSERT_TRUE(RunRaceProgram(first).ended);

  SimulatedPlatform second(LocalTime{2024, 3, 6, 8, 15, 30, 0});
  ScriptSecondRun(second);
  ExpectEndedWithLogs(RunRaceProgram(second), "run2");
}

}  // namespace
}  // namespace rundomat::testing
