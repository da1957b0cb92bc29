#pragma once
// The race being driven, as the two lap logs tell it line by line: names,
// every lap, last, best and mean lap, split, the gap, whether the tables are
// closed. A new table in a log is a new race.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/table_builder.hpp"

namespace rundomat::live {

// A lap row that has just been read.
struct CountedLap {
  int lane = 0;  // 0 or 1
  std::string name;  // UTF-8
  std::uint64_t lap = 0;
  double lapTime = 0;
  // Shorter than every lap before it in the race; never the first lap.
  bool newBest = false;
};

class LiveRace {
 public:
  // The lane's log is read again from its first line.
  void Restart(int lane);
  // One complete line of the lane's log, without its CR LF.
  std::optional<CountedLap> Line(int lane, std::string_view line);
  // The current race as JSON, the same for the page, its events and
  // /stand.json.
  std::string StateJson() const;

 private:
  struct Lane {
    analysis::TableBuilder builder{true};
    std::uint64_t lines = 0;
    std::uint64_t offset = 0;
  };
  // Whether the lane's table belongs to the race shown.
  bool InRace(int lane) const;

  std::array<Lane, 2> lanes_;
};

}  // namespace rundomat::live
