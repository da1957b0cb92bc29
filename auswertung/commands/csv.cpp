// csv: one record per lap (or per race) after RFC 4180: comma, decimal
// point, CR LF, fields quoted where they need it. --semikolon writes ";", a
// decimal comma and a UTF-8 byte order mark for spreadsheets with a German
// locale. A name that a spreadsheet would run as a formula is guarded. The
// evening's races come corrected, with a column `korrigiert`.

#include <memory>
#include <ostream>

#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/command.hpp"
#include "auswertung/csv_writer.hpp"
#include "auswertung/export_options.hpp"
#include "auswertung/records.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {
namespace {

struct CsvOptions : ExportOptions {
  bool semicolon = false;
  abend::EveningChoice evening;
};

std::string YesNo(bool value) { return value ? "ja" : "nein"; }

std::string DateField(const std::optional<analysis::LocalDateTime>& setUp) { return setUp ? setUp->IsoText() : ""; }

void WriteLaps(const LapLogs& logs, const abend::EveningCorrections& corrections, const CsvOptions& options,
               CsvWriter& csv) {
  const bool marked = options.minimumLap > 0;
  std::vector<Cell> heading = {"rennen", "datum", "bahn", "name", "runde", "rundenzeit", "zwischenzeit"};
  if (marked) heading.emplace_back("doppeldruecke");
  if (corrections.Active()) heading.emplace_back("korrigiert");
  csv.Row(heading);
  std::vector<Cell> fields;
  logs.ForEachCovered(options.race, [&](const analysis::Race& race) {
    abend::ForEachLap(logs, corrections, race, [&](const LapRecord& lap) {
      fields = {std::to_string(lap.race), DateField(lap.setUp), std::to_string(lap.lane), Cell(lap.name, true),
                CountText(lap.row.lap.value), csv.Time(lap.row.lapTime.value), csv.Time(lap.row.split.value)};
      if (marked) fields.emplace_back(std::to_string(lap.joinedPresses));
      if (corrections.Active()) fields.emplace_back(YesNo(lap.korrigiert));
      csv.Row(fields);
    });
  });
}

void WriteRaces(const LapLogs& logs, const abend::EveningCorrections& corrections, const CsvOptions& options,
                CsvWriter& csv) {
  const bool marked = options.minimumLap > 0;
  std::vector<Cell> heading = {"rennen", "datum", "name_1", "runden_1", "beste_1", "mittel_1", "name_2", "runden_2",
                               "beste_2", "mittel_2", "vorn", "abgebrochen", "uebersprungen"};
  if (marked) heading.emplace_back("doppeldruecke");
  if (corrections.Active()) heading.emplace_back("korrigiert");
  csv.Row(heading);
  logs.ForEachCovered(options.race, [&](const analysis::Race& race) {
    const RaceRecord record = abend::SummaryOf(corrections, race);
    std::vector<Cell> fields = {std::to_string(record.race), DateField(record.setUp)};
    for (const auto& lane : record.lanes) {
      if (lane) {
        fields.insert(fields.end(), {Cell(lane->name, true), CountText(lane->laps), csv.Time(lane->bestLap),
                                     csv.Time(lane->meanLap)});
      } else {
        fields.insert(fields.end(), {"", "", "", ""});
      }
    }
    fields.emplace_back(record.leader == 0 ? "" : std::to_string(record.leader));
    fields.emplace_back(record.abgebrochen ? "ja" : "nein");
    fields.emplace_back(std::to_string(record.skippedLines));
    if (marked) fields.emplace_back(std::to_string(record.doublePresses));
    if (corrections.Active()) fields.emplace_back(YesNo(record.korrigiert));
    csv.Row(fields);
  });
}

CommandRun SetUpCsv(CLI::App& sub) {
  auto options = std::make_shared<CsvOptions>();
  AddExportOptions(sub, *options);
  sub.add_flag("--semikolon", options->semicolon, "trennt mit \";\" und schreibt ein Dezimalkomma");
  abend::AddEveningChoice(sub, options->evening);
  return [options](const Invocation& call) {
    return abend::TellingEveningFaults(call, [&] {
      const LapLogs logs(call.paths, call.err, options->minimumLap);
      const abend::EveningCorrections corrections(logs, options->evening, options->minimumLap);
      CsvWriter csv(call.out, options->semicolon);
      if (options->perRace) {
        WriteRaces(logs, corrections, *options, csv);
      } else {
        WriteLaps(logs, corrections, *options, csv);
      }
      return kExitOk;
    });
  };
}

[[maybe_unused]] const bool kRegistered =
    RegisterCommand({"csv", "die Runden (oder Rennen) als CSV für Tabellenkalkulationen", SetUpCsv});

}  // namespace
}  // namespace rundomat::auswertung
