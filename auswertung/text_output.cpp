#include "auswertung/text_output.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "platform/cp437.hpp"

namespace rundomat::auswertung {

std::string NameText(std::string_view cp437) { return Cp437ToUtf8(cp437); }

std::string TimeText(double seconds, bool decimalComma) {
  char text[400];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  std::string out = text;
  if (decimalComma) std::replace(out.begin(), out.end(), '.', ',');
  return out;
}

std::string CountText(double laps) {
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", laps);
  return text;
}

std::string LoggedText(const analysis::LogNumber& number, bool count) {
  const std::string text = count ? CountText(number.value) : TimeText(number.value);
  return number.rounded ? "≈" + text : text;
}

std::string OptionalTimeText(const std::optional<double>& seconds) { return seconds ? TimeText(*seconds) : "–"; }

std::size_t TextWidth(std::string_view utf8) {
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void TextTable::Print(std::ostream& out) const {
  std::vector<std::size_t> widths;
  for (const auto& c : columns_) widths.push_back(TextWidth(c.heading));
  for (const auto& row : rows_) {
    for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) widths[i] = std::max(widths[i], TextWidth(row[i]));
  }
  const auto line = [&](const auto& cell, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& value = cell(i);
      const std::string pad(widths[i] - TextWidth(value), ' ');
      if (i > 0) text += "  ";
      text += columns_[i].align == Align::kRight ? pad + value : value + pad;
    }
    text.erase(text.find_last_not_of(' ') + 1);
    out << text << '\n';
  };
  line([&](std::size_t i) -> const std::string& { return columns_[i].heading; }, columns_.size());
  static const std::string kEmpty;
  for (const auto& row : rows_) {
    line([&](std::size_t i) -> const std::string& { return i < row.size() ? row[i] : kEmpty; }, columns_.size());
  }
}

}  // namespace rundomat::auswertung
