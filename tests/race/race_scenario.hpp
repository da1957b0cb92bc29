#pragma once
// What the race and countdown tests add to the whole runs of
// tests/support/race_run.hpp: the builds' lockouts and counting in a log.

#include <cstddef>
#include <optional>
#include <ostream>
#include <string_view>

#include "tests/support/race_run.hpp"

namespace rundomat::testing {

// The builds of the program: rundomat with 0.3 s (the single 0.30000001) or
// 0.75 s, and rundomat2 without a lockout.
struct LockoutVariant {
  int index;  // into per-build tables of expectations
  const char* name;
  std::optional<float> lockout;
};
inline void PrintTo(const LockoutVariant& v, std::ostream* os) { *os << v.name; }
inline const LockoutVariant kLockoutVariants[] = {{0, "Lockout03", 0.3f},
                                                  {1, "Lockout075", 0.75f},
                                                  {2, "NoLockout", std::nullopt}};

inline std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace rundomat::testing
