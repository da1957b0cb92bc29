// The programs rundomat and rundomat2: the same race on the chosen platform,
// with the lap-key lockout that the build gives them.

#include <cstdio>
#include <exception>
#include <optional>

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
  static Font font;
  try {
    font = Font::LoadHex(Font::DefaultPath());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", RUNDOMAT_PROGRAM_NAME, e.what());
    return 1;
  }
  std::string error;
  static std::unique_ptr<Platform> platform = OpenChosenPlatform(error);
  if (!platform) {
    std::fprintf(stderr, "%s: %s\n", RUNDOMAT_PROGRAM_NAME, error.c_str());
    return 1;
  }
  StartConsole(*platform, font);
  static RaceState race;
  RaceControl(BuildOptions(), race);
}
