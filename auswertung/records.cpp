#include "auswertung/records.hpp"

#include "analysis/log_file.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {

void ForEachLap(const LapLogs& logs, const std::vector<const analysis::Race*>& races,
                const std::function<void(const LapRecord&)>& onLap) {
  for (const analysis::Race* race : races) {
    for (int lane = 1; lane <= 2; ++lane) {
      const analysis::LapTable* table = race->lanes[static_cast<std::size_t>(lane - 1)];
      if (!table) continue;
      LapRecord record{race->number, race->SetUp(), lane, NameText(table->name), {}};
      analysis::LapCursor cursor(logs.Paths().lanes[static_cast<std::size_t>(lane - 1)].path, *table);
      while (const auto row = cursor.Next()) {
        record.row = *row;
        onLap(record);
      }
    }
  }
}

RaceRecord SummaryOf(const analysis::Race& race) {
  RaceRecord record;
  record.race = race.number;
  record.setUp = race.SetUp();
  record.leader = race.Leader();
  record.abgebrochen = race.Abgebrochen();
  for (std::size_t lane = 0; lane < 2; ++lane) {
    const analysis::LapTable* table = race.lanes[lane];
    if (!table) continue;
    record.lanes[lane] = LaneRecord{NameText(table->name), table->LapsDriven(), table->standings.lapsRounded,
                                    table->BestLap(), table->MeanLap(), !table->closed};
  }
  return record;
}

}  // namespace rundomat::auswertung
