#pragma once
// Code page 437: the one table between the program's bytes and Unicode, used by
// the font, the terminal's output and typed input. Program texts are written in
// the source as UTF-8 and turned into CP437 at compile time with "..."_cp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rundomat {

// Unicode for every CP437 byte; 0x01-0x1F and 0x7F have their graphic forms,
// 0x00 is a blank. Laid out by hand, in rows of the code page.
// clang-format off
inline constexpr std::array<char32_t, 256> kCp437ToUnicode = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ',  U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0',  U'1', U'2', U'3', U'4', U'5', U'6', U'7',  U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@',  U'A', U'B', U'C', U'D', U'E', U'F', U'G',  U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P',  U'Q', U'R', U'S', U'T', U'U', U'V', U'W',  U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`',  U'a', U'b', U'c', U'd', U'e', U'f', U'g',  U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p',  U'q', U'r', U's', U't', U'u', U'v', U'w',  U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'\u2302',
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};
// clang-format on

// The CP437 byte of a printable Unicode character. Control characters are not
// mapped: typed input handles them itself. 0x00 has no Unicode form.
constexpr std::optional<std::uint8_t> UnicodeToCp437(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
  if (c < 0x20) return std::nullopt;
  for (int b = 1; b < 256; ++b) {
    if (b >= 0x20 && b < 0x7F) continue;
    if (kCp437ToUnicode[b] == c) return static_cast<std::uint8_t>(b);
  }
  return std::nullopt;
}

// The CP437 byte of a typed character, when it can stand in a text. Code
// page 437 keeps pictures in its control bytes (0x0D is both "♪" and Enter),
// and a typed character must never act as a control key nor put a line end
// into a name: those have no typed form.
constexpr std::optional<std::uint8_t> TypedCharacterToCp437(char32_t c) {
  const std::optional<std::uint8_t> b = UnicodeToCp437(c);
  if (b && *b < 0x20) return std::nullopt;
  return b;
}

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t c);
// CP437 bytes as UTF-8 text, each byte through the table above.
std::string Cp437ToUtf8(std::string_view cp437);

// Decodes one UTF-8 sequence at the start of `in`. Returns the code point and
// the bytes it used; an invalid or cut-off sequence gives nullopt and uses 1
// byte (or 0 bytes when `in` is empty).
struct Utf8Step {
  std::optional<char32_t> codePoint;
  std::size_t used = 0;
};
Utf8Step DecodeUtf8(std::string_view in);

// UTF-8 text as CP437; characters without a CP437 form give nullopt.
std::optional<std::string> Utf8ToCp437(std::string_view utf8);

namespace detail {

constexpr std::size_t DecodeOne(const char* s, std::size_t n, std::size_t i, char32_t& out) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  if (b < 0x80) {
    out = b;
    return 1;
  }
  std::size_t len = (b >= 0xF0) ? 4 : (b >= 0xE0) ? 3 : (b >= 0xC0) ? 2 : 0;
  if (len == 0 || i + len > n) throw "invalid UTF-8 in a program text";
  char32_t c = b & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (byte(i + k) & 0x3F);
  out = c;
  return len;
}

template <std::size_t N>
struct Utf8Literal {
  char text[N]{};
  consteval Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  consteval std::size_t CodePoints() const {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 1 < N;) {
      char32_t c = 0;
      i += DecodeOne(text, N - 1, i, c);
      ++count;
    }
    return count;
  }
};

template <Utf8Literal S>
struct Cp437Text {
  static constexpr std::size_t size = S.CodePoints();
  static constexpr std::array<char, size + 1> bytes = [] {
    std::array<char, size + 1> out{};
    std::size_t o = 0;
    for (std::size_t i = 0; i + 1 < sizeof(S.text);) {
      char32_t c = 0;
      i += DecodeOne(S.text, sizeof(S.text) - 1, i, c);
      auto b = (c < 0x20) ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(c)) : UnicodeToCp437(c);
      if (!b) throw "character without a CP437 form in a program text";
      out[o++] = static_cast<char>(*b);
    }
    return out;
  }();
};

}  // namespace detail

// "Konfigurationsmenü"_cp is the CP437 text with ü as byte 0x81.
template <detail::Utf8Literal S>
constexpr std::string_view operator""_cp() {
  return {detail::Cp437Text<S>::bytes.data(), detail::Cp437Text<S>::size};
}

}  // namespace rundomat
