#pragma once
// A race as the evening counts it: the race director's corrections and the
// minimum lap applied to the rows of the logs, and `dauer` with the part of
// the lap under way. The logs stay as they are; this is rebuilt each time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "auswertung/abend/evening.hpp"
#include "auswertung/abend/race_laps.hpp"

namespace rundomat::auswertung::abend {

struct CorrectedLap {
  std::uint64_t number = 0;  // after the corrections, from 1
  double time = 0;
  double split = 0;
  std::uint64_t logLap = 0;         // the log's lap number of the row that ended it
  bool estimated = false;           // one half of a lap split by `nachtragen`: never a best lap
  bool joined = false;              // took in the time of struck laps before it
  std::uint32_t doublePresses = 0;  // of those, rows under the minimum lap
};

// One correction as it touched a participant or a race, for the lists.
struct CorrectionNote {
  std::size_t race = 0;
  std::optional<analysis::Lane> lane;  // none: the whole race
  std::string text;                    // "Runde 5 gestrichen (Doppelzählung)"
};

struct CorrectedLane {
  bool present = false;
  std::string name;  // UTF-8
  std::vector<CorrectedLap> laps;
  double penaltySeconds = 0;
  std::uint64_t penaltyLaps = 0;
  bool disqualified = false;
  std::size_t countedLaps = 0;  // whole laps within `dauer` (all without it)
  double result = 0;            // laps for the standings: the counted ones, the part under way, less penalty laps
  double raceTime = 0;          // split of the last counted lap, penalty seconds added
  std::optional<double> bestLap;
  std::uint64_t bestLapNumber = 0;
  double lapTimeSum = 0;  // of the counted laps, for the evening's mean
  std::vector<CorrectionNote> notes;

  // A correction touched the lane beyond its laps: a penalty, disqualified.
  bool Penalised() const { return penaltySeconds > 0 || penaltyLaps > 0 || disqualified; }
};

struct CorrectedRace {
  std::size_t number = 0;
  std::optional<analysis::LocalDateTime> setUp;
  bool closed = false;
  bool invalid = false;  // ungueltig
  std::array<CorrectedLane, 2> lanes;
  std::vector<CorrectionNote> notes;  // those of the whole race
  analysis::Lane programWinner = analysis::Lane::kTwo;
  std::array<double, 2> loggedLaps{};  // the logs' last lap numbers
  bool hadLaps = false;                // the logs hold a lap of either lane

  const CorrectedLane& Of(analysis::Lane lane) const { return lanes[analysis::IndexOf(lane)]; }
  // Nobody for a draw: a disqualified lane loses; then more laps; equal
  // laps the one who finished that lap first.
  std::optional<analysis::Lane> Winner() const;
  // The lane drove the race's best lap; both lanes do when they drove it alike.
  bool HoldsBestLap(analysis::Lane lane) const;
  // Any correction of the race or of one of its lanes, the minimum lap's included.
  bool Corrected() const;
};

// The corrections of the race from the evening; a correction that does not
// fit the race (a name it lacks, a lap it does not have) is an
// EveningFileError at its place in the file.
CorrectedRace CorrectRace(const Evening& evening, const RaceLaps& race);

// The lane of the race a correction means; EveningFileError when none.
analysis::Lane LaneOf(const Evening& evening, const Correction& correction, const RaceLaps& race);

}  // namespace rundomat::auswertung::abend
