#pragma once
// The race being driven, as the two lap logs tell it line by line: its
// number among the races of the logs, names, every lap, last, best and mean
// lap, split, the gap, the race clock, the laps to go, the winner once the
// tables are closed, and the race before it. A new table in a log is a new
// race.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/double_presses.hpp"
#include "analysis/line_splitter.hpp"
#include "analysis/races.hpp"
#include "analysis/table_builder.hpp"

namespace rundomat::auswertung::live {

// A lap row that has just been read.
struct CountedLap {
  analysis::Lane lane = analysis::Lane::kOne;
  std::string name;  // UTF-8
  std::uint64_t lap = 0;
  double lapTime = 0;
  // Shorter than every lap before it in the race, on either lane; never the
  // race's first lap.
  bool newBest = false;
};

// The race was decided by this line: a lane reached the lap target, or
// (without a target reached) the race's tables were closed, the last of them
// whatever the other log went on with meanwhile.
struct RaceEnd {
  std::optional<analysis::Lane> winnerLane;  // none for a race without a lap
  std::string winner;                        // UTF-8
};

// What one line of a log brought.
struct LineNews {
  std::optional<CountedLap> lap;
  std::optional<RaceEnd> end;
};

class LiveRace {
 public:
  // Milliseconds since 1970 on the clock the page reads too.
  using Clock = std::function<std::int64_t()>;
  // `lapTarget`: the laps the race is driven over, when known. A lap under
  // `minimumLap` seconds is a double press: its time joins the next lap.
  explicit LiveRace(std::optional<std::uint64_t> lapTarget = std::nullopt, double minimumLap = 0,
                    Clock clock = SystemClock);

  // The lane's log is read again from its first line.
  void Restart(analysis::Lane lane);
  // The next line of the lane's log, as the reader's splitter cut it.
  LineNews Line(analysis::Lane lane, const analysis::FedLine& line);
  // The current race as JSON, the same for the page, its events and
  // /stand.json. Times in it are rounded to the log's thousandths.
  std::string StateJson() const;

  static std::int64_t SystemClock();

 private:
  struct LaneState {
    analysis::TableBuilder builder{false};
    analysis::DoublePressFolder folder{0};
    // The current table as counted: its laps with the double presses taken
    // out, and the standings of those.
    std::optional<analysis::LapTable> counted;
    // The places in `counted`'s laps, from 1, of those that took in a double press.
    std::vector<std::uint64_t> joinedLaps;
    // The tables before the current one as counted, without their laps.
    std::vector<analysis::LapTable> earlier;
    // The race's start on the clock as the laps read so far place it.
    std::optional<std::int64_t> start;
  };
  struct Overview {
    std::uint64_t number = 0;       // 0 before the first table
    std::string previous = "null";  // the race before, as JSON
  };
  // Takes the read table's title, date and summary into the counted one.
  void KeepCounted(LaneState& lane) const;
  // Whether the lane's table belongs to the race shown.
  bool InRace(analysis::Lane lane) const;
  // The tables of the race shown.
  analysis::Race Shown() const;
  bool Finished() const;
  // A lane of the race has reached the lap target: the race program has
  // ended it, the winner is known before the tables close.
  bool TargetReached() const;
  // The race of the lane's table was told decided at its lap target.
  bool ToldAtTarget(analysis::Lane lane) const;
  // The end of the race of the lane's table, just closed: nothing while the
  // other lane's table of that race is still open.
  std::optional<RaceEnd> EndOf(analysis::Lane lane) const;
  std::optional<double> RaceBest() const;
  const Overview& Races() const;
  LaneState& Of(analysis::Lane lane) { return lanes_[analysis::IndexOf(lane)]; }
  const LaneState& Of(analysis::Lane lane) const { return lanes_[analysis::IndexOf(lane)]; }
  // The lane's current table, if it has one.
  const analysis::LapTable* Counted(analysis::Lane lane) const;

  std::optional<std::uint64_t> lapTarget_;
  double minimumLap_;
  Clock clock_;
  std::array<LaneState, 2> lanes_;
  // The race last told decided at its lap target, by the place of its
  // tables in the logs (race N is table N of each): their closing later
  // tells nothing new.
  std::optional<std::size_t> toldTable_;
  // The races' numbering changes only with a new table, so it is kept.
  mutable std::optional<Overview> overview_;
};

}  // namespace rundomat::auswertung::live
