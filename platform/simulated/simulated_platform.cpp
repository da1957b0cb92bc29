/*
 * Runs a program against a clock that moves by arithmetic alone, so hours of waiting pass at once.
 * Scripted input sits in a queue sorted by due time; WaitInput moves the clock to the next entry
 * or to the end of the wait, whichever comes first, and hands over what is due. Presents, tones
 * and lights are logged with the seconds since the start, and Exit ends the run by throwing.
 */
#include "platform/simulated/simulated_platform.hpp"

#include <algorithm>
#include <cmath>

namespace rundomat {
namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && IsLeap(y)) ? 29 : kDays[m - 1];
}

}  // namespace

SimulatedPlatform::SimulatedPlatform(LocalTime start) : start_(start) {}

void SimulatedPlatform::At(double at, InputEvent event) {
  Scripted s{kStartMonotonic + at, event};
  // Keep the script ordered by time, and in the order given at equal times.
  auto pos = std::upper_bound(script_.begin(), script_.end(), s,
                              [](const Scripted& a, const Scripted& b) { return a.at < b.at; });
  script_.insert(pos, s);
}

void SimulatedPlatform::TypeAt(double at, std::string_view cp437) {
  for (char c : cp437) At(at, InputEvent::Char(static_cast<std::uint8_t>(c)));
}

void SimulatedPlatform::Advance(double seconds) {
  now_ += seconds;
  CheckLimit();
}

void SimulatedPlatform::CheckLimit() const {
  if (now_ - kStartMonotonic > limit_) throw SimulationTimeLimit("simulated time limit reached");
}

void SimulatedPlatform::Deliver(std::vector<InputEvent>& events) {
  // The tolerance lets an event count as due when rounding in the summed clock leaves it a hair
  // short of the event's time.
  while (!script_.empty() && script_.front().at <= now_ + 1e-12) {
    events.push_back(script_.front().event);
    script_.pop_front();
  }
}

void SimulatedPlatform::WaitInput(std::chrono::nanoseconds timeout, std::vector<InputEvent>& events) {
  const std::size_t before = events.size();
  Deliver(events);
  if (events.size() > before || timeout.count() <= 0) return;
  const double until = now_ + std::chrono::duration<double>(timeout).count();
  if (!script_.empty() && script_.front().at <= until) {
    now_ = std::max(now_, script_.front().at);
  } else {
    now_ = until;
  }
  // The limit is checked before delivery, so an event that lies past it stays in the script and
  // the wait throws.
  CheckLimit();
  Deliver(events);
}

LocalTime SimulatedPlatform::LocalNow() {
  // Whole hundredths since the start, added to the start time with carries.
  const double exact = (now_ - kStartMonotonic) * 100.0;
  // The small addition keeps a value such as 28.9999999999 hundredths from being floored to 28
  // instead of 29.
  auto elapsed = static_cast<long long>(std::floor(exact + 1e-6));
  LocalTime t = start_;
  // That addition can leave the remainder slightly negative, which the clamp turns into 0.
  const long past = std::lround((exact - static_cast<double>(elapsed)) * 1e7);
  t.nanoseconds = static_cast<int>(std::clamp(past, 0L, 9'999'999L));
  long long h = t.hundredths + elapsed;
  // A start of 23:59:59.50 plus 75 hundredths gives h = 125, one carried second and 86400 seconds
  // in all: the next day at 00:00:00.25.
  long long totalSeconds = t.second + t.minute * 60LL + t.hour * 3600LL + h / 100;
  t.hundredths = static_cast<int>(h % 100);
  long long days = totalSeconds / 86400;
  totalSeconds %= 86400;
  t.hour = static_cast<int>(totalSeconds / 3600);
  t.minute = static_cast<int>(totalSeconds / 60 % 60);
  t.second = static_cast<int>(totalSeconds % 60);
  for (; days > 0; --days) {
    if (++t.day > DaysInMonth(t.year, t.month)) {
      t.day = 1;
      if (++t.month > 12) {
        t.month = 1;
        ++t.year;
      }
    }
  }
  return t;
}

void SimulatedPlatform::Present(const ScreenFrame& frame) {
  presents_.push_back({now_ - kStartMonotonic, frame.generation});
}

void SimulatedPlatform::StartTone(int frequency, double seconds) {
  tones_.push_back({now_ - kStartMonotonic, frequency, seconds});
}

void SimulatedPlatform::ShowLights(std::uint8_t statusByte) { lights_.push_back({now_ - kStartMonotonic, statusByte}); }

void SimulatedPlatform::Exit(int status, std::string_view message) { throw ProgramEnded{status, std::string(message)}; }

}  // namespace rundomat
