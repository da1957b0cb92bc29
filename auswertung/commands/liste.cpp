// liste [--mindestrunde S] [--abend DATEI|--roh]: one line per race, oldest
// first, with both participants' laps, best and mean lap, who leads and what
// the reader must know of the race (ended early, lines skipped, double
// presses taken out, the heat of the evening it drove, corrected).

#include <memory>

#include "auswertung/abend/evening_corrections.hpp"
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

struct ListeOptions {
  double minimumLap = 0;
  abend::EveningChoice evening;
};

std::vector<std::string> Cells(const abend::EveningCorrections& corrections, const analysis::Race& race) {
  const RaceRecord record = abend::SummaryOf(corrections, race);
  std::vector<std::string> cells = {std::to_string(record.race), record.setUp ? record.setUp->GermanText() : "–"};
  AddLane(cells, record.lanes[0]);
  AddLane(cells, record.lanes[1]);
  if (record.leader == 0) {
    cells.push_back("–");
  } else {
    const auto& leader = record.lanes[static_cast<std::size_t>(record.leader - 1)];
    cells.push_back(leader ? Shortened(leader->name, kNameWidth) : "Bahn " + std::to_string(record.leader));
  }
  std::string remarks = RaceRemarks(record.abgebrochen, record.skippedLines, record.doublePresses);
  const std::string evening = abend::EveningRemark(corrections, race.number);
  if (!evening.empty()) remarks += (remarks.empty() ? "" : ", ") + evening;
  cells.push_back(remarks);
  return cells;
}

int RunListe(const ListeOptions& options, const Invocation& call) {
  const LapLogs logs(call.paths, call.err, options.minimumLap);
  const abend::EveningCorrections corrections(logs, options.evening, options.minimumLap);
  if (logs.RaceCount() == 0) {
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
  // The races are read twice, for the widths of the columns and to print
  // them, so that no log is too long for the memory.
  logs.ForEachRace([&](const analysis::Race& race) { table.Widen(Cells(corrections, race)); });
  table.PrintHeadings(call.out);
  logs.ForEachRace([&](const analysis::Race& race) { table.PrintRow(call.out, Cells(corrections, race)); });
  return kExitOk;
}

CommandRun SetUpListe(CLI::App& sub) {
  auto options = std::make_shared<ListeOptions>();
  AddMinimumLapOption(sub, options->minimumLap);
  abend::AddEveningChoice(sub, options->evening);
  return [options](const Invocation& call) {
    return abend::TellingEveningFaults(call, [&] { return RunListe(*options, call); });
  };
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"liste", "ein Rennen je Zeile: Datum, Namen, Runden, beste und mittlere Runde, wer vorn liegt (Vorgabe)",
     SetUpListe});

}  // namespace
}  // namespace rundomat::auswertung
