#pragma once
// One race table of a lap log as it was read: the header, the lap rows, the
// summary, and what follows from the rows by the race program's own rules.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/local_date_time.hpp"
#include "analysis/log_line.hpp"

namespace rundomat::analysis {

// A lap of 1000 s or more never becomes the best lap: 1000 is where the race
// program's `bestLap` starts.
inline constexpr double kNoBestLap = 1000;

// The standings after the last row read, computed as the race program
// computes them (`bestLap` replaced only by a strictly shorter lap).
struct RowStandings {
  std::uint64_t rows = 0;
  double lapsDriven = 0;     // the last row's count
  bool lapsRounded = false;  // that count was in exponent form
  double lastLap = 0;
  double splitTime = 0;
  double bestLap = kNoBestLap;
  std::uint64_t bestRow = 0;  // 1-based row of the best lap, 0 for none

  void Add(const LapRow& row);
};

struct LapTable {
  std::string name;                    // as typed: CP437 bytes
  std::optional<LocalDateTime> setUp;  // the date line; nothing if it was missing
  RowStandings standings;
  std::optional<LogNumber> loggedBest;  // from the summary
  std::optional<LogNumber> loggedMean;
  bool closed = false;              // the summary ended with its bottom line: otherwise `abgebrochen`
  std::uint64_t titleLine = 0;      // 1-based line number of the title
  std::uint64_t beginOffset = 0;    // byte offset of the title in the file
  std::uint64_t endOffset = 0;      // one past the last byte that belongs to the table
  std::vector<LapRow> laps;         // only when the reader keeps them
  std::uint64_t skippedLines = 0;   // lines from the title on that fit nowhere and were skipped
  double minimumLap = 0;            // the shortest real lap the table was read with
  std::uint64_t doublePresses = 0;  // rows under it, taken out (analysis/double_presses.hpp)
  std::uint64_t contentHash = 0;    // of the lines taken, to see a file changed under the reader

  double LapsDriven() const { return standings.lapsDriven; }
  // The summary's best lap, or the rows' best in a table without one or with
  // double presses taken out; nothing when no lap was under 1000 s.
  std::optional<double> BestLap() const;
  // The summary's mean lap, or the last split over the laps (also when
  // double presses were taken out); nothing without laps.
  std::optional<double> MeanLap() const;
};

}  // namespace rundomat::analysis
