/*
 * Formats names, times, counts and remarks as text and lays out aligned tables. A table's widths
 * start from its headings and grow with each Widen; printing only reads them. Rows must therefore
 * be passed to Widen before the headings are printed, or the columns may not line up.
 */
#include "auswertung/text_output.hpp"

#include <algorithm>
#include <ostream>

#include "auswertung/number_text.hpp"
#include "platform/cp437.hpp"

namespace rundomat::auswertung {

std::string NameText(std::string_view cp437) { return Cp437ToUtf8(cp437); }

std::string TimeText(double seconds, bool decimalComma) { return DecimalText(seconds, 3, decimalComma); }

std::string CountText(double laps) { return DecimalText(laps, 0); }

// A value the log holds only rounded is marked: 12.34 becomes "≈12.340" as a time.
std::string LoggedText(const analysis::LogNumber& number, bool count) {
  const std::string text = count ? CountText(number.value) : TimeText(number.value);
  return number.rounded ? "≈" + text : text;
}

std::string OptionalTimeText(const std::optional<double>& seconds) { return seconds ? TimeText(*seconds) : "–"; }

// Parts that do not apply are left out, so a race without remarks gives an empty text. True, 1 and
// 2 give "abgebrochen, 1 Zeile übersprungen, 2 Doppeldrücke".
std::string RaceRemarks(bool abgebrochen, std::uint64_t skippedLines, std::uint64_t doublePresses) {
  std::string out = abgebrochen ? "abgebrochen" : "";
  const auto add = [&out](std::uint64_t count, const char* one, const char* many) {
    if (count == 0) return;
    out += (out.empty() ? "" : ", ") + std::to_string(count) + " " + (count == 1 ? one : many);
  };
  add(skippedLines, "Zeile übersprungen", "Zeilen übersprungen");
  add(doublePresses, "Doppeldruck", "Doppeldrücke");
  return out;
}

TextTable::TextTable(std::vector<Column> columns) : columns_(std::move(columns)) {
  for (const auto& c : columns_) widths_.push_back(TextWidth(c.heading));
}

void TextTable::Widen(const std::vector<std::string>& cells) {
  // Cells beyond the last column are ignored, and a short row leaves the remaining widths alone.
  for (std::size_t i = 0; i < cells.size() && i < widths_.size(); ++i) {
    widths_[i] = std::max(widths_[i], TextWidth(cells[i]));
  }
}

namespace {

template <class Cell>
void PrintLine(std::ostream& out, const std::vector<TextTable::Column>& columns, const std::vector<std::size_t>& widths,
               const Cell& cell) {
  std::string text;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string& value = cell(i);
    // A row given to PrintRow but not to Widen (a log grown between the two) may be wider.
    const std::size_t width = TextWidth(value);
    // The comparison comes first because the subtraction is unsigned and would wrap for a value
    // wider than its column.
    const std::string pad(widths[i] > width ? widths[i] - width : 0, ' ');
    if (i > 0) text += "  ";
    text += columns[i].align == TextTable::Align::kRight ? pad + value : value + pad;
  }
  // Removes the padding after the last visible cell. On a blank line find_last_not_of gives npos,
  // and npos + 1 is 0, so the whole line is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  out << text << '\n';
}

}  // namespace

void TextTable::PrintHeadings(std::ostream& out) const {
  PrintLine(out, columns_, widths_, [&](std::size_t i) -> const std::string& { return columns_[i].heading; });
}

void TextTable::PrintRow(std::ostream& out, const std::vector<std::string>& cells) const {
  // Stands in for the cells a short row lacks; static, because the lambda returns a reference to
  // it.
  static const std::string kEmpty;
  PrintLine(out, columns_, widths_,
            [&](std::size_t i) -> const std::string& { return i < cells.size() ? cells[i] : kEmpty; });
}

void TextTable::Print(std::ostream& out) const {
  PrintHeadings(out);
  for (const auto& row : rows_) PrintRow(out, row);
}

}  // namespace rundomat::auswertung
