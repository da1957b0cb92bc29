#pragma once
// The 8x16 glyphs of the 256 CP437 characters, taken from the unifont hex file
// that Debian's unifont package installs.

#include <array>
#include <cstdint>
#include <string>

namespace rundomat {

inline constexpr const char* kDefaultFontPath = "/usr/share/unifont/unifont.hex";

class Font {
 public:
  using Glyph = std::array<std::uint8_t, 16>;  // one byte a row, bit 7 is the left pixel

  // Reads the glyphs of all CP437 characters. Throws std::runtime_error with a
  // message for the user when the file is missing or lacks a glyph.
  static Font LoadHex(const std::string& path);
  // The path in RUNDOMAT_FONT, or the default.
  static std::string DefaultPath();

  const Glyph& glyph(std::uint8_t cp437) const { return glyphs_[cp437]; }

 private:
  std::array<Glyph, 256> glyphs_{};
};

}  // namespace rundomat
