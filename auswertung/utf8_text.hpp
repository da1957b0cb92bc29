#pragma once
// Widths and cuts of UTF-8 texts, for the commands' tables and the charts'
// names alike.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace rundomat::auswertung {

// Characters of a UTF-8 text (CP437 has only single-width characters).
std::size_t TextWidth(std::string_view utf8);

// The text as it is when `fits` takes it, else its longest start of whole
// characters that `fits` takes with "…" after it (names may be of any length).
std::string ShortenedToFit(const std::string& utf8, const std::function<bool(const std::string&)>& fits);

// At most `width` characters, by ShortenedToFit; 0: no limit.
std::string Shortened(const std::string& utf8, std::size_t width);

}  // namespace rundomat::auswertung
