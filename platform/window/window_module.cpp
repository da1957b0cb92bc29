// The entry of rundomat-window.so; everything else in the module stays hidden.

#include "platform/window/window_module.hpp"

#include <type_traits>

#include "platform/window/window_platform.hpp"

extern "C" __attribute__((visibility("default"))) rundomat::Platform* rundomat_open_window_platform(
    std::string& error) {
  return rundomat::OpenWindowPlatform(error).release();
}

// The programs call the entry through this type.
static_assert(std::is_same_v<decltype(rundomat_open_window_platform), rundomat::OpenWindowPlatformEntry>);
