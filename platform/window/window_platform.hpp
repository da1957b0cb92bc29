#pragma once

#include <memory>
#include <string>

#include "platform/platform.hpp"

namespace rundomat {

// The SDL2 window. Returns nullptr and sets `error` (a message for the user)
// when no display can be reached.
std::unique_ptr<Platform> OpenWindowPlatform(std::string& error);

}  // namespace rundomat
