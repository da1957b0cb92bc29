/*
 * Writes the logs as one JSON array of laps or of races, as options.perRace chooses. Either walk
 * passes options.race on to choose the races and puts each record on a line of its own through an
 * array writer, whose scope has to enclose the whole walk because leaving it closes the array. Lap
 * records reuse one JSON object per race and lane, while race records are built afresh. The keys
 * for double presses and corrections depend on the call and not on the record, so the records of
 * one output share the same keys.
 */
#include "auswertung/commands/json_output.hpp"

#include <nlohmann/json.hpp>

#include <ostream>

#include "auswertung/bericht/counted_race.hpp"
#include "auswertung/json_numbers.hpp"
#include "auswertung/records.hpp"

namespace rundomat::auswertung {
namespace {

// Keys in the order of the record, as csv writes its columns.
using json = nlohmann::ordered_json;

// Brackets and commas follow from first_, which turns false with the first record. Two records
// give "[", the records with a comma between them, and "]"; no record gives "[]", still a valid
// array. Copying is deleted since the destructor of a copy would write a second end.
class JsonArray {
 public:
  explicit JsonArray(std::ostream& out) : out_(out) {}
  ~JsonArray() { out_ << (first_ ? "[]\n" : "\n]\n"); }
  JsonArray(const JsonArray&) = delete;
  JsonArray& operator=(const JsonArray&) = delete;

  void Add(const json& record) {
    out_ << (first_ ? "[\n  " : ",\n  ") << record.dump();
    first_ = false;
  }

 private:
  std::ostream& out_;
  bool first_ = true;
};

json DateValue(const std::optional<analysis::LocalDateTime>& setUp) {
  return setUp ? json(setUp->IsoText()) : json(nullptr);
}

void WriteLaps(const LapLogs& logs, const abend::EveningCorrections& corrections, const ExportOptions& options,
               std::ostream& out) {
  JsonArray array(out);
  // The fields of one table's laps are made once; each lap only sets its
  // numbers, which spares a million records their allocations.
  json record;
  // Race and lane whose fixed fields the record now holds. It starts empty, and an empty optional
  // equals no pair, so the first lap always fills the record.
  std::optional<std::pair<std::size_t, analysis::Lane>> recordOf;
  logs.ForEachCovered(options.race, [&](const analysis::Race& race) {
    abend::ForEachLap(logs, corrections, race, [&](const LapRecord& lap) {
      if (recordOf != std::pair{lap.race, lap.lane}) {
        record = {{"rennen", lap.race},
                  {"datum", DateValue(lap.setUp)},
                  {"bahn", analysis::NumberOf(lap.lane)},
                  {"name", lap.name},
                  {"runde", 0},
                  {"rundenzeit", 0.0},
                  {"zwischenzeit", 0.0},
                  {"uebersprungen", race.SkippedLines()}};
        // Added here, behind the other fields, as an ordered_json keeps its keys in the order of
        // insertion; the assignments below replace values without moving a key.
        if (options.minimumLap > 0) record["doppeldruecke"] = 0;
        if (corrections.Active()) record["korrigiert"] = false;
        recordOf = std::pair{lap.race, lap.lane};
      }
      record["runde"] = JsonCount<json>(lap.row.lap.value);
      record["rundenzeit"] = Thousandths(lap.row.lapTime.value);
      record["zwischenzeit"] = Thousandths(lap.row.split.value);
      if (options.minimumLap > 0) record["doppeldruecke"] = lap.joinedPresses;
      if (corrections.Active()) record["korrigiert"] = lap.korrigiert;
      array.Add(record);
    });
  });
}

void WriteRaces(const LapLogs& logs, const abend::EveningCorrections& corrections, const ExportOptions& options,
                std::ostream& out) {
  JsonArray array(out);
  logs.ForEachCovered(options.race, [&](const analysis::Race& race) {
    const RaceRecord record = abend::SummaryOf(corrections, race);
    const CountedRace counted = CountRace(logs, corrections, race);
    json entry = {{"rennen", record.race}, {"datum", DateValue(record.setUp)}};
    for (const analysis::Lane number : analysis::kLanes) {
      const auto& lane = record.lanes[analysis::IndexOf(number)];
      // The statistics over the counted laps, "statistik_runden" of them.
      const analysis::LapStatistics s = counted.Of(number).Statistics();
      // A lane without a record becomes null instead of being left out, so a reader finds both
      // keys in each race.
      entry["bahn" + std::to_string(analysis::NumberOf(number))] =
          lane ? json{{"name", lane->name},
                      {"runden", JsonCount<json>(lane->laps)},
                      {"beste", JsonSeconds<json>(lane->bestLap)},
                      {"mittel", JsonSeconds<json>(lane->meanLap)},
                      {"median", JsonSeconds<json>(s.median)},
                      {"streuung", JsonSeconds<json>(s.spread)},
                      {"beste_drei_am_stueck", JsonSeconds<json>(s.bestThreeInARow)},
                      {"schnitt_drei_beste", JsonSeconds<json>(s.meanOfThreeBest)},
                      {"statistik_runden", s.laps},
                      {"abgebrochen", lane->abgebrochen}}
               : json(nullptr);
    }
    // Both branches are made json because the conditional operator needs a common type.
    entry["vorn"] = record.leader ? json(analysis::NumberOf(*record.leader)) : json(nullptr);
    entry["abgebrochen"] = record.abgebrochen;
    entry["uebersprungen"] = record.skippedLines;
    if (options.minimumLap > 0) entry["doppeldruecke"] = record.doublePresses;
    if (corrections.Active()) entry["korrigiert"] = record.korrigiert;
    array.Add(entry);
  });
}

}  // namespace

void WriteJson(const LapLogs& logs, const abend::EveningCorrections& corrections, const ExportOptions& options,
               std::ostream& out) {
  if (options.perRace) {
    WriteRaces(logs, corrections, options, out);
  } else {
    WriteLaps(logs, corrections, options, out);
  }
}

}  // namespace rundomat::auswertung
