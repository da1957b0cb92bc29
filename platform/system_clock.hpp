#pragma once
// The machine's local time of day with its hundredths, for the real platforms.

#include "platform/platform.hpp"

namespace rundomat {

LocalTime SystemLocalNow();

}  // namespace rundomat
