#pragma once
// What the terminal shows in each cell of a frame. A terminal cell holds one
// character, so a cell shows its text where text stands and elsewhere the
// pixels of its 8x16 block as braille dots: 2x4 dots, each for 4x4 pixels.

#include <cstdint>

#include "platform/platform.hpp"

namespace rundomat {

struct TerminalCell {
  char32_t ch = U' ';
  std::uint8_t colour = 0;  // 0..15 of the PC palette
  bool operator==(const TerminalCell&) const = default;
};

inline constexpr char32_t kBrailleBlank = U'\u2800';

TerminalCell TerminalCellAt(const ScreenFrame& frame, int row, int column);

// The terminal colour (ANSI order) of a PC palette colour: the two orders
// swap blue with red and cyan with brown/yellow.
int AnsiColour(int pcColour);

}  // namespace rundomat
