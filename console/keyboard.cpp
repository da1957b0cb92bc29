// The key buffer and the keyboard status byte as the platform's input events
// fill them, waiting for a key, and the rule of when a frame is shown.

#include <algorithm>
#include <utility>

#include "console/console.hpp"
#include "console/console_state.hpp"

namespace rundomat {
namespace detail {
namespace {

std::uint8_t BitOf(Modifier m) {
  switch (m) {
    case Modifier::LeftShift: return kLeftShiftBit;
    case Modifier::RightShift: return kRightShiftBit;
    case Modifier::Ctrl: return kCtrlBit;
    case Modifier::Alt: return kAltBit;
    case Modifier::CapsLock: return kCapsLockBit;
    case Modifier::NumLock: return kNumLockBit;
    case Modifier::ScrollLock: return kScrollLockBit;
    case Modifier::Insert: return kInsertBit;
  }
  return 0;
}

bool IsToggle(Modifier m) {
  return m == Modifier::CapsLock || m == Modifier::NumLock || m == Modifier::ScrollLock || m == Modifier::Insert;
}

void OnModifier(Modifier m, bool press) {
  ConsoleState& s = State();
  const std::uint8_t bit = BitOf(m);
  if (IsToggle(m)) {
    if (!press) return;
    s.flags ^= bit;
    if (bit & kLockBits) s.platform->ShowLights(s.flags);
  } else if (press) {
    s.flags |= bit;
  } else {
    s.flags &= static_cast<std::uint8_t>(~bit);
  }
}

void OnEvent(const InputEvent& e) {
  ConsoleState& s = State();
  switch (e.kind) {
    case InputEvent::Kind::Character:
      ++s.presses;
      s.keys.emplace_back(1, static_cast<char>(TranslateLetter(e.code, s.flags)));
      break;
    case InputEvent::Kind::Scan:
      ++s.presses;
      s.keys.push_back(std::string{'\0', static_cast<char>(e.code)});
      break;
    case InputEvent::Kind::ModifierPress:
      ++s.presses;
      OnModifier(static_cast<Modifier>(e.code), true);
      break;
    case InputEvent::Kind::ModifierRelease: OnModifier(static_cast<Modifier>(e.code), false); break;
    case InputEvent::Kind::Terminate: EndByTermination(e.code);
  }
}

}  // namespace

std::uint8_t TranslateLetter(std::uint8_t ch, std::uint8_t flags) {
  const bool lower = ch >= 'a' && ch <= 'z';
  const bool upper = ch >= 'A' && ch <= 'Z';
  if (!lower && !upper) return ch;
  const bool shift = (flags & (kLeftShiftBit | kRightShiftBit)) != 0;
  const bool caps = (flags & kCapsLockBit) != 0;
  // Caps Lock and Shift each turn the case the key gave.
  const bool makeUpper = upper != (shift != caps);
  return static_cast<std::uint8_t>(makeUpper ? (ch & ~0x20) : (ch | 0x20));
}

void Refresh(bool force) {
  ConsoleState& s = State();
  if (s.frame.generation == s.presentedGeneration) return;
  const double now = s.platform->MonotonicSeconds();
  if (!force && !s.presentSoon && now < s.lastPresent + kPresentInterval) return;
  s.platform->Present(s.frame);
  s.presentSoon = false;
  s.presentedGeneration = s.frame.generation;
  s.lastPresent = now;
}

std::optional<double> PresentDueIn() {
  const ConsoleState& s = State();
  if (s.frame.generation == s.presentedGeneration) return std::nullopt;
  // The same sum as Refresh compares with, so a frame due is one it shows.
  return std::max(0.0, s.lastPresent + kPresentInterval - s.platform->MonotonicSeconds());
}

void PumpInput(std::chrono::nanoseconds timeout) {
  ConsoleState& s = State();
  std::vector<InputEvent> events;
  s.platform->WaitInput(timeout, events);
  for (const InputEvent& e : events) OnEvent(e);
}

void WaitForPress() {
  ConsoleState& s = State();
  const std::uint64_t before = s.presses;
  while (s.presses == before) {
    Refresh(true);
    PumpInput(std::chrono::hours(1));
  }
}

}  // namespace detail

using namespace detail;

std::uint8_t KeyboardFlags() { return State().flags; }

std::string PollKey() {
  ConsoleState& s = State();
  Refresh(false);
  // A pass that finds neither a key nor a new clock reading changes nothing,
  // so with the buffer empty the poll waits until the clock that the pass
  // read moves on (the race clock at the next hundredth, the time of day at
  // its next second) or input arrives, whichever comes first. The wait
  // returns as soon as input is there, so it needs no separate look first.
  const ClockGrain grain = std::exchange(s.grainSincePoll, ClockGrain::None);
  if (s.keys.empty()) WaitForClockOrInput(grain);
  if (s.keys.empty()) return "";
  std::string key = std::move(s.keys.front());
  s.keys.pop_front();
  s.presentSoon = true;
  return key;
}

void SetKeyboardFlags(std::uint8_t value) {
  ConsoleState& s = State();
  s.flags = value;
  s.platform->ShowLights(value);
}

}  // namespace rundomat
