#include "programs/platform_choice.hpp"

#include <cstdlib>
#include <string_view>

#include "platform/terminal/terminal_platform.hpp"
#include "platform/window/window_platform.hpp"

namespace rundomat {
namespace {

bool DisplayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<Platform> OpenChosenPlatform(const Font& font, std::string& error) {
  const char* forced = std::getenv("RUNDOMAT_DISPLAY");
  const std::string_view choice = forced ? forced : "";
  if (choice == "window") return OpenWindowPlatform(font, error);
  if (choice == "terminal") return OpenTerminalPlatform(error);
  if (!choice.empty()) {
    error = "RUNDOMAT_DISPLAY must be \"window\" or \"terminal\", not \"" + std::string(choice) + "\"";
    return nullptr;
  }
  if (DisplayNamed()) {
    std::string windowError;
    if (auto window = OpenWindowPlatform(font, windowError)) return window;
    // A display that cannot be reached leaves the terminal.
    if (auto terminal = OpenTerminalPlatform(error)) return terminal;
    error = windowError + "; " + error;
    return nullptr;
  }
  return OpenTerminalPlatform(error);
}

}  // namespace rundomat
