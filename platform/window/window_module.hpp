#pragma once
// The window as a module loaded at run time: the programs link neither SDL
// nor X11, so a run in the terminal maps none of their libraries. This header
// is what the programs and the module agree on; it needs no SDL.

#include <string>

#include "platform/platform.hpp"

namespace rundomat {

// The module's file, beside the programs in the build tree and in
// lib/rundomat where they are installed.
inline constexpr const char* kWindowModuleFile = "rundomat-window.so";
inline constexpr const char* kWindowModuleFolder = "lib/rundomat";

// OpenWindowPlatform behind a plain name: a new platform the caller owns, or
// nullptr with `error` set. Program and module come from the same build.
inline constexpr const char* kWindowModuleEntry = "rundomat_open_window_platform";
using OpenWindowPlatformEntry = Platform*(std::string& error);

}  // namespace rundomat
