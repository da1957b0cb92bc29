#pragma once
// `rundomat-auswertung live`: follows the lap logs of a folder and shows the
// race on a web page, with spoken lap calls if asked for. Runs until SIGINT
// or SIGTERM; never writes to the logs.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

namespace rundomat::auswertung::live {

struct LiveOptions {
  std::array<std::filesystem::path, 2> logs = {"f1.rnd", "f2.rnd"};
  std::string address = "127.0.0.1";
  int port = 8080;  // 0: any free port
  bool speak = false;
  // Calls go as WAV files into this folder instead of to the sound device.
  std::optional<std::filesystem::path> callsFolder;
  // The laps the race is driven over, for the laps to go on the page.
  std::optional<std::uint64_t> lapTarget;
  // A lap under this many seconds is a double press of the lap key; 0: none.
  double minimumLap = 0;
  // A club evening's part of the state, a JSON object (its heat, the next
  // one, the standings); none without an evening.
  std::function<std::string()> eveningState;
  // Said after the winner: "Nächster Lauf: Carla gegen Dieter".
  std::function<std::string()> nextHeatCall;
};

// The exit status: 0 after a signal, 1 when a folder cannot be watched, the
// calls' folder cannot be written or the address and port cannot be taken. The address of the page goes to
// `out`, problems to `err`, one line each.
int RunLiveBoard(const LiveOptions& options, std::ostream& out, std::ostream& err);

}  // namespace rundomat::auswertung::live
