#include "screen/start_countdown.hpp"

#include <cstdint>
#include <string_view>

#include "console/console.hpp"
#include "platform/cp437.hpp"
#include "screen/race_screen.hpp"

namespace rundomat {
namespace {

constexpr int kCallRow = 17;
constexpr int kCallColumn = 65;

constexpr int kLampX = 550;
constexpr float kLampRadius = 25;
struct Lamp {
  int y;
  int colour;
};
constexpr Lamp kRed{100, 4};
constexpr Lamp kYellow{160, 14};
constexpr Lamp kGreen{220, 2};

constexpr int kCountdownFrequency = 1000;
constexpr float kCountdownTicks = 7;
constexpr int kStartFrequency = 2000;
constexpr float kStartTicks = 13;

// The whole status byte is replaced: the lights count down three, two, one,
// none. Caps Lock, and then the left Shift bit, turn letters typed meanwhile
// into capitals.
constexpr std::uint8_t kThreeLights = kCapsLockBit | kNumLockBit | kScrollLockBit;
constexpr std::uint8_t kTwoLights = kCapsLockBit | kNumLockBit;
constexpr std::uint8_t kOneLight = kNumLockBit | kLeftShiftBit;
constexpr std::uint8_t kNoLight = 0x00;

void Call(std::string_view text) {
  MoveCursor(kCallRow, kCallColumn);
  WriteLine(text);
}

void DrawOutlines() {
  for (const Lamp& lamp : {kRed, kYellow, kGreen}) DrawCircle(kLampX, lamp.y, kLampRadius, lamp.colour);
}

void Light(const Lamp& lamp) { FloodFill(kLampX, lamp.y, lamp.colour, lamp.colour); }

void CountdownTone(std::uint8_t flags) {
  Tone(kCountdownFrequency, kCountdownTicks);
  SetKeyboardFlags(flags);
}

}  // namespace

void StartCountdown(const RaceState& race) {
  Call("Achtung!!!"_cp);
  DrawOutlines();
  Pause(10);
  CountdownTone(kThreeLights);

  Call("Auf die..."_cp);
  Light(kRed);
  Pause(1);
  CountdownTone(kTwoLights);

  Call("...Plätze..."_cp);
  Light(kYellow);
  Pause(1);
  CountdownTone(kOneLight);

  Call("...fertig..."_cp);
  Light(kGreen);
  Pause(1);

  // The race starts on a freshly drawn board.
  RaceScreen("init", race);
  Tone(kStartFrequency, kStartTicks);
  SetKeyboardFlags(kNoLight);
  Call("...los!!!      "_cp);
  DrawOutlines();
}

}  // namespace rundomat
