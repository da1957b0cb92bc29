// rundomat_tone_probe: the tone player alone, in a program that links no SDL,
// for the end-to-end scripts. It tells whether SDL is in memory before, while
// (after the tone) and after a player lives, and plays one tone if there is a
// device.
//
//   rundomat_tone_probe HZ SECONDS
//
// Prints, one line each: "before: <state>", "player: <available|silent>",
// "while: <state>", "after: <state>", where <state> is "SDL loaded" or
// "no SDL".

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "platform/audio/tone_player.hpp"

namespace {

const char* SdlState() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find("libSDL2") != std::string::npos) return "SDL loaded";
  }
  return "no SDL";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rundomat_tone_probe HZ SECONDS\n");
    return 2;
  }
  const int frequency = std::atoi(argv[1]);
  const double seconds = std::atof(argv[2]);
  std::printf("before: %s\n", SdlState());
  {
    std::optional<rundomat::TonePlayer> player;
    player.emplace();
    std::printf("player: %s\n", player->available() ? "available" : "silent");
    player->Start(frequency, seconds);
    // The tone and a little silence after it reach the device; a silent
    // player has let SDL go by then.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds + 0.3));
    std::printf("while: %s\n", SdlState());
  }
  std::printf("after: %s\n", SdlState());
  return 0;
}
