#pragma once
// How a typed reply is read as a number or as a text. Nothing here touches
// the screen, so the rules can be tested and fuzzed on their own.

#include <optional>
#include <string>
#include <string_view>

namespace rundomat {

// Blanks and tabs anywhere are skipped; an optional sign, digits with an
// optional point, an optional exponent ("E" or "D"). Empty gives 0.
// Nothing when the reply is no such number (or too large for single precision).
std::optional<float> ParseNumberReply(std::string_view reply);

// Leading blanks skipped; a double quote takes the text up to the next one,
// otherwise up to a comma or the end, without trailing blanks. Nothing when
// anything but blanks follows.
std::optional<std::string> ParseTextReply(std::string_view reply);

}  // namespace rundomat
