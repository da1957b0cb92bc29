#pragma once
// Shared pieces of the unit and scenario tests: a simulated platform bound to
// the console, and the grid read back as text.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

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
// A board row: the label, participant 1's field from column 25 and
// participant 2's from column 43, trimmed as RowTrimmed() is.
std::string BoardRow(std::string_view label, std::string_view left, std::string_view right);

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
