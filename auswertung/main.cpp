// rundomat-auswertung [OPTIONEN] [BEFEHL] [ORDNER]: reads the lap logs f1.rnd
// and f2.rnd and shows them as lists, spreadsheets and records. It opens the
// logs read-only and never writes them.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/log_file.hpp"
#include "auswertung/command.hpp"
#include "auswertung/lap_logs.hpp"

namespace rundomat::auswertung {
namespace {

constexpr const char* kProgram = "rundomat-auswertung";
constexpr const char* kDefaultCommand = "liste";

// The program's usage line names the command before the folder, as it is
// called; CLI11 would put its positional first.
class Formatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string name) const override {
    if (app->get_parent() != nullptr) return CLI::Formatter::make_usage(app, std::move(name));
    return get_label("Usage") + ": " + name + " [OPTIONEN] [BEFEHL] [ORDNER]\n";
  }
};

void GermanLabels(CLI::App& app) {
  const auto formatter = std::make_shared<Formatter>();
  app.formatter(formatter);
  formatter->label("Usage", "Aufruf");
  formatter->label("OPTIONS", "OPTIONEN");
  formatter->label("SUBCOMMAND", "BEFEHL");
  formatter->label("SUBCOMMANDS", "BEFEHLE");
  formatter->label("Positionals", "Argumente");
  formatter->label("Options", "Optionen");
  formatter->label("Subcommands", "Befehle");
  formatter->label("REQUIRED", "(nötig)");
  formatter->column_width(24);
  app.option_defaults()->group("Optionen");
}

constexpr const char* kFolderAllowed = "ein Ordner mit f1.rnd und f2.rnd";

// Where the logs are read from. The program and each command take them, so
// that every command's help names them; given on both, they are repeated.
struct Sources {
  std::string folder;
  std::string f1;
  std::string f2;
};

void AddSources(CLI::App& app, Sources& sources) {
  AddTextOption(app, "--f1", sources.f1, "PFAD", "liest Bahn 1 aus PFAD statt aus ORDNER/f1.rnd", kFilePathAllowed);
  AddTextOption(app, "--f2", sources.f2, "PFAD", "liest Bahn 2 aus PFAD statt aus ORDNER/f2.rnd", kFilePathAllowed);
  AddTextOption(app, "ORDNER", sources.folder, "", "Ordner mit f1.rnd und f2.rnd (Vorgabe: der aktuelle Ordner)",
                kFolderAllowed);
}

std::string Joined(const std::string& option, const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return a.empty() ? b : a;
  throw WrongCall(option + " »" + a + "« »" + b + "«: mehrfach angegeben (erlaubt: einmal)");
}

// Two folders are told in the order of the call: "liste a b" gives the
// command the first and the program, by fallthrough, the second.
Sources Joined(const Sources& program, const Sources& command, bool commandFirst) {
  const std::string folder = commandFirst ? Joined("ORDNER", command.folder, program.folder)
                                          : Joined("ORDNER", program.folder, command.folder);
  return {folder, Joined("--f1", program.f1, command.f1), Joined("--f2", program.f2, command.f2)};
}

// Edits between two words, a swap of neighbours counting as one (lsite → liste).
std::size_t Distance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

std::string CommandNames() {
  std::string names;
  for (const Command* command : RegisteredCommands()) names += (names.empty() ? "" : ", ") + command->name;
  return names;
}

// A word without a command before it that names no folder was meant as a
// command: told with the nearest one, not as a folder without logs.
void CheckNotAMistypedCommand(const std::string& word) {
  std::error_code ignored;
  if (word.empty() || word.find('/') != std::string::npos || std::filesystem::exists(word, ignored)) return;
  const Command* nearest = nullptr;
  std::size_t best = 3;  // more edits than two make another word
  for (const Command* command : RegisteredCommands()) {
    const std::size_t distance = Distance(word, command->name);
    if (distance < best) {
      best = distance;
      nearest = command;
    }
  }
  if (best == 0) return;  // a command's name after "--" is meant as a folder
  if (nearest) throw WrongCall("unbekannter Befehl »" + word + "« – meinten Sie »" + nearest->name + "«?");
  throw WrongCall("»" + word + "« ist weder ein Befehl noch ein Ordner (Befehle: " + CommandNames() + ")");
}

std::string OptionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* level = &app; level; level = level->get_parent()) {
    for (const CLI::Option* option : level->get_options()) {
      if (!option->get_lnames().empty() && option != level->get_help_ptr() && option != level->get_version_ptr()) {
        names.push_back(option->get_name());
      }
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The command the call chose, or the program itself.
const CLI::App& Chosen(const CLI::App& app) {
  const auto chosen = app.get_subcommands();
  return chosen.empty() ? app : *chosen.front();
}

// CLI11's own messages are English; the program speaks German and names
// what was wrong.
std::string WrongCallText(const CLI::App& app, const CLI::ParseError& e) {
  const CLI::App& level = Chosen(app);
  const std::string what = e.what();
  const std::string name = what.substr(0, what.find(':'));
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) {
    const std::vector<std::string> extra = app.remaining(true);
    const std::string first = extra.empty() ? "" : extra.front();
    if (first.size() > 1 && first[0] == '-') {
      return "unbekannte Option »" + first + "« (erlaubt bei " + level.get_name() + ": " + OptionNames(level) + ")";
    }
    return "unerwartetes Argument »" + first + "«";
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
    if (what.find("At Most") != std::string::npos) return name + ": mehrfach angegeben (erlaubt: einmal)";
    const CLI::Option* option = level.get_option_no_throw(name);
    const std::string value = option ? option->get_type_name() : "";
    return name + ": der Wert " + value + (value.empty() ? "" : " ") + "fehlt";
  }
  if (dynamic_cast<const CLI::RequiredError*>(&e)) {
    for (const CLI::Option* option : level.get_options()) {
      if (option->get_required() && option->count() == 0) {
        const std::string names = option->get_name(false, true);
        return level.get_name() + " braucht " + names.substr(0, names.find(',')) + " " + option->get_type_name();
      }
    }
    return "eine nötige Angabe fehlt";
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&e)) {
    const std::size_t excludes = what.find(" excludes ");
    return what.substr(0, excludes) + " und " + what.substr(excludes + 10) + ": nur eines von beiden";
  }
  if (dynamic_cast<const CLI::ConversionError*>(&e) || dynamic_cast<const CLI::ValidationError*>(&e)) {
    return "ungültiger Wert: " + what;  // a flag given a value, "--semikolon=ja"; options are checked by command.hpp
  }
  return "ungültiger Aufruf";
}

// Help and version go to stdout too; one that cannot be written is a failure.
int Written(int status) {
  std::cout.flush();
  if (!std::cout) {
    std::cerr << kProgram << ": die Ausgabe lässt sich nicht schreiben\n";
    return kExitUnreadable;
  }
  return status;
}

// "--name=" is an empty value as "--name ''" is; CLI11 would take it for
// an option without one.
std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> out;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") options = false;
    if (options && argument.size() > 3 && argument.starts_with("--") && argument.back() == '=') {
      out.push_back(argument.substr(0, argument.size() - 1));
      out.emplace_back();
    } else {
      out.push_back(argument);
    }
  }
  return out;
}

int Run(int argc, char** argv) {
  CLI::App app(
      "Liest die Rundenprotokolle f1.rnd und f2.rnd der Rennprogramme und zeigt sie als Listen, "
      "Tabellen, Bestzeiten und Diagramme, auch live für die Zuschauer. Die Dateien werden nur "
      "gelesen.",
      kProgram);
  GermanLabels(app);
  app.set_help_flag("-h,--help", "zeigt diese Hilfe");
  app.set_version_flag("--version", std::string(kProgram) + " " + RUNDOMAT_VERSION, "zeigt die Version");
  Sources programSources;  // ORDNER before the command, or without one
  AddSources(app, programSources);
  app.require_subcommand(0, 1);
  app.footer("Ohne BEFEHL: liste. Hilfe zu einem Befehl: rundomat-auswertung BEFEHL --help");

  std::map<std::string, CommandRun> runs;
  Sources commandSources;  // after the command
  for (const Command* command : RegisteredCommands()) {
    CLI::App* sub = app.add_subcommand(command->name, command->summary)->group("Befehle");
    sub->footer("");
    sub->set_help_flag("-h,--help", "zeigt diese Hilfe");
    AddSources(*sub, commandSources);
    sub->fallthrough();
    runs[command->name] = command->setUp(*sub);
  }

  const std::vector<std::string> arguments = Arguments(argc, argv);
  try {
    std::vector<std::string> backwards(arguments.rbegin(), arguments.rend());  // CLI11 takes them from the back
    app.parse(backwards);
  } catch (const CLI::Success& e) {
    return Written(app.exit(e));
  } catch (const CLI::ParseError& e) {
    // "lsite ten": the first word was meant as a command, the rest as its arguments.
    if (dynamic_cast<const CLI::ExtrasError*>(&e) && app.get_subcommands().empty() && !arguments.empty() &&
        arguments.front() == programSources.folder) {
      CheckNotAMistypedCommand(programSources.folder);
    }
    std::cerr << kProgram << ": " << WrongCallText(app, e) << " (" << kProgram
              << (Chosen(app).get_parent() ? " " + Chosen(app).get_name() : "") << " --help zeigt die Aufrufe)\n";
    return kExitWrongCall;
  }
  CheckNoFlagRepeated(app);
  const auto chosen = app.get_subcommands();
  if (chosen.empty()) CheckNotAMistypedCommand(programSources.folder);
  const auto at = [&](const std::string& word) { return std::find(arguments.begin(), arguments.end(), word); };
  const bool commandFirst = !chosen.empty() && at(chosen.front()->get_name()) < at(programSources.folder);
  const Sources sources = Joined(programSources, commandSources, commandFirst);
  const std::string name = chosen.empty() ? kDefaultCommand : chosen.front()->get_name();
  const Invocation invocation{ResolvePaths(sources.folder, sources.f1, sources.f2), std::cout, std::cerr};
  if (!chosen.empty()) CheckRaceOption(*chosen.front(), invocation.paths, invocation.err);
  return Written(runs.at(name)(invocation));
}

}  // namespace
}  // namespace rundomat::auswertung

int main(int argc, char** argv) {
  using namespace rundomat::auswertung;
  std::ios::sync_with_stdio(false);
  try {
    return Run(argc, argv);
  } catch (const FileFault& e) {
    std::cerr << kProgram << ": " << e.what() << '\n';
    return kExitUnreadable;
  } catch (const WrongCall& e) {
    std::cerr << kProgram << ": " << e.what() << '\n';
    return kExitWrongCall;
  } catch (const rundomat::analysis::LogFileError& e) {
    // A file that was readable when it was indexed and is gone when its rows
    // are read again.
    std::cerr << kProgram << ": " << e.what() << '\n';
    return kExitUnreadable;
  }
}
