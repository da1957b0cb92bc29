#pragma once
// A platform for tests: its clock moves only when the program waits or the test
// moves it, input arrives at scripted simulated times, and presents, tones,
// beeps, lights and the end of the program are recorded.

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace rundomat {

// Thrown by Exit, so the test gets the end of the program back.
struct ProgramEnded {
  int status;
  std::string message;
};

// Thrown when the simulated clock passes the time limit: a program that waits
// for input that the script never sends stops here instead of hanging.
struct SimulationTimeLimit : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SimulatedPlatform : public Platform {
 public:
  struct ToneRecord {
    double at;
    int frequency;
    double seconds;
  };
  struct LightsRecord {
    double at;
    std::uint8_t statusByte;
  };
  struct PresentRecord {
    double at;
    std::uint64_t generation;
  };

  // The clock starts at `start` (local time), monotonic 1000.0 s.
  explicit SimulatedPlatform(LocalTime start = {2024, 3, 5, 12, 0, 0, 0});

  // Script: input that arrives when the simulated clock reaches `at`
  // (monotonic seconds since the start of the simulation).
  void At(double at, InputEvent event);
  // Each character of a CP437 text as a key, all at `at` ("\r" is Enter).
  void TypeAt(double at, std::string_view cp437);
  // Moves the clock on, delivering what falls due on the next look.
  void Advance(double seconds);
  double Elapsed() const { return now_ - kStartMonotonic; }
  void SetTimeLimit(double elapsedSeconds) { limit_ = elapsedSeconds; }
  void SetLockBitsAtStart(std::uint8_t bits) { lockBitsAtStart_ = bits; }
  void SetInputRedirected(bool redirected) { redirected_ = redirected; }

  const std::vector<ToneRecord>& tones() const { return tones_; }
  const std::vector<LightsRecord>& lights() const { return lights_; }
  int beeps() const { return beeps_; }
  const std::vector<PresentRecord>& presents() const { return presents_; }

  void Present(const ScreenFrame& frame) override;
  void WaitInput(std::chrono::nanoseconds timeout, std::vector<InputEvent>& events) override;
  double MonotonicSeconds() override { return now_; }
  LocalTime LocalNow() override;
  void StartTone(int frequency, double seconds) override;
  void Beep() override { ++beeps_; }
  void ShowLights(std::uint8_t statusByte) override;
  std::uint8_t LockBitsAtStart() override { return lockBitsAtStart_; }
  bool InputRedirected() override { return redirected_; }
  [[noreturn]] void Exit(int status, std::string_view message) override;
  void KeepReport(std::string_view line) override { keptReport_ = line; }
  const std::string& keptReport() const { return keptReport_; }

  static constexpr double kStartMonotonic = 1000.0;

 private:
  struct Scripted {
    double at;
    InputEvent event;
  };
  void Deliver(std::vector<InputEvent>& events);
  void CheckLimit() const;

  LocalTime start_;
  double now_ = kStartMonotonic;
  double limit_ = 3600.0 * 24;
  std::deque<Scripted> script_;
  std::vector<ToneRecord> tones_;
  std::vector<LightsRecord> lights_;
  std::string keptReport_;
  std::uint8_t lockBitsAtStart_ = 0;
  bool redirected_ = false;
  int beeps_ = 0;
  std::vector<PresentRecord> presents_;
};

}  // namespace rundomat
