/*
 * Reads the races once and prints two tables from them. Each race goes to a PersonalBestsTally for
 * the upper table and, if it has rows, through CountRace to a DriverTally for the lower one. The
 * lower table is then sorted into the order of names in the upper one. Without a result in the
 * first tally a single sentence is printed instead of both tables.
 */
#include "auswertung/commands/bestzeiten_output.hpp"

#include <algorithm>
#include <new>
#include <ostream>

#include "analysis/personal_bests.hpp"
#include "auswertung/bericht/counted_race.hpp"
#include "auswertung/bericht/statistics_text.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {
namespace {

using Align = TextTable::Align;

// Per name what each lane gave, and how even the laps were over all races.
void PrintLanes(const std::vector<DriverLanes>& drivers, std::ostream& out) {
  // Names can be known although no race had a row; the heading is then left out with the table.
  if (drivers.empty()) return;
  out << "\nJe Bahn und Gleichmäßigkeit:\n";
  TextTable table({{"Name", Align::kLeft},
                   {"Beste Bahn 1", Align::kRight},
                   {"Mittel Bahn 1", Align::kRight},
                   {"Beste Bahn 2", Align::kRight},
                   {"Mittel Bahn 2", Align::kRight},
                   {"Median", Align::kRight},
                   {"Gleichmäßigkeit", Align::kRight},
                   {"über Runden", Align::kRight},
                   {"Drei am Stück", Align::kRight},
                   {"in Rennen", Align::kRight},
                   {"Schnitt drei beste", Align::kRight}});
  for (const DriverLanes& d : drivers) {
    const auto& s = d.overall;
    table.AddRow({d.name, OptionalTimeText(d.lanes[0].best), OptionalTimeText(d.lanes[0].Mean()),
                  OptionalTimeText(d.lanes[1].best), OptionalTimeText(d.lanes[1].Mean()), OptionalTimeText(s.median),
                  OptionalTimeText(s.spread), std::to_string(s.laps), OptionalTimeText(s.bestThreeInARow),
                  s.bestThreeInARow ? std::to_string(d.bestThreeRace) : "–", OptionalTimeText(s.meanOfThreeBest)});
  }
  table.Print(out);
  out << kStatisticsOverShort << '\n';
}

}  // namespace

void WriteBestzeiten(const LapLogs& logs, const abend::EveningCorrections& corrections, std::ostream& out) {
  // Laps, best and mean come from the corrected summary, while `driven` is taken from the table as
  // logged. The race must have the lane asked for, as both dereferences rely on it.
  const auto figures = [&](const analysis::Race& race, analysis::Lane lane) {
    const RaceRecord record = abend::SummaryOf(corrections, race);
    const LaneRecord& l = *record.lanes[analysis::IndexOf(lane)];
    const analysis::LaneFigures logged = analysis::TableFigures(*race.Table(lane));
    return analysis::LaneFigures{logged.driven, l.laps, l.bestLap, l.meanLap};
  };
  analysis::PersonalBestsTally tally;
  DriverTally lanes(false);  // names as the table above has them: in their letter case
  // Both tallies grow with the number of different names, so running out of memory is told as a
  // fault of the files.
  try {
    logs.ForEachRace([&](const analysis::Race& race) {
      tally.Add(race, figures);
      // A race without a row drove nothing: its rows need no second reading.
      const bool rows = std::any_of(race.lanes.begin(), race.lanes.end(),
                                    [](const analysis::LapTable* t) { return t && t->standings.rows > 0; });
      // CountRace is given the logs again besides the race, which is the second reading spared
      // here.
      if (rows) lanes.Add(CountRace(logs, corrections, race));
    });
  } catch (const std::bad_alloc&) {
    throw FileFault("die Namen der Dateien passen nicht in den freien Speicher");
  }
  // Result() is called on an rvalue: the tally is given up and must not be used afterwards.
  const auto bests = std::move(tally).Result();
  if (bests.empty()) {
    out << "Keine Rennen in den Dateien.\n";
    return;
  }
  TextTable table({{"Name", Align::kLeft},
                   {"Rennen", Align::kRight},
                   {"Runden", Align::kRight},
                   {"Beste Runde", Align::kRight},
                   {"am", Align::kLeft},
                   {"in Rennen", Align::kRight},
                   {"Bestes Mittel", Align::kRight}});
  for (const auto& best : bests) {
    // Date and race number belong to the best lap; a name without one gets dashes.
    table.AddRow({NameText(best.name), std::to_string(best.races), CountText(best.laps), OptionalTimeText(best.bestLap),
                  best.bestLapSetUp ? best.bestLapSetUp->GermanText() : "–",
                  best.bestLap ? std::to_string(best.bestLapRace) : "–", OptionalTimeText(best.bestMean)});
  }
  table.Print(out);
  // In the order of the table above.
  std::vector<DriverLanes> drivers = lanes.Result();
  // The position of a name in the upper table, compared in the form NameText prints. A name not
  // found there gets bests.size(): with two names above, it ranks 2, behind 0 and 1.
  const auto rank = [&](const DriverLanes& d) {
    return std::find_if(bests.begin(), bests.end(), [&](const auto& b) { return NameText(b.name) == d.name; }) -
           bests.begin();
  };
  // Stable, so names of equal rank keep the order DriverTally gave them.
  std::stable_sort(drivers.begin(), drivers.end(),
                   [&](const DriverLanes& a, const DriverLanes& b) { return rank(a) < rank(b); });
  PrintLanes(drivers, out);
}

}  // namespace rundomat::auswertung
