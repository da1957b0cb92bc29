// bericht [--rennen N|--alle] -o DATEI.pdf|DATEI.html: the results as a
// report to print or put online. With an evening file its races, the
// standings first; without one, or with --alle, every race of the logs.

#include <algorithm>
#include <cctype>
#include <memory>

#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/bericht/counted_race.hpp"
#include "auswertung/bericht/html_report.hpp"
#include "auswertung/bericht/pdf_report.hpp"
#include "auswertung/bericht/report_content.hpp"
#include "auswertung/command.hpp"

namespace rundomat::auswertung {
namespace {

enum class ReportFormat { kPdf, kHtml };

struct BerichtOptions {
  RaceChoice race;  // none: the evening's races, or all
  bool all = false;
  std::string file;
  ReportFormat format = ReportFormat::kPdf;
  double minimumLap = 0;
  abend::EveningChoice evening;
};

std::optional<ReportFormat> FormatOf(const std::string& file) {
  std::string extension = std::filesystem::path(file).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".pdf") return ReportFormat::kPdf;
  if (extension == ".html") return ReportFormat::kHtml;
  return std::nullopt;
}

void WriteBericht(const BerichtOptions& options, const LapLogs& logs, const abend::EveningCorrections& corrections) {
  const ReportDocument document = BuildReport(corrections, CountRaces(logs, corrections, options.race, options.all));
  if (options.format == ReportFormat::kPdf) {
    WritePdfReport(document, options.file);
  } else {
    WriteHtmlReport(document, options.file);
  }
}

CommandRun SetUpBericht(CLI::App& sub) {
  auto options = std::make_shared<BerichtOptions>();
  constexpr const char* kReportFiles = "eine Datei auf .pdf oder .html";
  AddCheckedOption(sub, "-o,--ausgabe", "DATEI", "schreibt den Bericht nach DATEI (.pdf: A4 zum Drucken, .html: eine Seite)",
                   kReportFiles, [options](const std::string& option, const std::string& file) {
                     const auto format = FormatOf(file);
                     if (!format) ThrowWrongValue(option, file, "unbekannte Dateiart", kReportFiles);
                     options->file = file;
                     options->format = *format;
                   })
      ->required();
  AddRaceOption(sub, options->race, "nur das Rennen mit der Nummer N");
  auto* race = sub.get_option("--rennen");
  sub.add_flag("--alle", options->all, "alle Rennen der Dateien, auch mit einer Abenddatei")->excludes(race);
  AddMinimumLapOption(sub, options->minimumLap);
  abend::AddEveningChoice(sub, options->evening);
  return [options](const Invocation& call) {
    RefuseLogAsOutput("-o", options->file, call.paths);
    return abend::WithCorrectedLogs(call, options->minimumLap, options->evening,
                                     [&](const LapLogs& logs, const abend::EveningCorrections& corrections) {
                                       WriteBericht(*options, logs, corrections);
                                     });
  };
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"bericht", "die Ergebnisse als Bericht: PDF auf A4 oder eine HTML-Seite, mit Wertung, Runden und Diagrammen",
     SetUpBericht});

}  // namespace
}  // namespace rundomat::auswertung
