// csv: one record per lap (or per race) after RFC 4180: comma, decimal
// point, CR LF, fields quoted where they need it. --semikolon writes ";", a
// decimal comma and a UTF-8 byte order mark for spreadsheets with a German
// locale. A name that a spreadsheet would run as a formula is guarded.

#include <memory>
#include <optional>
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

// A field of a row; names are text that a spreadsheet must not evaluate.
struct Cell {
  Cell(std::string value, bool name = false) : text(std::move(value)), isName(name) {}
  Cell(const char* value) : text(value), isName(false) {}
  std::string text;
  bool isName;
};

class CsvWriter {
 public:
  CsvWriter(std::ostream& out, bool semicolon) : out_(out), separator_(semicolon ? ';' : ','), comma_(semicolon) {
    // Spreadsheets in a German locale read a file without it as their code page.
    if (semicolon) out_ << "\xEF\xBB\xBF";
  }

  void Row(const std::vector<Cell>& fields) {
    line_.clear();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) line_ += separator_;
      if (fields[i].isName && StartsAFormula(fields[i].text)) {
        Quoted("'" + fields[i].text);
      } else {
        Field(fields[i].text);
      }
    }
    line_ += "\r\n";
    out_ << line_;
  }

  std::string Time(double seconds) const { return TimeText(seconds, comma_); }
  std::string Time(const std::optional<double>& seconds) const { return seconds ? Time(*seconds) : ""; }

 private:
  // Spreadsheets run a cell that starts so as a formula; an apostrophe in
  // front makes it text.
  static bool StartsAFormula(const std::string& text) {
    return !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@');
  }

  void Field(const std::string& text) {
    const char special[] = {'"', '\r', '\n', separator_, '\0'};
    if (text.find_first_of(special) == std::string::npos) {
      line_ += text;
      return;
    }
    Quoted(text);
  }

  void Quoted(const std::string& text) {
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

void WriteHeading(const CsvOptions& options, CsvWriter& csv) {
  std::vector<Cell> heading =
      options.perRace ? std::vector<Cell>{"rennen", "datum", "name_1", "runden_1", "beste_1", "mittel_1", "name_2",
                                          "runden_2", "beste_2", "mittel_2", "vorn", "abgebrochen", "uebersprungen"}
                      : std::vector<Cell>{"rennen", "datum", "bahn", "name", "runde", "rundenzeit", "zwischenzeit"};
  if (options.minimumLap > 0) heading.emplace_back("doppeldruecke");
  csv.Row(heading);
}

void WriteLaps(const LogPaths& paths, const CsvOptions& options, CsvWriter& csv, const analysis::Race& race) {
  std::vector<Cell> fields;
  ForEachLap(paths, race, [&](const LapRecord& lap) {
    fields = {std::to_string(lap.race), DateField(lap.setUp), std::to_string(lap.lane), Cell(lap.name, true),
              CountText(lap.row.lap.value), csv.Time(lap.row.lapTime.value), csv.Time(lap.row.split.value)};
    if (options.minimumLap > 0) fields.emplace_back(std::to_string(lap.joinedPresses));
    csv.Row(fields);
  });
}

void WriteRace(const CsvOptions& options, CsvWriter& csv, const analysis::Race& race) {
  const RaceRecord record = SummaryOf(race);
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
  if (options.minimumLap > 0) fields.emplace_back(std::to_string(record.doublePresses));
  csv.Row(fields);
}

CommandRun SetUpCsv(CLI::App& sub) {
  auto options = std::make_shared<CsvOptions>();
  AddExportOptions(sub, *options);
  sub.add_flag("--semikolon", options->semicolon, "trennt mit \";\" und schreibt ein Dezimalkomma");
  return [options](const Invocation& call) {
    // The records come as the logs are read; nothing is written before the
    // logs turn out readable.
    std::optional<CsvWriter> csv;
    const auto start = [&] {
      if (csv) return;
      csv.emplace(call.out, options->semicolon);
      WriteHeading(*options, *csv);
    };
    const LapLogs logs(call.paths, call.err, options->minimumLap, [&](const analysis::Race& race) {
      if (options->race != 0 && race.number != options->race) return;
      start();
      if (options->perRace) {
        WriteRace(*options, *csv, race);
      } else {
        WriteLaps(call.paths, *options, *csv, race);
      }
    });
    logs.CheckNumber(options->race);
    start();
    return kExitOk;
  };
}

[[maybe_unused]] const bool kRegistered =
    RegisterCommand({"csv", "die Runden (oder Rennen) als CSV für Tabellenkalkulationen", SetUpCsv});

}  // namespace
}  // namespace rundomat::auswertung
