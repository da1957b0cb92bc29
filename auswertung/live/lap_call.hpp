#pragma once
// What is said for a counted lap: "Anna, Runde 3, 12 Komma 34", and
// ", neue Bestzeit" after it when the lap beat the best of the laps before.

#include <cstdint>
#include <string>

namespace rundomat::live {

// `name` as UTF-8; the lap time is said to the hundredth, rounded.
std::string LapCallText(const std::string& name, std::uint64_t lap, double lapTime, bool newBest);

}  // namespace rundomat::live
