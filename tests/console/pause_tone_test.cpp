// Pauses in clock ticks that a key ends, and tones counted in timer periods,
// measured on the simulated clock.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/console/console_test_support.hpp"

namespace rundomat::testing {
namespace {

// About 0.0549 s, so some 18.2 ticks make a second.
constexpr double kTick = 65536.0 / 1193180.0;
// A 32nd of a tick, about 1.7 ms.
constexpr double kTonePeriod = 2048.0 / 1193180.0;

using PauseTest = ConsoleTest;

TEST_F(PauseTest, WaitsItsTicksCountedFromTheNextTick) {
  Pause(1);
  // The count starts with the next tick, so the first pause is a part of a
  // tick short; every pause after it starts on a tick.
  EXPECT_GT(platform.Elapsed(), 17 * kTick);
  EXPECT_LE(platform.Elapsed(), 18 * kTick + 1e-6);

  struct Case {
    int seconds;
    int ticks;
  };
  // The tick count is seconds times about 18.2, rounded to the nearest: 3 gives 54.6 and so 55, 4
  // gives 72.8 and so 73, where cutting off would give 54 and 72. These rows rely on the pause
  // above having ended on a tick.
  for (const Case c : {Case{1, 18}, Case{2, 36}, Case{3, 55}, Case{4, 73}, Case{5, 91}, Case{10, 182}}) {
    SCOPED_TRACE("Pause(" + std::to_string(c.seconds) + ")");
    const double start = platform.Elapsed();
    Pause(c.seconds);
    EXPECT_NEAR(platform.Elapsed() - start, c.ticks * kTick, 1e-6);
  }
}

TEST_F(PauseTest, AKeyEndsItAndStaysInTheBufferAShiftPressLeavesNothing) {
  struct Case {
    const char* what;
    // 32 bits wide for the last row's largest value, whose tick count, about 18 times as large, no
    // longer fits in 32 bits.
    std::int32_t seconds;
    InputEvent key;
    std::string polled;
  };
  // The rows share one keyboard state, so their order matters. The Shift pressed in the second row
  // is never released and the third turns Caps Lock on; the two cancel out, which is why the
  // fourth row still polls a small "g".
  const Case cases[] = {
      {"g during Pause(10)", 10, InputEvent::Char('g'), "g"},
      {"Shift during Pause(10)", 10, InputEvent::Press(Modifier::LeftShift), ""},
      {"Caps Lock during Pause(10)", 10, InputEvent::Press(Modifier::CapsLock), ""},
      {"g during Pause(0), which waits for a key only", 0, InputEvent::Char('g'), "g"},
      {"Shift during Pause(0)", 0, InputEvent::Press(Modifier::RightShift), ""},
      {"F1 during the longest pause", 2147483647, InputEvent::ScanCode(0x3B), std::string("\0\x3B", 2)},
  };
  double at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    at += c.seconds == 0 ? 100 : 5;  // Pause(0) keeps waiting long after any tick count
    platform.At(at, c.key);
    Pause(c.seconds);
    EXPECT_NEAR(platform.Elapsed(), at, 1e-9);
    EXPECT_EQ(PollKey(), c.polled);
    EXPECT_EQ(PollKey(), "");
  }
}

TEST_F(PauseTest, AShiftReleaseDoesNotEndIt) {
  platform.At(0.0, InputEvent::Press(Modifier::LeftShift));
  // Takes up the Shift press beforehand, as a press would end the pause. What is left to arrive
  // during the pause is the release at 0.5 s, well before 17 ticks (about 0.93 s) have passed.
  EXPECT_EQ(PollKey(), "");
  platform.At(0.5, InputEvent::Release(Modifier::LeftShift));
  const double start = platform.Elapsed();
  Pause(1);
  EXPECT_GT(platform.Elapsed() - start, 17 * kTick);
}

TEST_F(PauseTest, ANegativePauseIsAnIllegalCall) {
  platform.SetInputRedirected(true);
  EXPECT_TRUE(EndedWithReport(RunProgram([] { Pause(-1); }), "Unzulässiger Funktionsaufruf"));
}

using ToneTest = ConsoleTest;

TEST_F(ToneTest, SoundsFloorOfRound22TimesDurationTimes1Point5TimerPeriods) {
  struct Case {
    float duration;
    int periods;
  };
  // Rounding comes before the factor 1.5: 0.03 gives 0.66, rounded to 1, then 1.5, cut to 1
  // period; without the rounding it would be 0.99 and cut to 0. For 0.5 it is 11, then 16.5, cut
  // to 16.
  const Case cases[] = {{7, 231}, {13, 429}, {1, 33}, {0.5f, 16}, {0.03f, 1}, {65535, 2162655}};
  for (const Case& c : cases) {
    SCOPED_TRACE("duration " + std::to_string(c.duration));
    Tone(1000, 0);  // so that no tone waits for the one before
    Tone(1000, c.duration);
    EXPECT_EQ(platform.tones().back().frequency, 1000);
    EXPECT_DOUBLE_EQ(platform.tones().back().seconds, c.periods * kTonePeriod);
  }
}

TEST_F(ToneTest, ANewToneWaitsForTheSoundingOneAndDuration0SilencesAtOnce) {
  platform.TypeAt(0.1, "g");
  Tone(1000, 7);
  Tone(2000, 13);  // waits 0.396 s, keeping the key typed meanwhile
  platform.Advance(0.1);
  Tone(500, 0);  // silences the 2000-Hz tone at once
  Tone(0, 7);    // silence that lasts
  Tone(800, 1);

  const auto& t = platform.tones();
  ASSERT_EQ(t.size(), 5u);
  // The length of the first tone, about 0.396 s, and therefore the moment the second one starts;
  // it is not one second.
  const double second = 231 * kTonePeriod;
  EXPECT_EQ(t[0].at, 0.0);
  EXPECT_NEAR(t[1].at, second, 1e-6);
  EXPECT_EQ(t[1].frequency, 2000);
  EXPECT_NEAR(t[2].at, second + 0.1, 1e-6);
  EXPECT_EQ(t[2].seconds, 0.0);
  EXPECT_NEAR(t[3].at, second + 0.1, 1e-6);
  EXPECT_EQ(t[3].frequency, 0);
  EXPECT_DOUBLE_EQ(t[3].seconds, second);
  EXPECT_NEAR(t[4].at, 2 * second + 0.1, 1e-6);
  EXPECT_EQ(PollKey(), "g");
}

TEST_F(ToneTest, FrequencyOrDurationOutsideTheirRangesIsAnIllegalCall) {
  struct Case {
    int frequency;
    float duration;
    bool fails;
  };
  // Valid frequencies are 0 and 37 to 32767; valid durations run from 0 to just below 65536. NAN
  // needs a row of its own because it compares false with everything, so a plain test for too
  // small or too large would let it pass.
  const Case cases[] = {
      {-1, 1, true},     {1, 1, true},        {36, 1, true},           {32768, 1, true},
      {1000, -1, true},  {1000, 65536, true}, {1000, NAN, true},       {37, 1, false},
      {32767, 1, false}, {0, 1, false},       {1000, 65535.9f, false},
  };
  platform.SetInputRedirected(true);
  for (const Case& c : cases) {
    SCOPED_TRACE("Tone(" + std::to_string(c.frequency) + ", " + std::to_string(c.duration) + ")");
    // A row may have ended the program or left a long tone sounding, so the next one starts
    // afresh.
    StartConsole(platform, TestFont());
    const RunResult r = RunProgram([&] { Tone(c.frequency, c.duration); });
    if (c.fails) {
      EXPECT_TRUE(EndedWithReport(r, "Unzulässiger Funktionsaufruf"));
    } else {
      EXPECT_FALSE(r.ended);
    }
  }
}

}  // namespace
}  // namespace rundomat::testing
