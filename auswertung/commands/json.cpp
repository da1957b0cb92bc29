// json [--rennen N] [--je-rennen] [--mindestrunde S] [--abend DATEI|--roh]:
// the laps or races as JSON (commands/json_output.hpp).

#include <memory>

#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/command.hpp"
#include "auswertung/commands/json_output.hpp"
#include "auswertung/export_options.hpp"

namespace rundomat::auswertung {
namespace {

// The evening choice sits beside the export options because it goes only to WithCorrectedLogs;
// WriteJson takes the struct as its ExportOptions base and doesn't see it.
struct JsonOptions : ExportOptions {
  abend::EveningChoice evening;
};

// The option values are filled after this function has returned, so they live in a shared_ptr that
// the returned command holds too; a local struct would be gone by then.
CommandRun SetUpJson(CLI::App& sub) {
  auto options = std::make_shared<JsonOptions>();
  AddExportOptions(sub, *options);
  abend::AddEveningChoice(sub, options->evening);
  return [options](const Invocation& call) {
    return abend::WithCorrectedLogs(call, options->minimumLap, options->evening,
                                    [&](const LapLogs& logs, const abend::EveningCorrections& corrections) {
                                      WriteJson(logs, corrections, *options, call.out);
                                    });
  };
}

[[maybe_unused]] const bool kRegistered = RegisterCommand({"json", "die Runden (oder Rennen) als JSON", SetUpJson});

}  // namespace
}  // namespace rundomat::auswertung
