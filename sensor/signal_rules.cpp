#include "sensor/signal_rules.hpp"

namespace rundomat::sensor {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kStampRange = std::int64_t{1} << 32;

}  // namespace

std::int64_t MicrosBetween(const Moment& earlier, const Moment& later) {
  if (earlier.deviceMicros && later.deviceMicros) return *later.deviceMicros - *earlier.deviceMicros;
  return later.hostMicros - earlier.hostMicros;
}

std::int64_t DeviceClock::Extend(std::uint32_t stamp) {
  if (last_ && stamp < *last_) ++wraps_;
  last_ = stamp;
  return wraps_ * kStampRange + stamp;
}

bool SignalRules::TooMany(const Lane& lane, const Moment& moment) const {
  return static_cast<int>(lane.recent.size()) >= settings_.mostSignalsPerSecond &&
         MicrosBetween(lane.recent.front(), moment) < kMicrosPerSecond;
}

Verdict SignalRules::Judge(int lane, const Moment& moment) {
  Lane& l = lanes_.at(static_cast<std::size_t>(lane - 1));
  Verdict verdict;
  if (l.lastLap) verdict.sinceLastLapMicros = MicrosBetween(*l.lastLap, moment);

  if (l.muted) {
    // Each signal of a muted lane starts its quiet time again.
    const bool quietLongEnough = MicrosBetween(l.recent.back(), moment) >= settings_.quietToFreeMicros;
    if (!quietLongEnough) {
      l.recent.back() = moment;
      verdict.outcome = Outcome::Muted;
      return verdict;
    }
    l.muted = false;
    l.recent.clear();
    verdict.freedNow = true;
  }

  if (TooMany(l, moment)) {
    l.muted = true;
    l.recent.assign(1, moment);
    verdict.outcome = Outcome::Muted;
    verdict.mutedNow = true;
    return verdict;
  }
  l.recent.push_back(moment);
  if (static_cast<int>(l.recent.size()) > settings_.mostSignalsPerSecond) l.recent.pop_front();

  if (verdict.sinceLastLapMicros && *verdict.sinceLastLapMicros < settings_.holdOffMicros) {
    verdict.outcome = Outcome::HoldOff;
    return verdict;
  }
  l.lastLap = moment;
  verdict.outcome = Outcome::Lap;
  return verdict;
}

}  // namespace rundomat::sensor
