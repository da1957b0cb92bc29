#pragma once
// Lap log bytes for the reader's tests, written as readable UTF-8 lines and
// turned into the CP437 bytes the race programs write (Cp437 of the shared
// test support).

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scenario.hpp"

namespace rundomat::testing {

// The lines, each ended by CR LF.
inline std::string LogBytes(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (std::string_view line : lines) out += Cp437(line) + "\r\n";
  return out;
}

inline std::string TitleLine(std::string_view name) { return "┌─Rundomatika⌐─" + std::string(name) + "─────────┐"; }
inline std::string DateLine(std::string_view date, std::string_view time) {
  return "│Vom: " + std::string(date) + " " + std::string(time) + "      │";
}
inline constexpr std::string_view kHeadings = "│Runde  Rundenzeit Zwischenzeit│";
inline constexpr std::string_view kRule = "├──────────────────────────────┤";
inline constexpr std::string_view kBottom = "└──────────────────────────────┘";

// A whole table as the race program writes it; rows are given as written.
inline std::string Table(std::string_view name, std::string_view time, std::vector<std::string> rows,
                         std::string_view best, std::string_view mean) {
  std::string out = LogBytes({TitleLine(name), DateLine("03-05-2024", time), kHeadings, kRule});
  for (const auto& row : rows) out += LogBytes({row});
  out += LogBytes({kRule, "│beste Rundenzeit: " + std::string(best) + "     │",
                   "│mittlere Rundenzeit: " + std::string(mean) + "  │", kBottom});
  return out;
}

}  // namespace rundomat::testing
