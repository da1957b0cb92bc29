#pragma once
// What the terminal shows in each cell of a frame. A terminal cell holds one
// character, so a cell shows its text where text stands and elsewhere the
// pixels of its 8x16 block as braille dots: 2x4 dots, each for 4x4 pixels.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/platform.hpp"

namespace rundomat {

struct TerminalCell {
  char32_t ch = U' ';
  std::uint8_t colour = 0;  // 0..15 of the PC palette
  bool operator==(const TerminalCell&) const = default;
};

inline constexpr char32_t kBrailleBlank = U'\u2800';

TerminalCell TerminalCellAt(const ScreenFrame& frame, int row, int column);

// The cells of the frames shown one after another. A frame comes up to 40 times
// a second while a clock runs and changes a few cells, so a cell is worked out
// again only when its text or its pixel block differs from the frame before;
// the grid keeps just what that comparison needs.
class TerminalGrid {
 public:
  static constexpr int kCells = kColumns * kGraphicsRows;

  // Takes in `frame` and returns the cells (index (row-1)*80 + column-1) that
  // now show otherwise than before. The list lives until the next Update.
  const std::vector<int>& Update(const ScreenFrame& frame);

  const TerminalCell& at(int index) const { return shown_[static_cast<std::size_t>(index)]; }
  // The mode of the last frame, none before the first.
  std::optional<ScreenMode> mode() const { return mode_; }
  int rows() const { return mode_ == ScreenMode::Text ? kTextRows : kGraphicsRows; }

 private:
  std::optional<ScreenMode> mode_;
  std::array<Cell, kCells> cells_{};
  std::array<bool, kCells> textWritten_{};
  std::array<std::uint8_t, kPixelWidth * kPixelHeight> pixels_{};  // kept on the graphics screen only
  std::array<bool, kCells> stale_{};
  std::array<TerminalCell, kCells> shown_{};
  std::vector<int> changed_;
};

// The terminal colour (ANSI order) of a PC palette colour: the two orders
// swap blue with red and cyan with brown/yellow.
int AnsiColour(int pcColour);

}  // namespace rundomat
