#pragma once
// The commands of rundomat-auswertung. Each lives in a file of its own under
// commands/ and registers itself there with one line:
//
//   const bool kRegistered = RegisterCommand({"liste", "…", SetUpListe});
//
// `setUp` adds the command's own options to its CLI11 subcommand and returns
// the routine that runs it once the command line has been parsed.

#include <CLI/CLI.hpp>

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "auswertung/lap_logs.hpp"

namespace rundomat::auswertung {

// Exit statuses of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitUnreadable = 1;  // a file cannot be read
inline constexpr int kExitWrongCall = 2;   // the command line is wrong

struct Invocation {
  LogPaths paths;
  std::ostream& out;
  std::ostream& err;
};

// Runs the command; returns the exit status. A LogFileError, a
// WrongCall or an UnreadableLog thrown from here ends the program with its
// status and message.
using CommandRun = std::function<int(const Invocation&)>;

struct Command {
  std::string name;
  std::string summary;  // German, one line, for --help
  std::function<CommandRun(CLI::App&)> setUp;
};

bool RegisterCommand(Command command);

// `--rennen N`: race numbers count from 1; the check adds nothing to the
// help text.
inline void AddRaceOption(CLI::App& sub, std::size_t& race, const std::string& help) {
  CLI::Validator check = CLI::PositiveNumber;
  check.description("");
  sub.add_option("--rennen", race, help)->type_name("N")->check(check);
}
// `--mindestrunde S`: a lap shorter than S seconds is a double press of the
// lap key (analysis/double_presses.hpp); 0, the default, takes none out.
inline void AddMinimumLapOption(CLI::App& sub, double& minimumLap) {
  CLI::Validator check = CLI::NonNegativeNumber;
  check.description("");
  sub.add_option("--mindestrunde", minimumLap,
                 "eine Runde unter S Sekunden gilt als Doppeldruck: ihre Zeit zählt zur nächsten Runde")
      ->type_name("S")
      ->check(check);
}
// Sorted by name, so --help lists them in the same order in every build.
std::vector<const Command*> RegisteredCommands();

// A call that is wrong beyond what the parser checks, such as a race number
// that the logs do not have.
class WrongCall : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace rundomat::auswertung
