#pragma once
// What is said for a line of the logs: a lap as "Anna, 12 Komma 34", a lap
// that is the race's best so far as "Anna, neue Bestzeit, 11 Komma 20", and
// the winner when the race is closed, "Anna gewinnt".

#include <string>
#include <vector>

#include "auswertung/live/live_race.hpp"
#include "auswertung/live/speech_queue.hpp"

namespace rundomat::auswertung::live {

struct Call {
  std::string text;  // UTF-8
  CallKind kind = CallKind::kRoutine;
};

// The lap time is said to the hundredth, rounded. A best lap and the lap
// that decides the race are news, the winner the race's end, every other lap
// routine.
std::vector<Call> CallsFor(const LineNews& news);

}  // namespace rundomat::auswertung::live
