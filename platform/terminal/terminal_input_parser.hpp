#pragma once
// The bytes a terminal sends for key presses, turned into key events. Pure:
// the caller reads the bytes and the clock, so the whole rule set is tested
// with one table of byte sequences.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "platform/scan_codes.hpp"

namespace rundomat {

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
