#include "tests/support/scenario.hpp"

#include <sstream>

#include "platform/cp437.hpp"

namespace rundomat::testing {

const Font& TestFont() {
  static const Font font = Font::LoadHex(Font::DefaultPath());
  return font;
}

std::string Row(int row) {
  const ScreenFrame& frame = CurrentFrame();
  std::string cp;
  for (int c = 1; c <= kColumns; ++c) cp += static_cast<char>(frame.at(row, c).ch);
  return Cp437ToUtf8(cp);
}

std::string RowTrimmed(int row) {
  std::string s = Row(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Rows(int from, int to) {
  std::string out;
  for (int r = from; r <= to; ++r) {
    if (r > from) out += '\n';
    out += RowTrimmed(r);
  }
  return out;
}

std::string RowColours(int row) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int c = 1; c <= kColumns; ++c) out += kHex[CurrentFrame().at(row, c).colour & 15];
  return out;
}

std::string BoardRow(std::string_view label, std::string_view left, std::string_view right) {
  std::string row(label);
  row.resize(24, ' ');
  row += left;
  if (!right.empty()) {
    row.resize(42, ' ');
    row += right;
  }
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

RunResult RunProgram(const std::function<void()>& program) {
  RunResult result;
  try {
    program();
  } catch (const ProgramEnded& end) {
    result.ended = true;
    result.status = end.status;
    result.message = end.message;
  } catch (const SimulationTimeLimit&) {
    result.timedOut = true;
  }
  return result;
}

ConsoleTest::ConsoleTest() { StartConsole(platform, TestFont()); }

}  // namespace rundomat::testing
