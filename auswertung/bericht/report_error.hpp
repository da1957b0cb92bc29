#pragma once

#include <stdexcept>

namespace rundomat::auswertung {

// A report, diploma or workbook that cannot be made or written; German, naming the file.
class ReportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace rundomat::auswertung
