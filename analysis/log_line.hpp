#pragma once
// One line of a lap log, recognised by its exact bytes: the title, the date
// line, the headings, the rules, a lap row, the best and the mean line, the
// bottom. Lines are given without their CR LF.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/local_date_time.hpp"

namespace rundomat::analysis {

// A number read back from a field. Too wide a value comes with "%" in front
// (`overflow`); so wide a value that the race program wrote it in exponent
// form has fewer digits than the field's decimals (`rounded`).
struct LogNumber {
  double value = 0;
  bool overflow = false;
  bool rounded = false;
};

// A lap row: `lapsDriven`, `lastLap` and `splitTime` of the lane.
struct LapRow {
  LogNumber lap;
  LogNumber lapTime;
  LogNumber split;
};

enum class LineKind { kTitle, kDate, kHeadings, kRule, kLapRow, kBest, kMean, kBottom, kUnknown };

struct LogLine {
  LineKind kind = LineKind::kUnknown;
  std::string_view name;  // kTitle: the name as typed, CP437 bytes (a view into the line)
  LocalDateTime setUp;    // kDate
  LapRow row;             // kLapRow
  LogNumber value;        // kBest, kMean
};

LogLine ClassifyLine(std::string_view line);

}  // namespace rundomat::analysis
