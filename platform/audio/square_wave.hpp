#pragma once
// The samples of a square-wave tone, apart from the audio device so the exact
// length and frequency can be checked without one.

#include <cmath>
#include <cstdint>
#include <span>

namespace rundomat {

class SquareWave {
 public:
  static constexpr std::int16_t kAmplitude = 6000;

  explicit SquareWave(int sampleRate) : sampleRate_(sampleRate) {}

  // Replaces whatever sounds; frequency 0 or no length is silence.
  void Start(int frequency, double seconds) {
    const bool silent = frequency <= 0 || seconds <= 0;
    remaining_ = silent ? 0 : static_cast<std::int64_t>(std::llround(seconds * sampleRate_));
    step_ = silent ? 0 : static_cast<double>(frequency) / sampleRate_;
    phase_ = 0;
  }

  // Fills the buffer: the tone while it lasts, then silence.
  void Fill(std::span<std::int16_t> out) {
    for (std::int16_t& sample : out) {
      if (remaining_ == 0) {
        sample = 0;
        continue;
      }
      sample = phase_ < 0.5 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
      // A running phase keeps the mean frequency exact where a period is no
      // whole number of samples.
      phase_ += step_;
      if (phase_ >= 1) phase_ -= 1;
      --remaining_;
    }
  }

  bool sounding() const { return remaining_ > 0; }

 private:
  int sampleRate_;
  std::int64_t remaining_ = 0;
  double step_ = 0;
  double phase_ = 0;
};

}  // namespace rundomat
