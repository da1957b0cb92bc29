// The race board: every command word, whole rows from the grid, the cursor
// afterwards, and the lap row handed on to the log.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "laplog/lap_log.hpp"
#include "platform/cp437.hpp"
#include "screen/race_screen.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scenario.hpp"

namespace rundomat::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRule = " ────────────────────────────────────────────────────────────────────────── ";

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Rows of the board after "init" for the names Anna and Bert, on 5 March 2024
// at 12:00:00.
std::string FrameRows(std::string_view name1, std::string_view name2, std::string_view row6) {
  std::string r;
  r += "\n";
  r += "                   Rundomatika Programm ⌐\n";
  r += std::string(kRule.substr(0, kRule.size() - 1)) + "\n";
  r += "  Rennen vom         :      03-05-2024        Uhrzeit:  12:00:00\n";
  r += "\n";
  r += std::string(row6) + "\n";
  r += "\n";
  r += BoardRows(8, 15, {}, {}) + "\n";
  r += std::string(10, '\n');
  r += std::string(kRule.substr(0, kRule.size() - 1)) + "\n";
  r += Trimmed("  s: Stop   g: " + std::string(name1) + "   G: " + std::string(name2)) + "\n";
  r += "  im Stoppmodus:   n: neues Rennen    b:beenden   s: starten\n";
  r += "\n\n";  // rows 29 and 30
  return r;
}

std::pair<int, int> Cursor() { return {CurrentFrame().cursorRow, CurrentFrame().cursorColumn}; }

// A board in a temporary current directory with both logs open, since "F1" and
// "F2" write a lap row.
class RaceScreenTest : public ConsoleTest {
 protected:
  RaceScreenTest() {
    race.name1 = "Anna";
    race.name2 = "Bert";
    race.lapsToDrive = 3;
    SetGraphicsScreen();
  }
  ~RaceScreenTest() override { CloseAllFiles(); }
  void OpenLogs() { LapLog("open", race); }

  TemporaryFolder folder;
  RaceState race;
};

TEST_F(RaceScreenTest, InitDrawsTheWholeFrameOnAClearedScreen) {
  // Leftovers of an earlier race: standings, a finish text and a lamp.
  race.lane1 = {2, 10.5f, 10.5f, 10.25f, 20.5f, 20.5f};
  OpenLogs();
  RaceScreen("init", race);
  RaceScreen("F1", race);
  MoveCursor(23, 23);
  WriteLine("Anna hat gewonnen!!!");
  DrawCircle(550, 100, 25, 4);
  FloodFill(550, 100, 4, 4);

  RaceScreen("init", race);

  EXPECT_EQ(Rows(1, 30) + "\n", FrameRows("Anna", "Bert", "                        Anna              Bert"));
  EXPECT_EQ(Cursor(), std::make_pair(7, 1));
  // Nothing of the lamp is left in the pixels; only glyphs are drawn.
  for (int y = 75; y <= 125; ++y) {
    for (int x = 525; x <= 575; ++x) ASSERT_EQ(CurrentFrame().pixel(x, y), 0) << x << "," << y;
  }
}

TEST_F(RaceScreenTest, NamesAreWrittenWholeInTheHeadingsAndTheLegend) {
  struct Case {
    std::string name1, name2, row6;
  };
  const Case cases[] = {
      {"", "Bert", "                                          Bert"},
      {"Anna", "", "                        Anna"},
      // A long first name runs into column 43 and is covered by the second.
      {"Annemarie-Luise-Kuhn", "Bert", "                        Annemarie-Luise-KuBert"},
  };
  for (const Case& c : cases) {
    race.name1 = c.name1;
    race.name2 = c.name2;
    RaceScreen("init", race);
    EXPECT_EQ(Rows(1, 30) + "\n", FrameRows(c.name1, c.name2, c.row6)) << c.name1 << "/" << c.name2;
  }
}

TEST_F(RaceScreenTest, UhrShowsTheRaceClockTwiceAndTheTimeOfDay) {
  RaceScreen("init", race);
  platform.Advance(75.5);
  race.runningTime = 61.25f;
  RaceScreen("uhr", race);
  EXPECT_EQ(RowTrimmed(4), "  Rennen vom         :      03-05-2024        Uhrzeit:  12:01:16");
  EXPECT_EQ(RowTrimmed(9), BoardRows(9, 9, {"   61.250"}, {"   61.250"}));
  EXPECT_EQ(Cursor(), std::make_pair(5, 1));
}

TEST_F(RaceScreenTest, StartShowsTheTimeOfDayInBothColumns) {
  RaceScreen("init", race);
  platform.Advance(4.25);
  RaceScreen("start", race);
  EXPECT_EQ(RowTrimmed(8), BoardRows(8, 8, {" 12:00:04"}, {" 12:00:04"}));
  EXPECT_EQ(Cursor(), std::make_pair(9, 1));
}

TEST_F(RaceScreenTest, LapCommandsShowOneColumnAndAppendTheLapRow) {
  struct Case {
    std::string_view word;
    float lapsToDrive;
    LaneStandings lane;
    // Split, laps driven, laps to go, last, mean and best lap, rows 10 to 15.
    std::vector<std::string> fields;
    std::string_view logRow;  // the last line of the participant's log
  };
  const Case cases[] = {
      {"F1",
       3,
       {1, 10.25f, 10.25f, 10.25f, 10.25f, 10.25f},
       {"   10.250", "        1", "        2", "   10.250", "   10.250", "   10.250"},
       "│  1        10.250       10.250│"},
      // No target: the laps to go count down below 0.
      {"F2",
       0,
       {2, 1000.5f, 1000, 600.25f, 1200.5f, 1200.5f},
       {" 1200.500", "        2", "       -2", " 1000.500", "  600.250", " 1000.000"},
       "│  2      1000.500     1200.500│"},
      // Values too wide for their fields get "%" and are neither cut nor clamped.
      {"F1",
       -100,
       {1000, 0.0625f, 0.0625f, 100.0f, 100000, 100000},
       {"%100000.000", "      %1000", "      %-1100", "    0.063", "  100.000", "    0.063"},
       "│%1000         0.063   100000.000│"},
  };
  const std::string crlf = Cp437ToUtf8("\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logRow);
    OpenLogs();
    RaceScreen("init", race);
    race.lapsToDrive = c.lapsToDrive;
    (c.word == "F1" ? race.lane1 : race.lane2) = c.lane;
    RaceScreen(c.word, race);
    EXPECT_EQ(Rows(10, 15), c.word == "F1" ? BoardRows(10, 15, c.fields, {}) : BoardRows(10, 15, {}, c.fields));
    EXPECT_EQ(Cursor(), std::make_pair(16, 1));
    CloseAllFiles();
    const std::string log = Cp437ToUtf8(ReadBytes(c.word == "F1" ? "f1.rnd" : "f2.rnd"));
    const std::string other = Cp437ToUtf8(ReadBytes(c.word == "F1" ? "f2.rnd" : "f1.rnd"));
    // The row follows the header's rule and ends the file.
    EXPECT_TRUE(log.ends_with("┤" + crlf + std::string(c.logRow) + crlf)) << log;
    EXPECT_EQ(other.find(c.logRow), std::string::npos) << other;
    fs::remove("f1.rnd");
    fs::remove("f2.rnd");
  }
}

TEST_F(RaceScreenTest, OtherWordsChangeNothingAndWriteNoLog) {
  OpenLogs();
  RaceScreen("init", race);
  race.lane1 = {1, 5, 5, 5, 5, 5};
  race.lane2 = race.lane1;
  MoveCursor(20, 30);
  const ScreenFrame before = CurrentFrame();
  const auto logSize = fs::file_size("f1.rnd") + fs::file_size("f2.rnd");
  for (std::string_view word :
       {"", "Init", "INIT", "init ", " uhr", "Uhr", "f1", "f2", "F3", "F1 ", "Start", "open", "close"}) {
    RaceScreen(word, race);
    EXPECT_TRUE(CurrentFrame().cells == before.cells) << '"' << word << '"';
    EXPECT_TRUE(CurrentFrame().pixels == before.pixels) << '"' << word << '"';
    EXPECT_EQ(Cursor(), std::make_pair(20, 30)) << '"' << word << '"';
  }
  EXPECT_EQ(fs::file_size("f1.rnd") + fs::file_size("f2.rnd"), logSize);
}

}  // namespace
}  // namespace rundomat::testing
