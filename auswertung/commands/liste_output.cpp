/*
 * Prints the races as a text table with one row per race. Each race becomes a row of text cells
 * through one function that both passes over the logs call, so the column widths measured in the
 * first pass fit the text printed in the second. The measuring has to be finished before the
 * headings go out, as a printed line can't be widened afterwards.
 */
#include "auswertung/commands/liste_output.hpp"

#include <ostream>

#include "auswertung/records.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {
namespace {

using Align = TextTable::Align;

// Names may be 255 characters long; a line per race stays readable.
constexpr std::size_t kNameWidth = 20;

// Appends four cells in either case, so that the columns behind them stay in place when the lane
// has no record.
void AddLane(std::vector<std::string>& cells, const std::optional<LaneRecord>& lane) {
  if (!lane) {
    cells.insert(cells.end(), {"–", "", "", ""});
    return;
  }
  cells.insert(cells.end(),
               {Shortened(lane->name, kNameWidth), LoggedText({lane->laps, false, lane->lapsRounded}, true),
                OptionalTimeText(lane->bestLap), OptionalTimeText(lane->meanLap)});
}

// Gives twelve cells, one for each heading in WriteListe: number and date, four per lane, who
// leads, remarks. A column added in one place must be added in the other.
std::vector<std::string> Cells(const abend::EveningCorrections& corrections, const analysis::Race& race) {
  const RaceRecord record = abend::SummaryOf(corrections, race);
  std::vector<std::string> cells = {std::to_string(record.race), record.setUp ? record.setUp->GermanText() : "–"};
  AddLane(cells, record.lanes[0]);
  AddLane(cells, record.lanes[1]);
  if (!record.leader) {
    cells.push_back("–");
  } else {
    // The leader is recorded as a lane, not as a name; if that lane has no record, the cell falls
    // back to the lane's number.
    const auto& leader = record.lanes[analysis::IndexOf(*record.leader)];
    cells.push_back(leader ? Shortened(leader->name, kNameWidth)
                           : "Bahn " + std::to_string(analysis::NumberOf(*record.leader)));
  }
  std::string remarks = RaceRemarks(record.abgebrochen, record.skippedLines, record.doublePresses);
  const std::string evening = abend::EveningRemark(corrections, race.number);
  if (!evening.empty()) remarks += (remarks.empty() ? "" : ", ") + evening;
  cells.push_back(remarks);
  return cells;
}

}  // namespace

void WriteListe(const LapLogs& logs, const abend::EveningCorrections& corrections, std::ostream& out) {
  if (logs.RaceCount() == 0) {
    out << "Keine Rennen in den Dateien.\n";
    return;
  }
  TextTable table({{"Nr", Align::kRight},
                   {"Datum", Align::kLeft},
                   {"Bahn 1", Align::kLeft},
                   {"Runden", Align::kRight},
                   {"Beste", Align::kRight},
                   {"Mittel", Align::kRight},
                   {"Bahn 2", Align::kLeft},
                   {"Runden", Align::kRight},
                   {"Beste", Align::kRight},
                   {"Mittel", Align::kRight},
                   {"Vorn", Align::kLeft},
                   {"", Align::kLeft}});
  // The races are read twice, for the widths of the columns and to print
  // them, so that no log is too long for the memory.
  logs.ForEachRace([&](const analysis::Race& race) { table.Widen(Cells(corrections, race)); });
  table.PrintHeadings(out);
  logs.ForEachRace([&](const analysis::Race& race) { table.PrintRow(out, Cells(corrections, race)); });
}

}  // namespace rundomat::auswertung
