#include "auswertung/number_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rundomat::auswertung {

std::string DecimalText(double value, int decimals, bool decimalComma) {
  // The largest double has 309 digits; to_chars is several times faster than
  // printf, which matters for a million rows.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  std::string out(text, result.ptr);
  if (decimalComma) std::replace(out.begin(), out.end(), '.', ',');
  return out;
}

std::string GermanNumber(double value, int decimals) {
  std::string text = DecimalText(value, decimals, true);
  if (text.front() == '-' && text.find_first_not_of("-0,") == std::string::npos) text.erase(0, 1);
  return text;
}

double Thousandths(double seconds) {
  if (!std::isfinite(seconds) || std::abs(seconds) >= 1e15) return seconds;
  return std::round(seconds * 1000) / 1000;
}

std::optional<std::int64_t> WholeCount(double laps) {
  // 2^53: above it a double no longer holds every whole number.
  constexpr double kExactIntegers = 9007199254740992.0;
  if (std::isfinite(laps) && std::abs(laps) < kExactIntegers && laps == std::floor(laps)) {
    return static_cast<std::int64_t>(laps);
  }
  return std::nullopt;
}

}  // namespace rundomat::auswertung
