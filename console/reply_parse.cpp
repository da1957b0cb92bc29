/*
 * Turns a typed reply into a number or a text, or into nothing, which makes the prompt ask again.
 * The number reader strips blanks, walks the whole text by index against its own grammar and hands
 * it to the C library for conversion after that. The text reader cuts out its part and then
 * requires that nothing but blanks is left.
 */
#include "console/reply_parse.hpp"

#include <locale.h>
#include <stdlib.h>

#include <cerrno>
#include <cmath>

namespace rundomat {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The terminal takes the user's locale, which may have a decimal comma; a
// reply is read with the point whatever the locale says.
locale_t PointLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

std::size_t SkipDigits(std::string_view s, std::size_t i) {
  while (i < s.size() && IsDigit(s[i])) ++i;
  return i;
}

}  // namespace

std::optional<float> ParseNumberReply(std::string_view reply) {
  std::string s;
  for (char c : reply) {
    if (!IsBlank(c)) s.push_back(c);
  }
  if (s.empty()) return 0.0f;

  std::size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  const std::size_t intStart = i;
  i = SkipDigits(s, i);
  std::size_t mantissaDigits = i - intStart;
  if (i < s.size() && s[i] == '.') {
    const std::size_t fracStart = ++i;
    i = SkipDigits(s, i);
    mantissaDigits += i - fracStart;
  }
  if (mantissaDigits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    // The C library knows no "D" exponent, so it becomes "e": "1 2.5D1" is read as "12.5e1",
    // giving 125.
    s[i++] = 'e';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t expStart = i;
    i = SkipDigits(s, i);
    if (i == expStart) return std::nullopt;
  }
  // Refuses leftovers such as the comma in "1,5". Words and hexadecimal forms that strtof_l would
  // accept ("inf", "0x10") are also stopped by these checks.
  if (i != s.size()) return std::nullopt;

  errno = 0;
  const float value = strtof_l(s.c_str(), nullptr, PointLocale());
  // ERANGE is also set for values too small; those are not infinite and are accepted as converted.
  if (errno == ERANGE && std::isinf(value)) return std::nullopt;
  return value;
}

std::optional<std::string> ParseTextReply(std::string_view reply) {
  std::size_t i = 0;
  while (i < reply.size() && IsBlank(reply[i])) ++i;
  std::string text;
  std::size_t rest;
  if (i < reply.size() && reply[i] == '"') {
    const std::size_t close = reply.find('"', i + 1);
    const std::size_t end = close == std::string_view::npos ? reply.size() : close;
    text = std::string(reply.substr(i + 1, end - i - 1));
    rest = close == std::string_view::npos ? reply.size() : close + 1;
  } else {
    const std::size_t comma = reply.find(',', i);
    const std::size_t end = comma == std::string_view::npos ? reply.size() : comma;
    text = std::string(reply.substr(i, end - i));
    while (!text.empty() && IsBlank(text.back())) text.pop_back();
    // Stays on the comma itself, so "a,b" and even "a," are refused below.
    rest = end;
  }
  for (; rest < reply.size(); ++rest) {
    if (!IsBlank(reply[rest])) return std::nullopt;
  }
  return text;
}

}  // namespace rundomat
