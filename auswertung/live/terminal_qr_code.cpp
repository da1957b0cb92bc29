/*
 * Encodes the text with libqrencode and draws two rows of modules on each terminal line, the upper
 * and lower half of a character.
 */
#include "auswertung/live/terminal_qr_code.hpp"

#include <qrencode.h>

#include <memory>

namespace rundomat::auswertung::live {
namespace {

// Four light modules around the code, as readers expect.
constexpr int kQuietZone = 4;
constexpr const char* kBlackOnWhite = "\x1b[30;107m";
constexpr const char* kColoursOff = "\x1b[0m";
// Indexed by (upper dark) * 2 + (lower dark).
constexpr const char* kHalfBlocks[] = {" ", "▄", "▀", "█"};

}  // namespace

std::string TerminalQrCode(const std::string& text) {
  // Version 0 lets the library pick the smallest symbol that holds the text.
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M,
                                                                                 QR_MODE_8, 1),
                                                             &QRcode_free);
  if (!code) return {};
  const int width = code->width;
  const auto dark = [&](int x, int y) {
    x -= kQuietZone;
    y -= kQuietZone;
    // The lowest bit of a module's byte is its colour. Coordinates outside the symbol count as
    // light, which makes the quiet zone.
    return x >= 0 && y >= 0 && x < width && y < width && (code->data[y * width + x] & 1) != 0;
  };
  const int side = width + 2 * kQuietZone;
  std::string lines;
  for (int y = 0; y < side; y += 2) {
    lines += kBlackOnWhite;
    // Dark above light gives index 2, "▀". An odd side, such as 21 + 8 = 29, leaves the last lower
    // row outside and so light.
    for (int x = 0; x < side; ++x) lines += kHalfBlocks[dark(x, y) * 2 + dark(x, y + 1)];
    lines += kColoursOff;
    lines += '\n';
  }
  return lines;
}

}  // namespace rundomat::auswertung::live
