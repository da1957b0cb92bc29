#include "race/race_control.hpp"

#include <string>
#include <string_view>

#include "console/console.hpp"
#include "laplog/lap_log.hpp"
#include "race/farewell.hpp"
#include "race/finish_screen.hpp"
#include "screen/race_screen.hpp"
#include "screen/setup_dialogue.hpp"
#include "screen/start_countdown.hpp"

namespace rundomat {
namespace {

constexpr double kSecondsPerDay = 86400;

// Seconds from one ClockSeconds reading to a later one. The clock starts again
// at 0 at midnight, so a negative difference has crossed midnight.
float SecondsBetween(float earlier, float later) {
  double seconds = static_cast<double>(later) - static_cast<double>(earlier);
  if (seconds < 0) seconds += kSecondsPerDay;
  return static_cast<float>(seconds);
}

void SetUpRace(RaceState& race) {
  LapLog("open", race);
  RaceScreen("init", race);
  race.lane1 = kLaneAtSetUp;
  race.lane2 = kLaneAtSetUp;
  race.runningTime = 0;
  race.startTime = 0;
}

// Stop mode, one pass after the other. Returns true when the race has started,
// false after "n" (the logs are closed then and a new set-up follows).
bool WaitForStart(RaceState& race) {
  for (;;) {
    const std::string key = PollKey();
    if (key == "s") {
      StartCountdown(race);
      race.startTime = ClockSeconds();
      RaceScreen("start", race);
    } else if (key == "n") {
      LapLog("close", race);
      return false;
    } else if (key == "b") {
      Farewell(race);
    }
    RaceScreen("uhr", race);
    // A start reading of exactly 0 is taken for stop mode.
    if (race.startTime != 0) return true;
  }
}

// One lap key press of a participant. Returns true when the counted lap has
// reached the lap target.
bool RegisterLap(const RaceOptions& options, RaceState& race, LaneStandings& lane, std::string_view word) {
  // The lockout is shared: a press of either key is measured against the last
  // press of either key, and a press that does not count restarts it.
  if (options.lapKeyLockout && !(SecondsBetween(*race.lastLapKeyTime, ClockSeconds()) > *options.lapKeyLockout)) {
    race.lastLapKeyTime = ClockSeconds();
    return false;
  }
  lane.splitTime = SecondsBetween(race.startTime, ClockSeconds());
  lane.lastLap = lane.splitTime - lane.previousSplit;
  lane.previousSplit = lane.splitTime;
  lane.lapsDriven = lane.lapsDriven + 1;
  if (lane.lastLap < lane.bestLap) lane.bestLap = lane.lastLap;
  lane.meanLap = lane.splitTime / lane.lapsDriven;
  RaceScreen(word, race);
  if (race.lapsToDrive - lane.lapsDriven == 0) return true;
  if (options.lapKeyLockout) race.lastLapKeyTime = ClockSeconds();
  return false;
}

// The running race, pass after pass, until "s" or a lap that reaches the target.
void RunRace(const RaceOptions& options, RaceState& race) {
  for (;;) {
    race.runningTime = SecondsBetween(race.startTime, ClockSeconds());
    RaceScreen("uhr", race);
    const std::string key = PollKey();
    if (key == "g") {
      if (RegisterLap(options, race, race.lane1, "F1")) return;
    } else if (key == "G") {
      if (RegisterLap(options, race, race.lane2, "F2")) return;
    } else if (key == "s") {
      return;
    }
  }
}

// The finish: winner, result and the question for another race. Returns only
// when another race is wanted, with the logs closed.
void Finish(RaceState& race) {
  // Equal laps go to participant 2; times play no part.
  race.winner = race.lane1.lapsDriven > race.lane2.lapsDriven ? 1 : 2;
  if (FinishScreen(race) != "j") Farewell(race);
  LapLog("close", race);
}

}  // namespace

void RaceControl(const RaceOptions& options, RaceState& race) {
  // The first lap key press of the run is measured against 0.
  if (options.lapKeyLockout && !race.lastLapKeyTime) race.lastLapKeyTime = 0.0f;
  SetGraphicsScreen();
  SetupDialogue(race);
  for (;;) {
    SetUpRace(race);
    if (!WaitForStart(race)) continue;
    RunRace(options, race);
    Finish(race);
  }
}

}  // namespace rundomat
