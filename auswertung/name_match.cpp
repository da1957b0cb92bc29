#include "auswertung/name_match.hpp"

#include "platform/cp437.hpp"

namespace rundomat::auswertung {
namespace {

constexpr char32_t kBadByte = 0xFFFD;

// The capitals of ASCII, Latin-1 and Greek lie 0x20 below their small letters.
char32_t Small(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;     // À … Þ, not ×
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;  // Α … Ω
  if (c == 0x178) return 0xFF;                                  // Ÿ
  return c;
}

}  // namespace

std::string FoldedName(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    const Utf8Step step = DecodeUtf8(utf8);
    AppendUtf8(out, Small(step.codePoint.value_or(kBadByte)));
    utf8.remove_prefix(step.used);
  }
  return out;
}

bool SameName(std::string_view typed, std::string_view logged) { return FoldedName(typed) == FoldedName(logged); }

}  // namespace rundomat::auswertung
