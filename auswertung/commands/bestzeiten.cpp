// bestzeiten [--mindestrunde S] [--abend DATEI|--roh]: per name over both
// lanes and all races: races, laps, the best lap with its date, the best
// mean lap; sorted by best lap. A race without a lap is none driven; a double
// press is never a best; the evening's races count as corrected.

#include <memory>
#include <new>

#include "analysis/personal_bests.hpp"
#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/command.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {
namespace {

using Align = TextTable::Align;

struct BestzeitenOptions {
  double minimumLap = 0;
  abend::EveningChoice evening;
};

int RunBestzeiten(const BestzeitenOptions& options, const Invocation& call) {
  const LapLogs logs(call.paths, call.err, options.minimumLap);
  const abend::EveningCorrections corrections(logs, options.evening, options.minimumLap);
  const auto figures = [&](const analysis::Race& race, int lane) {
    const RaceRecord record = abend::SummaryOf(corrections, race);
    const LaneRecord& l = *record.lanes[static_cast<std::size_t>(lane - 1)];
    const analysis::LaneFigures logged = analysis::TableFigures(*race.lanes[static_cast<std::size_t>(lane - 1)]);
    return analysis::LaneFigures{logged.driven, l.laps, l.bestLap, l.meanLap};
  };
  analysis::PersonalBestsTally tally;
  try {
    logs.ForEachRace([&](const analysis::Race& race) { tally.Add(race, figures); });
  } catch (const std::bad_alloc&) {
    throw UnreadableLog("die Namen der Dateien passen nicht in den freien Speicher");
  }
  const auto bests = std::move(tally).Result();
  if (bests.empty()) {
    call.out << "Keine Rennen in den Dateien.\n";
    return kExitOk;
  }
  TextTable table({{"Name", Align::kLeft},
                   {"Rennen", Align::kRight},
                   {"Runden", Align::kRight},
                   {"Beste Runde", Align::kRight},
                   {"am", Align::kLeft},
                   {"in Rennen", Align::kRight},
                   {"Bestes Mittel", Align::kRight}});
  for (const auto& best : bests) {
    table.AddRow({NameText(best.name), std::to_string(best.races), CountText(best.laps), OptionalTimeText(best.bestLap),
                  best.bestLapSetUp ? best.bestLapSetUp->GermanText() : "–",
                  best.bestLap ? std::to_string(best.bestLapRace) : "–", OptionalTimeText(best.bestMean)});
  }
  table.Print(call.out);
  return kExitOk;
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"bestzeiten", "je Name über alle Rennen und beide Bahnen: beste Runde mit Datum, bestes Mittel",
     [](CLI::App& sub) -> CommandRun {
       auto options = std::make_shared<BestzeitenOptions>();
       AddMinimumLapOption(sub, options->minimumLap);
       abend::AddEveningChoice(sub, options->evening);
       return [options](const Invocation& call) {
         return abend::TellingEveningFaults(call, [&] { return RunBestzeiten(*options, call); });
       };
     }});

}  // namespace
}  // namespace rundomat::auswertung
