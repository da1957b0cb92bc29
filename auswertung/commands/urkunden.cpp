// urkunden [--vorlage DATEI.svg] -o DATEI.pdf: a diploma for every driver of
// the evening, one A4 landscape page each, in the order of the standings.

#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>

#include "auswertung/abend/evening_call.hpp"
#include "auswertung/bericht/diplomas.hpp"
#include "auswertung/command.hpp"

namespace rundomat::auswertung {
namespace {

struct UrkundenOptions {
  std::string file;
  std::string svgTemplate;  // the path
  std::string named;        // --abend
};

// Takes the text by value to lower-case its own copy, so `end` must already be in lower case:
// "Abend.PDF" matches ".pdf". The length is compared first because the subtraction would wrap for
// a text shorter than the ending.
bool EndsWith(std::string text, const std::string& end) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int RunUrkunden(const UrkundenOptions& options, const Invocation& call) {
  // Comes before the template and the evening are read, so a refused output path ends the command
  // before any other work.
  RefuseLogAsOutput("-o", options.file, call.paths);
  std::string svg;
  if (!options.svgTemplate.empty()) {
    std::ifstream in(options.svgTemplate, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that could not be opened leaves the stream failed. The directory test is separate
    // because some platforms let a stream open a directory.
    if (!in || std::filesystem::is_directory(options.svgTemplate)) {
      throw FileFault(options.svgTemplate + ": Vorlage nicht lesbar");
    }
    svg = text.str();
  }
  return abend::WithEvening(call, options.named, [&](const abend::Evening& evening, const abend::Reckoning& r) {
    // `svg` is still empty here when no template was named.
    WriteDiplomas(DiplomasOf(evening, r), svg, options.file);
    return kExitOk;
  });
}

CommandRun SetUpUrkunden(CLI::App& sub) {
  // Shared by the two option callbacks and the returned callable, so the options outlive this
  // function.
  auto options = std::make_shared<UrkundenOptions>();
  AddCheckedOption(sub, "-o,--ausgabe", "DATEI", "schreibt die Urkunden nach DATEI (.pdf)", "eine Datei auf .pdf",
                   [options](const std::string& option, const std::string& file) {
                     // The ending is checked during parsing, and the path is stored only once it
                     // has passed, so RunUrkunden does not test it again.
                     if (!EndsWith(file, ".pdf"))
                       ThrowWrongValue(option, file, "unbekannte Dateiart", "eine Datei auf .pdf");
                     options->file = file;
                   })
      ->required();
  AddCheckedOption(sub, "--vorlage", "DATEI",
                   "eine eigene Seite als SVG mit den Feldern {platz}, {name}, {titel}, {datum}, {ergebnis}, {rennen}, "
                   "{beste_runde}",
                   "eine Datei auf .svg", [options](const std::string& option, const std::string& file) {
                     if (!EndsWith(file, ".svg"))
                       ThrowWrongValue(option, file, "unbekannte Dateiart", "eine Datei auf .svg");
                     options->svgTemplate = file;
                   });
  abend::AddEveningOption(sub, options->named);
  return [options](const Invocation& call) { return RunUrkunden(*options, call); };
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"urkunden", "eine Urkunde je Fahrer des Abends (PDF, A4 quer), auch nach einer eigenen SVG-Vorlage",
     SetUpUrkunden});

}  // namespace
}  // namespace rundomat::auswertung
