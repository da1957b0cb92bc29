// json: the same records as csv, as a JSON array. Each record is made by the
// JSON library; the array around them is written record by record, so the
// laps of a log of any length never have to be held at once.

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <optional>
#include <ostream>

#include "auswertung/command.hpp"
#include "auswertung/export_options.hpp"
#include "auswertung/records.hpp"

namespace rundomat::auswertung {
namespace {

// Keys in the order of the record, as csv writes its columns.
using json = nlohmann::ordered_json;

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

// Times to the log's three decimals: a mean or a sum of laps would carry the
// binary fractions of the division or addition.
double Seconds(double value) {
  if (!std::isfinite(value) || std::abs(value) >= 1e15) return value;
  return std::round(value * 1000) / 1000;
}

json TimeValue(const std::optional<double>& seconds) { return seconds ? json(Seconds(*seconds)) : json(nullptr); }

// Lap counts are whole numbers; one that a double cannot hold exactly as an
// integer stays a number as read.
json CountValue(double laps) {
  if (std::isfinite(laps) && std::abs(laps) < 9007199254740992.0 && laps == std::floor(laps)) {
    return json(static_cast<std::int64_t>(laps));
  }
  return json(laps);
}

// The fields of one table's laps are made once; each lap only sets its
// numbers, which spares a million records their allocations.
struct LapRecords {
  json record;
  std::pair<std::size_t, int> recordOf{0, 0};
};

void AddLaps(const LogPaths& paths, const ExportOptions& options, const analysis::Race& race, LapRecords& laps,
             JsonArray& array) {
  ForEachLap(paths, race, [&](const LapRecord& lap) {
    json& record = laps.record;
    if (laps.recordOf != std::pair{lap.race, lap.lane}) {
      record = {{"rennen", lap.race}, {"datum", DateValue(lap.setUp)}, {"bahn", lap.lane}, {"name", lap.name},
                {"runde", 0}, {"rundenzeit", 0.0}, {"zwischenzeit", 0.0}};
      if (options.minimumLap > 0) record["doppeldruecke"] = 0;
      laps.recordOf = {lap.race, lap.lane};
    }
    record["runde"] = CountValue(lap.row.lap.value);
    record["rundenzeit"] = Seconds(lap.row.lapTime.value);
    record["zwischenzeit"] = Seconds(lap.row.split.value);
    if (options.minimumLap > 0) record["doppeldruecke"] = lap.joinedPresses;
    array.Add(record);
  });
}

void AddRace(const ExportOptions& options, const analysis::Race& race, JsonArray& array) {
  const RaceRecord record = SummaryOf(race);
  json entry = {{"rennen", record.race}, {"datum", DateValue(record.setUp)}};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& lane = record.lanes[i];
    entry["bahn" + std::to_string(i + 1)] =
        lane ? json{{"name", lane->name},
                    {"runden", CountValue(lane->laps)},
                    {"beste", TimeValue(lane->bestLap)},
                    {"mittel", TimeValue(lane->meanLap)},
                    {"abgebrochen", lane->abgebrochen}}
             : json(nullptr);
  }
  entry["vorn"] = record.leader == 0 ? json(nullptr) : json(record.leader);
  entry["abgebrochen"] = record.abgebrochen;
  entry["uebersprungen"] = record.skippedLines;
  if (options.minimumLap > 0) entry["doppeldruecke"] = record.doublePresses;
  array.Add(entry);
}

CommandRun SetUpJson(CLI::App& sub) {
  auto options = std::make_shared<ExportOptions>();
  AddExportOptions(sub, *options);
  return [options](const Invocation& call) {
    // The records come as the logs are read; nothing is written before the
    // logs turn out readable.
    std::optional<JsonArray> array;
    LapRecords laps;
    const LapLogs logs(call.paths, call.err, options->minimumLap, [&](const analysis::Race& race) {
      if (options->race != 0 && race.number != options->race) return;
      if (!array) array.emplace(call.out);
      if (options->perRace) {
        AddRace(*options, race, *array);
      } else {
        AddLaps(call.paths, *options, race, laps, *array);
      }
    });
    logs.CheckNumber(options->race);
    if (!array) array.emplace(call.out);
    return kExitOk;
  };
}

[[maybe_unused]] const bool kRegistered =
    RegisterCommand({"json", "die Runden (oder Rennen) als JSON", SetUpJson});

}  // namespace
}  // namespace rundomat::auswertung
