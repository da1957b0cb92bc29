// The setup dialogue: its rows, refused replies asked again below, the lap
// target's upper end, names as typed, and the pause that ends it.

#include "screen/setup_dialogue.hpp"

#include <string>

#include "tests/laplog/log_test_support.hpp"
#include "tests/support/operator.hpp"
#include "tests/support/race_run.hpp"
#include "tests/support/scenario.hpp"

namespace rundomat::testing {
namespace {

const std::string kQuestion1 = "    1. Wieviele Runden soll das Rennen haben (0-100, 0=unbeschränkt):";
const std::string kQuestion2 = "    2. Wie ist der Name des ersten Teilnehmers (max. 10 Zeichen):";
const std::string kQuestion3 = "    3. Wie ist der Name des zweiten Teilnehmers (max 10 Zeichen):";
const std::string kRefused = "Korrigieren Sie die Eingabe";
const std::string kSeparator = "   ──────────────────────────────────────────────────────────────────────────";
const std::string kHead = "\n                   Rundomatika Programm ⌐\n" + kSeparator +
                          "\n                   Konfigurationsmenü\n" + kSeparator + "\n";
constexpr double kTick = 65536.0 / 1193180;

class SetupDialogueTest : public ConsoleTest {
 protected:
  SetupDialogueTest() { SetGraphicsScreen(); }
  RunResult Dialogue() {
    return RunProgram([&] { SetupDialogue(race); });
  }
  RaceState race;
};

TEST_F(SetupDialogueTest, AcceptedRepliesStandOnTheRowsOfTheirQuestions) {
  Operator(platform).AnswerDialogue(1, "10", "Anna", "Bert");
  const RunResult result = Dialogue();
  EXPECT_FALSE(result.ended || result.timedOut);
  EXPECT_EQ(Rows(1, 9), kHead + kQuestion1 + "10\n" + kQuestion2 + "Anna\n" + kQuestion3 + "Bert\n");
  // ü of the menu title and ä of question 1 in code page 437.
  EXPECT_EQ(CurrentFrame().at(4, 37).ch, 0x81);
  EXPECT_EQ(CurrentFrame().at(6, 64).ch, 0x84);
  EXPECT_EQ(race.lapsToDrive, 10);
  EXPECT_EQ(race.name1, "Anna");
  EXPECT_EQ(race.name2, "Bert");
}

TEST_F(SetupDialogueTest, RefusedRepliesAreAskedAgainBelow) {
  Operator op(platform);
  op.Type(1, "abc\r");
  op.Type(2, "1,5\r");
  op.Type(3, "3\r");
  op.Type(4, "Meier, Hans\r");
  op.Type(5, "\"Meier, Hans\"\r");
  op.Type(6, "Bert\r");
  ASSERT_FALSE(Dialogue().ended);
  EXPECT_EQ(Rows(1, 18), kHead + kQuestion1 + "abc\n\n" + kRefused + "\n" + kQuestion1 + "1,5\n\n" + kRefused + "\n" +
                             kQuestion1 + "3\n" + kQuestion2 + "Meier, Hans\n\n" + kRefused + "\n" + kQuestion2 +
                             "\"Meier, Hans\"\n" + kQuestion3 + "Bert\n");
  EXPECT_EQ(race.lapsToDrive, 3);
  EXPECT_EQ(race.name1, "Meier, Hans");
}

TEST_F(SetupDialogueTest, NamesAreStoredAsTypedWithoutALengthLimit) {
  struct Case {
    std::string_view reply, name;
    std::string rows7to9;
  };
  const Case cases[] = {
      {"  Anna  ", "Anna", kQuestion2 + "  Anna\n" + kQuestion3 + "Bert\n"},
      {"", "", kQuestion2 + "\n" + kQuestion3 + "Bert\n"},
      // Typed on over the row's end, so question 3 stands one row lower.
      {"Alexander Friedrich Ulrik", "Alexander Friedrich Ulrik",
       kQuestion2 + "Alexander Fried\nrich Ulrik\n" + kQuestion3 + "Bert"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    StartConsole(platform, TestFont());
    SetGraphicsScreen();
    Operator(platform).AnswerDialogue(platform.Elapsed() + 1, "1", c.reply, "Bert");
    ASSERT_FALSE(Dialogue().ended);
    EXPECT_EQ(race.name1, c.name);
    EXPECT_EQ(Rows(7, 9), c.rows7to9);
  }
}

TEST_F(SetupDialogueTest, ThePauseAtTheEndLastsASecondUnlessAKeyEndsIt) {
  Operator op(platform);
  op.AnswerDialogue(1, "1", "Anna", "Bert");
  ASSERT_FALSE(Dialogue().ended);
  // 18 ticks, counted from the next tick after the last Enter at 3 s.
  EXPECT_NEAR(platform.Elapsed() - 3, 18 * kTick, kTick);

  const double last = platform.Elapsed() + 3;
  op.AnswerDialogue(platform.Elapsed() + 1, "1", "Anna", "Bert");
  op.Type(last + 0.4, "x");
  ASSERT_FALSE(Dialogue().ended);
  EXPECT_NEAR(platform.Elapsed(), last + 0.4, 1e-9);
  EXPECT_EQ(PollKey(), "x");
}

// The target is tested only after the third reply, before the race set-up
// opens the logs: above 100 the program ends with status 0, with no message
// and no pause, and the folder stays empty.
TEST(SetupDialogueTargetTest, ATargetAbove100EndsTheProgramBeforeAnyFileIsOpened) {
  struct Case {
    std::string_view reply;
    bool ends;
    float lapsToDrive;
  };
  const Case cases[] = {
      {"100", false, 100}, {"100.5", true, 100.5f}, {"101", true, 101}, {"0", false, 0},
      {"-5", false, -5},   {"2.5", false, 2.5f},    {"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    RaceRun run(0.3f);
    run.AnswerDialogue(1, c.reply, "Anna", "Bert");
    const RunResult result = run.RunUntil(6);
    EXPECT_EQ(run.race.lapsToDrive, c.lapsToDrive);
    EXPECT_EQ(run.race.name2, "Bert");
    if (c.ends) {
      ASSERT_TRUE(result.ended);
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(run.platform.Elapsed(), 3);
      EXPECT_EQ(Rows(9, 30), std::string(21, '\n'));
      EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
    } else {
      // Still in stop mode when the time limit stops it, the logs open.
      EXPECT_TRUE(result.timedOut);
      EXPECT_TRUE(std::filesystem::exists("f1.rnd") && std::filesystem::exists("f2.rnd"));
      CloseAllFiles();
    }
  }
}

TEST(SetupDialogueStartTest, STypedDuringThePauseStartsTheCountdownAtOnce) {
  RaceRun run(0.3f);
  run.AnswerDialogue(1, "1", "Anna", "Bert");
  run.Type(3.3, "s");
  // Stopped 0.5 s after "s", long before the dialogue's pause would end.
  EXPECT_TRUE(run.RunUntil(3.8).timedOut);
  EXPECT_EQ(Row(17).substr(64), "Achtung!!!      ");
  CloseAllFiles();
}

}  // namespace
}  // namespace rundomat::testing
