#pragma once
// What the console layer needs from the operating system. The console owns all
// behaviour; a platform only shows the finished frame, delivers input, tells the
// time, sounds tones and shows the lock lights.

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

namespace rundomat {

inline constexpr int kPixelWidth = 640;
inline constexpr int kPixelHeight = 480;
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;
inline constexpr int kColumns = 80;
inline constexpr int kGraphicsRows = 30;
inline constexpr int kTextRows = 25;

enum class ScreenMode : std::uint8_t { Graphics, Text };

struct Cell {
  std::uint8_t ch = ' ';    // code page 437
  std::uint8_t colour = 0;  // 0..15, background always 0
  bool operator==(const Cell&) const = default;
};

// The picture a platform shows. `pixels` is always the picture: on the graphics
// screen the 640x480 plane with its text drawn in, on the text screen the
// 80x25 cells drawn into its top 640x400. `cells` holds the grid (on the text
// screen only the first 80x25 count) for backends that show characters.
struct ScreenFrame {
  ScreenMode mode = ScreenMode::Graphics;
  std::array<Cell, kColumns * kGraphicsRows> cells{};
  std::array<std::uint8_t, kPixelWidth * kPixelHeight> pixels{};
  // Set for cells that hold text, so a backend that cannot show both text and
  // pixels in one cell knows which one to show.
  std::array<bool, kColumns * kGraphicsRows> textWritten{};
  int cursorRow = 1;
  int cursorColumn = 1;
  std::uint64_t generation = 0;  // grows with every change

  int rows() const { return mode == ScreenMode::Graphics ? kGraphicsRows : kTextRows; }
  const Cell& at(int row, int column) const { return cells[(row - 1) * kColumns + (column - 1)]; }
  std::uint8_t pixel(int x, int y) const { return pixels[y * kPixelWidth + x]; }
};

enum class Modifier : std::uint8_t {
  LeftShift,
  RightShift,
  Ctrl,
  Alt,
  CapsLock,
  NumLock,
  ScrollLock,
  Insert,
};

struct InputEvent {
  enum class Kind : std::uint8_t {
    // A key with a character. `code` is the CP437 byte. Letters a-z/A-Z are
    // turned by the console's status byte: the result is upper case when the
    // delivered case, Caps Lock and Shift give an odd number of "upper".
    // The window delivers letters in lower case (its Shift reaches the console
    // as modifier events); the terminal delivers them as typed.
    Character,
    Scan,             // a key without a character; `code` is the PC scan code
    ModifierPress,    // `code` is a Modifier
    ModifierRelease,  // `code` is a Modifier
    Terminate,        // a signal or a closed window; `code` is the exit status
  };
  Kind kind = Kind::Character;
  std::uint8_t code = 0;

  static InputEvent Char(std::uint8_t c) { return {Kind::Character, c}; }
  static InputEvent ScanCode(std::uint8_t s) { return {Kind::Scan, s}; }
  static InputEvent Press(Modifier m) { return {Kind::ModifierPress, static_cast<std::uint8_t>(m)}; }
  static InputEvent Release(Modifier m) { return {Kind::ModifierRelease, static_cast<std::uint8_t>(m)}; }
  static InputEvent Terminated(std::uint8_t status) { return {Kind::Terminate, status}; }
  bool operator==(const InputEvent&) const = default;
};

struct LocalTime {
  int year = 2000, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  // Past the hundredth, so a waiter knows when the clock next moves.
  int nanoseconds = 0;
};

// Bits of the PC keyboard status byte.
inline constexpr std::uint8_t kInsertBit = 0x80;
inline constexpr std::uint8_t kCapsLockBit = 0x40;
inline constexpr std::uint8_t kNumLockBit = 0x20;
inline constexpr std::uint8_t kScrollLockBit = 0x10;
inline constexpr std::uint8_t kAltBit = 0x08;
inline constexpr std::uint8_t kCtrlBit = 0x04;
inline constexpr std::uint8_t kLeftShiftBit = 0x02;
inline constexpr std::uint8_t kRightShiftBit = 0x01;
inline constexpr std::uint8_t kLockBits = kCapsLockBit | kNumLockBit | kScrollLockBit;

class Platform {
 public:
  virtual ~Platform() = default;

  // Shows the frame. The console calls this at most 40 times a second,
  // at once after a key, before it waits for a key or the end of a pause,
  // and never holds a changed frame back longer than that rate asks; the
  // backend compares it with the last frame it showed and redraws only what
  // changed.
  virtual void Present(const ScreenFrame& frame) = 0;

  // Appends the input that arrives within `timeout` to `events`, returning as
  // soon as there is some. A zero timeout only looks. What the platform
  // serves itself (a resize, a window uncovered) it serves during the wait.
  virtual void WaitInput(std::chrono::nanoseconds timeout, std::vector<InputEvent>& events) = 0;

  // Monotonic seconds, for ticks and tones.
  virtual double MonotonicSeconds() = 0;
  // Local date and time of day with true hundredths.
  virtual LocalTime LocalNow() = 0;

  // Starts a square wave; frequency 0 or seconds 0 silences a sounding tone.
  virtual void StartTone(int frequency, double seconds) = 0;
  // The refusal signal of line input.
  virtual void Beep() = 0;

  // Shows the lock bits of the status byte on the keyboard's lights, where the
  // platform can.
  virtual void ShowLights(std::uint8_t statusByte) = 0;
  // The lock bits (Caps, Num, Scroll) in force when the program starts.
  virtual std::uint8_t LockBitsAtStart() = 0;

  // True when keyboard or screen are redirected, so nobody can answer
  // "press any key".
  virtual bool InputRedirected() = 0;

  // Restores the display the program found, prints `message` (UTF-8, may be
  // empty) where the user still sees it after the end, and ends the program.
  [[noreturn]] virtual void Exit(int status, std::string_view message) = 0;

  // The error report's line (UTF-8), which an end that does not pass through
  // Exit (a lost display, a crash) must still leave where Exit would.
  virtual void KeepReport(std::string_view line) = 0;
};

}  // namespace rundomat
