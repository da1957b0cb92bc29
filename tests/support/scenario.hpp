#pragma once
// Shared pieces of the unit and scenario tests: a simulated platform bound to
// the console, and the grid read back as text.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "platform/font.hpp"
#include "platform/simulated/simulated_platform.hpp"

namespace rundomat::testing {

// The unifont glyphs, loaded once for all tests.
const Font& TestFont();

// A row of the current screen as UTF-8, all 80 columns, or with trailing
// blanks cut.
std::string Row(int row);
std::string RowTrimmed(int row);
// Rows from..to, trimmed, joined with "\n".
std::string Rows(int from, int to);
// The colour of every cell of a row, one hex digit a cell.
std::string RowColours(int row);
// Rows from..to of the race board's standings (rows 8 to 15): each row's
// label, participant 1's field from column 25 and participant 2's from column
// 43. A lane gives its fields top down, one a row, or none for a blank
// column; the rows are trimmed and joined as Rows() does.
std::string BoardRows(int from, int to, const std::vector<std::string>& lane1, const std::vector<std::string>& lane2);

// Readable UTF-8 as CP437; control characters such as "\r" stay as they are.
std::string Cp437(std::string_view utf8);

// What a program run on the simulated platform came to.
struct RunResult {
  bool ended = false;     // the program ended itself
  int status = -1;        // its exit status
  std::string message;    // the message it left for the user
  bool timedOut = false;  // the simulated time limit stopped it
};
RunResult RunProgram(const std::function<void()>& program);

// A test with a fresh console on a simulated platform.
class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest();
  SimulatedPlatform platform;
};

}  // namespace rundomat::testing
