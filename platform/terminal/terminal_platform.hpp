#pragma once

#include <memory>
#include <string>

#include "platform/platform.hpp"

namespace rundomat {

// The ncurses terminal. Returns nullptr and sets `error` (a message for the
// user) when standard input or output is no terminal or TERM names no
// terminal that ncurses can drive.
std::unique_ptr<Platform> OpenTerminalPlatform(std::string& error);

}  // namespace rundomat
