// The clock, and the tick arithmetic of pauses and tones.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/console.hpp"
#include "console/console_state.hpp"

namespace rundomat {
namespace detail {
namespace {

// The PC timer: its input clock, the divisor of the system tick, and the
// divisor that tone durations are counted in.
constexpr double kTimerHz = 1193180.0;
constexpr double kTickSeconds = 65536.0 / kTimerHz;
constexpr double kToneUnitSeconds = 2048.0 / kTimerHz;

constexpr int kLowestTone = 37;
constexpr int kHighestTone = 32767;
constexpr float kDurationLimit = 65536.0f;

std::chrono::nanoseconds ToNanoseconds(double seconds) {
  return std::chrono::nanoseconds(static_cast<long long>(std::ceil(seconds * 1e9)));
}

// Waits until monotonic time `until`, keeping keys that arrive for later.
void WaitUntil(double until) {
  ConsoleState& s = State();
  Refresh(true);
  for (double now = s.platform->MonotonicSeconds(); now < until; now = s.platform->MonotonicSeconds()) {
    PumpInput(ToNanoseconds(until - now));
  }
}

constexpr std::int64_t kHundredthNanoseconds = 10'000'000;

// One number for each hundredth of local time; only compared for equality.
std::int64_t HundredthStamp(const LocalTime& t) {
  const std::int64_t day = (t.year * 13LL + t.month) * 32 + t.day;
  return ((day * 24 + t.hour) * 60 + t.minute) * 6000LL + t.second * 100LL + t.hundredths;
}

// The local time, remembered as seen.
LocalTime ReadClock() {
  const LocalTime t = State().platform->LocalNow();
  State().clockSeen = HundredthStamp(t);
  return t;
}

std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

std::uint64_t TickNow() {
  return static_cast<std::uint64_t>(std::floor(State().platform->MonotonicSeconds() / kTickSeconds));
}

void WaitForClockOrInput() {
  ConsoleState& s = State();
  const LocalTime t = s.platform->LocalNow();
  if (const std::int64_t stamp = HundredthStamp(t); stamp != s.clockSeen) {
    // The pass showed an older reading: the next one must come at once.
    s.clockSeen = stamp;
    PumpInput(std::chrono::nanoseconds(0));
    return;
  }
  const std::int64_t past = std::clamp<std::int64_t>(t.nanoseconds, 0, kHundredthNanoseconds - 1);
  // Not longer, not even for a frame that waits for its present: the pass
  // that reads a key must have shown the clock of that hundredth, as the
  // board at the finish keeps it.
  PumpInput(std::chrono::nanoseconds(kHundredthNanoseconds - past));
  // What the clock says after the wait is news to a loop that reads it only
  // after polling, and nothing to one that never reads it.
  ReadClock();
}

std::int64_t PauseTicks(std::int32_t seconds) {
  const std::int64_t s = seconds;
  // seconds / 5 to the nearest tick: a remainder of 3 or 4 fifths rounds up.
  return 18 * s + s / 5 + (s % 5 >= 3 ? 1 : 0);
}

double ToneSeconds(float duration) {
  const double periods = std::floor(static_cast<double>(std::lround(22.0 * duration)) * 1.5);
  return periods * kToneUnitSeconds;
}

}  // namespace detail

using namespace detail;

float ClockSeconds() {
  const LocalTime t = ReadClock();
  const long hundredths = ((t.hour * 60L + t.minute) * 60L + t.second) * 100L + t.hundredths;
  return static_cast<float>(hundredths) / 100.0f;
}

std::string DateText() {
  const LocalTime t = ReadClock();
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return text;
}

std::string TimeText() {
  const LocalTime t = ReadClock();
  // Rounded to the nearest second; the last half second of the day reads 24:00:00.
  int seconds = (t.hour * 60 + t.minute) * 60 + t.second + (t.hundredths >= 50 ? 1 : 0);
  return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60);
}

void Pause(std::int32_t seconds) {
  ConsoleState& s = State();
  if (seconds < 0) Fail(Failure::IllegalCallPause);
  const std::uint64_t pressesBefore = s.presses;
  const std::uint64_t endTick = TickNow() + static_cast<std::uint64_t>(PauseTicks(seconds));
  Refresh(true);
  while (s.presses == pressesBefore) {
    if (seconds == 0) {
      PumpInput(std::chrono::hours(1));
      continue;
    }
    const double now = s.platform->MonotonicSeconds();
    const double end = static_cast<double>(endTick) * kTickSeconds;
    if (TickNow() >= endTick) return;
    PumpInput(ToNanoseconds(std::max(end - now, 1e-6)));
  }
}

void Tone(int frequency, float duration) {
  ConsoleState& s = State();
  if (!(duration >= 0 && duration < kDurationLimit)) Fail(Failure::IllegalCallTone);
  if (frequency < 0 || (frequency > 0 && frequency < kLowestTone) || frequency > kHighestTone) {
    Fail(Failure::IllegalCallTone);
  }
  if (duration == 0) {
    s.platform->StartTone(0, 0);
    s.toneEnds = s.platform->MonotonicSeconds();
    return;
  }
  WaitUntil(s.toneEnds);
  const double seconds = ToneSeconds(duration);
  s.platform->StartTone(frequency, seconds);
  s.toneEnds = s.platform->MonotonicSeconds() + seconds;
}

}  // namespace rundomat
