/*
 * Pairs the tables of two lap logs into races and answers questions about a race from the tables
 * it points to. PairRaces keeps one index per log and lets NextRace decide from the next table of
 * each whether both or just one go into the race. The sums over a race count a missing table as 0.
 */
#include "analysis/races.hpp"

#include <cstdlib>

namespace rundomat::analysis {
namespace {

// Tables without a date line are taken in their order, as the lockstep says.
bool Partners(const LapTable& a, const LapTable& b) {
  if (!a.setUp || !b.setUp) return true;
  // A gap of exactly kPairingSeconds still makes a pair.
  return std::llabs(a.setUp->Seconds() - b.setUp->Seconds()) <= kPairingSeconds;
}

bool Earlier(const LapTable& a, const LapTable& b) {
  if (!a.setUp || !b.setUp) return true;
  return a.setUp->Seconds() <= b.setUp->Seconds();
}

}  // namespace

std::optional<LocalDateTime> Race::SetUp() const {
  for (const LapTable* table : lanes) {
    if (table && table->setUp) return table->setUp;
  }
  return std::nullopt;
}

bool Race::Abgebrochen() const {
  for (const LapTable* table : lanes) {
    if (table && !table->closed) return true;
  }
  return false;
}

double Race::LapsDriven(Lane lane) const {
  const LapTable* table = Table(lane);
  return table ? table->LapsDriven() : 0;
}

std::optional<Lane> Race::Leader() const {
  const double one = LapsDriven(Lane::kOne);
  const double two = LapsDriven(Lane::kTwo);
  // Written as !(x > 0) so that a NaN counts as no lap, too.
  if (!(one > 0) && !(two > 0)) return std::nullopt;
  return one > two ? Lane::kOne : Lane::kTwo;
}

std::uint64_t Race::SkippedLines() const {
  std::uint64_t lines = 0;
  for (const LapTable* table : lanes) lines += table ? table->skippedLines : 0;
  return lines;
}

std::uint64_t Race::DoublePresses() const {
  std::uint64_t presses = 0;
  for (const LapTable* table : lanes) presses += table ? table->doublePresses : 0;
  return presses;
}

RaceStep NextRace(const LapTable* next1, const LapTable* next2) {
  if (next1 && next2 && Partners(*next1, *next2)) return {true, true};
  // With set-ups at 20:00:00 and 20:10:00 the first table goes alone, and the second is compared
  // again with lane 1's next table.
  if (next1 && (!next2 || Earlier(*next1, *next2))) return {true, false};
  // While a table is left, at least one flag is set; PairRaces needs that to reach its end.
  return {false, next2 != nullptr};
}

std::vector<Race> PairRaces(const std::vector<LapTable>& lane1, const std::vector<LapTable>& lane2) {
  std::vector<Race> races;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < lane1.size() || j < lane2.size()) {
    Race race;
    race.number = races.size() + 1;
    const RaceStep step = NextRace(i < lane1.size() ? &lane1[i] : nullptr, j < lane2.size() ? &lane2[j] : nullptr);
    // An index moves on only when its table is taken.
    race.lanes = {step.lane1 ? &lane1[i++] : nullptr, step.lane2 ? &lane2[j++] : nullptr};
    races.push_back(race);
  }
  return races;
}

}  // namespace rundomat::analysis
