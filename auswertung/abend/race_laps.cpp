#include "auswertung/abend/race_laps.hpp"

#include "analysis/log_file.hpp"

namespace rundomat::auswertung::abend {

double RaceLaps::LoggedLaps(int lane) const {
  const auto& rows = lanes[static_cast<std::size_t>(lane - 1)].rows;
  return rows.empty() ? 0 : rows.back().lap.value;
}

int RaceLaps::ProgramWinner() const { return LoggedLaps(1) > LoggedLaps(2) ? 1 : 2; }

RaceLaps LoadRace(const analysis::Race& race, const std::array<std::filesystem::path, 2>& files) {
  RaceLaps out;
  out.number = race.number;
  out.setUp = race.SetUp();
  out.closed = !race.Abgebrochen();
  for (std::size_t lane = 0; lane < 2; ++lane) {
    const analysis::LapTable* table = race.lanes[lane];
    if (!table) continue;
    out.lanes[lane].present = true;
    out.lanes[lane].name = table->name;
    analysis::LapCursor cursor(files[lane], *table);
    while (const auto row = cursor.Next()) out.lanes[lane].rows.push_back(*row);
  }
  return out;
}

}  // namespace rundomat::auswertung::abend
