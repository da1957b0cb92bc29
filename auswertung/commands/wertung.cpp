// wertung [--csv|--json]: the standings of the evening, one line per
// driver, with the tie rule under the table, the races where the counted
// winner is not the one the race program named, and what became of each
// race of the evening.

#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <ostream>

#include "auswertung/abend/evening_call.hpp"
#include "auswertung/abend/evening_text.hpp"
#include "auswertung/bericht/counted_race.hpp"
#include "auswertung/bericht/statistics_text.hpp"
#include "auswertung/command.hpp"
#include "auswertung/csv_writer.hpp"
#include "auswertung/json_numbers.hpp"
#include "auswertung/name_match.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {
namespace {

using Align = TextTable::Align;
using json = nlohmann::ordered_json;

// With both flags false the command prints the text table. The parser refuses both together, so at
// most one of them is true.
struct WertungOptions {
  bool csv = false;
  bool json = false;
  std::string named;
};

// Joins the notes with "; " into one field for the table and the CSV; a driver without corrections
// gets an empty string. PrintJson keeps the notes as separate array entries instead.
std::string Notes(const abend::StandingRow& row) {
  std::string out;
  for (const auto& note : row.corrections) out += (out.empty() ? "" : "; ") + abend::NoteText(note);
  return out;
}

std::string PlaceText(const abend::StandingRow& row) { return std::to_string(row.place) + "."; }

// Of the laps the standings count: how even each driver drove, and each lane's best and mean.
const DriverLanes* FiguresOf(const std::vector<DriverLanes>& drivers, const std::string& name) {
  // Names are compared with SameName rather than ==. The pointer returned refers to an element of
  // `drivers`, so the caller must keep that vector alive and unchanged while using it; the callers
  // here hold it in a local variable. Null means that no driver matched.
  for (const DriverLanes& d : drivers) {
    if (SameName(d.name, name)) return &d;
  }
  return nullptr;
}

void PrintStatistics(const abend::Reckoning& reckoning, std::ostream& out) {
  const std::vector<DriverLanes> drivers = EveningDrivers(reckoning);
  // Without any driver figures the whole section is dropped, its heading and closing note
  // included.
  if (drivers.empty()) return;
  out << "\nGleichmäßigkeit und Bahnen:\n";
  TextTable table({{"Name", Align::kLeft},
                   {"Median", Align::kRight},
                   {"Gleichmäßigkeit", Align::kRight},
                   {"über Runden", Align::kRight},
                   {"Drei am Stück", Align::kRight},
                   {"in Rennen", Align::kRight},
                   {"Schnitt drei beste", Align::kRight},
                   {"Beste Bahn 1", Align::kRight},
                   {"Mittel Bahn 1", Align::kRight},
                   {"Beste Bahn 2", Align::kRight},
                   {"Mittel Bahn 2", Align::kRight}});
  // Goes through the standings and looks up the figures for each row, so this table has the same
  // order of drivers as the one above it.
  for (const abend::StandingRow& row : reckoning.standings.rows) {
    const DriverLanes* d = FiguresOf(drivers, row.name);
    // A driver without figures gets no line here, while PrintJson still writes a record for them.
    if (!d) continue;
    const auto& s = d->overall;
    table.AddRow({row.name, OptionalTimeText(s.median), OptionalTimeText(s.spread), std::to_string(s.laps),
                  OptionalTimeText(s.bestThreeInARow), s.bestThreeInARow ? std::to_string(d->bestThreeRace) : "–",
                  OptionalTimeText(s.meanOfThreeBest), OptionalTimeText(d->lanes[0].best),
                  OptionalTimeText(d->lanes[0].Mean()), OptionalTimeText(d->lanes[1].best),
                  OptionalTimeText(d->lanes[1].Mean())});
  }
  table.Print(out);
  out << kStatisticsOverShort << '\n';
}

void PrintTable(const abend::Evening& evening, const abend::Reckoning& reckoning, std::ostream& out) {
  // The scoring decides both the heading and the content of one column: points under kPunkte, laps
  // otherwise. The two places that test this flag must stay in step.
  const bool byPoints = evening.scoring == abend::Scoring::kPunkte;
  std::size_t driven = 0;
  // Counts only the heats in state kDriven, for the figure at the end of the heading line.
  for (const auto& heat : reckoning.matching.heats) driven += heat.state == abend::HeatState::kDriven ? 1 : 0;
  out << abend::EveningHeading(evening, reckoning) << "; " << driven << " gefahren\n";
  TextTable table({{"Platz", Align::kRight},
                   {"Name", Align::kLeft},
                   {"Rennen", Align::kRight},
                   {"Siege", Align::kRight},
                   {"Niederlagen", Align::kRight},
                   {byPoints ? "Punkte" : "Runden", Align::kRight},
                   {"Beste Runde", Align::kRight},
                   {"in Rennen", Align::kRight},
                   {"Mittel", Align::kRight},
                   {"Korrekturen", Align::kLeft}});
  for (const abend::StandingRow& row : reckoning.standings.rows) {
    table.AddRow({PlaceText(row), row.name, std::to_string(row.races), std::to_string(row.wins),
                  std::to_string(row.losses), byPoints ? std::to_string(row.points) : abend::LapsText(row.laps),
                  OptionalTimeText(row.bestLap), row.bestLap ? std::to_string(row.bestLapRace) : "",
                  OptionalTimeText(row.meanLap), Notes(row)});
  }
  table.Print(out);
  out << abend::TieRuleText(evening.scoring) << '\n';
  for (const auto& d : reckoning.standings.differences) out << abend::DifferenceText(reckoning, d) << '\n';
  PrintStatistics(reckoning, out);
  // Before the first race there are no fates to tell, so the heading is not printed either.
  if (reckoning.matching.races.empty()) return;
  out << "\nRennen des Abends:\n";
  for (const abend::RaceAssignment& a : reckoning.matching.races) out << abend::RaceFateText(reckoning, a) << '\n';
}

// Laps with the part of a lap under way have two decimals, as the table
// shows them; whole laps are integers.
json LapsValue(double laps) {
  // A whole count is written as an integer, so 12 laps become 12 and not 12.0. Otherwise 12.3456
  // is scaled to 1234.56, rounded to 1235 and written as 12.35.
  if (const auto whole = WholeCount(laps)) return json(*whole);
  return json(std::round(laps * 100) / 100);
}

// Writes one array with an object for each driver in the order of the standings; empty standings
// give an empty array. The ordered json type keeps the keys in the order written here, which a
// plain nlohmann::json would sort by name. Points and laps are both written, whatever the scoring
// of the evening.
void PrintJson(const abend::Reckoning& reckoning, std::ostream& out) {
  json rows = json::array();
  const std::vector<DriverLanes> drivers = EveningDrivers(reckoning);
  for (const abend::StandingRow& row : reckoning.standings.rows) {
    json notes = json::array();
    for (const auto& note : row.corrections) notes.push_back(abend::NoteText(note));
    const DriverLanes* d = FiguresOf(drivers, row.name);
    // Stands in with empty statistics for a driver who has no figures, so that the record keeps
    // the same keys as the others. The lane values below fall back to nullopt for the same reason.
    const analysis::LapStatistics s = d ? d->overall : analysis::LapStatistics{};
    rows.push_back({{"platz", row.place},
                    {"name", row.name},
                    {"rennen", row.races},
                    {"siege", row.wins},
                    {"niederlagen", row.losses},
                    {"punkte", row.points},
                    {"runden", LapsValue(row.laps)},
                    {"beste_runde", JsonSeconds<json>(row.bestLap)},
                    {"beste_runde_rennen", row.bestLap ? json(row.bestLapRace) : json(nullptr)},
                    {"mittel", JsonSeconds<json>(row.meanLap)},
                    {"median", JsonSeconds<json>(s.median)},
                    {"streuung", JsonSeconds<json>(s.spread)},
                    {"beste_drei_am_stueck", JsonSeconds<json>(s.bestThreeInARow)},
                    {"schnitt_drei_beste", JsonSeconds<json>(s.meanOfThreeBest)},
                    {"bahn1",
                     {{"beste", JsonSeconds<json>(d ? d->lanes[0].best : std::nullopt)},
                      {"mittel", JsonSeconds<json>(d ? d->lanes[0].Mean() : std::nullopt)}}},
                    {"bahn2",
                     {{"beste", JsonSeconds<json>(d ? d->lanes[1].best : std::nullopt)},
                      {"mittel", JsonSeconds<json>(d ? d->lanes[1].Mean() : std::nullopt)}}},
                    {"korrekturen", notes}});
  }
  out << rows.dump(2) << '\n';
}

void PrintCsv(const abend::Reckoning& reckoning, std::ostream& out) {
  // The false selects commas and decimal points and leaves out the byte order mark.
  CsvWriter csv(out, false);
  csv.Row({"platz", "name", "rennen", "siege", "niederlagen", "punkte", "runden", "beste_runde", "beste_runde_rennen",
           "mittel", "korrekturen"});
  for (const abend::StandingRow& row : reckoning.standings.rows) {
    // The cells must follow the order of the header row above, eleven in each. Name and notes are
    // flagged as names, so a text such as "=A1" is written with an apostrophe in front and in
    // quotes, and a spreadsheet shows it as text.
    csv.Row({std::to_string(row.place), Cell(row.name, true), std::to_string(row.races), std::to_string(row.wins),
             std::to_string(row.losses), std::to_string(row.points), abend::LapsText(row.laps, false),
             csv.Time(row.bestLap), row.bestLap ? std::to_string(row.bestLapRace) : "", csv.Time(row.meanLap),
             Cell(Notes(row), true)});
  }
}

CommandRun SetUpWertung(CLI::App& sub) {
  auto options = std::make_shared<WertungOptions>();
  auto* csv = sub.add_flag("--csv", options->csv, "als CSV (RFC 4180)");
  // With this exclusion the parser rejects --csv and --json together, so the order of the tests
  // below does not matter.
  sub.add_flag("--json", options->json, "als JSON")->excludes(csv);
  abend::AddEveningOption(sub, options->named);
  return [options](const Invocation& call) {
    // Capturing by reference suits this inner lambda, which works on the call in progress; the
    // outer one is kept for later and holds the shared pointer by value.
    return abend::WithEvening(call, options->named, [&](const abend::Evening& evening, const abend::Reckoning& r) {
      if (options->json) {
        PrintJson(r, call.out);
      } else if (options->csv) {
        PrintCsv(r, call.out);
      } else {
        PrintTable(evening, r, call.out);
      }
      return kExitOk;
    });
  };
}

// Initialising this constant enters the command in the registry before main runs.
[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"wertung", "die Wertung des Abends: Platz, Siege, Punkte oder Runden, beste und mittlere Runde", SetUpWertung});

}  // namespace
}  // namespace rundomat::auswertung
