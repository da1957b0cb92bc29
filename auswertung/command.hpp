#pragma once
// The commands of rundomat-auswertung. Each lives in a file of its own under
// commands/ and registers itself there with one line:
//
//   const bool kRegistered = RegisterCommand({"liste", "…", SetUpListe});
//
// `setUp` adds the command's own options to its CLI11 subcommand and returns
// the routine that runs it once the command line has been parsed.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "auswertung/lap_logs.hpp"
#include "auswertung/wrong_call.hpp"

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
// WrongCall or a FileFault thrown from here ends the program with its
// status and message.
using CommandRun = std::function<int(const Invocation&)>;

struct Command {
  std::string name;
  std::string summary;  // German, one line, for --help
  std::function<CommandRun(CLI::App&)> setUp;
};

bool RegisterCommand(Command command);

// Every option takes its value as typed and is checked here rather than by
// the parser, which reads "010" as octal and "0x50" as hex, takes an empty
// value for none, and tells a repeated option as one without a value. A
// wrong value ends the call with a WrongCall that names the option, the
// value as typed and what is allowed:
//   --breite »100«: zu klein (erlaubt: 320 bis 8000)
[[noreturn]] void ThrowWrongValue(const std::string& option, const std::string& typed, const std::string& problem,
                                  const std::string& allowed);

// Takes the typed text of a checked option; throws through ThrowWrongValue.
using TakeValue = std::function<void(const std::string& option, const std::string& typed)>;

// An option of one value, not empty and given at most once; `names` as
// CLI11 takes them ("-o,--ausgabe"), messages name it by the first.
// `allowed` says what may be given, for the messages.
CLI::Option* AddCheckedOption(CLI::App& sub, const std::string& names, const std::string& typeName,
                              const std::string& help, const std::string& allowed, TakeValue take);

// What a file option takes, for the messages.
inline constexpr const char* kFilePathAllowed = "der Pfad einer Datei";

// Any text but the empty one.
CLI::Option* AddTextOption(CLI::App& sub, const std::string& names, std::string& target, const std::string& typeName,
                           const std::string& help, const std::string& allowed);

// A whole number in decimal digits (leading zeros allowed) within min..max.
struct NumberRange {
  std::uint64_t min = 0;
  std::uint64_t max = 0;
  std::string allowed;  // "320 bis 8000"
};
std::uint64_t CheckedNumber(const std::string& option, const std::string& typed, const NumberRange& range);

template <typename Number>
CLI::Option* AddNumberOption(CLI::App& sub, const std::string& names, Number& target, const NumberRange& range,
                             const std::string& typeName, const std::string& help) {
  return AddCheckedOption(sub, names, typeName, help, range.allowed,
                          [&target, range](const std::string& option, const std::string& typed) {
                            target = static_cast<Number>(CheckedNumber(option, typed, range));
                          });
}

// A number in decimal digits with at most one decimal point or comma
// ("0.3", "0,3", "2"), within min..max.
struct DecimalRange {
  double min = 0;
  double max = 0;
  std::string allowed;  // "0 bis 60 Sekunden"
};
double CheckedDecimal(const std::string& option, const std::string& typed, const DecimalRange& range);

inline CLI::Option* AddDecimalOption(CLI::App& sub, const std::string& names, double& target, const DecimalRange& range,
                                     const std::string& typeName, const std::string& help) {
  return AddCheckedOption(sub, names, typeName, help, range.allowed,
                          [&target, range](const std::string& option, const std::string& typed) {
                            target = CheckedDecimal(option, typed, range);
                          });
}

// `--rennen N`: race numbers count from 1; the logs tell how far.
void AddRaceOption(CLI::App& sub, RaceChoice& race, const std::string& help);
// A WrongCall for a `--rennen` value of `sub` that is no race number, naming
// the races the logs have; run before the command.
void CheckRaceOption(const CLI::App& sub, const LogPaths& paths, std::ostream& err);

// A file output that is one of the logs (the same file, also through a
// link) is refused: the companion never writes a log.
void RefuseLogAsOutput(const std::string& option, const std::string& file, const LogPaths& logs);

// A flag given twice is told as repeated too; flags have no callback of
// their own, so the program looks at them after the parse.
void CheckNoFlagRepeated(const CLI::App& app);

// `--mindestrunde S`: a lap shorter than S seconds is a double press of the
// lap key (analysis/double_presses.hpp); 0, the default, takes none out.
inline void AddMinimumLapOption(CLI::App& sub, double& minimumLap) {
  AddDecimalOption(sub, "--mindestrunde", minimumLap, {0, 3600, "0 bis 3600 Sekunden, etwa 0,3"}, "S",
                   "eine Runde unter S Sekunden gilt als Doppeldruck: ihre Zeit zählt zur nächsten Runde");
}

// Sorted by name, so --help lists them in the same order in every build.
std::vector<const Command*> RegisteredCommands();

}  // namespace rundomat::auswertung
