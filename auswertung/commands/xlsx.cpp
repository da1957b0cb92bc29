// xlsx [--rennen N|--alle] -o DATEI.xlsx: the results as a workbook with the
// sheets Wertung (with an evening file), Rennen, Runden and Bestzeiten.

#include <algorithm>
#include <cctype>
#include <memory>

#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/bericht/counted_race.hpp"
#include "auswertung/bericht/workbook.hpp"
#include "auswertung/command.hpp"

namespace rundomat::auswertung {
namespace {

struct XlsxOptions {
  RaceChoice race;  // none: the evening's races, or all
  bool all = false;
  std::string file;
  double minimumLap = 0;
  abend::EveningChoice evening;
};

bool IsWorkbook(const std::string& file) {
  std::string extension = std::filesystem::path(file).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".xlsx";
}

CommandRun SetUpXlsx(CLI::App& sub) {
  auto options = std::make_shared<XlsxOptions>();
  constexpr const char* kWorkbooks = "eine Datei auf .xlsx";
  AddCheckedOption(sub, "-o,--ausgabe", "DATEI", "schreibt die Arbeitsmappe nach DATEI (.xlsx)", kWorkbooks,
                   [options](const std::string& option, const std::string& file) {
                     if (!IsWorkbook(file)) ThrowWrongValue(option, file, "unbekannte Dateiart", kWorkbooks);
                     options->file = file;
                   })
      ->required();
  AddRaceOption(sub, options->race, "nur das Rennen mit der Nummer N");
  sub.add_flag("--alle", options->all, "alle Rennen der Dateien, auch mit einer Abenddatei")
      ->excludes(sub.get_option("--rennen"));
  AddMinimumLapOption(sub, options->minimumLap);
  abend::AddEveningChoice(sub, options->evening);
  return [options](const Invocation& call) {
    RefuseLogAsOutput("-o", options->file, call.paths);
    return abend::WithCorrectedLogs(call, options->minimumLap, options->evening,
                                     [&](const LapLogs& logs, const abend::EveningCorrections& corrections) {
                                       WriteWorkbook(corrections, CountRaces(logs, corrections, options->race, options->all),
                                                     options->file);
                                     });
  };
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"xlsx", "die Ergebnisse als Arbeitsmappe: Wertung, Rennen, Runden und Bestzeiten", SetUpXlsx});

}  // namespace
}  // namespace rundomat::auswertung
