/*
 * Writes either one row per lap or one row per race through a shared CsvWriter, which is told
 * whether to use semicolons. Both forms walk the races that ForEachCovered selects and take their
 * values with the corrections applied. Two columns are optional, and their conditions have to be
 * the same, in the same order, for the heading and for each row.
 */
#include "auswertung/commands/csv_output.hpp"

#include <ostream>

#include "auswertung/csv_writer.hpp"
#include "auswertung/records.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {
namespace {

std::string YesNo(bool value) { return value ? "ja" : "nein"; }

// An unknown date becomes an empty field, so the columns after it keep their places.
std::string DateField(const std::optional<analysis::LocalDateTime>& setUp) { return setUp ? setUp->IsoText() : ""; }

void WriteLaps(const LapLogs& logs, const abend::EveningCorrections& corrections, const ExportOptions& options,
               CsvWriter& csv) {
  // Double presses are sorted out only with a minimum lap above 0; without one the column is left
  // out.
  const bool marked = options.minimumLap > 0;
  std::vector<Cell> heading = {"rennen", "datum",      "bahn",         "name",
                               "runde",  "rundenzeit", "zwischenzeit", "uebersprungen"};
  if (marked) heading.emplace_back("doppeldruecke");
  if (corrections.Active()) heading.emplace_back("korrigiert");
  csv.Row(heading);
  // Declared outside the loops so that its storage is reused from lap to lap.
  std::vector<Cell> fields;
  logs.ForEachCovered(options.race, [&](const analysis::Race& race) {
    // A figure of the whole race, worked out once and repeated in each of its lap rows.
    const std::string skipped = std::to_string(race.SkippedLines());
    abend::ForEachLap(logs, corrections, race, [&](const LapRecord& lap) {
      fields = {std::to_string(lap.race),
                DateField(lap.setUp),
                std::to_string(analysis::NumberOf(lap.lane)),
                Cell(lap.name, true),
                CountText(lap.row.lap.value),
                csv.Time(lap.row.lapTime.value),
                csv.Time(lap.row.split.value),
                skipped};
      // The eight fixed fields come first, then the optional ones as in the heading: with both, a
      // row has ten.
      if (marked) fields.emplace_back(std::to_string(lap.joinedPresses));
      if (corrections.Active()) fields.emplace_back(YesNo(lap.korrigiert));
      csv.Row(fields);
    });
  });
}

void WriteRaces(const LapLogs& logs, const abend::EveningCorrections& corrections, const ExportOptions& options,
                CsvWriter& csv) {
  const bool marked = options.minimumLap > 0;
  std::vector<Cell> heading = {"rennen",   "datum",   "name_1",   "runden_1", "beste_1",     "mittel_1",     "name_2",
                               "runden_2", "beste_2", "mittel_2", "vorn",     "abgebrochen", "uebersprungen"};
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
        // Four empty fields stand in for a lane without a record. Each row so keeps its 13 fixed
        // fields: 2 for the race, 4 for each lane and 3 after them; otherwise the values of lane 2
        // would slide under the headings of lane 1.
        fields.insert(fields.end(), {"", "", "", ""});
      }
    }
    // The number of the leading lane, or an empty field when the record names no leader.
    fields.emplace_back(record.leader ? std::to_string(analysis::NumberOf(*record.leader)) : "");
    fields.emplace_back(record.abgebrochen ? "ja" : "nein");
    fields.emplace_back(std::to_string(record.skippedLines));
    if (marked) fields.emplace_back(std::to_string(record.doublePresses));
    if (corrections.Active()) fields.emplace_back(YesNo(record.korrigiert));
    csv.Row(fields);
  });
}

}  // namespace

void WriteCsv(const LapLogs& logs, const abend::EveningCorrections& corrections, const ExportOptions& options,
              bool semicolon, std::ostream& out) {
  CsvWriter csv(out, semicolon);
  if (options.perRace) {
    WriteRaces(logs, corrections, options, csv);
  } else {
    WriteLaps(logs, corrections, options, csv);
  }
}

}  // namespace rundomat::auswertung
