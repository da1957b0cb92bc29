// The programs rundomat and rundomat2: the same race on the chosen platform,
// with the lap-key lockout that the build gives them.

#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "console/console.hpp"
#include "programs/platform_choice.hpp"
#include "race/race_control.hpp"

namespace {

rundomat::RaceOptions BuildOptions() {
  rundomat::RaceOptions options;
#ifdef RUNDOMAT_LAP_KEY_LOCKOUT
  options.lapKeyLockout = RUNDOMAT_LAP_KEY_LOCKOUT;
#endif
  return options;
}

}  // namespace

int main() {
  using namespace rundomat;
  Font font;
  // Static, so that std::exit still destroys it: every end of a race goes
  // through the platform's Exit, which gives the display back and calls
  // std::exit, and the destructor that then runs (with Exit still on the
  // stack) finds nothing left to give back but stops the terminal's tone
  // player and frees its ncurses screen before the process ends.
  static std::unique_ptr<Platform> platform;
  try {
    try {
      font = Font::LoadHex(Font::DefaultPath());
    } catch (const std::runtime_error& e) {
      std::fprintf(stderr, "%s: %s\n", RUNDOMAT_PROGRAM_NAME, e.what());
      return 1;
    }
    std::string error;
    platform = OpenChosenPlatform(error);
    if (!platform) {
      std::fprintf(stderr, "%s: %s\n", RUNDOMAT_PROGRAM_NAME, error.c_str());
      return 1;
    }
    StartConsole(*platform, font);
    RaceState race;
    RaceControl(BuildOptions(), race);
  } catch (const std::bad_alloc&) {
    // A limit on memory: every log line so far is in its file; the display
    // is given back with the reason.
    const std::string message = std::string(RUNDOMAT_PROGRAM_NAME) + ": not enough memory";
    if (platform) platform->Exit(1, message);
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
}
