/*
 * Collects the commands that register themselves before main() and checks the values typed for
 * their options. AddCheckedOption is the common path: its CLI11 callback refuses a repeated or an
 * empty value, then hands the text to the routine the caller gave, and a refusal is thrown as a
 * WrongCall. CheckRaceOption and CheckNoFlagRepeated instead read what the parser has stored, so
 * they have to run after the parse.
 */
#include "auswertung/command.hpp"

#include <algorithm>
#include <charconv>
#include <deque>
#include <filesystem>
#include <limits>
#include <memory>

namespace rundomat::auswertung {
namespace {

// Filled while the command files' registrations run, before main().
std::deque<Command>& Registry() {
  // Built on the first call, so a registration works whichever file's static objects are
  // initialised first.
  static std::deque<Command> registry;
  return registry;
}

std::string Quoted(const std::string& typed) { return "»" + typed + "«"; }

// The first of CLI11's comma-separated names, as the help shows it first.
std::string FirstName(const std::string& names) { return names.substr(0, names.find(',')); }

}  // namespace

bool RegisterCommand(Command command) {
  Registry().push_back(std::move(command));
  return true;
}

// The pointers lead into the registry itself and stay valid to the end of the program: push_back
// on a deque never moves the elements already in it.
std::vector<const Command*> RegisteredCommands() {
  std::vector<const Command*> out;
  for (const Command& c : Registry()) out.push_back(&c);
  std::sort(out.begin(), out.end(), [](const Command* a, const Command* b) { return a->name < b->name; });
  return out;
}

void ThrowWrongValue(const std::string& option, const std::string& typed, const std::string& problem,
                     const std::string& allowed) {
  throw WrongCall(option + " " + Quoted(typed) + ": " + problem + " (erlaubt: " + allowed + ")");
}

CLI::Option* AddCheckedOption(CLI::App& sub, const std::string& names, const std::string& typeName,
                              const std::string& help, const std::string& allowed, TakeValue take) {
  const std::string option = FirstName(names);
  // Every value the call gave reaches the check, so a repeat is told as such.
  const auto check = [option, allowed, take = std::move(take)](const CLI::results_t& values) {
    if (values.size() > 1) {
      std::string typed;
      for (const std::string& value : values) typed += (typed.empty() ? "" : " ") + Quoted(value);
      throw WrongCall(option + " " + typed + ": mehrfach angegeben (erlaubt: einmal)");
    }
    if (values.front().empty()) ThrowWrongValue(option, values.front(), "leer", allowed);
    take(option, values.front());
    return true;
  };
  // TakeAll keeps CLI11 from refusing or dropping repeated values itself; the callback needs them
  // all to quote them in its message.
  return sub.add_option(names, check, help)
      ->type_name(typeName)
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// The callback keeps a reference to `target` and writes to it during the parse, so the target has
// to outlive the set-up routine.
CLI::Option* AddTextOption(CLI::App& sub, const std::string& names, std::string& target, const std::string& typeName,
                           const std::string& help, const std::string& allowed) {
  return AddCheckedOption(sub, names, typeName, help, allowed,
                          [&target](const std::string&, const std::string& typed) { target = typed; });
}

namespace {

// What is wrong with a typed number, empty when `value` took it.
std::string NumberProblem(const std::string& typed, const NumberRange& range, std::uint64_t& value) {
  // all_of holds for an empty text, hence the separate test. A sign, a space or a point is refused
  // here too.
  if (typed.empty() || !std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return "keine Zahl aus den Ziffern 0 bis 9";
  }
  value = 0;
  for (const char c : typed) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since an unsigned overflow would wrap to a small, valid-looking
    // number. With a maximum of 18446744073709551615, the value 1844674407370955161 may still take
    // the digit 5 but not 6.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return "zu groß";
    value = value * 10 + digit;
  }
  if (value < range.min) return "zu klein";
  if (value > range.max) return "zu groß";
  return "";
}

constexpr const char* kRaceOption = "--rennen";
// The upper limit is that of size_t, so the cast in AddRaceOption loses nothing.
const NumberRange kRaceNumbers{1, std::numeric_limits<std::size_t>::max(), "1 bis zur Zahl der Rennen"};

}  // namespace

std::uint64_t CheckedNumber(const std::string& option, const std::string& typed, const NumberRange& range) {
  std::uint64_t value = 0;
  const std::string problem = NumberProblem(typed, range, value);
  if (!problem.empty()) ThrowWrongValue(option, typed, problem, range.allowed);
  return value;
}

double CheckedDecimal(const std::string& option, const std::string& typed, const DecimalRange& range) {
  std::string number = typed;
  const std::size_t point = number.find_first_of(".,");
  // Only the first separator becomes a point: "0,3" turns into "0.3", while "1.000,5" keeps its
  // comma and fails the form test below. from_chars reads a point whatever the locale.
  if (point != std::string::npos) number[point] = '.';
  // A lone "." would pass the form test, so at least one digit is asked for.
  const bool digits = std::any_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  const bool form = std::all_of(number.begin(), number.end(),
                                [](char c) { return (c >= '0' && c <= '9') || c == '.'; }) &&
                    std::count(number.begin(), number.end(), '.') <= 1;
  double value = 0;
  if (!digits || !form || std::from_chars(number.data(), number.data() + number.size(), value).ec != std::errc()) {
    ThrowWrongValue(option, typed, "keine Zahl wie 0,3 oder 2", range.allowed);
  }
  if (value < range.min) ThrowWrongValue(option, typed, "zu klein", range.allowed);
  if (value > range.max) ThrowWrongValue(option, typed, "zu groß", range.allowed);
  return value;
}

// A value that is no race number is told after the parse, by
// CheckRaceOption, when the logs can say how many races there are.
void AddRaceOption(CLI::App& sub, RaceChoice& race, const std::string& help) {
  AddCheckedOption(sub, kRaceOption, "N", help, kRaceNumbers.allowed,
                   [&race](const std::string&, const std::string& typed) {
                     std::uint64_t value = 0;
                     // On a problem `race` keeps its earlier value, so the command must not run
                     // before CheckRaceOption has looked at the stored text.
                     if (NumberProblem(typed, kRaceNumbers, value).empty()) race = static_cast<std::size_t>(value);
                   });
}

void CheckRaceOption(const CLI::App& sub, const LogPaths& paths, std::ostream& err) {
  const CLI::Option* option = sub.get_option_no_throw(kRaceOption);
  // A command without the race option gives nullptr here, so the check can be run for any command.
  if (option == nullptr || option->count() == 0) return;
  const std::string typed = option->results().front();
  std::uint64_t value = 0;
  const std::string problem = NumberProblem(typed, kRaceNumbers, value);
  // A well-formed number beyond the last race passes as well; the logs are opened only to word the
  // message for a malformed one.
  if (problem.empty()) return;
  const std::size_t races = LapLogs(paths, err).RaceCount();  // an unreadable log is told first
  ThrowWrongValue(kRaceOption, typed, problem,
                  races == 0 ? "keine Nummer, die Dateien enthalten kein Rennen"
                             : "Rennen 1 bis " + std::to_string(races));
}

void RefuseLogAsOutput(const std::string& option, const std::string& file, const LogPaths& logs) {
  for (const LogSource& log : logs.lanes) {
    std::error_code missing;
    // With an error code, equivalent() answers false instead of throwing when the output does not
    // exist yet, so a new file name passes.
    if (std::filesystem::equivalent(file, log.path, missing)) {
      ThrowWrongValue(option, file, "ist das Rundenprotokoll " + log.label + ", das nie geschrieben wird",
                      "eine Datei, die kein Rundenprotokoll ist");
    }
  }
}

void CheckNoFlagRepeated(const CLI::App& app) {
  for (const CLI::Option* option : app.get_options()) {
    // An expected maximum of 0 values marks a flag; options with a value have their repeats
    // refused in AddCheckedOption.
    if (option->get_expected_max() == 0 && option->count() > 1) {
      throw WrongCall(option->get_name() + ": mehrfach angegeben (erlaubt: einmal)");
    }
  }
  // Without arguments get_subcommands() gives the subcommands found in the call, so the descent
  // follows what was typed.
  for (const CLI::App* sub : app.get_subcommands()) CheckNoFlagRepeated(*sub);
}

}  // namespace rundomat::auswertung
