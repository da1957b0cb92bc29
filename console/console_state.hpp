#pragma once
// The one console state of the run, shared by the console's own sources.
// Nothing outside console/ includes this header.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/font.hpp"
#include "platform/platform.hpp"

namespace rundomat::detail {

// The failures of the console services; each has its message and location.
enum class Failure {
  IllegalCallCursor,
  IllegalCallPattern,
  IllegalCallColour,
  IllegalCallTone,
  IllegalCallPause,
  IllegalCallGraphics,
  IllegalCallBufferSize,
  BadChannel,
  ChannelOpen,
  PathNotFound,
  AccessError,
  AccessDenied,
  DiskFull,
};

struct Channel {
  int fd = -1;
  std::string buffer;
  std::size_t capacity = 0;
  long long position = 0;  // where the next byte goes in the file
  bool open() const { return fd >= 0; }
};

// The shortest time between two presents of the polling loops. The running
// race's passes come every hundredth, so its clock is shown every third
// hundredth, 33 times a second: its hundredths blur at any rate a screen
// shows, its tenths still step every three or four presents, and the display
// is spared a third of its work against 50 a second. The 5 ms below 0.03
// absorb late wakeups. A key's change and the frame before a wait for a key
// go out at once; stop mode's sleep ends early for a frame held back.
inline constexpr double kPresentInterval = 0.025;

// How finely a reading of the clock moves: ClockSeconds every hundredth,
// TimeText (and the date, which turns only when the time of day does) once a
// second. A polling pass sleeps until the finest reading it took would change.
enum class ClockGrain : std::uint8_t { None, Seconds, Hundredths };

struct ConsoleState {
  Platform* platform = nullptr;
  const Font* font = nullptr;
  ScreenFrame frame;
  int colour = 15;
  // Column 81 stands for "past the end of the row".
  int row = 1;
  int column = 1;
  // Scrolls of the text window so far: lets line input follow its echo when
  // the window scrolls.
  std::uint64_t scrolls = 0;
  // True where a cell's pixels still show the glyph that PutChar drew, so an
  // unchanged character need not be drawn again.
  std::array<bool, kColumns * kGraphicsRows> glyphShown{};

  std::deque<std::string> keys;
  std::uint8_t flags = 0;
  std::uint64_t presses = 0;  // key presses seen, modifiers and locks included

  std::array<Channel, 256> channels{};
  std::uint64_t random = 0;
  double toneEnds = 0;  // monotonic seconds

  // The local time the program last read: a pass that finds the clock still
  // showing what was read has nothing new to show.
  std::optional<LocalTime> lastReading;
  // The finest clock that the loop read since its last poll.
  ClockGrain grainSincePoll = ClockGrain::None;

  double lastPresent = -1;
  // Set when PollKey hands out a key: what the key changes is shown at once,
  // not after the present interval.
  bool presentSoon = false;
  std::uint64_t presentedGeneration = ~0ull;
  bool ending = false;
  // The error report's line (UTF-8) once a report is made, for the end.
  std::string reportLine;
};

ConsoleState& State();

// The random generator's state at program start.
inline constexpr std::uint64_t kRandomStart = 0x5DEECE66D2F1B3A7ull;

// A letter as the status byte turns it: Caps Lock and Shift each flip the
// case the key gave. Other characters stay.
std::uint8_t TranslateLetter(std::uint8_t ch, std::uint8_t flags);

// Screen.
int WindowBottom();
int LastRow();
void LineEnd();
void PutChar(std::uint8_t ch);
void PutText(std::string_view text);  // characters only, no fitting check
void PutLine(std::string_view text);  // fitting check, text, line end
void ClearCell(int row, int column);
void Touch();         // marks the frame changed
void Moved();         // the cursor moved, nothing else changed
void ForgetGlyphs();  // pixels were drawn over, glyphs must be drawn anew

// Input and time.
void Refresh(bool force);  // shows the frame if it changed
void PumpInput(std::chrono::nanoseconds timeout);
void WaitForPress();  // presents, then waits for a key press
std::uint64_t TickNow();
// With the key buffer empty: waits for input or until the finest reading
// that the pass took (`grain`) would change, or only looks when it has
// changed since the program last read the clock. A pass that read no clock
// waits for the next hundredth.
void WaitForClockOrInput(ClockGrain grain);
// Seconds until a changed frame that the present interval holds back may be
// shown; none when the frame on show is the current one.
std::optional<double> PresentDueIn();
std::int64_t PauseTicks(std::int32_t seconds);  // clock ticks of Pause(seconds)
double ToneSeconds(float duration);             // how long Tone(f, duration) sounds

// Files and the end of the program.
void CloseQuietly(Channel& channel);  // writes out what it can, ignores errors
void FlushAllQuietly();
[[noreturn]] void Fail(Failure failure);
[[noreturn]] void Interrupted();                 // Ctrl+C in line input
[[noreturn]] void EndByTermination(int status);  // signal or closed window
[[noreturn]] void FinishProgram(int status, std::string_view message);

}  // namespace rundomat::detail
