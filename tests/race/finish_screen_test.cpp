// The finish picture over the race board and the question for another race,
// and what the race program makes of the answer.

#include "race/finish_screen.hpp"

#include <string>

#include "tests/laplog/log_test_support.hpp"
#include "tests/support/operator.hpp"
#include "tests/support/race_run.hpp"
#include "tests/support/scenario.hpp"

namespace rundomat::testing {
namespace {

constexpr std::string_view kFlag = "   █▄▀▄▀▄▀▄▀▄▀▄▀";
constexpr std::string_view kPole = "   █";
const std::string kQuestion = std::string(22, ' ') + "Wollen sie noch ein Rennen starten? (j\\n):";

class FinishScreenTest : public ConsoleTest {
 protected:
  // A stand-in for the race board, which keeps rows 16 to 25 free; then the
  // finish, answered a second later.
  std::string Finish(std::string_view name1, std::string_view name2, float winner, std::string_view answer) {
    StartConsole(platform, TestFont());
    SetGraphicsScreen();
    for (int row : {1, 2, 15, 26, 27, 28}) {
      MoveCursor(row, 1);
      WriteLine("Tafel, Zeile " + std::to_string(row));
    }
    race.name1 = Cp437(name1);
    race.name2 = Cp437(name2);
    race.winner = winner;
    boardAbove = Rows(1, 15);
    boardBelow = Rows(26, 30);
    Operator(platform).Type(platform.Elapsed() + 1, std::string(answer) + "\r");
    return FinishScreen(race);
  }

  RaceState race;
  std::string boardAbove, boardBelow;
};

TEST_F(FinishScreenTest, DrawsFlagPoleAndWinnerOverTheBoard) {
  struct Case {
    std::string_view name1, name2;
    float winner;
    std::string row23;
    std::string_view row24;
  };
  const std::string longName = "Karl-Theodor Maria Nikolaus Johann Jacob Philipp Franz Jose";  // 59
  const Case cases[] = {
      {"Alexandra1", "Bert", 1, "   █                  Alexandra1 hat gewonnen!!!", kPole},
      // An empty name leaves the text alone beside the pole.
      {"Anna", "", 2, "   █" + std::string(29, ' ') + "hat gewonnen!!!", kPole},
      // Written after the text, a longer name covers its start.
      {"Anna", "Maximilian Mustermann", 2, "   █                  Maximilian Mustermannen!!!", kPole},
      // Too long for the rest of row 23: a line end first, so the name
      // starts row 24 over the pole.
      {longName, "Bert", 1, "   █" + std::string(29, ' ') + "hat gewonnen!!!", longName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row23);
    EXPECT_EQ(Finish(c.name1, c.name2, c.winner, "j"), "j");
    EXPECT_EQ(Rows(1, 15), boardAbove);
    const std::string flag(kFlag), pole(kPole);
    EXPECT_EQ(Rows(16, 25), "\n\n" + flag + "\n" + flag + "\n" + flag + "\n" + flag + "\n" + pole + "\n" + c.row23 +
                                "\n" + std::string(c.row24) + "\n" + kQuestion + "j");
    EXPECT_EQ(Rows(26, 30), boardBelow);
  }
}

TEST_F(FinishScreenTest, ReturnsTheAnswerAsTypedFromColumn65) {
  for (std::string_view answer : {"j", "J", "ja", "", "nein"}) {
    SCOPED_TRACE(answer);
    EXPECT_EQ(Finish("Anna", "Bert", 2, answer), answer);
    EXPECT_EQ(RowTrimmed(25), kQuestion + std::string(answer));
    // No colour is set: the finish stays in the graphics screen's 15.
    EXPECT_EQ(RowColours(25).substr(22, 42), std::string(42, 'F'));
  }
}

// Whole runs: one race, stopped with "s", then the answer. Only "j" sets up
// another race (a second table in each log), which "b" then leaves; every
// other answer goes straight to the farewell.
TEST(FinishAnswerTest, OnlyJStartsAnotherRace) {
  for (std::string_view answer : {"j", "J", "ja", ""}) {
    SCOPED_TRACE(answer);
    RaceRun run(0.3f);
    run.AnswerDialogue(1, "5", "Anna", "Bert");
    const double start = run.StartRace(4.5);
    run.Type(start + 2, "s");
    run.Type(start + 3, std::string(answer) + "\r");
    run.Type(start + 5, "b");
    const RunResult result = run.RunUntil(120);
    ASSERT_TRUE(result.ended) << "timed out: " << result.timedOut;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(CurrentFrame().mode, ScreenMode::Text);
    EXPECT_EQ(RowTrimmed(10).substr(39), "IRBO        programmed by Zedro");

    const std::string f1 = ReadBytes("f1.rnd");
    const std::string bottom = Cp437("└──────────────────────────────┘");
    std::size_t tables = 0;
    for (std::size_t at = f1.find(bottom); at != std::string::npos; at = f1.find(bottom, at + 1)) ++tables;
    EXPECT_EQ(tables, answer == "j" ? 2u : 1u);
    EXPECT_TRUE(f1.ends_with(bottom + "\r\n"));
  }
}

}  // namespace
}  // namespace rundomat::testing
