// Any byte stream, cut into chunks at any times: the terminal input parser
// must not crash, must not keep more pending bytes than a sequence can hold
// once its wait has passed, and must hand out only valid events.

#include <algorithm>
#include <string_view>

#include "platform/terminal/terminal_input_parser.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rundomat::TerminalInputParser parser;
  double now = 0;
  std::size_t i = 0;
  while (i < size) {
    // A control byte gives the chunk length and the time step.
    const std::size_t length = std::min<std::size_t>(data[i] % 16, size - i - 1);
    now += (data[i] >> 4) * 0.01;
    const std::string_view chunk(reinterpret_cast<const char*>(data + i + 1), length);
    i += length + 1;
    for (const rundomat::InputEvent& e : parser.Feed(chunk, now).events) {
      if (e.kind == rundomat::InputEvent::Kind::ModifierPress ||
          e.kind == rundomat::InputEvent::Kind::ModifierRelease || e.kind == rundomat::InputEvent::Kind::Terminate) {
        __builtin_trap();  // a terminal reports none of these
      }
    }
  }
  // Once every wait has passed nothing stays pending.
  parser.Feed({}, now + 1);
  if (parser.Deadline()) __builtin_trap();
  return 0;
}
