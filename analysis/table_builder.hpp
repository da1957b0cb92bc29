#pragma once
// Puts the lines of one lap log together into race tables, one line at a
// time, so that a whole file and a file that is still growing are read the
// same way. A line that fits nowhere is skipped with the reason; the lines
// after it are still read.

#include <optional>
#include <string>

#include "analysis/double_presses.hpp"
#include "analysis/lap_table.hpp"
#include "analysis/line_splitter.hpp"
#include "analysis/log_line.hpp"

namespace rundomat::analysis {

class TableBuilder {
 public:
  // `keepLaps`: every row is kept in LapTable::laps (for one race shown
  // whole); without it only the standings are kept (for whole files).
  // Rows under `minimumLap` are double presses: the laps, the standings and
  // `lap` are those with them taken out.
  explicit TableBuilder(bool keepLaps, double minimumLap = 0) : keepLaps_(keepLaps), minimumLap_(minimumLap) {}

  struct Result {
    std::optional<LapTable> ended;       // the table before, which this line's title ended
    std::optional<LapRow> lap;           // the lap a row ended in the current table
    std::uint32_t joinedPresses = 0;     // double presses whose time that lap took in
    std::optional<std::string> skipped;  // why the line was not taken (German, UTF-8)
  };

  Result Feed(const FedLine& line);

  // The table being read, maybe unfinished; nullptr before the first title.
  const LapTable* Current() const { return current_ ? &*current_ : nullptr; }
  // Whether the current table has ended: by its bottom line, by a Ctrl-Z or
  // by an unfinished last line.
  bool CurrentEnded() const { return phase_ == Phase::kEnded; }

  // The end of the input: hands over the current table as it stands.
  std::optional<LapTable> Finish();

 private:
  enum class Phase { kNone, kTitle, kDate, kHeadings, kLaps, kSummary, kBest, kMean, kEnded };

  bool Take(const LogLine& line, const FedLine& fed, Result& result);

  bool keepLaps_;
  double minimumLap_;
  DoublePressFolder folder_{0};
  Phase phase_ = Phase::kNone;
  std::optional<LapTable> current_;
};

}  // namespace rundomat::analysis
