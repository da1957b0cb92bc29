#pragma once
// The bytes a terminal sends for key presses, turned into key events. Pure:
// the caller reads the bytes and the clock, so the whole rule set is tested
// with one table of byte sequences.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace rundomat {

// PC scan codes of the keys without a character that a terminal can send.
inline constexpr std::uint8_t kScanF1 = 0x3B;  // F1..F10 are 0x3B..0x44
inline constexpr std::uint8_t kScanF11 = 0x85;
inline constexpr std::uint8_t kScanF12 = 0x86;
inline constexpr std::uint8_t kScanHome = 0x47;
inline constexpr std::uint8_t kScanUp = 0x48;
inline constexpr std::uint8_t kScanPageUp = 0x49;
inline constexpr std::uint8_t kScanLeft = 0x4B;
inline constexpr std::uint8_t kScanRight = 0x4D;
inline constexpr std::uint8_t kScanEnd = 0x4F;
inline constexpr std::uint8_t kScanDown = 0x50;
inline constexpr std::uint8_t kScanPageDown = 0x51;
inline constexpr std::uint8_t kScanInsert = 0x52;
inline constexpr std::uint8_t kScanDelete = 0x53;

class TerminalInputParser {
 public:
  // How long an Esc waits for the rest of an escape sequence (and a UTF-8
  // lead byte for its continuation) before it counts alone.
  static constexpr double kSequenceWait = 0.05;

  struct Keys {
    std::vector<InputEvent> events;
    int refused = 0;  // typed characters without a CP437 form, one beep each
  };

  // Parses `bytes` that arrived at `now` (seconds, any monotonic origin)
  // behind the bytes still pending. Empty `bytes` only lets a pending
  // sequence expire.
  Keys Feed(std::string_view bytes, double now);

  // When a pending sequence expires, so the caller can wake then; nullopt
  // when nothing is pending.
  std::optional<double> Deadline() const;

 private:
  std::string pending_;
  double pendingSince_ = 0;
};

}  // namespace rundomat
