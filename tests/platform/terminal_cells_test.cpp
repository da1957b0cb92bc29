#include "platform/terminal/terminal_cells.hpp"

#include <gtest/gtest.h>

#include <string>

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

TEST(TerminalColours, PcPaletteInAnsiOrder) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(AnsiColour(pc), expected[pc]) << pc;
}

}  // namespace
}  // namespace rundomat
