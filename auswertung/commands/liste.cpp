// liste [--mindestrunde S]: one line per race, oldest first, with both
// participants' laps, best and mean lap, who leads and what the reader must
// know of the race (ended early, lines skipped, double presses taken out).

#include <memory>

#include "auswertung/command.hpp"
#include "auswertung/records.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {
namespace {

using Align = TextTable::Align;

// Names may be 255 characters long; a line per race stays readable.
constexpr std::size_t kNameWidth = 20;

void AddLane(std::vector<std::string>& cells, const std::optional<LaneRecord>& lane) {
  if (!lane) {
    cells.insert(cells.end(), {"–", "", "", ""});
    return;
  }
  cells.insert(cells.end(),
               {Shortened(lane->name, kNameWidth), LoggedText({lane->laps, false, lane->lapsRounded}, true), OptionalTimeText(lane->bestLap), OptionalTimeText(lane->meanLap)});
}

std::vector<std::string> Cells(const analysis::Race& race) {
  const RaceRecord record = SummaryOf(race);
  std::vector<std::string> cells = {std::to_string(record.race), record.setUp ? record.setUp->GermanText() : "–"};
  AddLane(cells, record.lanes[0]);
  AddLane(cells, record.lanes[1]);
  if (record.leader == 0) {
    cells.push_back("–");
  } else {
    const auto& leader = record.lanes[static_cast<std::size_t>(record.leader - 1)];
    cells.push_back(leader ? Shortened(leader->name, kNameWidth) : "Bahn " + std::to_string(record.leader));
  }
  cells.push_back(RaceRemarks(record.abgebrochen, record.skippedLines, record.doublePresses));
  return cells;
}

int RunListe(double minimumLap, const Invocation& call) {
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
  const LapLogs logs(call.paths, call.err, minimumLap,
                     [&table](const analysis::Race& race) { table.Widen(Cells(race)); });
  if (logs.RaceCount() == 0) {
    call.out << "Keine Rennen in den Dateien.\n";
    return kExitOk;
  }
  table.PrintHeadings(call.out);
  logs.ForEachRace([&](const analysis::Race& race) { table.PrintRow(call.out, Cells(race)); });
  return kExitOk;
}

CommandRun SetUpListe(CLI::App& sub) {
  auto minimumLap = std::make_shared<double>(0);
  AddMinimumLapOption(sub, *minimumLap);
  return [minimumLap](const Invocation& call) { return RunListe(*minimumLap, call); };
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"liste", "ein Rennen je Zeile: Datum, Namen, Runden, beste und mittlere Runde, wer vorn liegt (Vorgabe)",
     SetUpListe});

}  // namespace
}  // namespace rundomat::auswertung
