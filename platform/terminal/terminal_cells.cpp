/*
 * Turns frames into terminal characters and finds the cells whose look has changed.
 * TerminalGrid::Update first marks cells as stale by comparing the frame's text and pixels with
 * its kept copies, then works out the stale ones through TerminalCellAt and lists those that
 * differ from what was shown. The copies are brought up to date on the way, so a second call with
 * the same frame returns an empty list.
 */
#include "platform/terminal/terminal_cells.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/cp437.hpp"

namespace rundomat {
namespace {

constexpr int kDotSize = 4;  // pixels per braille dot, across and down

// Bits of the braille dots, by dot column and row (Unicode's dot numbering).
constexpr std::uint8_t kDotBit[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

// There is no early exit on the first lit pixel, because the counts run on over all eight dots of
// the cell and later choose its colour.
bool DotLit(const ScreenFrame& frame, int x0, int y0, std::array<int, 16>& colourCount) {
  bool lit = false;
  for (int y = y0; y < y0 + kDotSize; ++y) {
    for (int x = x0; x < x0 + kDotSize; ++x) {
      const std::uint8_t colour = frame.pixel(x, y) & 15;
      if (colour == 0) continue;
      lit = true;
      ++colourCount[colour];
    }
  }
  return lit;
}

// Any pixel lights its dot, so a one-pixel outline still shows.
TerminalCell PixelCell(const ScreenFrame& frame, int row, int column) {
  const int x0 = (column - 1) * kCellWidth;
  const int y0 = (row - 1) * kCellHeight;
  std::array<int, 16> colourCount{};
  std::uint8_t dots = 0;
  for (int dx = 0; dx < 2; ++dx) {
    for (int dy = 0; dy < 4; ++dy) {
      if (DotLit(frame, x0 + dx * kDotSize, y0 + dy * kDotSize, colourCount)) dots |= kDotBit[dx][dy];
    }
  }
  if (dots == 0) return {};
  int colour = 1;
  // The commonest lit colour wins and a tie goes to the lower number: 10 pixels each of 4 and 12
  // give 4.
  for (int c = 2; c < 16; ++c) {
    if (colourCount[c] > colourCount[colour]) colour = c;
  }
  // A single lit pixel at x 5, y 9 of the block falls in dot column 1, row 2, bit 0x20, which
  // gives U+2820.
  return {kBrailleBlank + dots, static_cast<std::uint8_t>(colour)};
}

}  // namespace

TerminalCell TerminalCellAt(const ScreenFrame& frame, int row, int column) {
  const bool text = frame.mode == ScreenMode::Text || frame.textWritten[(row - 1) * kColumns + (column - 1)];
  if (!text) return PixelCell(frame, row, column);
  const Cell& cell = frame.at(row, column);
  return {kCp437ToUnicode[cell.ch], static_cast<std::uint8_t>(cell.colour & 15)};
}

const std::vector<int>& TerminalGrid::Update(const ScreenFrame& frame) {
  const int cells = frame.rows() * kColumns;
  // mode_ is empty before the first frame, so that frame takes this path too.
  if (mode_ != frame.mode) {
    // Another screen: every cell anew, and the pixels taken over whole.
    mode_ = frame.mode;
    std::fill(stale_.begin(), stale_.begin() + cells, true);
    std::copy(frame.cells.begin(), frame.cells.end(), cells_.begin());
    std::copy(frame.textWritten.begin(), frame.textWritten.end(), textWritten_.begin());
    if (frame.mode == ScreenMode::Graphics) std::copy(frame.pixels.begin(), frame.pixels.end(), pixels_.begin());
  } else {
    for (int i = 0; i < cells; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (frame.cells[at] == cells_[at] && frame.textWritten[at] == textWritten_[at]) continue;
      cells_[at] = frame.cells[at];
      textWritten_[at] = frame.textWritten[at];
      stale_[at] = true;
    }
    // The text screen has no pixels. On the graphics screen most pixel rows
    // are as before; in a changed one each cell's eight pixels are compared.
    if (frame.mode == ScreenMode::Graphics) {
      for (int y = 0; y < kPixelHeight; ++y) {
        const std::uint8_t* now = frame.pixels.data() + y * kPixelWidth;
        std::uint8_t* before = pixels_.data() + y * kPixelWidth;
        if (std::memcmp(now, before, kPixelWidth) == 0) continue;
        for (int column = 0; column < kColumns; ++column) {
          const int x = column * kCellWidth;
          if (std::memcmp(now + x, before + x, kCellWidth) == 0) continue;
          std::memcpy(before + x, now + x, kCellWidth);
          // Pixel row 100 lies in cell row 6 counted from 0, so column 3 there is index 483.
          stale_[static_cast<std::size_t>(y / kCellHeight * kColumns + column)] = true;
        }
      }
    }
  }
  changed_.clear();
  for (int i = 0; i < cells; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (!stale_[at]) continue;
    stale_[at] = false;
    const TerminalCell cell = TerminalCellAt(frame, i / kColumns + 1, i % kColumns + 1);
    // A stale cell can still look the same, for instance when pixels change behind its text.
    if (cell == shown_[at]) continue;
    shown_[at] = cell;
    changed_.push_back(i);
  }
  return changed_;
}

// Bit 3 passes through unchanged: 12 takes entry 4, which is 1, and adds 8 to give 9.
int AnsiColour(int pcColour) {
  static constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsiOfPc[pcColour & 7] + (pcColour & 8);
}

}  // namespace rundomat
