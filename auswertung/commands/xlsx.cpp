// xlsx [--rennen N|--alle] -o DATEI.xlsx: the results as a workbook with the
// sheets Wertung (with an evening file), Rennen, Runden and Bestzeiten.

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "auswertung/bericht/results_call.hpp"
#include "auswertung/bericht/workbook.hpp"
#include "auswertung/command.hpp"

namespace rundomat::auswertung {
namespace {

struct XlsxOptions {
  std::string file;
  CountedRacesChoice races;
};

// Compares the extension without regard to case, so "Abend.XLSX" passes. A file called just
// ".xlsx" does not, because std::filesystem takes a leading dot as part of the name and reports no
// extension.
bool IsWorkbook(const std::string& file) {
  std::string extension = std::filesystem::path(file).extension().string();
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // a plain char can hold for bytes beyond ASCII.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".xlsx";
}

CommandRun SetUpXlsx(CLI::App& sub) {
  // Parsing fills these options after this function has returned; the shared pointer keeps them
  // alive for the callable.
  auto options = std::make_shared<XlsxOptions>();
  constexpr const char* kWorkbooks = "eine Datei auf .xlsx";
  AddCheckedOption(sub, "-o,--ausgabe", "DATEI", "schreibt die Arbeitsmappe nach DATEI (.xlsx)", kWorkbooks,
                   [options](const std::string& option, const std::string& file) {
                     // Refused during parsing, before any race is read, so a stored path has the
                     // right ending.
                     if (!IsWorkbook(file)) ThrowWrongValue(option, file, "unbekannte Dateiart", kWorkbooks);
                     options->file = file;
                   })
      ->required();
  AddCountedRacesChoice(sub, options->races);
  return [options](const Invocation& call) {
    return WithCountedRaces(call, options->races, options->file,
                            [&](const abend::EveningCorrections& corrections, const std::vector<CountedRace>& races) {
                              WriteWorkbook(corrections, races, options->file);
                            });
  };
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"xlsx", "die Ergebnisse als Arbeitsmappe: Wertung, Rennen, Runden und Bestzeiten", SetUpXlsx});

}  // namespace
}  // namespace rundomat::auswertung
