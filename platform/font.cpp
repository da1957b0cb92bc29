#include "platform/font.hpp"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unordered_map>

#include "platform/cp437.hpp"

namespace rundomat {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A hex line holds 32 digits for an 8-wide glyph or 64 for a 16-wide one; a
// wide glyph keeps every other column so it still fits its cell.
bool ParseGlyph(const std::string& digits, Font::Glyph& glyph) {
  if (digits.size() != 32 && digits.size() != 64) return false;
  const std::size_t perRow = digits.size() / 16;
  for (std::size_t row = 0; row < 16; ++row) {
    unsigned bits = 0;
    for (std::size_t k = 0; k < perRow; ++k) {
      int v = HexValue(digits[row * perRow + k]);
      if (v < 0) return false;
      bits = (bits << 4) | static_cast<unsigned>(v);
    }
    if (perRow == 4) {
      unsigned narrow = 0;
      for (int col = 0; col < 8; ++col) {
        if (bits & (0x8000u >> (2 * col))) narrow |= 0x80u >> col;
      }
      bits = narrow;
    }
    glyph[row] = static_cast<std::uint8_t>(bits);
  }
  return true;
}

}  // namespace

std::string Font::DefaultPath() {
  const char* path = std::getenv("RUNDOMAT_FONT");
  return (path != nullptr && *path != '\0') ? path : kDefaultFontPath;
}

Font Font::LoadHex(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    throw std::runtime_error("font file " + path +
                             " cannot be read (Debian's package unifont installs it)");
  }
  std::unordered_map<char32_t, int> wanted;
  for (int b = 0; b < 256; ++b) wanted.emplace(kCp437ToUnicode[b], b);

  Font font;
  std::array<bool, 256> found{};
  int missing = 256;
  std::string line;
  // Debian's file holds some 57,000 glyphs in order; the last one needed
  // (U+25A0) stands a sixth of the way in, so reading stops there.
  while (missing > 0 && std::getline(in, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    char32_t code = static_cast<char32_t>(std::strtoul(line.substr(0, colon).c_str(), nullptr, 16));
    auto it = wanted.find(code);
    if (it == wanted.end()) continue;
    Glyph glyph{};
    std::string digits = line.substr(colon + 1);
    while (!digits.empty() && (digits.back() == '\r' || digits.back() == ' ')) digits.pop_back();
    if (!ParseGlyph(digits, glyph)) continue;
    for (int b = 0; b < 256; ++b) {
      if (kCp437ToUnicode[b] == code) {
        font.glyphs_[b] = glyph;
        if (!found[b]) --missing;
        found[b] = true;
      }
    }
  }
  for (int b = 0; b < 256; ++b) {
    if (!found[b]) {
      throw std::runtime_error("font file " + path + " has no glyph for CP437 byte " +
                               std::to_string(b));
    }
  }
  return font;
}

}  // namespace rundomat
