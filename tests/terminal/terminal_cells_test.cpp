#include "platform/terminal/terminal_cells.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cp437.hpp"
#include "tests/support/scenario.hpp"

namespace rundomat {
namespace {

using testing::ConsoleTest;

// Columns from..to of a row as the terminal shows them, in UTF-8.
std::string Shown(int row, int from, int to) {
  std::string out;
  for (int column = from; column <= to; ++column) AppendUtf8(out, TerminalCellAt(CurrentFrame(), row, column).ch);
  return out;
}

std::string ShownColours(int row, int from, int to) {
  std::string out;
  for (int column = from; column <= to; ++column) {
    out += "0123456789ABCDEF"[TerminalCellAt(CurrentFrame(), row, column).colour];
  }
  return out;
}

using TerminalCells = ConsoleTest;

TEST_F(TerminalCells, TextShowsAsUnicodeInItsColour) {
  SetGraphicsScreen();
  SetColour(14);
  WriteText("Menü ╔═╗"_cp);
  EXPECT_EQ(Shown(1, 1, 10), "Menü ╔═╗  ");
  EXPECT_EQ(ShownColours(1, 1, 10), "EEEEEEEE00");
}

// The lit lamp of the start light, as the countdown draws it.
TEST_F(TerminalCells, LampShowsAsBrailleDisc) {
  SetGraphicsScreen();
  DrawCircle(550, 100, 25, 12);
  FloodFill(550, 100, 12, 12);
  EXPECT_EQ(Shown(5, 65, 73), "   ⣀⣤⣄⣀  ");
  EXPECT_EQ(Shown(6, 65, 73), " ⢠⣾⣿⣿⣿⣿⣧ ");
  EXPECT_EQ(Shown(7, 65, 73), " ⢸⣿⣿⣿⣿⣿⣿ ");
  EXPECT_EQ(Shown(8, 65, 73), "  ⠻⢿⣿⣿⠿⠋ ");
  EXPECT_EQ(ShownColours(7, 65, 73), "0CCCCCCC0");
  // A one-pixel outline still shows: the unlit lamp.
  DrawCircle(550, 160, 25, 8);
  EXPECT_EQ(Shown(11, 65, 73), " ⠸⡄    ⣸ ");
}

TEST_F(TerminalCells, TextStandsOverPixelsAndTheCommonestColourWins) {
  SetGraphicsScreen();
  DrawCircle(40, 40, 30, 10);
  FloodFill(40, 40, 10, 10);
  DrawCircle(44, 40, 6, 9);
  FloodFill(44, 40, 9, 9);
  MoveCursor(3, 5);
  WriteText("X");
  EXPECT_EQ(Shown(3, 4, 6), "⣿X⣿");
  // Cell (3,6) is mostly the light blue disc, the rest green.
  EXPECT_EQ(ShownColours(3, 4, 6), "AF9");
}

// Frame after frame, the grid holds what TerminalCellAt makes of every cell,
// and names exactly the cells that show otherwise than in the frame before,
// however the change came: text, its flag, pixels at a block's edge, pixels
// that change nothing, pixels changed while the text screen stood.
TEST(TerminalGrid, FollowsEveryFrameAndNamesTheCellsThatChanged) {
  auto frame = std::make_unique<ScreenFrame>();
  const auto text = [&](int row, int column, char ch, std::uint8_t colour) {
    const int at = (row - 1) * kColumns + (column - 1);
    frame->cells[at] = {static_cast<std::uint8_t>(ch), colour};
    frame->textWritten[at] = true;
  };
  const auto pixel = [&](int x, int y, std::uint8_t colour) { frame->pixels[y * kPixelWidth + x] = colour; };
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"the first frame",
       [&] {
         text(1, 1, 'A', 14);
         for (int x = 0; x < 16; ++x) pixel(x, 40, 12);
       }},
      {"nothing changed", [] {}},
      {"a pixel beside a lit one, in the same dot and colour", [&] { pixel(0, 41, 12); }},
      {"the last pixel of a block's row and the first of the next block's",
       [&] {
         pixel(7, 100, 9);
         pixel(8, 100, 9);
       }},
      {"the bottom right pixel", [&] { pixel(639, 479, 10); }},
      {"pixels under text", [&] { pixel(3, 3, 4); }},
      {"text on pixels", [&] { text(3, 1, 'B', 7); }},
      {"only the text flag gone: the pixels show", [&] { frame->textWritten[0] = false; }},
      {"another character in a text cell", [&] { text(1, 1, 'Z', 14); }},
      {"another colour in a text cell", [&] { text(1, 1, 'Z', 2); }},
      {"more pixels of another colour outvote the first",
       [&] {
         for (int x = 0; x < 8; ++x) pixel(x, 42, 3);
       }},
      {"the text screen", [&] { frame->mode = ScreenMode::Text; }},
      {"pixels while the text screen stands", [&] { pixel(200, 200, 15); }},
      {"text on the text screen", [&] { text(25, 80, 'x', 7); }},
      {"the graphics screen again, with the pixels drawn meanwhile", [&] { frame->mode = ScreenMode::Graphics; }},
      {"the pixel drawn meanwhile wiped again", [&] { pixel(200, 200, 0); }},
  };

  TerminalGrid grid;
  std::vector<TerminalCell> before(TerminalGrid::kCells);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    std::vector<int> expected;
    for (int i = 0; i < frame->rows() * kColumns; ++i) {
      const TerminalCell now = TerminalCellAt(*frame, i / kColumns + 1, i % kColumns + 1);
      if (!(now == before[i])) expected.push_back(i);
      before[i] = now;
    }
    EXPECT_EQ(grid.Update(*frame), expected);
    for (int i = 0; i < frame->rows() * kColumns; ++i) ASSERT_EQ(grid.at(i), before[i]) << "cell " << i;
  }
}

// The PC's sixteen colours in their own order, each by the guns it lights and
// whether it is the bright half; an ANSI colour number is red + 2 green +
// 4 blue, plus 8 for the bright colours.
TEST(TerminalColours, PcPaletteInAnsiOrder) {
  struct PcColour {
    const char* name;
    bool red, green, blue, bright;
  };
  const PcColour palette[16] = {
      {"black", false, false, false, false},     {"blue", false, false, true, false},
      {"green", false, true, false, false},      {"cyan", false, true, true, false},
      {"red", true, false, false, false},        {"magenta", true, false, true, false},
      {"brown", true, true, false, false},       {"light grey", true, true, true, false},
      {"dark grey", false, false, false, true},  {"light blue", false, false, true, true},
      {"light green", false, true, false, true}, {"light cyan", false, true, true, true},
      {"light red", true, false, false, true},   {"light magenta", true, false, true, true},
      {"yellow", true, true, false, true},       {"white", true, true, true, true},
  };
  for (int pc = 0; pc < 16; ++pc) {
    const PcColour& c = palette[pc];
    EXPECT_EQ(AnsiColour(pc), int{c.red} + 2 * int{c.green} + 4 * int{c.blue} + 8 * int{c.bright})
        << pc << " " << c.name;
  }
}

}  // namespace
}  // namespace rundomat
