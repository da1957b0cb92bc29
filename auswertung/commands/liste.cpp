// liste [--mindestrunde S] [--abend DATEI|--roh]: one line per race, oldest
// first, with both participants' laps, best and mean lap, who leads and what
// the reader must know of the race (ended early, lines skipped, double
// presses taken out, the heat of the evening it drove, corrected).

#include <memory>

#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/command.hpp"
#include "auswertung/commands/liste_output.hpp"

namespace rundomat::auswertung {
namespace {

struct ListeOptions {
  double minimumLap = 0;
  abend::EveningChoice evening;
};

CommandRun SetUpListe(CLI::App& sub) {
  auto options = std::make_shared<ListeOptions>();
  AddMinimumLapOption(sub, options->minimumLap);
  abend::AddEveningChoice(sub, options->evening);
  return [options](const Invocation& call) {
    return abend::WithCorrectedLogs(call, options->minimumLap, options->evening,
                                    [&](const LapLogs& logs, const abend::EveningCorrections& corrections) {
                                      WriteListe(logs, corrections, call.out);
                                    });
  };
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"liste", "ein Rennen je Zeile: Datum, Namen, Runden, beste und mittlere Runde, wer vorn liegt (Vorgabe)",
     SetUpListe});

}  // namespace
}  // namespace rundomat::auswertung
