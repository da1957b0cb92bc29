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
constexpr int kSecondsPerDay = 86400;

// One number for each day; only compared for equality.
std::int64_t DayStamp(const LocalTime& t) { return (t.year * 13LL + t.month) * 32 + t.day; }

int SecondOfDay(const LocalTime& t) { return (t.hour * 60 + t.minute) * 60 + t.second; }

// The second that TimeText shows: rounded, so the last half second of the day
// is second 86400 (24:00:00).
int ShownSecond(const LocalTime& t) { return SecondOfDay(t) + (t.hundredths >= 50 ? 1 : 0); }

// One number for each value a reading of `grain` can give; only compared for
// equality.
std::int64_t ReadingStamp(const LocalTime& t, ClockGrain grain) {
  if (grain == ClockGrain::Hundredths) return (DayStamp(t) * kSecondsPerDay + SecondOfDay(t)) * 100 + t.hundredths;
  return DayStamp(t) * (kSecondsPerDay + 1) + ShownSecond(t);
}

// From `t` to the moment a reading of `grain` next reads differently. TimeText
// turns when the hundredths reach 50, and from 24:00:00 to 00:00:00 at
// midnight.
std::chrono::nanoseconds UntilReadingChanges(const LocalTime& t, ClockGrain grain) {
  int hundredths = 1;
  if (grain == ClockGrain::Seconds) {
    if (t.hundredths < 50) {
      hundredths = 50 - t.hundredths;
    } else if (SecondOfDay(t) == kSecondsPerDay - 1) {
      hundredths = 100 - t.hundredths;
    } else {
      hundredths = 150 - t.hundredths;
    }
  }
  const std::int64_t past = std::clamp<std::int64_t>(t.nanoseconds, 0, kHundredthNanoseconds - 1);
  return std::chrono::nanoseconds(hundredths * kHundredthNanoseconds - past);
}

// The local time, remembered as seen, and the pass's grain raised to the
// reading's.
LocalTime ReadClock(ClockGrain grain) {
  ConsoleState& s = State();
  const LocalTime t = s.platform->LocalNow();
  s.lastReading = t;
  s.grainSincePoll = std::max(s.grainSincePoll, grain);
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

void WaitForClockOrInput(ClockGrain grain) {
  ConsoleState& s = State();
  // A loop that read no clock keeps the race clock's pace.
  if (grain == ClockGrain::None) grain = ClockGrain::Hundredths;
  const LocalTime t = s.platform->LocalNow();
  if (!s.lastReading || ReadingStamp(*s.lastReading, grain) != ReadingStamp(t, grain)) {
    // The pass showed an older reading: the next one must come at once.
    s.lastReading = t;
    PumpInput(std::chrono::nanoseconds(0));
    return;
  }
  std::chrono::nanoseconds wait = UntilReadingChanges(t, grain);
  // The race clock's wait is never longer, not even for a frame that waits
  // for its present: the pass that reads a key must have shown the clock of
  // that hundredth, as the board at the finish keeps it. A longer wait ends
  // when the frame held back may be shown.
  if (const std::optional<double> due = PresentDueIn(); due && grain == ClockGrain::Seconds) {
    wait = std::min(wait, ToNanoseconds(*due));
  }
  PumpInput(wait);
  // What the clock says after the wait is news to a loop that reads it only
  // after polling, and nothing to one that never reads it.
  ReadClock(ClockGrain::None);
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
  const LocalTime t = ReadClock(ClockGrain::Hundredths);
  const long hundredths = ((t.hour * 60L + t.minute) * 60L + t.second) * 100L + t.hundredths;
  return static_cast<float>(hundredths) / 100.0f;
}

std::string DateText() {
  const LocalTime t = ReadClock(ClockGrain::Seconds);
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return text;
}

std::string TimeText() {
  const int seconds = ShownSecond(ReadClock(ClockGrain::Seconds));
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
