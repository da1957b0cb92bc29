// LapLog called directly with standings set by the test: every line through
// its pattern, the Ctrl-Z rule and the command words, checked on whole files.

#include "laplog/lap_log.hpp"

#include <string>

#include "tests/laplog/log_test_support.hpp"
#include "tests/support/scenario.hpp"

namespace rundomat::testing {
namespace {

// The simulated clock stands still while LapLog runs: every date line reads
// the start of the simulation.
constexpr std::string_view kDate = "03-05-2024";
constexpr std::string_view kTime = "12:00:00";

class LapLogTest : public ConsoleTest {
 protected:
  // What one race without laps leaves in a log. It matches only while the lane's best and mean lap
  // still hold their values from set-up, since the footer is the one without laps.
  std::string EmptyTable(std::string_view name) const { return TableHeader(name, kDate, kTime) + FooterWithoutLaps(); }

  TemporaryFolder folder;
  RaceState race = AnnaAndBertAtSetUp();
};

TEST_F(LapLogTest, LapRowsFillTheirFieldsRoundedAndOverflowWithPercent) {
  struct Case {
    float lapsDriven, lastLap, splitTime;
    std::string_view row;
  };
  // 0.0625 is an exact tie in binary, so 0.063 shows the rounding away from zero. 999999.9f is
  // stored as 999999.875, the nearest float, and so it appears in the row with those digits.
  const Case cases[] = {
      {1, 15.75f, 15.75f, "│  1        15.750       15.750│"},
      {3, 12.5f, 40.25f, "│  3        12.500       40.250│"},
      // Rounded half away from zero, not cut; a carry adds a digit.
      {4, 0.0625f, 12.3456f, "│  4         0.063       12.346│"},
      {5, 9.9996f, 999999.9f, "│  5        10.000   999999.875│"},
      {999, 0.0004f, 0, "│999         0.000        0.000│"},
      // Too wide for its field: written in full behind "%", the line grows.
      {1000, 1.5f, 1234567, "│%1000         1.500   %1234567.000│"},
  };
  LapLog("open", race);
  std::string rows;
  for (const Case& c : cases) {
    race.lane1.lapsDriven = c.lapsDriven;
    race.lane1.lastLap = c.lastLap;
    race.lane1.splitTime = c.splitTime;
    LapLog("F1", race);
    rows += FileLines({c.row});
  }
  // The footer expected below is that of a lane at set-up, so lane 1 goes back to those values
  // before "close" writes it.
  race.lane1 = kLaneAtSetUp;
  LapLog("close", race);

  EXPECT_EQ(ReadBytes("f1.rnd"), TableHeader("Anna", kDate, kTime) + rows + FooterWithoutLaps());
  // Lap rows sent with "F1" must leave the other participant's log alone: it gets just its header
  // and footer.
  EXPECT_EQ(ReadBytes("f2.rnd"), EmptyTable("Bert"));
}

TEST_F(LapLogTest, BestAndMeanLinesRoundAndOverflow) {
  struct Case {
    float bestLap, meanLap;
    std::string_view best, mean;
  };
  const Case cases[] = {
      {12, 13.416667f, "│beste Rundenzeit:  12.000     │", "│mittlere Rundenzeit:  13.417  │"},
      // 999.99957 rounds up to 1000.000, which no longer fits "###.###".
      {999.9996f, 999.9994f, "│beste Rundenzeit: %1000.000     │", "│mittlere Rundenzeit: 999.999  │"},
      {0.0005f, 1234.5f, "│beste Rundenzeit:   0.001     │", "│mittlere Rundenzeit: %1234.500  │"},
  };
  std::string expected;
  // Each pass appends a whole table to the same file, so `expected` grows along with it. Best and
  // mean are set after "open" because "close" is what writes them.
  for (const Case& c : cases) {
    LapLog("open", race);
    race.lane1.bestLap = c.bestLap;
    race.lane1.meanLap = c.meanLap;
    LapLog("close", race);
    expected += TableHeader("Anna", kDate, kTime) + TableFooter(c.best, c.mean);
  }
  EXPECT_EQ(ReadBytes("f1.rnd"), expected);
}

TEST_F(LapLogTest, OpeningStartsAtTheFirstCtrlZOfTheLast128Bytes) {
  struct Case {
    std::string_view name;
    std::string before;
    std::string kept;
  };
  const std::string old = "alte Zeile\r\n";
  // 127 dots and the line end put 129 bytes behind the Ctrl-Z. It is the 130th byte from the end,
  // just outside the 128 searched, so everything stays and the new table follows it.
  const std::string farBack = old + "\x1A" + std::string(127, '.') + "\r\n";
  // The literals are joined with + because a hex escape takes in every hex digit after it:
  // "\x1Aab" would be read as one character.
  const Case cases[] = {
      {"no Ctrl-Z", old, old},
      {"Ctrl-Z last", old + "\x1A", old},
      {"Ctrl-Z a few bytes before the end", old + "\x1A" + "xyz\r\n", old},
      {"two Ctrl-Z, the first counts", old + "\x1A" + "ab\x1A" + "\r\n", old},
      {"Ctrl-Z further back than 128 bytes", farBack, farBack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, or f2.rnd would gather one table per case and fail the check
    // for a single one.
    TemporaryFolder own;
    WriteBytes("f1.rnd", c.before);
    LapLog("open", race);
    LapLog("close", race);
    EXPECT_EQ(ReadBytes("f1.rnd"), c.kept + EmptyTable("Anna"));
    EXPECT_EQ(ReadBytes("f2.rnd"), EmptyTable("Bert"));
  }
}

TEST_F(LapLogTest, CommandWordsAreComparedWholeAndCaseSensitive) {
  // Near misses of the real words: other case, a trailing blank, a bare prefix, a wrong digit,
  // nothing at all.
  const std::string_view others[] = {"Open", "OPEN", "open ", "f1", "f2", "F3", "F", "Close", "close ", ""};
  const auto callOthers = [&] {
    for (std::string_view word : others) {
      const RunResult result = RunProgram([&] { LapLog(word, race); });
      EXPECT_FALSE(result.ended) << "\"" << word << "\" ended the program: " << result.message;
    }
  };
  // Tried before opening, with the logs open and after closing. The final comparison then shows
  // that no stray row or table was written in any of these states.
  callOthers();
  EXPECT_FALSE(std::filesystem::exists("f1.rnd"));
  EXPECT_FALSE(std::filesystem::exists("f2.rnd"));

  LapLog("open", race);
  callOthers();
  LapLog("close", race);
  callOthers();

  EXPECT_EQ(ReadBytes("f1.rnd"), EmptyTable("Anna"));
  EXPECT_EQ(ReadBytes("f2.rnd"), EmptyTable("Bert"));
}

}  // namespace
}  // namespace rundomat::testing
