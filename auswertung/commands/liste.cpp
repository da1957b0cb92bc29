// liste: one line per race, oldest first, with both participants' laps,
// best and mean lap and who leads.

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

int RunListe(const Invocation& call) {
  const LapLogs logs(call.paths, call.err);
  if (logs.Races().empty()) {
    call.out << "Keine Rennen in den Dateien.\n";
    return kExitOk;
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
  for (const auto& race : logs.Races()) {
    const RaceRecord record = SummaryOf(race);
    std::vector<std::string> cells = {std::to_string(record.race), record.setUp ? record.setUp->GermanText() : "–"};
    AddLane(cells, record.lanes[0]);
    AddLane(cells, record.lanes[1]);
    const auto& leader = record.lanes[static_cast<std::size_t>(record.leader - 1)];
    cells.push_back(leader ? Shortened(leader->name, kNameWidth) : "Bahn " + std::to_string(record.leader));
    cells.push_back(record.abgebrochen ? "abgebrochen" : "");
    table.AddRow(std::move(cells));
  }
  table.Print(call.out);
  return kExitOk;
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"liste", "ein Rennen je Zeile: Datum, Namen, Runden, beste und mittlere Runde, wer vorn liegt (Vorgabe)",
     [](CLI::App&) -> CommandRun { return RunListe; }});

}  // namespace
}  // namespace rundomat::auswertung
