#pragma once
// Double presses: a lap key pressed twice for one crossing gives a row with a
// lap far shorter than any lap the track allows. Given the shortest real lap,
// such a row is no lap: its time belongs to the next lap, so that lap gets it
// added, the lap numbers after it drop by one and every split stays as the
// log has it. One rule for every reader of the rows: the lists, the exports,
// the charts, the live board and the corrections of a club evening.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/log_line.hpp"

namespace rundomat::analysis {

// A lap after the double presses before it are taken out.
struct FoldedLap {
  LapRow row;                       // lap number lowered, lap time with the double presses' time added
  std::uint64_t logRow = 0;         // 1-based row of the table that ended this lap
  std::uint32_t joinedPresses = 0;  // double presses whose time this lap took in
};

// The rule applied row by row, for a table that is still being written as
// well as for one read whole. A minimum of 0 or less takes nothing out.
class DoublePressFolder {
 public:
  explicit DoublePressFolder(double minimumLap) : minimumLap_(minimumLap) {}

  static bool IsDoublePress(const LapRow& row, double minimumLap) {
    return minimumLap > 0 && row.lapTime.value < minimumLap;
  }

  // The lap that this row ends, or nothing when the row is a double press,
  // whose time then waits for the next lap.
  std::optional<FoldedLap> Add(const LapRow& row) {
    ++rows_;
    if (IsDoublePress(row, minimumLap_)) {
      ++doublePresses_;
      ++pendingPresses_;
      pendingTime_ += row.lapTime.value;
      return std::nullopt;
    }
    FoldedLap lap;
    lap.row = row;
    lap.row.lap.value -= static_cast<double>(doublePresses_);
    lap.row.lapTime.value += pendingTime_;
    lap.logRow = rows_;
    lap.joinedPresses = pendingPresses_;
    pendingTime_ = 0;
    pendingPresses_ = 0;
    return lap;
  }

  // Double presses taken out so far, also those still waiting for a lap.
  std::uint64_t DoublePresses() const { return doublePresses_; }
  // The double presses after the last lap: at the end of a table they join
  // no lap, as the race was over before a next crossing.
  std::uint32_t PendingPresses() const { return pendingPresses_; }
  double PendingTime() const { return pendingTime_; }

 private:
  double minimumLap_;
  std::uint64_t rows_ = 0;
  std::uint64_t doublePresses_ = 0;
  std::uint32_t pendingPresses_ = 0;
  double pendingTime_ = 0;
};

struct FoldedRows {
  std::vector<FoldedLap> laps;
  std::uint64_t doublePresses = 0;  // every row taken out, the trailing ones included
};

// The rows of one lane's table, the double presses taken out.
inline FoldedRows FoldDoublePresses(std::span<const LapRow> rows, double minimumLap) {
  DoublePressFolder folder(minimumLap);
  FoldedRows out;
  out.laps.reserve(rows.size());
  for (const LapRow& row : rows) {
    if (auto lap = folder.Add(row)) out.laps.push_back(*lap);
  }
  out.doublePresses = folder.DoublePresses();
  return out;
}

}  // namespace rundomat::analysis
