#pragma once
// What the console tests share: the form of an error report's message line,
// the pixels of one cell and a run of one character; the files are real ones
// in a fresh folder (tests/support/files.hpp).

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scenario.hpp"

namespace rundomat::testing {

// True when a run ended with status 1 and the report line of `message`
// (UTF-8): "<message> in Modul RUNDOMAT an Adresse XXXX:XXXX".
inline ::testing::AssertionResult EndedWithReport(const RunResult& r, std::string_view message) {
  static const std::regex kTail(" in Modul RUNDOMAT an Adresse [0-9A-F]{4}:[0-9A-F]{4}");
  if (!r.ended) return ::testing::AssertionFailure() << "the program did not end";
  if (r.status != 1) return ::testing::AssertionFailure() << "exit status " << r.status;
  if (r.message.substr(0, message.size()) != message || !std::regex_match(r.message.substr(message.size()), kTail)) {
    return ::testing::AssertionFailure() << "message \"" << r.message << "\"";
  }
  return ::testing::AssertionSuccess();
}

// The 128 pixels of a cell of the graphics screen, row by row.
inline std::array<std::uint8_t, kCellWidth * kCellHeight> CellPixels(int row, int column) {
  std::array<std::uint8_t, kCellWidth * kCellHeight> out{};
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      out[static_cast<std::size_t>(y * kCellWidth + x)] = CurrentFrame().pixel((column - 1) * kCellWidth + x,
                                                                               (row - 1) * kCellHeight + y);
    }
  }
  return out;
}

inline std::string Repeat(int n, char c) { return std::string(static_cast<std::size_t>(n), c); }

}  // namespace rundomat::testing
