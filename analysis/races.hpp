#pragma once
// The races of a pair of lap logs. The race programs write both files in
// lockstep (a header in each at every set-up, a summary in each at every
// close), so race N is table N of f1.rnd with table N of f2.rnd; the date
// lines confirm each pair, and a table whose partner is missing is a race of
// its own with the other lane empty.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "analysis/lap_table.hpp"

namespace rundomat::analysis {

// The two headers of one set-up are read one after the other, so their
// times differ by a second or so.
inline constexpr int kPairingSeconds = 5;

// A lane of the track, numbered as the logs f1.rnd and f2.rnd and every
// output number it.
enum class Lane { kOne = 1, kTwo = 2 };
inline constexpr std::array<Lane, 2> kLanes{Lane::kOne, Lane::kTwo};
// Its place in what is kept for both lanes (Race::lanes, the logs' paths).
constexpr std::size_t IndexOf(Lane lane) { return static_cast<std::size_t>(lane) - 1; }
// Its number in texts and outputs: 1 or 2.
constexpr int NumberOf(Lane lane) { return static_cast<int>(lane); }
// The lane kept at `index` (0 or 1) of what is kept for both lanes.
constexpr Lane LaneAt(std::size_t index) { return kLanes[index]; }
constexpr Lane OtherLane(Lane lane) { return lane == Lane::kOne ? Lane::kTwo : Lane::kOne; }

struct Race {
  std::size_t number = 0;                  // 1-based, oldest first
  std::array<const LapTable*, 2> lanes{};  // participant 1 and 2; nullptr for a missing table

  const LapTable* Table(Lane lane) const { return lanes[IndexOf(lane)]; }

  // The set-up time: lane 1's date line, else lane 2's.
  std::optional<LocalDateTime> SetUp() const;
  // A table of the race ended early.
  bool Abgebrochen() const;
  // Laps driven of a lane, 0 without its table.
  double LapsDriven(Lane lane) const;
  // More laps leads; with equal laps participant 2, as the race program
  // declares its winner. Nobody for a race without a lap: nobody drove.
  std::optional<Lane> Leader() const;
  // Lines of both tables that were skipped: the race may lack rows.
  std::uint64_t SkippedLines() const;
  // Rows of both tables taken out as double presses.
  std::uint64_t DoublePresses() const;
};

// Which of the next tables of the two files make the next race: both, or
// the one set up first; nullptr for a file that has no more.
struct RaceStep {
  bool lane1 = false;
  bool lane2 = false;
};
RaceStep NextRace(const LapTable* next1, const LapTable* next2);

// Pairs the tables of the two files; the races point into both vectors,
// which must outlive them.
std::vector<Race> PairRaces(const std::vector<LapTable>& lane1, const std::vector<LapTable>& lane2);

}  // namespace rundomat::analysis
