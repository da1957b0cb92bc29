// The one console state that the console layer keeps by design (cursor,
// colour, channels, random generator ...), and its start.

#include <memory>

#include "console/console.hpp"
#include "console/console_state.hpp"

namespace rundomat {
namespace detail {
namespace {

ConsoleState gState;

}  // namespace

ConsoleState& State() { return gState; }

}  // namespace detail

using namespace detail;

void StartConsole(Platform& platform, const Font& font) {
  // A run that a test abandoned may have left channels open.
  for (Channel& c : State().channels) {
    if (c.open()) CloseQuietly(c);
  }
  // Built on the heap: the state holds the whole frame, over 300 KB, which
  // does not belong on the stack.
  State() = std::move(*std::make_unique<ConsoleState>());
  ConsoleState& s = State();
  s.platform = &platform;
  s.font = &font;
  s.flags = platform.LockBitsAtStart() & kLockBits;
  s.random = kRandomStart;
}

}  // namespace rundomat
