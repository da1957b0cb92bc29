// bericht [--rennen N|--alle] -o DATEI.pdf|DATEI.html: the results as a
// report to print or put online. With an evening file its races, the
// standings first; without one, or with --alle, every race of the logs.

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "auswertung/bericht/html_report.hpp"
#include "auswertung/bericht/pdf_report.hpp"
#include "auswertung/bericht/report_content.hpp"
#include "auswertung/bericht/results_call.hpp"
#include "auswertung/command.hpp"

namespace rundomat::auswertung {
namespace {

// Sets up the command that writes the results as a report. The ending of the output file picks the
// format while the command line is parsed, so an unknown ending stops the call before the command
// runs. The returned routine then has WithCountedRaces supply the corrections and races, builds
// one ReportDocument from them and passes it to the PDF or the HTML writer. Options and routine
// share one BerichtOptions through a shared_ptr.
enum class ReportFormat { kPdf, kHtml };

struct BerichtOptions {
  std::string file;
  // Set together with `file` in the option's callback; as that option is required, the default
  // never decides the format of a report.
  ReportFormat format = ReportFormat::kPdf;
  CountedRacesChoice races;
};

// Only the last ending counts, in either letter case: "Abend.PDF" is a PDF, "abend.html.txt" gives
// nullopt. So does a file named just ".pdf", which has no extension for std::filesystem.
std::optional<ReportFormat> FormatOf(const std::string& file) {
  std::string extension = std::filesystem::path(file).extension().string();
  // tolower is undefined for negative values, which a plain char of an umlaut may have, hence the
  // unsigned char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".pdf") return ReportFormat::kPdf;
  if (extension == ".html") return ReportFormat::kHtml;
  return std::nullopt;
}

void WriteBericht(const BerichtOptions& options, const ReportDocument& document) {
  if (options.format == ReportFormat::kPdf) {
    WritePdfReport(document, options.file);
  } else {
    WriteHtmlReport(document, options.file);
  }
}

CommandRun SetUpBericht(CLI::App& sub) {
  auto options = std::make_shared<BerichtOptions>();
  constexpr const char* kReportFiles = "eine Datei auf .pdf oder .html";
  AddCheckedOption(sub, "-o,--ausgabe", "DATEI",
                   "schreibt den Bericht nach DATEI (.pdf: A4 zum Drucken, .html: eine Seite)", kReportFiles,
                   [options](const std::string& option, const std::string& file) {
                     const auto format = FormatOf(file);
                     if (!format) ThrowWrongValue(option, file, "unbekannte Dateiart", kReportFiles);
                     options->file = file;
                     options->format = *format;
                   })
      ->required();
  AddCountedRacesChoice(sub, options->races);
  // The copy of the shared_ptr keeps the options alive after this function returns;
  // AddCountedRacesChoice was given only a reference into them.
  return [options](const Invocation& call) {
    return WithCountedRaces(call, options->races, options->file,
                            [&](const abend::EveningCorrections& corrections, const std::vector<CountedRace>& races) {
                              WriteBericht(*options, BuildReport(corrections, races));
                            });
  };
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"bericht", "die Ergebnisse als Bericht: PDF auf A4 oder eine HTML-Seite, mit Wertung, Runden und Diagrammen",
     SetUpBericht});

}  // namespace
}  // namespace rundomat::auswertung
