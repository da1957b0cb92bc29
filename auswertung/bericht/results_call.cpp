/*
 * Registers the options that fill a CountedRacesChoice and later turns that parsed choice into
 * counted races for the caller's writer.
 */
#include "auswertung/bericht/results_call.hpp"

namespace rundomat::auswertung {

void AddCountedRacesChoice(CLI::App& sub, CountedRacesChoice& choice) {
  AddRaceOption(sub, choice.race, "nur das Rennen mit der Nummer N");
  // The lookup of `--rennen` needs that option registered already, so AddRaceOption has to run
  // first.
  sub.add_flag("--alle", choice.all, "alle Rennen der Dateien, auch mit einer Abenddatei")
      ->excludes(sub.get_option("--rennen"));
  AddMinimumLapOption(sub, choice.minimumLap);
  abend::AddEveningChoice(sub, choice.evening);
}

int WithCountedRaces(
    const Invocation& call, const CountedRacesChoice& choice, const std::string& file,
    const std::function<void(const abend::EveningCorrections&, const std::vector<CountedRace>&)>& write) {
  // Checked before any log is read, so a wrong output name ends the call before `write` runs.
  RefuseLogAsOutput("-o", file, call.paths);
  return abend::WithCorrectedLogs(call, choice.minimumLap, choice.evening,
                                  [&](const LapLogs& logs, const abend::EveningCorrections& corrections) {
                                    write(corrections, CountRaces(logs, corrections, choice.race, choice.all));
                                  });
}

}  // namespace rundomat::auswertung
