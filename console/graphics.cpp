// Circles and flood fill on the pixel plane of the graphics screen.

#include <cmath>
#include <vector>

#include "console/console.hpp"
#include "console/console_state.hpp"

namespace rundomat {
namespace detail {
namespace {

bool OnScreen(int x, int y) { return x >= 0 && x < kPixelWidth && y >= 0 && y < kPixelHeight; }

std::size_t PixelIndex(int x, int y) { return static_cast<std::size_t>(y) * kPixelWidth + static_cast<std::size_t>(x); }

// Points off the screen are dropped, so a circle may hang over an edge. Untested, x = kPixelWidth
// would land at the start of the next row.
void Plot(int x, int y, std::uint8_t colour) {
  if (OnScreen(x, y)) State().frame.pixels[PixelIndex(x, y)] = colour;
}

void CheckGraphics(int colour) {
  if (State().frame.mode != ScreenMode::Graphics || colour < 0 || colour > 15) {
    Fail(Failure::IllegalCallGraphics);
  }
}

}  // namespace
}  // namespace detail

using namespace detail;

void DrawCircle(int x, int y, float radius, int colour) {
  CheckGraphics(colour);
  // Written as a negation so that NaN, which fails every comparison, is refused too. The upper
  // bound keeps the rounding and the error sums within int.
  if (!(radius >= 0) || radius > 1e6f) Fail(Failure::IllegalCallGraphics);
  const auto c = static_cast<std::uint8_t>(colour);
  const int r = static_cast<int>(std::lround(radius));
  // Midpoint circle: one octant computed, all eight mirrored.
  int dx = r;
  int dy = 0;
  // Its sign decides whether dx steps in. Radius 2 plots (2,0) with error -1, then (2,1) with
  // error 2, then stops at dx 1, dy 2, a point the mirroring has already drawn.
  int error = 1 - r;
  while (dx >= dy) {
    Plot(x + dx, y + dy, c);
    Plot(x - dx, y + dy, c);
    Plot(x + dx, y - dy, c);
    Plot(x - dx, y - dy, c);
    Plot(x + dy, y + dx, c);
    Plot(x - dy, y + dx, c);
    Plot(x + dy, y - dx, c);
    Plot(x - dy, y - dx, c);
    ++dy;
    if (error < 0) {
      error += 2 * dy + 1;
    } else {
      --dx;
      error += 2 * (dy - dx) + 1;
    }
  }
  // The circle may have crossed text, so PutChar must redraw even characters whose cells are
  // unchanged.
  ForgetGlyphs();
  Touch();
}

void FloodFill(int x, int y, int fill, int border) {
  CheckGraphics(fill);
  CheckGraphics(border);
  ConsoleState& s = State();
  if (!OnScreen(x, y)) return;
  const auto fillColour = static_cast<std::uint8_t>(fill);
  const auto borderColour = static_cast<std::uint8_t>(border);
  // Four-connected; each pixel is visited once, whatever colour it had.
  std::vector<bool> visited(s.frame.pixels.size());
  std::vector<std::pair<int, int>> todo{{x, y}};
  while (!todo.empty()) {
    const auto [px, py] = todo.back();
    todo.pop_back();
    if (!OnScreen(px, py)) continue;
    const std::size_t i = PixelIndex(px, py);
    // Without the visited test, neighbours would queue filled pixels again without end. Pixels
    // already in the fill colour do not stop the fill; the border colour and the screen edge do.
    if (visited[i] || s.frame.pixels[i] == borderColour) continue;
    visited[i] = true;
    s.frame.pixels[i] = fillColour;
    todo.push_back({px + 1, py});
    todo.push_back({px - 1, py});
    todo.push_back({px, py + 1});
    todo.push_back({px, py - 1});
  }
  ForgetGlyphs();
  Touch();
}

}  // namespace rundomat
