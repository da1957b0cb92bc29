#pragma once
// The bridge's lines on stderr and its exit statuses, as the companion has them.

#include <string_view>

namespace rundomat::sensor {

constexpr int kExitOk = 0;
constexpr int kExitFault = 1;      // a device, display or file that does not work
constexpr int kExitWrongCall = 2;  // an option or its value wrong

constexpr const char* kProgram = "rundomat-sensor";

// "rundomat-sensor: TEXT" as one line, also on a terminal in raw mode.
void Tell(std::string_view text);

}  // namespace rundomat::sensor
