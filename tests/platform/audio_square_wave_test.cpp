#include <gtest/gtest.h>

#include <vector>

#include "platform/audio/square_wave.hpp"

namespace rundomat {
namespace {

constexpr int kRate = 44100;

// Pulls `total` samples through buffers of the device's size, as the audio
// callback does, so a tone that spans several buffers is checked too.
std::vector<std::int16_t> Pull(SquareWave& wave, std::size_t total, std::size_t chunk = 512) {
  std::vector<std::int16_t> out(total, 1);
  for (std::size_t at = 0; at < total; at += chunk) {
    wave.Fill(std::span(out).subspan(at, std::min(chunk, total - at)));
  }
  return out;
}

struct Measured {
  std::size_t soundingSamples = 0;  // from the first to the last non-zero sample
  double frequency = 0;             // from the rising edges
};

Measured Measure(const std::vector<std::int16_t>& s) {
  Measured m;
  std::size_t first = s.size(), last = 0;
  std::vector<std::size_t> rising;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == 0) continue;
    if (first == s.size()) first = i;
    last = i;
    if (s[i] > 0 && (i == 0 || s[i - 1] <= 0)) rising.push_back(i);
  }
  if (first == s.size()) return m;
  m.soundingSamples = last - first + 1;
  if (rising.size() > 1) {
    m.frequency = double(rising.size() - 1) * double(kRate) / double(rising.back() - rising.front());
  }
  return m;
}

TEST(SquareWave, SoundsExactlyItsLengthAtItsFrequencyAndThenIsSilent) {
  struct Case {
    int frequency;
    double seconds;
    std::size_t samples;
  };
  // 1000 Hz for 231 periods of the 1193180/2048 Hz timer, a period of 44.1
  // samples; the lowest tone; a tone of a few samples only.
  const Case cases[] = {
      {1000, 231 * 2048 / 1193180.0, 17485},
      {37, 1.0, 44100},
      {440, 0.74, 32634},
      {5000, 0.001, 44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    SquareWave wave(kRate);
    wave.Start(c.frequency, c.seconds);
    const auto samples = Pull(wave, c.samples + 3000);
    const Measured m = Measure(samples);
    EXPECT_EQ(samples.front(), SquareWave::kAmplitude);
    EXPECT_EQ(m.soundingSamples, c.samples);
    if (c.samples > 1000) {
      EXPECT_NEAR(m.frequency, c.frequency, c.frequency * 0.002);
    }
    for (std::size_t i = c.samples; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << i;
    EXPECT_FALSE(wave.sounding());
  }
}

TEST(SquareWave, NewToneReplacesTheSoundingOneAndZeroSilencesIt) {
  SquareWave wave(kRate);
  wave.Start(1000, 1.0);
  Pull(wave, 1000);
  wave.Start(2000, 0.5);
  EXPECT_EQ(Measure(Pull(wave, kRate)).soundingSamples, 22050u);

  for (auto [frequency, seconds] : {std::pair{0, 1.0}, std::pair{1000, 0.0}}) {
    wave.Start(1000, 1.0);
    Pull(wave, 100);
    wave.Start(frequency, seconds);
    EXPECT_FALSE(wave.sounding());
    EXPECT_EQ(Measure(Pull(wave, 1000)).soundingSamples, 0u);
  }
}

}  // namespace
}  // namespace rundomat
