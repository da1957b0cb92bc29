/*
 * Draws the race board once per "init" and afterwards overwrites single fields in place.
 * RaceScreen picks the helper by command word, and the helpers find their fields by fixed row and
 * column numbers that must match the lines DrawFrame writes. No state is kept here: every value
 * comes from the RaceState passed in or from a fresh clock reading.
 */
#include "screen/race_screen.hpp"

#include <string>

#include "console/console.hpp"
#include "laplog/lap_log.hpp"
#include "platform/cp437.hpp"

namespace rundomat {
namespace {

// Value columns of the two participants.
constexpr int kColumn1 = 25;
constexpr int kColumn2 = 43;

constexpr std::string_view kTimePattern = "#####.###";
// Six blanks make this as wide as kTimePattern, nine characters, so lap counts end in the same
// column as the times: 33 for participant 1, 51 for participant 2.
constexpr std::string_view kLapsPattern = "      ###";

std::string Separator() { return " " + std::string(74, "─"_cp[0]) + " "; }

void DrawFrame(const RaceState& race) {
  ClearScreen();
  WriteLine("");
  WriteLine("                   Rundomatika Programm ⌐"_cp);
  WriteLine(Separator());
  // The print zones put the date at column 29 and the time of day at 57.
  WriteZoned("  Rennen vom         :   "_cp);
  WriteZoned(DateText());
  WriteZoned("    Uhrzeit:"_cp);
  WriteLine(TimeText());
  // Rows 5 to 7 stay blank, which puts the start time on row 8 and the best lap on row 15. A line
  // added or removed here would part the labels from their values.
  for (int i = 0; i < 3; ++i) WriteLine("");
  WriteLine("  Startzeit          :"_cp);
  WriteLine("  Rennzeit           :"_cp);
  WriteLine("  Zwischenzeit       :"_cp);
  WriteLine("  gefahrene Runden   :"_cp);
  WriteLine("  zu fahrende Runden :"_cp);
  WriteLine("  letzte Rundenzeit  :"_cp);
  WriteLine("  mittlere Rundenzeit:"_cp);
  WriteLine("  beste Rundenzeit   :"_cp);
  // Rows 16 to 25 stay free for the countdown and the finish.
  for (int i = 0; i < 10; ++i) WriteLine("");
  WriteLine(Separator());
  WriteText("  s: Stop   g: "_cp);
  WriteText(race.name1);
  WriteText("   G: "_cp);
  WriteText(race.name2);
  WriteLine("");
  WriteLine("  im Stoppmodus:   n: neues Rennen    b:beenden   s: starten"_cp);
  // Row 6 is one of the blank rows above; each name heads its value column.
  MoveCursor(6, kColumn1);
  WriteLine(race.name1);
  MoveCursor(6, kColumn2);
  WriteLine(race.name2);
}

void ShowClocks(const RaceState& race) {
  MoveCursor(9, kColumn1);
  WriteFormatted(kTimePattern, {race.runningTime});
  MoveCursor(9, kColumn2);
  WriteFormatted(kTimePattern, {race.runningTime});
  // Overwrites the time of day that DrawFrame put in this print zone.
  MoveCursor(4, 57);
  WriteLine(TimeText());
}

void ShowStartTime() {
  // One clock reading for each column: they may differ by a second.
  MoveCursor(8, kColumn1 + 1);
  WriteLine(TimeText());
  MoveCursor(8, kColumn2 + 1);
  WriteLine(TimeText());
}

// The standings reach the screen before the lap reaches the log.
void ShowStandings(std::string_view word, const LaneStandings& lane, int column, const RaceState& race) {
  // With a target of 10, three laps leave 7; with a target of 0 the count runs on to -1, -2 and so
  // on.
  const float lapsToGo = race.lapsToDrive - lane.lapsDriven;
  MoveCursor(10, column);
  WriteFormatted(kTimePattern, {lane.splitTime});
  MoveCursor(11, column);
  WriteFormatted(kLapsPattern, {lane.lapsDriven});
  MoveCursor(12, column);
  WriteFormatted(kLapsPattern, {lapsToGo});
  MoveCursor(13, column);
  WriteFormatted(kTimePattern, {lane.lastLap});
  MoveCursor(14, column);
  WriteFormatted(kTimePattern, {lane.meanLap});
  MoveCursor(15, column);
  WriteFormatted(kTimePattern, {lane.bestLap});
  LapLog(word, race);
}

}  // namespace

void RaceScreen(std::string_view command, const RaceState& race) {
  if (command == "init") {
    DrawFrame(race);
  } else if (command == "uhr") {
    ShowClocks(race);
  } else if (command == "F1") {
    ShowStandings(command, race.lane1, kColumn1, race);
  } else if (command == "F2") {
    ShowStandings(command, race.lane2, kColumn2, race);
  } else if (command == "start") {
    // StartCountdown redraws the board, so this word has to come after it or the start times would
    // be wiped.
    ShowStartTime();
  }
}

}  // namespace rundomat
