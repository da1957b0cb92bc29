// live: the race being driven as a web page for the spectators, kept up to
// date as the race programs write the logs, and the laps called out.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "auswertung/abend/evening_board.hpp"
#include "auswertung/abend/evening_call.hpp"
#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/command.hpp"
#include "auswertung/live/live_board.hpp"

namespace rundomat::auswertung {
namespace {

// The option callbacks and the returned command share their values through shared_ptr, as both run
// after this function has returned.
CommandRun SetUpLive(CLI::App& sub) {
  auto options = std::make_shared<live::LiveOptions>();
  auto callsFolder = std::make_shared<std::string>();
  AddNumberOption(sub, "--port", options->port, {0, 65535, "0 bis 65535"}, "N",
                  "Port der Webseite (Vorgabe 8080; 0: ein freier)");
  AddTextOption(sub, "--adresse", options->address, "A",
                "Adresse, auf der die Seite erreichbar ist (Vorgabe 127.0.0.1, nur dieser Rechner; "
                "0.0.0.0: alle Netze)",
                "eine Adresse dieses Rechners wie 127.0.0.1, oder 0.0.0.0 für alle Netze");
  sub.add_flag("--ansage", options->speak, "sagt jede Runde an (espeak-ng, deutsche Stimme)");
  constexpr const char* kFolder = "ein vorhandener Ordner";
  AddCheckedOption(sub, "--ansage-ordner", "ORDNER",
                   "sagt die Runden an wie --ansage, aber als WAV-Dateien in ORDNER statt über den Lautsprecher",
                   kFolder, [callsFolder](const std::string& option, const std::string& folder) {
                     // With an error code, status doesn't throw: a path whose status can't be
                     // determined comes back as not existing and gets the same message as a
                     // missing one.
                     std::error_code error;
                     const auto status = std::filesystem::status(folder, error);
                     if (!std::filesystem::exists(status)) ThrowWrongValue(option, folder, "gibt es nicht", kFolder);
                     if (!std::filesystem::is_directory(status))
                       ThrowWrongValue(option, folder, "ist kein Ordner", kFolder);
                     *callsFolder = folder;
                   });
  // 0 stands for "not given": the option takes 1 at the least, so no typed value can be mistaken
  // for it.
  auto lapTarget = std::make_shared<std::uint64_t>(0);
  AddNumberOption(sub, "--runden", *lapTarget, {1, 999999, "1 bis 999999"}, "N",
                  "die Runden, über die das Rennen geht: die Seite zeigt, wie viele noch fehlen");
  AddMinimumLapOption(sub, options->minimumLap);
  auto evening = std::make_shared<abend::EveningChoice>();
  abend::AddEveningChoice(sub, *evening);
  return [options, callsFolder, lapTarget, evening](const Invocation& call) {
    // The log paths come with the call and aren't known while the options are being set up.
    options->logs = {call.paths.lanes[0].path, call.paths.lanes[1].path};
    if (!callsFolder->empty()) options->callsFolder = *callsFolder;
    if (*lapTarget != 0) options->lapTarget = *lapTarget;
    return abend::TellingEveningFaults(call, [&] {
      const abend::EveningSource source = abend::EveningBeside(call.paths, evening->file);
      std::error_code error;
      // A file named by option goes to the board without a look at whether it exists, while the
      // default file is used only when it is there. The raw choice rules out both.
      if (!evening->raw && (!evening->file.empty() || std::filesystem::exists(source.path, error))) {
        // Both callbacks hold the board, which keeps it alive beyond this block and for as long as
        // the options keep them, so through RunLiveBoard as well.
        auto board = std::make_shared<abend::EveningBoard>(call.paths, source, call.err);
        // A target typed with --runden wins over the evening's. That is why the typed one has to
        // be in the options before this line.
        if (!options->lapTarget) options->lapTarget = board->LapTarget();
        options->eveningState = [board] { return board->StateJson(); };
        options->nextHeatCall = [board] { return board->NextHeatCall(); };
      }
      return live::RunLiveBoard(*options, call.out, call.err);
    });
  };
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"live", "zeigt das laufende Rennen als Webseite für die Zuschauer und sagt die Runden an", SetUpLive});

}  // namespace
}  // namespace rundomat::auswertung
