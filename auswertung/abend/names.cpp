#include "auswertung/abend/names.hpp"

#include <array>
#include <utility>

#include "platform/cp437.hpp"

namespace rundomat::auswertung::abend {
namespace {

// The capital letters of CP437 beyond ASCII and their small letters.
constexpr std::array<std::pair<unsigned char, unsigned char>, 8> kCapitals = {{
    {0x80, 0x87},  // Ç ç
    {0x8E, 0x84},  // Ä ä
    {0x8F, 0x86},  // Å å
    {0x90, 0x82},  // É é
    {0x92, 0x91},  // Æ æ
    {0x99, 0x94},  // Ö ö
    {0x9A, 0x81},  // Ü ü
    {0xA5, 0xA4},  // Ñ ñ
}};

}  // namespace

std::string FoldedCp437(std::string_view cp437) {
  std::string out(cp437);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 'A' && byte <= 'Z') c = static_cast<char>(byte - 'A' + 'a');
    for (const auto& [capital, small] : kCapitals) {
      if (byte == capital) c = static_cast<char>(small);
    }
  }
  return out;
}

std::string FoldedName(std::string_view utf8) {
  const auto cp437 = Utf8ToCp437(utf8);
  return cp437 ? FoldedCp437(*cp437) : std::string(utf8);
}

bool FitsCp437(std::string_view utf8) { return Utf8ToCp437(utf8).has_value(); }

}  // namespace rundomat::auswertung::abend
