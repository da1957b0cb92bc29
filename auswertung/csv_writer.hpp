#pragma once
// Rows of CSV after RFC 4180 (comma, decimal point, CR LF, fields quoted
// where they need it), or with ";" and a decimal comma for spreadsheets with
// a German locale. Names are guarded so a spreadsheet does not run them.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {

// A field of a row; names are text that a spreadsheet must not evaluate.
struct Cell {
  Cell(std::string value, bool name = false) : text(std::move(value)), isName(name) {}
  Cell(const char* value) : text(value), isName(false) {}
  std::string text;
  bool isName;
};

class CsvWriter {
 public:
  CsvWriter(std::ostream& out, bool semicolon) : out_(out), separator_(semicolon ? ';' : ','), comma_(semicolon) {
    // Spreadsheets in a German locale read a file without it as their code page.
    if (semicolon) out_ << "\xEF\xBB\xBF";
  }

  void Row(const std::vector<Cell>& fields) {
    line_.clear();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) line_ += separator_;
      if (fields[i].isName && StartsAFormula(fields[i].text)) {
        Quoted("'" + fields[i].text);
      } else {
        Field(fields[i].text);
      }
    }
    line_ += "\r\n";
    out_ << line_;
  }

  std::string Time(double seconds) const { return TimeText(seconds, comma_); }
  std::string Time(const std::optional<double>& seconds) const { return seconds ? Time(*seconds) : ""; }

 private:
  // Spreadsheets run a cell that starts so as a formula; an apostrophe in
  // front makes it text.
  static bool StartsAFormula(const std::string& text) {
    return !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@');
  }

  void Field(const std::string& text) {
    const char special[] = {'"', '\r', '\n', separator_, '\0'};
    if (text.find_first_of(special) == std::string::npos) {
      line_ += text;
      return;
    }
    Quoted(text);
  }

  void Quoted(const std::string& text) {
    line_ += '"';
    for (char c : text) {
      if (c == '"') line_ += '"';
      line_ += c;
    }
    line_ += '"';
  }

  std::ostream& out_;
  std::string line_;
  char separator_;
  bool comma_;
};

}  // namespace rundomat::auswertung
