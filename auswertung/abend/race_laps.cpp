/*
 * Reads a race's two tables into memory, row by row, and takes the laps and the winner the race
 * program named from the last row of each lane.
 */
#include "auswertung/abend/race_laps.hpp"

#include "analysis/log_file.hpp"

namespace rundomat::auswertung::abend {

double RaceLaps::LoggedLaps(analysis::Lane lane) const {
  const auto& rows = Of(lane).rows;
  return rows.empty() ? 0 : rows.back().lap.value;
}

analysis::Lane RaceLaps::ProgramWinner() const {
  // Only a strictly higher count gives lane 1 the race: 20:20 goes to lane 2, and so does 0:0
  // without rows.
  return LoggedLaps(analysis::Lane::kOne) > LoggedLaps(analysis::Lane::kTwo) ? analysis::Lane::kOne
                                                                             : analysis::Lane::kTwo;
}

RaceLaps LoadRace(const analysis::Race& race, const std::array<std::filesystem::path, 2>& files) {
  RaceLaps out;
  out.number = race.number;
  out.setUp = race.SetUp();
  out.closed = !race.Abgebrochen();
  for (std::size_t lane = 0; lane < 2; ++lane) {
    const analysis::LapTable* table = race.lanes[lane];
    // A lane without a table stays absent.
    if (!table) continue;
    out.lanes[lane].present = true;
    out.lanes[lane].name = table->name;
    analysis::LapCursor cursor(files[lane], *table);
    while (const auto row = cursor.Next()) out.lanes[lane].rows.push_back(*row);
  }
  return out;
}

}  // namespace rundomat::auswertung::abend
