// bestzeiten [--mindestrunde S]: per name over both lanes and all races:
// races, laps, the best lap with its date, the best mean lap; sorted by best
// lap. A race without a lap is none driven; a double press is never a best.

#include <memory>
#include <new>

#include "analysis/personal_bests.hpp"
#include "auswertung/command.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {
namespace {

using Align = TextTable::Align;

int RunBestzeiten(double minimumLap, const Invocation& call) {
  analysis::PersonalBestsTally tally;
  try {
    const LapLogs logs(call.paths, call.err, minimumLap, [&tally](const analysis::Race& race) { tally.Add(race); });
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
       auto minimumLap = std::make_shared<double>(0);
       AddMinimumLapOption(sub, *minimumLap);
       return [minimumLap](const Invocation& call) { return RunBestzeiten(*minimumLap, call); };
     }});

}  // namespace
}  // namespace rundomat::auswertung
