// The start countdown on the simulated clock, with no key pressed: what the
// screen holds in each pause and at each tone, the tones, the lights, and the
// board drawn afresh before the start tone.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/cp437.hpp"
#include "screen/race_screen.hpp"
#include "screen/start_countdown.hpp"
#include "tests/support/scenario.hpp"

namespace rundomat::testing {
namespace {

// Keeps a copy of the screen model whenever the program starts waiting on a
// changed screen, and at every tone.
class RecordingPlatform : public SimulatedPlatform {
 public:
  struct Snapshot {
    double at;
    ScreenFrame frame;
  };
  void WaitInput(std::chrono::nanoseconds timeout, std::vector<InputEvent>& events) override {
    if (CurrentFrame().generation != lastGeneration_) {
      lastGeneration_ = CurrentFrame().generation;
      waits.push_back({Elapsed(), CurrentFrame()});
    }
    SimulatedPlatform::WaitInput(timeout, events);
  }
  void StartTone(int frequency, double seconds) override {
    atTones.push_back({Elapsed(), CurrentFrame()});
    SimulatedPlatform::StartTone(frequency, seconds);
  }
  std::vector<Snapshot> waits;
  std::vector<Snapshot> atTones;

 private:
  std::uint64_t lastGeneration_ = ~0ull;
};

std::string FrameRow(const ScreenFrame& frame, int row) {
  std::string cp;
  for (int c = 1; c <= kColumns; ++c) cp += static_cast<char>(frame.at(row, c).ch);
  while (!cp.empty() && cp.back() == ' ') cp.pop_back();
  return Cp437ToUtf8(cp);
}

// Columns of row 17 that hold written text, from column 65 on.
int WrittenCalls(const ScreenFrame& frame) {
  int n = 0;
  for (int c = 65; c <= kColumns; ++c) n += frame.textWritten[(17 - 1) * kColumns + (c - 1)] ? 1 : 0;
  return n;
}

constexpr int kLampX = 550;
constexpr int kLampY[] = {100, 160, 220};
constexpr int kLampColour[] = {4, 14, 2};

// Each lamp as "F" (a disc of its colour), "o" (its outline only) or "-"
// (nothing), then "|" and "clean" when no pixel of the light's area outside
// the three lamps is set. The pixel shape of the circle is the console's;
// this looks at the disc inside radius 23, the ring at 25 and what lies
// beyond 27.
std::string Lamps(const ScreenFrame& frame) {
  std::string out;
  for (int i = 0; i < 3; ++i) {
    const int y0 = kLampY[i];
    const int colour = kLampColour[i];
    bool inside = true, insideEmpty = true, ring = true, ringEmpty = true;
    for (int y = y0 - 25; y <= y0 + 25; ++y) {
      for (int x = kLampX - 25; x <= kLampX + 25; ++x) {
        const int d2 = (x - kLampX) * (x - kLampX) + (y - y0) * (y - y0);
        const int p = frame.pixel(x, y);
        if (d2 <= 23 * 23) {
          inside = inside && p == colour;
          insideEmpty = insideEmpty && p == 0;
        }
      }
    }
    for (const auto& [dx, dy] : {std::pair{25, 0}, {-25, 0}, {0, 25}, {0, -25}}) {
      const int p = frame.pixel(kLampX + dx, y0 + dy);
      ring = ring && p == colour;
      ringEmpty = ringEmpty && p == 0;
    }
    out += inside && ring ? "F" : insideEmpty && ring ? "o" : insideEmpty && ringEmpty ? "-" : "?";
  }
  bool clean = true;
  for (int y = 0; y < 300; ++y) {
    for (int x = 500; x < kPixelWidth; ++x) {
      bool nearLamp = false;
      for (int y0 : kLampY) nearLamp = nearLamp || (x - kLampX) * (x - kLampX) + (y - y0) * (y - y0) <= 27 * 27;
      if (!nearLamp && frame.pixel(x, y) != 0 && !frame.textWritten[(y / 16) * kColumns + x / 8]) clean = false;
    }
  }
  return out + (clean ? "|clean" : "|dirty");
}

class StartCountdownTest : public ::testing::Test {
 protected:
  StartCountdownTest() {
    StartConsole(platform, TestFont());
    race.name1 = "Anna";
    race.name2 = "Bert";
    SetGraphicsScreen();
    RaceScreen("init", race);
  }
  RecordingPlatform platform;
  RaceState race;
};

// The PC timer: ticks of 65536 / 1193180 s, tones counted in periods of
// 2048 / 1193180 s.
constexpr double kTick = 65536.0 / 1193180.0;
constexpr double kTonePeriod = 2048.0 / 1193180.0;

TEST_F(StartCountdownTest, RunsItsElevenStepsOnTheClockWithNoKeyPressed) {
  StartCountdown(race);

  // Pauses count whole ticks from the next one: 182 for 10 s, 18 for 1 s.
  const double firstTick = std::floor(SimulatedPlatform::kStartMonotonic / kTick);
  auto atTick = [&](int ticks) { return (firstTick + ticks) * kTick - SimulatedPlatform::kStartMonotonic; };
  const double afterPauses[] = {atTick(182), atTick(200), atTick(218), atTick(236)};
  // 236 ticks of pauses are the countdown's 13 s; the first starts within a tick.
  EXPECT_GT(afterPauses[3], 236 * kTick - kTick);
  EXPECT_LE(afterPauses[3], 236 * kTick);

  // Tones: N = floor(round(22 d) * 1.5) periods; 231 for 7, 429 for 13.
  ASSERT_EQ(platform.tones().size(), 4u);
  const int frequencies[] = {1000, 1000, 1000, 2000};
  const double lengths[] = {231 * kTonePeriod, 231 * kTonePeriod, 231 * kTonePeriod, 429 * kTonePeriod};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(platform.tones()[i].at, afterPauses[i], 1e-9) << "tone " << i;
    EXPECT_EQ(platform.tones()[i].frequency, frequencies[i]) << "tone " << i;
    EXPECT_NEAR(platform.tones()[i].seconds, lengths[i], 1e-9) << "tone " << i;
  }
  // Each flags byte right after its tone; the whole byte is replaced.
  const std::uint8_t bytes[] = {0x70, 0x60, 0x22, 0x00};
  ASSERT_EQ(platform.lights().size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(platform.lights()[i].at, afterPauses[i], 1e-9) << "flags " << i;
    EXPECT_EQ(platform.lights()[i].statusByte, bytes[i]) << "flags " << i;
  }
  EXPECT_EQ(KeyboardFlags(), 0x00);

  // What the screen held in each pause, then at the start tone and at the end.
  struct Expected {
    double at;
    std::string row17;
    int written;
    std::string lamps;
  };
  const std::string blank64(64, ' ');
  const Expected pauses[] = {
      {0, blank64 + "Achtung!!!", 10, "ooo|clean"},
      {afterPauses[0], blank64 + "Auf die...", 10, "Foo|clean"},
      {afterPauses[1], blank64 + "...Plätze...", 12, "FFo|clean"},
      {afterPauses[2], blank64 + "...fertig...", 12, "FFF|clean"},
  };
  ASSERT_EQ(platform.waits.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(pauses[i].row17);
    const auto& [at, frame] = platform.waits[i];
    EXPECT_NEAR(at, pauses[i].at, 1e-9);
    EXPECT_EQ(FrameRow(frame, 17), pauses[i].row17);
    EXPECT_EQ(WrittenCalls(frame), pauses[i].written);
    EXPECT_EQ(Lamps(frame), pauses[i].lamps);
  }
  // The start tone sounds on the fresh board: no call, no lamp, time of day
  // read at the redraw (12:00:12.93 rounds to 12:00:13).
  const ScreenFrame& atStartTone = platform.atTones[3].frame;
  EXPECT_EQ(FrameRow(atStartTone, 17), "");
  EXPECT_EQ(Lamps(atStartTone), "---|clean");
  EXPECT_EQ(FrameRow(atStartTone, 4), "  Rennen vom         :      03-05-2024        Uhrzeit:  12:00:13");
  EXPECT_EQ(FrameRow(atStartTone, 27), "  s: Stop   g: Anna   G: Bert");

  const ScreenFrame& end = CurrentFrame();
  EXPECT_EQ(FrameRow(end, 17), blank64 + "...los!!!");
  EXPECT_EQ(WrittenCalls(end), 15);  // six blanks after the word
  EXPECT_EQ(Lamps(end), "ooo|clean");
  for (int row : {2, 4, 6, 8, 15, 26, 27, 28}) EXPECT_EQ(FrameRow(end, row), FrameRow(atStartTone, row));
  EXPECT_EQ(std::make_pair(end.cursorRow, end.cursorColumn), std::make_pair(18, 1));
  EXPECT_NEAR(platform.Elapsed(), afterPauses[3], 1e-9);
}

}  // namespace
}  // namespace rundomat::testing
