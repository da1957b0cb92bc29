// bestzeiten [--mindestrunde S] [--abend DATEI|--roh]: the best laps per name
// (commands/bestzeiten_output.hpp).

#include <memory>

#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/command.hpp"
#include "auswertung/commands/bestzeiten_output.hpp"

namespace rundomat::auswertung {
namespace {

// Registers the command for the best laps per name and connects its options to WriteBestzeiten.
// The option helpers get references into a shared BestzeitenOptions, which the returned routine
// keeps alive until it runs. By then the parse has filled in the minimum lap and the choice of
// evening, and WithCorrectedLogs turns both into the logs and corrections that are written to the
// call's output.
struct BestzeitenOptions {
  double minimumLap = 0;
  abend::EveningChoice evening;
};

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"bestzeiten", "je Name über alle Rennen und beide Bahnen: beste Runde mit Datum, bestes Mittel",
     [](CLI::App& sub) -> CommandRun {
       auto options = std::make_shared<BestzeitenOptions>();
       AddMinimumLapOption(sub, options->minimumLap);
       abend::AddEveningChoice(sub, options->evening);
       return [options](const Invocation& call) {
         return abend::WithCorrectedLogs(call, options->minimumLap, options->evening,
                                         [&](const LapLogs& logs, const abend::EveningCorrections& corrections) {
                                           WriteBestzeiten(logs, corrections, call.out);
                                         });
       };
     }});

}  // namespace
}  // namespace rundomat::auswertung
