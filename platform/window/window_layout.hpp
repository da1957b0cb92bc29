#pragma once
// Where the picture goes in the window: pure arithmetic, apart from SDL.

#include <algorithm>
#include <array>
#include <cstdint>

namespace rundomat {

// The standard 16-colour PC palette as 0xRRGGBB.
inline constexpr std::array<std::uint32_t, 16> kPcPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

struct Placement {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Placement&) const = default;
};

// The picture of `sourceWidth` x `sourceHeight` in an output area, aspect kept
// and centred, the rest left black. A whole-number scale keeps every pixel the
// same size, so it wins wherever at least scale 1 fits.
constexpr Placement FitPicture(int outputWidth, int outputHeight, int sourceWidth, int sourceHeight) {
  Placement p;
  const int scale = std::min(outputWidth / sourceWidth, outputHeight / sourceHeight);
  if (scale >= 1) {
    p.width = sourceWidth * scale;
    p.height = sourceHeight * scale;
  } else if (outputWidth * sourceHeight <= outputHeight * sourceWidth) {
    p.width = outputWidth;
    p.height = outputWidth * sourceHeight / sourceWidth;
  } else {
    p.height = outputHeight;
    p.width = outputHeight * sourceWidth / sourceHeight;
  }
  p.x = (outputWidth - p.width) / 2;
  p.y = (outputHeight - p.height) / 2;
  return p;
}

// The output pixels [first, second) along one axis that show the source pixels
// [sourceFrom, sourceTo) of a picture of `sourceSize` placed at `offset` in
// `placed` pixels. Output pixel d shows source pixel (d - offset) * sourceSize
// / placed, so a part drawn alone matches the whole picture drawn at once.
struct Span {
  int first = 0, second = 0;
  bool operator==(const Span&) const = default;
};
constexpr Span PlacedSpan(int sourceFrom, int sourceTo, int sourceSize, int offset, int placed) {
  const auto start = [&](int source) { return offset + (source * placed + sourceSize - 1) / sourceSize; };
  return {start(sourceFrom), start(sourceTo)};
}

// The largest whole-number scale of a picture that leaves room for the window's
// frame in the usable part of the desktop; at least 1.
constexpr int InitialScale(int usableWidth, int usableHeight, int sourceWidth, int sourceHeight) {
  constexpr int kFrameAllowance = 64;
  return std::max(1, std::min(usableWidth / sourceWidth, (usableHeight - kFrameAllowance) / sourceHeight));
}

}  // namespace rundomat
