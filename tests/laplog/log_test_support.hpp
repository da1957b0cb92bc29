#pragma once
// What the lap log, finish and farewell tests share besides the real files of
// tests/support/files.hpp: the race the dialogue sets up and lap log tables
// built from readable lines.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "race_state/race_state.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scenario.hpp"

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
  return FileLines({title, dateLine, "│Runde  Rundenzeit Zwischenzeit│", "├──────────────────────────────┤"});
}

inline std::string TableFooter(std::string_view utf8Best, std::string_view utf8Mean) {
  return FileLines({"├──────────────────────────────┤", utf8Best, utf8Mean, "└──────────────────────────────┘"});
}

// The footer of a race without laps: the reset best lap overflows its field.
inline std::string FooterWithoutLaps() {
  return TableFooter("│beste Rundenzeit: %1000.000     │", "│mittlere Rundenzeit:   0.000  │");
}

}  // namespace rundomat::testing
