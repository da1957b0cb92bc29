#pragma once
// The rules that turn a sensor's signals into laps, without any I/O: the
// hold-off per lane, the mute of a lane whose sensor fires without end, and
// the device's 32-bit time stamps made into one running time.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

namespace rundomat::sensor {

// A moment of a signal: the bridge's monotonic clock at its arrival and,
// where the line carried one, the device's own time, both in microseconds.
struct Moment {
  std::int64_t hostMicros = 0;
  std::optional<std::int64_t> deviceMicros;
};

// The spacing of two signals: on the device's clock when both carry its
// stamp, on the bridge's otherwise.
std::int64_t MicrosBetween(const Moment& earlier, const Moment& later);

// A device's microsecond counter of 32 bits runs over after 71.6 minutes.
// Each stamp is placed nearest the one before: a drop of more than half the
// counter's range is the counter having wrapped, a smaller step back is a
// signal that came late (the board sends lane 1 before lane 2, so a lane 2
// crossing a little earlier arrives after lane 1's), and a rise of more than
// half the range is such a late signal from before a wrap.
class DeviceClock {
 public:
  std::int64_t Extend(std::uint32_t stamp);

 private:
  std::optional<std::int64_t> last_;
};

enum class Outcome {
  Lap,      // becomes the lane's lap key
  HoldOff,  // within the hold-off after the lane's last lap: a bounce or a second axle
  Muted,    // the lane's sensor is taken as faulty and muted
};

struct Verdict {
  Outcome outcome = Outcome::Lap;
  // Since the lane's last lap, when it has one.
  std::optional<std::int64_t> sinceLastLapMicros;
  bool mutedNow = false;  // this signal made the lane muted
  bool freedNow = false;  // the lane was muted and counts again from this signal on
};

struct RulesSettings {
  std::int64_t holdOffMicros = 1'000'000;
  // More than this many signals within one second mute a lane ...
  int mostSignalsPerSecond = 20;
  // ... until this long passes without a signal on it.
  std::int64_t quietToFreeMicros = 2'000'000;
};

class SignalRules {
 public:
  explicit SignalRules(RulesSettings settings) : settings_(settings) {}

  // One signal of lane 1 or 2; signals come in their order of arrival.
  Verdict Judge(int lane, const Moment& moment);

 private:
  struct Lane {
    std::optional<Moment> lastLap;
    std::deque<Moment> recent;  // the last signals, for the count per second
    bool muted = false;
  };

  bool TooMany(const Lane& lane, const Moment& moment) const;

  RulesSettings settings_;
  std::array<Lane, 2> lanes_;
};

}  // namespace rundomat::sensor
