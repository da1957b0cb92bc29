#include "sensor/signal_rules.hpp"

namespace rundomat::sensor {
namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

}  // namespace

std::int64_t MicrosBetween(const Moment& earlier, const Moment& later) {
  if (earlier.deviceMicros && later.deviceMicros) return *later.deviceMicros - *earlier.deviceMicros;
  return later.hostMicros - earlier.hostMicros;
}

std::int64_t DeviceClock::Extend(std::uint32_t stamp) {
  if (!last_) {
    last_ = stamp;
    return stamp;
  }
  // The step modulo the range, read as signed: within half the range either way.
  const auto step = static_cast<std::int32_t>(stamp - static_cast<std::uint32_t>(*last_));
  const std::int64_t extended = *last_ + step;
  // A late signal does not move the clock back, so the next stamp is placed
  // against the latest one seen.
  if (extended > *last_) last_ = extended;
  return extended;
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
