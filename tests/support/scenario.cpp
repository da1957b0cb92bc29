/*
 * Turns the current console frame into UTF-8 strings and a program run into a plain result, so
 * that tests can compare both directly. Row reading builds up in steps, from one full row to a
 * trimmed one to a joined block, and BoardRows composes expected text in that same form. The
 * readers look at CurrentFrame() when called, so the program must have drawn first.
 */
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
  // Trimming after the conversion is sound because a UTF-8 multi-byte character never contains the
  // byte of a blank.
  std::string s = Row(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Rows(int from, int to) {
  std::string out;
  for (int r = from; r <= to; ++r) {
    // Blank rows keep their place: three empty rows give "\n\n".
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

std::string BoardRows(int from, int to, const std::vector<std::string>& lane1, const std::vector<std::string>& lane2) {
  static constexpr std::string_view kLabels[] = {
      "  Startzeit          :", "  Rennzeit           :", "  Zwischenzeit       :", "  gefahrene Runden   :",
      "  zu fahrende Runden :", "  letzte Rundenzeit  :", "  mittlere Rundenzeit:", "  beste Rundenzeit   :",
  };
  constexpr int kFirstRow = 8;
  const auto rows = static_cast<std::size_t>(to - from + 1);
  if (from < kFirstRow || to >= kFirstRow + 8 || rows == 0 || (!lane1.empty() && lane1.size() != rows) ||
      (!lane2.empty() && lane2.size() != rows)) {
    ADD_FAILURE() << "board rows " << from << " to " << to << " with " << lane1.size() << " and " << lane2.size()
                  << " fields";
    return "<no board rows>";
  }
  std::string out;
  for (std::size_t i = 0; i < rows; ++i) {
    // Row 15 alone takes label 15 - 8 = 7, the best lap time.
    std::string row(kLabels[static_cast<std::size_t>(from - kFirstRow) + i]);
    row.resize(24, ' ');
    if (!lane1.empty()) row += lane1[i];
    if (!lane2.empty()) {
      // Pads or cuts to 42, so lane 1 keeps at most 18 characters before lane 2 starts.
      row.resize(42, ' ');
      row += lane2[i];
    }
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out += (i > 0 ? "\n" : "") + row;
  }
  return out;
}

std::string Cp437(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    const Utf8Step step = DecodeUtf8(utf8);
    const char32_t c = step.codePoint.value();
    out += c < 0x20 ? static_cast<char>(c) : static_cast<char>(UnicodeToCp437(c).value());
    utf8.remove_prefix(step.used);
  }
  return out;
}

// A normal return leaves both flags false and status at -1; other exceptions pass through to the
// test.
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
