// csv [--rennen N] [--je-rennen] [--mindestrunde S] [--semikolon]
// [--abend DATEI|--roh]: the laps or races as CSV (commands/csv_output.hpp).

#include <memory>

#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/command.hpp"
#include "auswertung/commands/csv_output.hpp"
#include "auswertung/export_options.hpp"

namespace rundomat::auswertung {
namespace {

// Registers the CSV command and passes its options on to WriteCsv. As CsvOptions derives from
// ExportOptions, the same object serves AddExportOptions during set-up and WriteCsv during the
// run. The minimum lap is used twice: WithCorrectedLogs gets it together with the choice of
// evening, and WriteCsv sees it again through the options. The returned routine holds the
// shared_ptr that keeps all of this alive.
struct CsvOptions : ExportOptions {
  bool semicolon = false;
  abend::EveningChoice evening;
};

CommandRun SetUpCsv(CLI::App& sub) {
  auto options = std::make_shared<CsvOptions>();
  AddExportOptions(sub, *options);
  sub.add_flag("--semikolon", options->semicolon, "trennt mit \";\" und schreibt ein Dezimalkomma");
  abend::AddEveningChoice(sub, options->evening);
  return [options](const Invocation& call) {
    return abend::WithCorrectedLogs(call, options->minimumLap, options->evening,
                                    [&](const LapLogs& logs, const abend::EveningCorrections& corrections) {
                                      WriteCsv(logs, corrections, *options, options->semicolon, call.out);
                                    });
  };
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"csv", "die Runden (oder Rennen) als CSV für Tabellenkalkulationen", SetUpCsv});

}  // namespace
}  // namespace rundomat::auswertung
