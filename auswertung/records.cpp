/*
 * Flattens a race into records for output: the laps are streamed from the log rows through a
 * callback, while the summary is taken from the race and its tables without reading rows.
 */
#include "auswertung/records.hpp"

#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {

void ForEachLap(const LapLogs& logs, const analysis::Race& race, const std::function<void(const LapRecord&)>& onLap) {
  for (const analysis::Lane lane : analysis::kLanes) {
    const auto rows = logs.Rows(race, lane);
    if (!rows) continue;
    // One record serves all laps of a lane, with row and joinedPresses overwritten each time, so a
    // callback must copy what it wants to keep.
    LapRecord record{race.number, race.SetUp(), lane, NameText(race.Table(lane)->name), {}, 0};
    while (const auto lap = rows->Next()) {
      record.row = lap->row;
      record.joinedPresses = lap->joinedPresses;
      onLap(record);
    }
  }
}

RaceRecord SummaryOf(const analysis::Race& race) {
  RaceRecord record;
  record.race = race.number;
  record.setUp = race.SetUp();
  record.leader = race.Leader();
  record.abgebrochen = race.Abgebrochen();
  record.skippedLines = race.SkippedLines();
  record.doublePresses = race.DoublePresses();
  for (std::size_t lane = 0; lane < 2; ++lane) {
    const analysis::LapTable* table = race.lanes[lane];
    // Leaves the entry empty, which differs from a lane with zero laps.
    if (!table) continue;
    record.lanes[lane] = LaneRecord{NameText(table->name), table->LapsDriven(), table->standings.lapsRounded,
                                    table->BestLap(),      table->MeanLap(),    !table->closed};
  }
  return record;
}

}  // namespace rundomat::auswertung
