#pragma once
// Numbers through field patterns such as "#####.###": the one rule by which
// every number reaches the screen and the lap logs.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace rundomat {

// Renders the values into the pattern's fields, one value a field, with the
// literal text around them. Returns nothing for a pattern without a field or
// with a field wider than 24 characters.
std::optional<std::string> RenderPattern(std::string_view pattern, std::span<const float> values);

// One value through one field of `integerPlaces` "#" before the point and
// `decimals` after it (`point` tells whether the field has a point).
std::string RenderField(float value, int integerPlaces, int decimals, bool point);

}  // namespace rundomat
