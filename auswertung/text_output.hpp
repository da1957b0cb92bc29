#pragma once
// What the commands share for their output: names and numbers as text, and
// aligned tables for the terminal.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/log_line.hpp"
#include "auswertung/utf8_text.hpp"

namespace rundomat::auswertung {

// A name from the logs (CP437) as UTF-8.
std::string NameText(std::string_view cp437);

// A time with its three decimals as in the logs, "12.340"; with
// `decimalComma` "12,340".
std::string TimeText(double seconds, bool decimalComma = false);
// A lap count, "12".
std::string CountText(double laps);
// A number as the logs hold it: the time or count, with "≈" in front when
// the log had only a rounded exponent form of it.
std::string LoggedText(const analysis::LogNumber& number, bool count);
// A time that may be missing: "–" for none.
std::string OptionalTimeText(const std::optional<double>& seconds);
// What a reader of a race must know besides its laps, "" when nothing:
// "abgebrochen, 1 Zeile übersprungen, 2 Doppeldrücke".
std::string RaceRemarks(bool abgebrochen, std::uint64_t skippedLines, std::uint64_t doublePresses);

// Columns aligned for a terminal: every cell is UTF-8 text whose width is
// its number of characters (CP437 has only single-width characters).
class TextTable {
 public:
  enum class Align { kLeft, kRight };
  struct Column {
    std::string heading;
    Align align;
  };

  explicit TextTable(std::vector<Column> columns);
  void AddRow(std::vector<std::string> cells) {
    Widen(cells);
    rows_.push_back(std::move(cells));
  }
  void Print(std::ostream& out) const;

  // For rows too many to hold: each row is given twice, first to Widen
  // the columns, then, after PrintHeadings, to PrintRow.
  void Widen(const std::vector<std::string>& cells);
  void PrintHeadings(std::ostream& out) const;
  void PrintRow(std::ostream& out, const std::vector<std::string>& cells) const;

 private:
  std::vector<Column> columns_;
  std::vector<std::size_t> widths_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace rundomat::auswertung
