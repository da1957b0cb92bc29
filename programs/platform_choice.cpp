#include "programs/platform_choice.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/terminal/terminal_platform.hpp"
#include "platform/window/window_module.hpp"

namespace rundomat {
namespace {

bool DisplayNamed() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// The folder of the running program, from the kernel, so that a start by a
// relative path or a link finds the module all the same.
std::string ProgramFolder() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return ".";
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/'));
}

// The window is loaded only when it is wanted: with it come SDL, X11 and the
// libraries under them, which a run in the terminal need not carry.
std::unique_ptr<Platform> OpenWindowModule(std::string& error) {
  const std::string folder = ProgramFolder();
  const std::string name = kWindowModuleFile;
  for (const std::string& path : {folder + "/" + name, folder + "/../" + kWindowModuleFolder + "/" + name}) {
    if (access(path.c_str(), F_OK) != 0) continue;
    // Kept loaded for the rest of the program, also when no window opens:
    // SDL may leave hooks behind that must not point into freed code.
    void* module = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (module == nullptr) {
      error = std::string("the window module cannot be loaded: ") + dlerror();
      return nullptr;
    }
    auto* open = reinterpret_cast<OpenWindowPlatformEntry*>(dlsym(module, kWindowModuleEntry));
    if (open == nullptr) {
      error = "the window module " + path + " is not one of this program";
      return nullptr;
    }
    return std::unique_ptr<Platform>(open(error));
  }
  error = "the window needs " + name + " beside the program or in ../" + kWindowModuleFolder;
  return nullptr;
}

}  // namespace

std::unique_ptr<Platform> OpenChosenPlatform(std::string& error) {
  const char* forced = std::getenv("RUNDOMAT_DISPLAY");
  const std::string_view choice = forced ? forced : "";
  if (choice == "window") return OpenWindowModule(error);
  if (choice == "terminal") return OpenTerminalPlatform(error);
  if (!choice.empty()) {
    error = "RUNDOMAT_DISPLAY must be \"window\" or \"terminal\", not \"" + std::string(choice) + "\"";
    return nullptr;
  }
  if (DisplayNamed()) {
    std::string windowError;
    if (auto window = OpenWindowModule(windowError)) return window;
    // A display that cannot be reached, or no window module, leaves the
    // terminal.
    if (auto terminal = OpenTerminalPlatform(error)) return terminal;
    error = windowError + "; " + error;
    return nullptr;
  }
  return OpenTerminalPlatform(error);
}

}  // namespace rundomat
