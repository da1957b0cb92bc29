// Circles and flood fill on the pixel plane, and the random generator.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/console/console_test_support.hpp"

namespace rundomat::testing {
namespace {

using Points = std::set<std::pair<int, int>>;

// Compares sets of pixels of one colour, read from the current frame, to check circles and fills,
// and checks the random numbers by their sequence and spread. PixelsOf scans the whole screen, so
// a stray pixel anywhere shows up, while Picture cuts out a small square that can be compared by
// eye. SetGraphicsScreen clears the pixels between two drawings, and StartConsole puts the random
// generator back to its start.
Points PixelsOf(int colour) {
  Points out;
  for (int y = 0; y < kPixelHeight; ++y) {
    for (int x = 0; x < kPixelWidth; ++x) {
      if (CurrentFrame().pixel(x, y) == colour) out.insert({x, y});
    }
  }
  return out;
}

// A square of pixels as text: "#" for `colour`, "." for 0, "?" for others.
std::string Picture(int x0, int y0, int size, int colour) {
  std::string out;
  for (int y = y0; y < y0 + size; ++y) {
    for (int x = x0; x < x0 + size; ++x) {
      const int p = CurrentFrame().pixel(x, y);
      out += p == colour ? '#' : p == 0 ? '.' : '?';
    }
    out += '\n';
  }
  return out;
}

class GraphicsTest : public ConsoleTest {
 protected:
  GraphicsTest() { SetGraphicsScreen(); }
};

TEST_F(GraphicsTest, DrawCircleDrawsTheOutlineWithTheRadiusRounded) {
  // The radius 2.6 becomes 3: the outline reaches from 7 to 13 in both directions, one pixel
  // inside the 9 by 9 picture.
  DrawCircle(10, 10, 2.6f, 4);
  EXPECT_EQ(Picture(6, 6, 9, 4),
            ".........\n"
            "...###...\n"
            "..#...#..\n"
            ".#.....#.\n"
            ".#.....#.\n"
            ".#.....#.\n"
            "..#...#..\n"
            "...###...\n"
            ".........\n");
}

TEST_F(GraphicsTest, ALampIsARoundOutlineThatAFillInItsColourFillsToTheBorder) {
  // The cell covers x 544 to 551 and y 32 to 47, above the lamp, whose top is at y 75.
  MoveCursor(3, 69);
  WriteText("\xDB");  // a text cell beside the lamp stays as it is
  const Points text = PixelsOf(15);
  DrawCircle(550, 100, 25, 14);
  const Points outline = PixelsOf(14);
  ASSERT_FALSE(outline.empty());
  for (const auto& [x, y] : outline) {
    // Pixels have whole coordinates and cannot all lie exactly on the circle, hence the tolerance
    // of 0.6.
    EXPECT_NEAR(std::hypot(x - 550, y - 100), 25.0, 0.6) << x << "," << y;
  }

  // The fill runs up to colour 14 and may not change it. One gap in the outline would let it
  // spread over the screen, which the check for distances below 25 would show.
  FloodFill(550, 100, 2, 14);
  EXPECT_EQ(PixelsOf(14), outline);
  for (const auto& [x, y] : PixelsOf(2)) EXPECT_LT(std::hypot(x - 550, y - 100), 25.0) << x << "," << y;
  for (int y = 75; y <= 125; ++y) {
    for (int x = 525; x <= 575; ++x) {
      // 24.4 is the radius less the tolerance: all pixels nearer to the centre belong to the
      // inside and must be filled.
      if (std::hypot(x - 550, y - 100) < 24.4) {
        EXPECT_EQ(CurrentFrame().pixel(x, y), 2) << x << "," << y;
      }
    }
  }

  // Fill and border the lamp's colour, as the countdown does.
  FloodFill(550, 100, 14, 14);
  // Colour 2 is no border for this fill, so the earlier filling is painted over completely.
  EXPECT_TRUE(PixelsOf(2).empty());
  EXPECT_EQ(PixelsOf(15), text);
}

TEST_F(GraphicsTest, PartsOutsideTheScreenAreLeftOut) {
  // The same circle drawn whole, then half off the left edge.
  DrawCircle(302, 240, 5, 12);
  Points expected;
  for (const auto& [x, y] : PixelsOf(12)) {
    // The second circle lies 300 pixels further left, so the pixels below x 300 would fall off the
    // screen and are not expected.
    if (x >= 300) expected.insert({x - 300, y});
  }
  SetGraphicsScreen();
  DrawCircle(2, 240, 5, 12);
  EXPECT_EQ(PixelsOf(12), expected);

  // Corners, and a fill that the screen's edges stop.
  SetGraphicsScreen();
  // Both centres are corner pixels, so a quarter of each circle is visible and the screen's edges
  // have to close the fill.
  DrawCircle(0, 0, 25, 4);
  DrawCircle(639, 479, 25, 4);
  FloodFill(1, 1, 4, 4);
  FloodFill(-1, 5, 4, 4);  // starts off the screen: nothing
  EXPECT_EQ(CurrentFrame().pixel(0, 0), 4);
  // 30 pixels above the corner, outside the radius of 25.
  EXPECT_EQ(CurrentFrame().pixel(639, 479 - 30), 0);
  for (const auto& [x, y] : PixelsOf(4)) {
    const bool nearCorner = std::hypot(x, y) < 25.6 || std::hypot(639 - x, 479 - y) < 25.6;
    EXPECT_TRUE(nearCorner) << x << "," << y;
  }
  // About 21 pixels from the lower right corner, so inside that outline.
  EXPECT_EQ(CurrentFrame().pixel(620, 470), 0);  // the other lamp was not filled
}

TEST_F(GraphicsTest, GraphicsOnTheTextScreenAreAnIllegalCall) {
  platform.SetInputRedirected(true);
  // The plus turns each lambda into a plain function pointer; two lambdas have different types and
  // could not share the list.
  for (auto draw : {+[] { DrawCircle(10, 10, 5, 4); }, +[] { FloodFill(10, 10, 4, 4); }}) {
    StartConsole(platform, TestFont());
    SetTextScreen();
    EXPECT_TRUE(EndedWithReport(RunProgram(draw), "Unzulässiger Funktionsaufruf"));
  }
}

using RandomTest = ConsoleTest;

std::vector<float> Draw(int n) {
  std::vector<float> out;
  for (int i = 0; i < n; ++i) out.push_back(Random());
  return out;
}

TEST_F(RandomTest, ASeedGivesAFixedSequenceAndAnotherSeedAnother) {
  // Drawn without a seed; a restarted console must give the same ten numbers again.
  const std::vector<float> atStart = Draw(10);
  SeedRandom(43200.0);
  const std::vector<float> seeded = Draw(10);

  StartConsole(platform, TestFont());
  EXPECT_EQ(Draw(10), atStart);
  SeedRandom(43200.0);
  EXPECT_EQ(Draw(10), seeded);

  StartConsole(platform, TestFont());
  SeedRandom(43200.01);  // one clock step later
  const std::vector<float> other = Draw(10);
  int same = 0;
  for (int i = 0; i < 10; ++i) same += other[static_cast<std::size_t>(i)] == seeded[static_cast<std::size_t>(i)];
  // Not one of the ten may agree at its position, even for seeds only 0.01 apart.
  EXPECT_EQ(same, 0);
}

TEST_F(RandomTest, NumbersAreUniformBelow1) {
  SeedRandom(12345.67);
  int bins[10] = {};
  float lowest = 1, highest = 0;
  for (float r : Draw(100000)) {
    ASSERT_GE(r, 0.0f);
    // Must come before the count below: a value of 1 would give index 10, past the last bin, and
    // ASSERT leaves the test first.
    ASSERT_LT(r, 1.0f);
    lowest = std::min(lowest, r);
    highest = std::max(highest, r);
    ++bins[static_cast<int>(r * 10)];
  }
  // 100000 numbers in 10 bins make 10000 each. The standard deviation of a bin is about 95, so 500
  // leaves room for chance and still shows a skewed generator.
  for (int b : bins) EXPECT_NEAR(b, 10000, 500);
  // About 100 of the numbers should lie below 0.001 and as many above 0.999, so both ends must be
  // reached.
  EXPECT_LT(lowest, 0.001f);
  EXPECT_GT(highest, 0.999f);
}

}  // namespace
}  // namespace rundomat::testing
