#pragma once
// Whole runs of RaceControl on the simulated platform: an operator's keys at
// simulated times, the logs in a temporary current directory.
// Only for test programs that link the race library.

#include <optional>
#include <string>

#include "platform/cp437.hpp"
#include "race/race_control.hpp"
#include "tests/support/files.hpp"
#include "tests/support/operator.hpp"
#include "tests/support/scenario.hpp"

namespace rundomat::testing {

// The clock starts at 01:00:00.00, where single precision still holds every
// hundredth to three decimals.
inline constexpr LocalTime kOneOClock{2024, 3, 5, 1, 0, 0, 0};

// A run is driven as its operator would drive it: the keys of Operator.
class RaceRun : public Operator {
 public:
  // The operator only keeps a reference to the platform, constructed next.
  explicit RaceRun(std::optional<float> lockout, LocalTime start = kOneOClock) : Operator(platform), platform(start) {
    options_.lapKeyLockout = lockout;
    StartConsole(platform, TestFont());
  }
  RaceRun(const RaceRun&) = delete;
  RaceRun& operator=(const RaceRun&) = delete;

  RunResult RunUntil(double limit) {
    platform.SetTimeLimit(limit);
    return RunProgram([&] { RaceControl(options_, race); });
  }
  // A log as UTF-8, CR LF shown as "\r\n".
  static std::string Log(const char* name) {
    std::string out;
    for (char c : ReadBytes(name)) out += c == '\r' || c == '\n' ? std::string(1, c) : Cp437ToUtf8(std::string(1, c));
    return out;
  }

  SimulatedPlatform platform;
  RaceState race;

 private:
  RaceOptions options_;
  // Last, so the logs' folder is the current directory before the console
  // starts and is left and removed before anything else goes.
  TemporaryFolder folder_;
};

}  // namespace rundomat::testing
