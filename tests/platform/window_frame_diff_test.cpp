/*
 * Changes chosen pixels in the second of two equal frames and checks the rectangles that
 * ChangedCells gives for cells of 8 by 16 pixels. Changed neighbours along a row of cells must
 * come as one rectangle, and unchanged cells must stay out.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "platform/window/frame_diff.hpp"

namespace rundomat {
namespace {

using Pixels = std::array<std::uint8_t, kPixelWidth * kPixelHeight>;

TEST(ChangedCells, GivesRunsOfChangedCellsAlongEachRowOfCells) {
  struct Case {
    const char* what;
    std::function<void(Pixels&)> change;
    int height;
    std::vector<PixelRect> expected;
  };
  const auto set = [](Pixels& p, int x, int y) { p[static_cast<std::size_t>(y * kPixelWidth + x)] = 9; };
  // Rectangles read x, y, width, height: pixel (9, 17) lies in cell column 9 / 8 = 1 and cell row
  // 17 / 16 = 1, hence {8, 16, 8, 16}.
  const Case cases[] = {
      {"nothing", [](Pixels&) {}, kPixelHeight, {}},
      {"one pixel: its cell", [&](Pixels& p) { set(p, 9, 17); }, kPixelHeight, {{8, 16, 8, 16}}},
      {"the last pixel of a cell and the first of the next: one run",
       [&](Pixels& p) {
         set(p, 15, 31);
         set(p, 16, 16);
       },
       kPixelHeight,
       {{8, 16, 16, 16}}},
      {"a gap of one cell: two runs",
       [&](Pixels& p) {
         set(p, 0, 0);
         set(p, 16, 0);
       },
       kPixelHeight,
       {{0, 0, 8, 16}, {16, 0, 8, 16}}},
      {"the last cell of the screen", [&](Pixels& p) { set(p, 639, 479); }, kPixelHeight, {{632, 464, 8, 16}}},
      {"below the text screen's 400 rows counts for nothing", [&](Pixels& p) { set(p, 0, 400); }, 400, {}},
      {"a whole row of cells",
       [&](Pixels& p) {
         for (int x = 0; x < kPixelWidth; x += 8) set(p, x, 40);
       },
       kPixelHeight,
       {{0, 32, 640, 16}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // make_unique zeroes both arrays, so the frames differ only where the case writes its 9.
    const auto before = std::make_unique<Pixels>();
    const auto now = std::make_unique<Pixels>();
    c.change(*now);
    EXPECT_EQ(ChangedCells(*before, *now, c.height), c.expected);
  }
}

}  // namespace
}  // namespace rundomat
