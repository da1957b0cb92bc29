/*
 * Counts characters by the bytes that start them, and cuts a text from its end, one whole
 * character at a time, until the caller's test takes the rest with the ellipsis.
 */
#include "auswertung/utf8_text.hpp"

#include <algorithm>

namespace rundomat::auswertung {
namespace {

constexpr const char* kEllipsis = "…";

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t TextWidth(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return !IsContinuation(c); }));
}

std::string ShortenedToFit(const std::string& utf8, const std::function<bool(const std::string&)>& fits) {
  if (fits(utf8)) return utf8;
  std::string text = utf8;
  while (!text.empty() && !fits(text + kEllipsis)) {
    // The last character goes whole, its lead byte with its continuation bytes.
    std::size_t start = text.size() - 1;
    while (start > 0 && IsContinuation(text[start])) --start;
    text.erase(start);
  }
  // When the test refuses even the ellipsis alone, the text is empty here and the ellipsis is
  // returned all the same.
  return text + kEllipsis;
}

std::string Shortened(const std::string& utf8, std::size_t width) {
  if (width == 0) return utf8;
  // The ellipsis counts as one character: "Müller" at width 4 becomes "Mül…".
  return ShortenedToFit(utf8, [width](const std::string& text) { return TextWidth(text) <= width; });
}

}  // namespace rundomat::auswertung
