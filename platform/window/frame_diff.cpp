/*
 * Compares two frames cell by cell, one byte per pixel, and joins differing neighbours within a
 * row of cells into one rectangle, never across rows.
 */
#include "platform/window/frame_diff.hpp"

#include <cstring>

namespace rundomat {
namespace {

bool CellDiffers(const std::uint8_t* before, const std::uint8_t* now) {
  for (int y = 0; y < kCellHeight; ++y) {
    const std::size_t at = static_cast<std::size_t>(y) * kPixelWidth;
    if (std::memcmp(before + at, now + at, kCellWidth) != 0) return true;
  }
  return false;
}

}  // namespace

std::vector<PixelRect> ChangedCells(std::span<const std::uint8_t> before, std::span<const std::uint8_t> now,
                                    int height) {
  std::vector<PixelRect> changed;
  // Leftover rows below the last whole cell are not compared.
  for (int top = 0; top + kCellHeight <= height; top += kCellHeight) {
    const std::size_t band = static_cast<std::size_t>(top) * kPixelWidth;
    int runStart = -1;
    // One step past the last column never differs, which closes a run at the right edge. Columns 2
    // to 4 changed close at 5: x 16, width 24.
    for (int column = 0; column <= kColumns; ++column) {
      const std::size_t at = band + static_cast<std::size_t>(column) * kCellWidth;
      const bool differs = column < kColumns && CellDiffers(before.data() + at, now.data() + at);
      if (differs && runStart < 0) runStart = column;
      if (!differs && runStart >= 0) {
        changed.push_back({runStart * kCellWidth, top, (column - runStart) * kCellWidth, kCellHeight});
        runStart = -1;
      }
    }
  }
  return changed;
}

}  // namespace rundomat
