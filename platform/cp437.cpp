/*
 * Converts text between CP437 and UTF-8. Going out, each byte is looked up in the table and
 * encoded by AppendUtf8; coming in, DecodeUtf8 takes one sequence at a time and UnicodeToCp437
 * finds its byte. Byte 0x81 becomes U+00FC and then C3 BC, and the same way back.
 */
#include "platform/cp437.hpp"

namespace rundomat {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  // Unsigned, as a signed char above 0x7F would give a negative index.
  for (unsigned char b : cp437) AppendUtf8(out, kCp437ToUnicode[b]);
  return out;
}

Utf8Step DecodeUtf8(std::string_view in) {
  if (in.empty()) return {std::nullopt, 0};
  auto b = static_cast<unsigned char>(in[0]);
  if (b < 0x80) return {b, 1};
  std::size_t len = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  if ((b & 0xE0) == 0xC0) {
    len = 2, c = b & 0x1F, minimum = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, c = b & 0x0F, minimum = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, c = b & 0x07, minimum = 0x10000;
  } else {
    return {std::nullopt, 1};
  }
  if (in.size() < len) return {std::nullopt, 1};
  for (std::size_t k = 1; k < len; ++k) {
    auto cont = static_cast<unsigned char>(in[k]);
    if ((cont & 0xC0) != 0x80) return {std::nullopt, 1};
    c = (c << 6) | (cont & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past Unicode's end: C0 80 decodes to 0, below
  // the minimum 0x80.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {std::nullopt, 1};
  return {c, len};
}

std::optional<std::string> Utf8ToCp437(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    Utf8Step step = DecodeUtf8(utf8);
    if (!step.codePoint) return std::nullopt;
    auto b = UnicodeToCp437(*step.codePoint);
    // Control characters such as a line feed end up here too, and one failure drops the whole
    // text.
    if (!b) return std::nullopt;
    out += static_cast<char>(*b);
    utf8.remove_prefix(step.used);
  }
  return out;
}

}  // namespace rundomat
