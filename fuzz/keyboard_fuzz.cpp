// Any sequence of status bytes, modifier presses and releases and keys through
// the console: every key comes out of PollKey once, in order, with a letter
// in the case that the status byte of its moment gives, and anything else as
// it was typed.

#include <algorithm>
#include <deque>
#include <string>

#include "console/console.hpp"
#include "platform/simulated/simulated_platform.hpp"

namespace {

using namespace rundomat;

constexpr std::uint8_t kShiftBits = kLeftShiftBit | kRightShiftBit;

std::uint8_t Expected(std::uint8_t ch, std::uint8_t flags) {
  const bool letter = (ch | 0x20) >= 'a' && (ch | 0x20) <= 'z';
  if (!letter) return ch;
  const bool flip = ((flags & kCapsLockBit) != 0) != ((flags & kShiftBits) != 0);
  return flip ? static_cast<std::uint8_t>(ch ^ 0x20) : ch;
}

std::uint8_t ModelModifier(std::uint8_t flags, Modifier m, bool press) {
  static constexpr std::uint8_t kBits[] = {kLeftShiftBit, kRightShiftBit, kCtrlBit,       kAltBit,
                                           kCapsLockBit,  kNumLockBit,    kScrollLockBit, kInsertBit};
  const std::uint8_t bit = kBits[static_cast<int>(m)];
  if (m >= Modifier::CapsLock) return press ? flags ^ bit : flags;
  return press ? (flags | bit) : static_cast<std::uint8_t>(flags & ~bit);
}

// PollKey hands back an empty text while only modifier events arrive.
std::string NextKey() {
  for (int pass = 0; pass < 100000; ++pass) {
    std::string key = PollKey();
    if (!key.empty()) return key;
  }
  return "";
}

void Drain(std::deque<std::string>& expected) {
  while (!expected.empty()) {
    if (NextKey() != expected.front()) __builtin_trap();
    expected.pop_front();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Font font;
  SimulatedPlatform platform;
  StartConsole(platform, font);
  std::uint8_t flags = 0;
  std::deque<std::string> expected;
  double at = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const std::uint8_t op = data[i], arg = data[i + 1];
    switch (op % 4) {
      case 0:  // a program sets the status byte once all earlier input is in
        platform.Advance(std::max(0.0, at - platform.Elapsed()) + 0.001);
        Drain(expected);
        if (!PollKey().empty()) __builtin_trap();  // takes in the modifiers still due
        SetKeyboardFlags(arg);
        flags = arg;
        break;
      case 1: {
        const auto m = static_cast<Modifier>(arg % 8);
        const bool press = (arg & 0x80) != 0;
        platform.At(at, press ? InputEvent::Press(m) : InputEvent::Release(m));
        flags = ModelModifier(flags, m, press);
        break;
      }
      case 2:
        platform.At(at, InputEvent::Char(arg));
        expected.emplace_back(1, static_cast<char>(Expected(arg, flags)));
        break;
      default:
        platform.At(at, InputEvent::ScanCode(arg));
        expected.push_back(std::string{'\0', static_cast<char>(arg)});
    }
    at += 0.0001;
  }
  Drain(expected);
  return 0;
}
