#pragma once
// Which parts of a picture changed between two frames: pure, apart from SDL.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/platform.hpp"

namespace rundomat {

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

// The 8x16 cells of the first `height` pixel rows in which `now` differs from
// `before` (both 640 pixels wide), as runs of neighbouring cells along each
// row of cells: the clock fields of the board come out as one rectangle each.
std::vector<PixelRect> ChangedCells(std::span<const std::uint8_t> before, std::span<const std::uint8_t> now,
                                    int height);

}  // namespace rundomat
