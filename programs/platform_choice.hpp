#pragma once
// Which platform a program runs on: the window when a display can be reached,
// otherwise the terminal; RUNDOMAT_DISPLAY=window or =terminal forces one.

#include <memory>
#include <string>

#include "platform/platform.hpp"

namespace rundomat {

// Returns nullptr and sets `error` (a message for the user) when the chosen
// platform cannot be opened.
std::unique_ptr<Platform> OpenChosenPlatform(std::string& error);

}  // namespace rundomat
