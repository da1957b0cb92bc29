// The random generator: a splitmix64 sequence, one state for the run.

#include <bit>

#include "console/console.hpp"
#include "console/console_state.hpp"

namespace rundomat {
namespace {

std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

void SeedRandom(double seed) {
  std::uint64_t& state = detail::State().random;
  state = Mix(state ^ std::bit_cast<std::uint64_t>(seed));
}

float Random() {
  std::uint64_t& state = detail::State().random;
  state += 0x9E3779B97F4A7C15ull;
  // 24 bits fill a float's mantissa exactly, so the result stays below 1.
  return static_cast<float>(Mix(state) >> 40) / 16777216.0f;
}

}  // namespace rundomat
