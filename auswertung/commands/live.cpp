// live: the race being driven as a web page for the spectators, kept up to
// date as the race programs write the logs, and the laps called out.

#include <memory>

#include "auswertung/command.hpp"
#include "auswertung/live/live_board.hpp"

namespace rundomat::auswertung {
namespace {

CommandRun SetUpLive(CLI::App& sub) {
  auto options = std::make_shared<live::LiveOptions>();
  auto callsFolder = std::make_shared<std::string>();
  sub.add_option("--port", options->port, "Port der Webseite (Vorgabe 8080; 0: ein freier)")
      ->type_name("N")
      ->check(CLI::Range(0, 65535).description(""));
  sub.add_option("--adresse", options->address,
                 "Adresse, auf der die Seite erreichbar ist (Vorgabe 127.0.0.1, nur dieser Rechner; "
                 "0.0.0.0: alle Netze)")
      ->type_name("A");
  sub.add_flag("--ansage", options->speak, "sagt jede Runde an (espeak-ng, deutsche Stimme)");
  sub.add_option("--ansage-ordner", *callsFolder,
                 "sagt die Runden an wie --ansage, aber als WAV-Dateien in ORDNER statt über den Lautsprecher")
      ->type_name("ORDNER")
      ->check(CLI::ExistingDirectory.description(""));
  return [options, callsFolder](const Invocation& call) {
    options->logs = {call.paths.lanes[0].path, call.paths.lanes[1].path};
    if (!callsFolder->empty()) options->callsFolder = *callsFolder;
    return live::RunLiveBoard(*options, call.out, call.err);
  };
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"live", "zeigt das laufende Rennen als Webseite für die Zuschauer und sagt die Runden an", SetUpLive});

}  // namespace
}  // namespace rundomat::auswertung
