#pragma once
// What the lap log, finish and dialogue tests share besides the real files of
// tests/support/files.hpp: the race the dialogue sets up, lap log tables
// built from readable lines, and an operator typing at rising simulated times.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/cp437.hpp"
#include "platform/simulated/simulated_platform.hpp"
#include "race_state/race_state.hpp"
#include "tests/support/files.hpp"

namespace rundomat::testing {

// The race as the set-up dialogue leaves it for Anna and Bert.
inline RaceState AnnaAndBertAtSetUp() {
  RaceState race;
  race.name1 = "Anna";
  race.name2 = "Bert";
  race.lane1 = kLaneAtSetUp;
  race.lane2 = kLaneAtSetUp;
  return race;
}

// Readable UTF-8 as CP437; control characters such as "\r" stay as they are.
inline std::string Cp437(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    const Utf8Step step = DecodeUtf8(utf8);
    const char32_t c = step.codePoint.value();
    out += c < 0x20 ? static_cast<char>(c) : static_cast<char>(UnicodeToCp437(c).value());
    utf8.remove_prefix(step.used);
  }
  return out;
}

// Readable UTF-8 lines as CP437 file lines, each ended by CR LF.
inline std::string FileLines(std::initializer_list<std::string_view> utf8Lines) {
  std::string out;
  for (std::string_view line : utf8Lines) out += Cp437(line) + "\r\n";
  return out;
}

// The four lines a table starts with, for a name and the date line's time.
inline std::string TableHeader(std::string_view utf8Name, std::string_view date, std::string_view time) {
  const std::string title = "┌─Rundomatika⌐─" + std::string(utf8Name) + "─────────┐";
  const std::string dateLine = "│Vom: " + std::string(date) + " " + std::string(time) + "      │";
  return FileLines({title, dateLine, "│Runde  Rundenzeit Zwischenzeit│",
                    "├──────────────────────────────┤"});
}

inline std::string TableFooter(std::string_view utf8Best, std::string_view utf8Mean) {
  return FileLines({"├──────────────────────────────┤", utf8Best, utf8Mean,
                    "└──────────────────────────────┘"});
}

// The footer of a race without laps: the reset best lap overflows its field.
inline std::string FooterWithoutLaps() {
  return TableFooter("│beste Rundenzeit: %1000.000     │", "│mittlere Rundenzeit:   0.000  │");
}

// Keys typed as an operator would, at seconds after the simulation's start.
class Operator {
 public:
  explicit Operator(SimulatedPlatform& platform) : platform_(platform) {}

  // Types a readable UTF-8 text ("\r" for Enter) at `at`.
  void Type(double at, std::string_view utf8) { platform_.TypeAt(at, Cp437(utf8)); }

  // The three replies of the setup dialogue, one a second from `at` on.
  void AnswerDialogue(double at, std::string_view laps, std::string_view name1, std::string_view name2) {
    Type(at, std::string(laps) + "\r");
    Type(at + 1, std::string(name1) + "\r");
    Type(at + 2, std::string(name2) + "\r");
  }

  // "s" at `at`, then a key every half second that ends each of the
  // countdown's four pauses: sooner than a one-second pause (17 to 18 ticks)
  // ends by itself, later than a tone (0.40 s) ends, so no tone waits. The
  // race starts at the returned time. The keys stay in the buffer and the
  // race ignores them.
  double StartRace(double at) {
    Type(at, "s");
    for (int pause = 1; pause <= 4; ++pause) Type(at + 0.5 * pause, "x");
    return at + 2;
  }

 private:
  SimulatedPlatform& platform_;
};

}  // namespace rundomat::testing
