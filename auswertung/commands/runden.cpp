// runden [--rennen N] [--mindestrunde S] [--abend DATEI|--roh]: every lap of
// one race side by side (commands/runden_output.hpp).

#include <memory>

#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/command.hpp"
#include "auswertung/commands/runden_output.hpp"

namespace rundomat::auswertung {
namespace {

// Filled while the command line is parsed and read when the command runs. The zero in minimumLap
// is the value WriteRunden takes as no threshold, so that the legend leaves out the "d" entry.
struct RundenOptions {
  RaceChoice race;  // none: the last
  double minimumLap = 0;
  abend::EveningChoice evening;
};

// The parser writes into these options after this function has returned, so they sit in a
// shared_ptr that the returned callable holds too. A local struct would leave the option bindings
// dangling.
CommandRun SetUpRunden(CLI::App& sub) {
  auto options = std::make_shared<RundenOptions>();
  AddRaceOption(sub, options->race, "das Rennen mit der Nummer N (Vorgabe: das letzte)");
  AddMinimumLapOption(sub, options->minimumLap);
  abend::AddEveningChoice(sub, options->evening);
  return [options](const Invocation& call) {
    return abend::WithCorrectedLogs(call, options->minimumLap, options->evening,
                                    [&](const LapLogs& logs, const abend::EveningCorrections& corrections) {
                                      // Without a selected race the command prints its one line
                                      // and returns; selected is dereferenced only after this
                                      // test.
                                      const auto selected = logs.Select(options->race);
                                      if (!selected) {
                                        call.out << "Keine Rennen in den Dateien.\n";
                                        return;
                                      }
                                      WriteRunden(logs, corrections, selected->race, options->minimumLap, call.out);
                                    });
  };
}

// The initialiser does the work: the command is registered during static initialisation, and
// nothing in this file reads the constant, hence the attribute.
[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"runden", "alle Runden eines Rennens nebeneinander, beste Runden markiert, mit dem Abstand", SetUpRunden});

}  // namespace
}  // namespace rundomat::auswertung
