// The farewell: logs closed first, then the V of credit lines on the text
// screen in colours from the generator seeded with the clock, "IRBO" in
// colour 2, a pause of ten seconds that a key ends, and exit status 0.

#include "race/farewell.hpp"

#include <string>

#include "laplog/lap_log.hpp"
#include "tests/laplog/log_test_support.hpp"
#include "tests/support/scenario.hpp"

namespace rundomat::testing {
namespace {

class FarewellTest : public ConsoleTest {
 protected:
  FarewellTest() {
    SetGraphicsScreen();
    LapLog("open", race);
    // An uneven reading, so the seed is not a round number.
    platform.Advance(3.37);
  }

  // Runs the farewell and returns the clock reading it seeded the generator
  // with: the clock stands still until its pause.
  RunResult RunFarewell(double& seed) {
    seed = ClockSeconds();
    return RunProgram([&] { Farewell(race); });
  }

  TemporaryFolder folder;
  RaceState race = AnnaAndBertAtSetUp();
};

const std::string_view kTheV[25] = {
    "programmed by Zedro                                         programmed by Zedro",
    " programmed by Zedro                                       programmed by Zedro",
    "  programmed by Zedro                                     programmed by Zedro",
    "   programmed by Zedro                                   programmed by Zedro",
    "    programmed by Zedro                                 programmed by Zedro",
    "     programmed by Zedro                               programmed by Zedro",
    "      programmed by Zedro                             programmed by Zedro",
    "       programmed by Zedro                           programmed by Zedro",
    "        programmed by Zedro                         programmed by Zedro",
    "         programmed by Zedro           IRBO        programmed by Zedro",
    "          programmed by Zedro                     programmed by Zedro",
    "           programmed by Zedro                   programmed by Zedro",
    "            programmed by Zedro                 programmed by Zedro",
    "             programmed by Zedro               programmed by Zedro",
    "              programmed by Zedro             programmed by Zedro",
    "               programmed by Zedro           programmed by Zedro",
    "                programmed by Zedro         programmed by Zedro",
    "                 programmed by Zedro       programmed by Zedro",
    "                  programmed by Zedro     programmed by Zedro",
    "                   programmed by Zedro   programmed by Zedro",
    "                    programmed by Zedro programmed by Zedro",
    "                     programmed by Zedrprogrammed by Zedro",
    "                      programmed by Zeprogrammed by Zedro",
    "",
    "",
};

TEST_F(FarewellTest, ClosesTheLogsThenDrawsTheVAndEndsWithStatusZero) {
  double seed = 0;
  const RunResult result = RunFarewell(seed);
  ASSERT_TRUE(result.ended) << "timed out: " << result.timedOut;
  EXPECT_EQ(result.status, 0);

  const std::string emptyTable = TableHeader("Anna", "03-05-2024", "12:00:00") + FooterWithoutLaps();
  EXPECT_EQ(ReadBytes("f1.rnd"), emptyTable);

  EXPECT_EQ(CurrentFrame().mode, ScreenMode::Text);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowTrimmed(row), kTheV[row - 1]) << "row " << row;

  // The 46 draws the farewell makes: the generator from its start state,
  // seeded with the same reading. Line k of the order of writing (the left
  // arm from the top, then the right arm from the bottom) takes draw k.
  std::string colours[24];
  for (int row = 1; row <= 23; ++row) colours[row] = RowColours(row);
  StartConsole(platform, TestFont());
  SeedRandom(seed);
  float leftDraw[24] = {}, rightDraw[24] = {};
  for (int row = 1; row <= 23; ++row) leftDraw[row] = Random();
  for (int row = 23; row >= 1; --row) rightDraw[row] = Random();

  // Colour c stands for the c-th of fourteen equal parts of [0, 1): 14 r is
  // exact in double precision, so the bounds hold to the last bit.
  const auto expectColourOfDraw = [](char shown, float draw, const std::string& where) {
    const int colour = std::stoi(std::string(1, shown), nullptr, 16);
    EXPECT_LE(colour - 1, 14.0 * draw) << where << ": colour " << colour << ", draw " << draw;
    EXPECT_LT(14.0 * draw, colour) << where << ": colour " << colour << ", draw " << draw;
  };
  for (int row = 1; row <= 23; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    // The left arm's first cell and the right arm's last are never covered.
    const char left = colours[row][row - 1], right = colours[row][79 - row];
    expectColourOfDraw(left, leftDraw[row], "left arm");
    expectColourOfDraw(right, rightDraw[row], "right arm");
    // Each line is in one colour; the right arm, written later, keeps its
    // colour where the arms overlap; "IRBO" is in 2.
    std::string expected = colours[row];
    expected.replace(row - 1, 19, 19, left);
    expected.replace(61 - row, 19, 19, right);
    if (row == 10) expected.replace(39, 4, "2222");
    EXPECT_EQ(colours[row], expected);
  }
}

TEST_F(FarewellTest, ThePauseLastsTenSecondsUnlessAKeyEndsIt) {
  double seed = 0;
  const double before = platform.Elapsed();
  ASSERT_TRUE(RunFarewell(seed).ended);
  // 182 ticks of 65536/1193180 s, counted from the next tick.
  EXPECT_NEAR(platform.Elapsed() - before, 182 * 65536.0 / 1193180, 0.06);

  SimulatedPlatform other;
  StartConsole(other, TestFont());
  SetGraphicsScreen();
  {
    TemporaryFolder own;
    LapLog("open", race);
    other.TypeAt(2, "x");
    ASSERT_TRUE(RunProgram([&] { Farewell(race); }).ended);
  }
  EXPECT_DOUBLE_EQ(other.Elapsed(), 2);
}

}  // namespace
}  // namespace rundomat::testing
