// csv: one record per lap (or per race) after RFC 4180: comma, decimal
// point, CR LF, fields quoted where they need it. --semikolon writes ";" and
// a decimal comma for spreadsheets with a German locale.

#include <memory>
#include <ostream>

#include "auswertung/command.hpp"
#include "auswertung/export_options.hpp"
#include "auswertung/records.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {
namespace {

struct CsvOptions : ExportOptions {
  bool semicolon = false;
};

class CsvWriter {
 public:
  CsvWriter(std::ostream& out, bool semicolon) : out_(out), separator_(semicolon ? ';' : ','), comma_(semicolon) {}

  void Row(const std::vector<std::string>& fields) {
    line_.clear();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) line_ += separator_;
      Field(fields[i]);
    }
    line_ += "\r\n";
    out_ << line_;
  }

  std::string Time(double seconds) const { return TimeText(seconds, comma_); }
  std::string Time(const std::optional<double>& seconds) const { return seconds ? Time(*seconds) : ""; }

 private:
  void Field(const std::string& text) {
    const char special[] = {'"', '\r', '\n', separator_, '\0'};
    if (text.find_first_of(special) == std::string::npos) {
      line_ += text;
      return;
    }
    line_ += '"';
    for (char c : text) {
      if (c == '"') line_ += '"';
      line_ += c;
    }
    line_ += '"';
  }

  std::ostream& out_;
  std::string line_;
  char separator_;
  bool comma_;
};

std::string DateField(const std::optional<analysis::LocalDateTime>& setUp) { return setUp ? setUp->IsoText() : ""; }

void WriteLaps(const LapLogs& logs, const CsvOptions& options, CsvWriter& csv) {
  csv.Row({"rennen", "datum", "bahn", "name", "runde", "rundenzeit", "zwischenzeit"});
  ForEachLap(logs, logs.Covered(options.race), [&](const LapRecord& lap) {
    csv.Row({std::to_string(lap.race), DateField(lap.setUp), std::to_string(lap.lane), lap.name,
             CountText(lap.row.lap.value), csv.Time(lap.row.lapTime.value), csv.Time(lap.row.split.value)});
  });
}

void WriteRaces(const LapLogs& logs, const CsvOptions& options, CsvWriter& csv) {
  csv.Row({"rennen", "datum", "name_1", "runden_1", "beste_1", "mittel_1", "name_2", "runden_2", "beste_2",
           "mittel_2", "vorn", "abgebrochen"});
  for (const analysis::Race* race : logs.Covered(options.race)) {
    const RaceRecord record = SummaryOf(*race);
    std::vector<std::string> fields = {std::to_string(record.race), DateField(record.setUp)};
    for (const auto& lane : record.lanes) {
      if (lane) {
        fields.insert(fields.end(), {lane->name, CountText(lane->laps), csv.Time(lane->bestLap), csv.Time(lane->meanLap)});
      } else {
        fields.insert(fields.end(), {"", "", "", ""});
      }
    }
    fields.push_back(std::to_string(record.leader));
    fields.push_back(record.abgebrochen ? "ja" : "nein");
    csv.Row(fields);
  }
}

CommandRun SetUpCsv(CLI::App& sub) {
  auto options = std::make_shared<CsvOptions>();
  AddExportOptions(sub, *options);
  sub.add_flag("--semikolon", options->semicolon, "trennt mit \";\" und schreibt ein Dezimalkomma");
  return [options](const Invocation& call) {
    const LapLogs logs(call.paths, call.err);
    CsvWriter csv(call.out, options->semicolon);
    if (options->perRace) {
      WriteRaces(logs, *options, csv);
    } else {
      WriteLaps(logs, *options, csv);
    }
    return kExitOk;
  };
}

[[maybe_unused]] const bool kRegistered =
    RegisterCommand({"csv", "die Runden (oder Rennen) als CSV für Tabellenkalkulationen", SetUpCsv});

}  // namespace
}  // namespace rundomat::auswertung
