// Screens, cursor, text output with wrapping, scrolling and print zones.

#include <algorithm>

#include "console/console.hpp"
#include "console/console_state.hpp"
#include "console/field_pattern.hpp"

namespace rundomat {
namespace detail {
namespace {

constexpr int kZoneWidth = 14;
constexpr int kLastZoneStart = 57;
// The column after a character in the last place of a row. The wrap waits there until another
// character comes.
constexpr int kPastEnd = kColumns + 1;

// Rows and columns count from 1. CellIndex(row + 1, 1) serves as the exclusive end of a row in the
// ranges below.
std::size_t CellIndex(int row, int column) { return static_cast<std::size_t>((row - 1) * kColumns + (column - 1)); }

void DrawGlyph(int row, int column, std::uint8_t ch, std::uint8_t colour) {
  ConsoleState& s = State();
  const Font::Glyph& glyph = s.font->glyph(ch);
  const int x0 = (column - 1) * kCellWidth;
  const int y0 = (row - 1) * kCellHeight;
  for (int y = 0; y < kCellHeight; ++y) {
    std::uint8_t* line = &s.frame.pixels[static_cast<std::size_t>((y0 + y) * kPixelWidth + x0)];
    for (int x = 0; x < kCellWidth; ++x) line[x] = (glyph[y] & (0x80 >> x)) ? colour : 0;
  }
}

// Blanks rows from..to of the grid and their pixels.
void BlankRows(int from, int to) {
  // Both rows are included. glyphShown may stay as it is, because a cleared textWritten already
  // makes PutChar draw.
  ConsoleState& s = State();
  std::fill(s.frame.cells.begin() + CellIndex(from, 1), s.frame.cells.begin() + CellIndex(to + 1, 1), Cell{});
  std::fill(s.frame.textWritten.begin() + CellIndex(from, 1), s.frame.textWritten.begin() + CellIndex(to + 1, 1),
            false);
  std::fill(s.frame.pixels.begin() + (from - 1) * kCellHeight * kPixelWidth,
            s.frame.pixels.begin() + to * kCellHeight * kPixelWidth, 0);
}

// Moves the text window up by one row and blanks its bottom row.
void ScrollWindow() {
  ConsoleState& s = State();
  const int bottom = WindowBottom();
  // The target lies before the source, so the overlapping forward copy is sound. The row below the
  // window is not touched.
  std::copy(s.frame.cells.begin() + CellIndex(2, 1), s.frame.cells.begin() + CellIndex(bottom + 1, 1),
            s.frame.cells.begin());
  std::copy(s.frame.textWritten.begin() + CellIndex(2, 1), s.frame.textWritten.begin() + CellIndex(bottom + 1, 1),
            s.frame.textWritten.begin());
  std::copy(s.frame.pixels.begin() + kCellHeight * kPixelWidth,
            s.frame.pixels.begin() + bottom * kCellHeight * kPixelWidth, s.frame.pixels.begin());
  BlankRows(bottom, bottom);
  // The pixels have moved but glyphShown has not, so its entries no longer match. The scroll count
  // lets line input find echoed characters that moved up.
  ForgetGlyphs();
  ++s.scrolls;
}

void ResetScreen(ScreenMode mode, int colour) {
  ConsoleState& s = State();
  s.frame.mode = mode;
  s.frame.cells.fill(Cell{});
  s.frame.textWritten.fill(false);
  s.frame.pixels.fill(0);
  ForgetGlyphs();
  s.colour = colour;
  s.row = 1;
  s.column = 1;
  Touch();
}

// A non-empty text that does not fit the rest of the row starts on the next.
void FitText(std::string_view text) {
  const ConsoleState& s = State();
  // At column 1 a new line would gain nothing: a text longer than a row starts there and wraps in
  // PutChar.
  if (!text.empty() && static_cast<int>(text.size()) > kPastEnd - s.column && s.column != 1) LineEnd();
}

}  // namespace

// The window is every row but the last, which stays in place when the window scrolls.
int WindowBottom() { return State().frame.mode == ScreenMode::Graphics ? kGraphicsRows - 1 : kTextRows - 1; }
int LastRow() { return State().frame.mode == ScreenMode::Graphics ? kGraphicsRows : kTextRows; }

// Copies the cursor into the frame without raising the generation, so Refresh does not present a
// frame for a mere move. The column may be kPastEnd and is held to the last one.
void Moved() {
  ConsoleState& s = State();
  s.frame.cursorRow = s.row;
  s.frame.cursorColumn = std::min(s.column, kColumns);
}

void Touch() {
  Moved();
  ++State().frame.generation;
}

// glyphShown says that a cell's pixels still show its character. Whatever draws or moves pixels
// without PutChar must clear it, or PutChar would skip a needed redraw.
void ForgetGlyphs() { State().glyphShown.fill(false); }

void LineEnd() {
  ConsoleState& s = State();
  s.column = 1;
  if (s.row == WindowBottom()) {
    ScrollWindow();
    Touch();
  } else if (s.row == LastRow()) {
    // Leaving the last row scrolls the window above it and puts the cursor on the window's bottom
    // row; the last row keeps its text.
    ScrollWindow();
    s.row = WindowBottom();
    Touch();
  } else {
    ++s.row;
    Moved();
  }
}

void PutChar(std::uint8_t ch) {
  ConsoleState& s = State();
  // Wrapping this late means a text that fills the row exactly, followed by LineEnd, leaves no
  // empty row behind.
  if (s.column == kPastEnd) LineEnd();
  const auto colour = static_cast<std::uint8_t>(s.colour);
  const std::size_t i = CellIndex(s.row, s.column);
  const Cell cell{ch, colour};
  // The clock fields are rewritten on every pass; most of their characters stay.
  const bool unchanged = s.frame.cells[i] == cell && s.frame.textWritten[i] && s.glyphShown[i];
  if (!unchanged) {
    s.frame.cells[i] = cell;
    s.frame.textWritten[i] = true;
    DrawGlyph(s.row, s.column, ch, colour);
    s.glyphShown[i] = true;
  }
  ++s.column;
  // An unchanged character moves the cursor but counts no new frame, so rewriting the same clock
  // text causes no presenting.
  if (unchanged) {
    Moved();
  } else {
    Touch();
  }
}

// Leaves the cursor where it is; a caller that erases backwards sets it afterwards.
void ClearCell(int row, int column) {
  ConsoleState& s = State();
  s.frame.cells[CellIndex(row, column)] = Cell{};
  s.frame.textWritten[CellIndex(row, column)] = false;
  s.glyphShown[CellIndex(row, column)] = false;
  DrawGlyph(row, column, ' ', 0);
  Touch();
}

void PutText(std::string_view text) {
  for (char c : text) PutChar(static_cast<std::uint8_t>(c));
}

void PutLine(std::string_view text) {
  FitText(text);
  PutText(text);
  LineEnd();
}

}  // namespace detail

using namespace detail;

const ScreenFrame& CurrentFrame() { return State().frame; }

void SetGraphicsScreen() { ResetScreen(ScreenMode::Graphics, 15); }
void SetTextScreen() { ResetScreen(ScreenMode::Text, 7); }

void ClearScreen() {
  ConsoleState& s = State();
  // The last row keeps its text, and the mode and colour stay too.
  BlankRows(1, WindowBottom());
  s.row = 1;
  s.column = 1;
  Touch();
}

void MoveCursor(int row, std::optional<int> column) {
  ConsoleState& s = State();
  if (row < 1 || row > LastRow()) Fail(Failure::IllegalCallCursor);
  // Both checks come before the first assignment, so a refused call leaves the cursor unmoved.
  // Without a column the old one stays, even kPastEnd, and the next character then wraps from the
  // new row.
  if (column && (*column < 1 || *column > kColumns)) Fail(Failure::IllegalCallCursor);
  s.row = row;
  if (column) s.column = *column;
  Moved();
}

void SetColour(int colour) {
  if (colour < 0 || colour > 15) Fail(Failure::IllegalCallColour);
  State().colour = colour;
}

void WriteText(std::string_view text) {
  FitText(text);
  PutText(text);
}

void WriteLine(std::string_view text) { PutLine(text); }

void WriteZoned(std::string_view text) {
  ConsoleState& s = State();
  FitText(text);
  PutText(text);
  // Zones start at 1, 15, 29, 43 and 57. From the last start onwards there is no further zone to
  // fill, so the line ends.
  if (s.column >= kLastZoneStart) {
    LineEnd();
    return;
  }
  // "ABC" from column 1 leaves column 4, so blanks run up to 15. A text ending exactly at column
  // 14 leaves 15 and gets a whole zone of blanks, up to 29.
  const int next = ((s.column - 1) / kZoneWidth + 1) * kZoneWidth + 1;
  while (s.column < next) PutChar(' ');
}

void WriteFormatted(std::string_view pattern, std::initializer_list<float> values) {
  std::optional<std::string> text = RenderPattern(pattern, std::span<const float>(values.begin(), values.size()));
  if (!text) Fail(Failure::IllegalCallPattern);
  // Put without FitText, so a long result starts at the cursor and wraps at the row's end.
  PutText(*text);
  LineEnd();
}

}  // namespace rundomat
