/*
 * Keeps a table's standings up to date row by row and chooses between the summary's figures and
 * those from the rows.
 */
#include "analysis/lap_table.hpp"

namespace rundomat::analysis {

void RowStandings::Add(const LapRow& row) {
  ++rows;
  lapsDriven = row.lap.value;
  lapsRounded = row.lap.rounded;
  lastLap = row.lapTime.value;
  splitTime = row.split.value;
  // On a tie the earlier row stays the best; `rows` is already raised, so `bestRow` is 1-based.
  if (lastLap < bestLap) {
    bestLap = lastLap;
    bestRow = rows;
  }
}

std::optional<double> LapTable::BestLap() const {
  // The race program's own best may be a double press.
  const double best = loggedBest && doublePresses == 0 ? loggedBest->value : standings.bestLap;
  if (!(best < kNoBestLap)) return std::nullopt;
  return best;
}

std::optional<double> LapTable::MeanLap() const {
  // The count is a divisor below, so zero must leave here.
  if (standings.rows == 0 || standings.lapsDriven == 0) return std::nullopt;
  if (loggedMean && doublePresses == 0) return loggedMean->value;
  return standings.splitTime / standings.lapsDriven;
}

}  // namespace rundomat::analysis
