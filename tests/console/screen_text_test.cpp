// Text output on both screens: the fitting rule, the cursor past the end of a
// row, line ends that scroll the window (pixels too), print zones, clearing,
// the cursor's limits, colours and the glyphs drawn into the pixels.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/cp437.hpp"
#include "tests/console/console_test_support.hpp"

namespace rundomat::testing {
namespace {

class ScreenTextTest : public ConsoleTest {
 protected:
  // Runs after the base fixture's constructor, so a test body begins on the graphics screen, with
  // 30 rows of 80 columns. Tests that need the text screen's 25 rows switch to it themselves.
  ScreenTextTest() { SetGraphicsScreen(); }
};

TEST_F(ScreenTextTest, TextStartsOnTheNextRowOnlyWhenItDoesNotFitTheRestOfTheRow) {
  struct Case {
    const char* what;
    std::function<void()> write;
    std::string rows5to7;
  };
  // From column 25 there are 80 - 25 + 1 = 56 cells left, so 56 characters stay and 57 move down.
  // After filling column 80 the cursor waits past the end of the row instead of wrapping, so a
  // following line end moves down one row, not two.
  const Case cases[] = {
      {"56 characters at column 25 end in column 80",
       [] {
         MoveCursor(5, 25);
         WriteLine(Repeat(56, 'a'));
         WriteText("b");
       },
       Repeat(24, ' ') + Repeat(56, 'a') + "\nb\n"},
      {"57 characters at column 25 start on the next row",
       [] {
         MoveCursor(5, 25);
         WriteText(Repeat(57, 'a'));
       },
       "\n" + Repeat(57, 'a') + "\n"},
      {"a line end past the end of the row advances one row",
       [] {
         MoveCursor(5, 1);
         WriteText(Repeat(80, 'a'));
         WriteLine();
         WriteText("b");
       },
       Repeat(80, 'a') + "\nb\n"},
      {"a text past the end of the row starts on the next",
       [] {
         MoveCursor(5, 1);
         WriteText(Repeat(80, 'a'));
         WriteZoned("b");
       },
       Repeat(80, 'a') + "\nb\n"},
      {"a text longer than a row runs on from column 1",
       [] {
         MoveCursor(5, 1);
         WriteText(Repeat(100, 'c'));
       },
       Repeat(80, 'c') + "\n" + Repeat(20, 'c') + "\n"},
      {"formatted output makes no fitting check",
       [] {
         MoveCursor(5, 75);
         // The field is nine characters wide and six cells are left from column 75, so "    1."
         // stays and "500" wraps. The call ends its line itself, which puts the "d" on row 7.
         WriteFormatted("#####.###", {1.5f});
         WriteText("d");
       },
       Repeat(74, ' ') + "    1.\n500\nd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetGraphicsScreen();
    c.write();
    EXPECT_EQ(Rows(5, 7), c.rows5to7);
  }
}

TEST_F(ScreenTextTest, ALineEndOnTheWindowsBottomOrTheLastRowScrollsTheWindowOnly) {
  struct Case {
    const char* screen;
    void (*set)();
    int bottom;
    int last;
  };
  for (const Case& c : {Case{"graphics", SetGraphicsScreen, 29, 30}, Case{"text", SetTextScreen, 24, 25}}) {
    SCOPED_TRACE(c.screen);
    c.set();
    for (int r = 1; r <= c.last; ++r) {
      MoveCursor(r, 1);
      WriteText("Zeile " + std::to_string(r));
    }
    // A copy, since the screen goes on changing while it serves as the reference.
    const ScreenFrame before = CurrentFrame();

    MoveCursor(c.bottom, 1);
    WriteLine();
    // The window moved up a row, pixels with it; the last row kept its own.
    const auto band = [](int row) { return static_cast<std::ptrdiff_t>((row - 1) * kCellHeight * kPixelWidth); };
    // The offset of a row is that of its first pixel, so the first comparison covers rows 1 to
    // bottom - 1, which must now hold what rows 2 to bottom held. The bottom row itself has to be
    // blank.
    const auto& now = CurrentFrame().pixels;
    EXPECT_TRUE(std::equal(now.begin(), now.begin() + band(c.bottom), before.pixels.begin() + band(2)));
    EXPECT_TRUE(std::all_of(now.begin() + band(c.bottom), now.begin() + band(c.bottom + 1),
                            [](std::uint8_t p) { return p == 0; }));
    EXPECT_TRUE(std::equal(now.begin() + band(c.last), now.end(), before.pixels.begin() + band(c.last)));
    WriteText("x");

    // A line end on the last row scrolls the window too and leaves the
    // cursor on the window's bottom row.
    MoveCursor(c.last, 9);
    // "Zeile 30" and "Zeile 25" both have eight characters, so column 9 puts the "!" right behind
    // them.
    WriteLine("!");
    WriteText("y");

    std::string expected;
    // Two scrolls have pushed out rows 1 and 2. On the graphics screen "Zeile 3" to "Zeile 29"
    // fill rows 1 to 27, "x" has moved up to row 28, "y" stands on 29 and row 30 never moved.
    for (int r = 3; r <= c.bottom; ++r) expected += "Zeile " + std::to_string(r) + "\n";
    expected += "x\ny\nZeile " + std::to_string(c.last) + "!";
    EXPECT_EQ(Rows(1, c.last), expected);
  }
}

TEST_F(ScreenTextTest, WriteZonedMovesToTheNextPrintZoneOrEndsTheLineFromColumn57) {
  struct Case {
    int column;
    std::string text;
    std::string rows3and4;  // "|" marks where the cursor stood afterwards
  };
  // Zones are 14 columns wide and start at 1, 15, 29, 43 and 57. 25 characters from column 1 leave
  // the cursor at 26, so three blanks lead to 29. From column 70, 13 characters would need column
  // 82, so they go to the next row, end in column 14 and leave one blank before 15.
  const Case cases[] = {
      {1, Repeat(25, 'a'), Repeat(25, 'a') + "   |\n"},
      {1, "", Repeat(14, ' ') + "|\n"},  // a cursor on a zone start moves a whole zone
      {15, "Zeit", Repeat(14, ' ') + "Zeit" + Repeat(10, ' ') + "|\n"},
      {43, "abc", Repeat(42, ' ') + "abc" + Repeat(11, ' ') + "|\n"},
      {44, "abcdefghijklm", Repeat(43, ' ') + "abcdefghijklm\n|"},  // ends in column 57
      {57, "", "\n|"},
      {70, "abcdefghijklm", "\nabcdefghijklm |"},  // did not fit: a line end first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.column) + " \"" + c.text + "\"");
    SetGraphicsScreen();
    MoveCursor(3, c.column);
    WriteZoned(c.text);
    WriteText("|");
    EXPECT_EQ(Rows(3, 4), c.rows3and4);
  }
}

TEST_F(ScreenTextTest, ClearScreenBlanksTheWindowWithItsPixelsAndHomesTheCursor) {
  for (int r = 1; r <= 30; ++r) {
    MoveCursor(r, 1);
    // Full blocks light every pixel of their cells, so a pixel the clearing missed would show up.
    WriteText("\xDB\xDB\xDB");
  }
  const auto lastRow = CellPixels(30, 1);
  ClearScreen();
  const auto& px = CurrentFrame().pixels;
  EXPECT_TRUE(
      std::all_of(px.begin(), px.begin() + 29 * kCellHeight * kPixelWidth, [](std::uint8_t p) { return p == 0; }));
  EXPECT_EQ(CellPixels(30, 1), lastRow);
  WriteText("x");
  EXPECT_EQ(Rows(1, 30), "x" + Repeat(29, '\n') + "███");
}

TEST_F(ScreenTextTest, MoveCursorOutsideTheScreenIsAnIllegalCall) {
  struct Case {
    void (*set)();
    int row;
    std::optional<int> column;
  };
  // An omitted column does not spare the row its check, as row 0 without a column shows. Row 26
  // exists on the graphics screen but not on the text screen, so the limit follows the current
  // screen.
  const Case cases[] = {
      {SetGraphicsScreen, 0, 1},  {SetGraphicsScreen, 31, 1}, {SetGraphicsScreen, 1, 0},
      {SetGraphicsScreen, 1, 81}, {SetGraphicsScreen, 0, {}}, {SetTextScreen, 26, 1},
  };
  platform.SetInputRedirected(true);
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(c.row) + " column " + std::to_string(c.column.value_or(-1)));
    StartConsole(platform, TestFont());
    // Comes after StartConsole, because the row limit under test belongs to the screen chosen
    // here.
    c.set();
    EXPECT_TRUE(EndedWithReport(RunProgram([&] { MoveCursor(c.row, c.column); }), "Unzulässiger Funktionsaufruf"));
  }
}

TEST_F(ScreenTextTest, MoveCursorReachesEveryCellAndKeepsAnOmittedColumn) {
  // Writing into the very last cell must not scroll: the "x" is still on row 30 when it is read
  // back below.
  MoveCursor(30, 80);
  WriteText("x");
  MoveCursor(7, 40);
  MoveCursor(12);
  WriteText("y");
  EXPECT_EQ(RowTrimmed(30), Repeat(79, ' ') + "x");
  EXPECT_EQ(RowTrimmed(12), Repeat(39, ' ') + "y");
  SetTextScreen();
  MoveCursor(25, 80);
  WriteText("z");
  EXPECT_EQ(RowTrimmed(25), Repeat(79, ' ') + "z");
}

TEST_F(ScreenTextTest, EachCellKeepsTheColourItWasWrittenIn) {
  WriteText("w");  // 15 on a new graphics screen
  SetColour(4);
  WriteText("ab");
  SetColour(14);
  WriteText("c");
  // One hexadecimal digit per column: F for the 15 of "w", 4 for "ab", E for the 14 of "c". Cells
  // never written to count as 0. Switching screens afterwards drops colour 14 and starts at 7.
  EXPECT_EQ(RowColours(1), "F44E" + Repeat(76, '0'));
  SetTextScreen();
  WriteText("t");
  EXPECT_EQ(RowColours(1), "7" + Repeat(79, '0'));

  platform.SetInputRedirected(true);
  for (int bad : {-1, 16}) {
    StartConsole(platform, TestFont());
    EXPECT_TRUE(EndedWithReport(RunProgram([&] { SetColour(bad); }), "Unzulässiger Funktionsaufruf")) << bad;
  }
}

TEST_F(ScreenTextTest, AWrittenCharacterIsItsGlyphInTheColourAndTheRestOfTheCellColour0) {
  SetColour(14);
  MoveCursor(3, 5);
  WriteText("\xDB\xDB\xDB");  // full blocks, so leftovers would show
  SetColour(9);
  MoveCursor(3, 6);
  WriteText("g");

  const Font::Glyph& glyph = TestFont().glyph('g');
  std::array<std::uint8_t, 128> expected{};
  int lit = 0;
  for (int y = 0; y < kCellHeight; ++y) {
    for (int x = 0; x < kCellWidth; ++x) {
      // A glyph has one byte per pixel row, with the highest bit as the leftmost pixel.
      const bool on = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
      expected[static_cast<std::size_t>(y * kCellWidth + x)] = on ? 9 : 0;
      lit += on ? 1 : 0;
    }
  }
  // With an empty glyph the comparison would pass on a merely blank cell, so the glyph must have
  // some lit pixels.
  ASSERT_GT(lit, 10);
  EXPECT_EQ(CellPixels(3, 6), expected);
  std::array<std::uint8_t, 128> full{};
  full.fill(14);
  // The blocks on both sides must be untouched, so drawing stays inside its own cell.
  EXPECT_EQ(CellPixels(3, 5), full);
  EXPECT_EQ(CellPixels(3, 7), full);
  EXPECT_EQ(RowColours(3).substr(4, 3), "E9E");
}

}  // namespace
}  // namespace rundomat::testing
