#pragma once
// Whole runs of RaceControl on the simulated platform: the dialogue replies
// typed, keys at simulated times, the logs in a temporary current directory.
// Only for test programs that link the race library.

#include <optional>
#include <string>
#include <string_view>

#include "platform/cp437.hpp"
#include "race/race_control.hpp"
#include "tests/support/files.hpp"
#include "tests/support/scenario.hpp"

namespace rundomat::testing {

// The clock starts at 01:00:00.00, where single precision still holds every
// hundredth to three decimals.
inline constexpr LocalTime kOneOClock{2024, 3, 5, 1, 0, 0, 0};

class RaceRun {
 public:
  explicit RaceRun(std::optional<float> lockout, LocalTime start = kOneOClock) : platform(start) {
    options_.lapKeyLockout = lockout;
    StartConsole(platform, TestFont());
  }
  RaceRun(const RaceRun&) = delete;
  RaceRun& operator=(const RaceRun&) = delete;

  // The three replies, typed when the program starts. The dialogue's closing
  // pause then runs its second: stop mode begins just before 1 s.
  void Dialogue(std::string_view target, std::string_view name1, std::string_view name2) {
    Type(0, std::string(target) + "\r" + std::string(name1) + "\r" + std::string(name2) + "\r");
  }
  // CP437 keys, all arriving at `at`: the program reads them one per pass.
  void Type(double at, std::string_view keys) { platform.TypeAt(at, keys); }
  // A Shift press: it ends a pause and leaves no key behind.
  void Shift(double at) {
    platform.At(at, InputEvent::Press(Modifier::LeftShift));
    platform.At(at, InputEvent::Release(Modifier::LeftShift));
  }
  // "s" at `at`, each countdown pause ended by Shift 0.5 s after the one before,
  // so every tone has ended when the next comes: the race starts at at + 2.
  void StartAt(double at) {
    Type(at, "s");
    for (int i = 1; i <= 4; ++i) Shift(at + 0.5 * i);
  }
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
