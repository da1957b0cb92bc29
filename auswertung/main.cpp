// rundomat-auswertung [OPTIONEN] [BEFEHL] [ORDNER]: reads the lap logs f1.rnd
// and f2.rnd and shows them as lists, spreadsheets and records. It opens the
// logs read-only and never writes them.

#include <CLI/CLI.hpp>

#include <iostream>
#include <map>
#include <memory>
#include <string>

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

// CLI11's own messages are English; the program speaks German.
std::string WrongCallText(const CLI::ParseError& e) {
  const std::string what = e.what();
  const std::size_t colon = what.find(':');
  const std::string detail = colon == std::string::npos ? "" : what.substr(colon + 1);
  if (dynamic_cast<const CLI::ExtrasError*>(&e)) return "unerwartetes Argument:" + detail;
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) return "einer Option fehlt ihr Wert";
  if (dynamic_cast<const CLI::ConversionError*>(&e) || dynamic_cast<const CLI::ValidationError*>(&e)) {
    return "ungültiger Wert einer Option";
  }
  if (dynamic_cast<const CLI::RequiredError*>(&e)) return "eine nötige Angabe fehlt";
  return "ungültiger Aufruf";
}

int Run(int argc, char** argv) {
  CLI::App app("Liest die Rundenprotokolle f1.rnd und f2.rnd der Rennprogramme und zeigt sie als Listen, "
               "Tabellen, Bestzeiten und Diagramme, auch live für die Zuschauer. Die Dateien werden nur "
               "gelesen.",
               kProgram);
  GermanLabels(app);
  app.set_help_flag("-h,--help", "zeigt diese Hilfe");
  app.set_version_flag("--version", std::string(kProgram) + " " + RUNDOMAT_VERSION, "zeigt die Version");
  std::string folder;     // ORDNER before the command, or without one
  std::string subFolder;  // ORDNER after the command
  std::string f1;
  std::string f2;
  app.add_option("--f1", f1, "liest Bahn 1 aus PFAD statt aus ORDNER/f1.rnd")->type_name("PFAD");
  app.add_option("--f2", f2, "liest Bahn 2 aus PFAD statt aus ORDNER/f2.rnd")->type_name("PFAD");
  const char* folderHelp = "Ordner mit f1.rnd und f2.rnd (Vorgabe: der aktuelle Ordner)";
  app.add_option("ORDNER", folder, folderHelp)->type_name("");
  app.require_subcommand(0, 1);
  app.footer("Ohne BEFEHL: liste. Hilfe zu einem Befehl: rundomat-auswertung BEFEHL --help");

  std::map<std::string, CommandRun> runs;
  for (const Command* command : RegisteredCommands()) {
    CLI::App* sub = app.add_subcommand(command->name, command->summary)->group("Befehle");
    sub->set_help_flag("-h,--help", "zeigt diese Hilfe");
    sub->add_option("ORDNER", subFolder, folderHelp)->type_name("");
    sub->fallthrough();
    runs[command->name] = command->setUp(*sub);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << kProgram << ": " << WrongCallText(e) << " (" << kProgram << " --help zeigt die Aufrufe)\n";
    return kExitWrongCall;
  }

  // A command passes what it does not know on to the program's own options,
  // so a second folder would land there.
  if (!folder.empty() && !subFolder.empty()) {
    std::cerr << kProgram << ": unerwartetes Argument: " << folder << " (" << kProgram << " --help zeigt die Aufrufe)\n";
    return kExitWrongCall;
  }
  if (folder.empty()) folder = subFolder;
  const auto chosen = app.get_subcommands();
  const std::string name = chosen.empty() ? kDefaultCommand : chosen.front()->get_name();
  const Invocation invocation{ResolvePaths(folder, f1, f2), std::cout, std::cerr};
  const int status = runs.at(name)(invocation);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << kProgram << ": die Ausgabe lässt sich nicht schreiben\n";
    return kExitUnreadable;
  }
  return status;
}

}  // namespace
}  // namespace rundomat::auswertung

int main(int argc, char** argv) {
  using namespace rundomat::auswertung;
  std::ios::sync_with_stdio(false);
  try {
    return Run(argc, argv);
  } catch (const UnreadableLog& e) {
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
