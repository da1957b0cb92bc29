#pragma once
// The operator at the keyboard of a simulated platform: keys, the set-up
// dialogue's replies and started races, at seconds of simulated time.

#include <string>
#include <string_view>

#include "platform/simulated/simulated_platform.hpp"
#include "tests/support/scenario.hpp"

namespace rundomat::testing {

class Operator {
 public:
  explicit Operator(SimulatedPlatform& platform) : platform_(platform) {}

  // Readable UTF-8 ("\r" for Enter) as CP437 keys, all arriving at `at`: the
  // program reads them one per pass.
  void Type(double at, std::string_view utf8) { platform_.TypeAt(at, Cp437(utf8)); }

  // A Shift press: it ends a pause and leaves no key behind.
  void Shift(double at) {
    platform_.At(at, InputEvent::Press(Modifier::LeftShift));
    platform_.At(at, InputEvent::Release(Modifier::LeftShift));
  }

  // The three replies of the set-up dialogue, one a second from `at` on.
  void AnswerDialogue(double at, std::string_view target, std::string_view name1, std::string_view name2) {
    Type(at, std::string(target) + "\r");
    Type(at + 1, std::string(name1) + "\r");
    Type(at + 2, std::string(name2) + "\r");
  }

  // The three replies typed before the program starts: it reads each as it
  // asks, and the dialogue's closing pause then runs its second, so stop
  // mode begins just before 1 s.
  void AnswerDialogueAhead(std::string_view target, std::string_view name1, std::string_view name2) {
    Type(0, std::string(target) + "\r" + std::string(name1) + "\r" + std::string(name2) + "\r");
  }

  // "s" at `at`, then Shift every half second to end each of the countdown's
  // four pauses: sooner than a one-second pause (17 to 18 ticks) ends by
  // itself, later than a tone (0.40 s) ends, so no tone waits. Returns the
  // race's start, at + 2.
  double StartRace(double at) {
    Type(at, "s");
    for (int pause = 1; pause <= 4; ++pause) Shift(at + 0.5 * pause);
    raceStart_ = at + 2;
    return raceStart_;
  }

  // Keys `seconds` of race time after the start of the race last started
  // with StartRace, half a hundredth late so the clock reads exactly that
  // hundredth.
  void TypeInRace(double seconds, std::string_view utf8) { Type(raceStart_ + seconds + 0.005, utf8); }

 private:
  SimulatedPlatform& platform_;
  double raceStart_ = 0;
};

}  // namespace rundomat::testing
