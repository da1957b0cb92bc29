// diagramm [--rennen N] [--name NAME] [--breite B] [--hoehe H] -o DATEI: a chart
// as PNG, SVG or PDF by the file's extension. For a race, lap time over lap for
// both participants with their best laps ringed; with --name, that name's best
// and mean lap in each of its races. The evening's races are drawn corrected.

#include <cstdio>
#include <memory>
#include <ostream>
#include <set>

#include "analysis/log_file.hpp"
#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/chart/chart_render.hpp"
#include "auswertung/command.hpp"
#include "auswertung/name_match.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {
namespace {

struct DiagrammOptions {
  RaceChoice race;  // none: the last
  std::string name;
  std::string file;
  chart::ChartSize size;
  double minimumLap = 0;
  abend::EveningChoice evening;
  bool light = false;  // --hell: dark on white, for paper
};

const chart::ChartStyle& Style(const DiagrammOptions& options) {
  return options.light ? chart::kPaperStyle : chart::kBoardStyle;
}

std::string LaneName(const analysis::LapTable& table, analysis::Lane lane) {
  const std::string name = NameText(table.name);
  return name.empty() ? "Bahn " + std::to_string(analysis::NumberOf(lane)) : name;
}

// The series of a lane, in its colour, before its laps.
chart::LapSeries SeriesOf(const analysis::LapTable& table, analysis::Lane lane) {
  chart::LapSeries series;
  series.name = LaneName(table, lane);
  series.colour = lane == analysis::Lane::kOne ? chart::kLane1Colour : chart::kLane2Colour;
  series.lane = analysis::NumberOf(lane);
  return series;
}

std::string ShortDate(const analysis::LocalDateTime& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d", date.day, date.month, date.year % 100);
  return text;
}

std::string DateOnly(const analysis::LocalDateTime& date) { return date.GermanText().substr(0, 10); }

// Every row of the lane's table, the best one (the race program's `bestLap`) and
// those that took in a double press marked.
chart::LapSeries LaneSeries(const LapLogs& logs, const analysis::Race& race, analysis::Lane lane) {
  const analysis::LapTable& table = *race.Table(lane);
  chart::LapSeries series = SeriesOf(table, lane);
  const auto rows = logs.Rows(race, lane);
  std::uint64_t row = 0;
  while (const auto lap = rows->Next()) {
    const chart::LapPoint point{static_cast<int>(lap->row.lap.value), lap->row.lapTime.value};
    series.laps.push_back(point);
    if (lap->joinedPresses > 0) series.joinedLaps.push_back(point.lap);
    if (++row == table.standings.bestRow) series.best = point;
  }
  return series;
}

// The lane's laps as the evening counts them, its best one marked.
chart::LapSeries CorrectedSeries(const abend::CorrectedLane& corrected, const analysis::LapTable& table,
                                 analysis::Lane lane) {
  chart::LapSeries series = SeriesOf(table, lane);
  for (const abend::CorrectedLap& lap : corrected.laps) {
    const chart::LapPoint point{static_cast<int>(lap.number), lap.time};
    series.laps.push_back(point);
    if (lap.doublePresses > 0) series.joinedLaps.push_back(point.lap);
    if (corrected.bestLap && lap.number == corrected.bestLapNumber) series.best = point;
  }
  return series;
}

chart::RaceChartData RaceChart(const LapLogs& logs, const abend::EveningCorrections& corrections,
                               const analysis::Race& race) {
  chart::RaceChartData data;
  std::string names;
  const abend::CorrectedRace* corrected = corrections.Of(race.number);
  for (const analysis::Lane lane : analysis::kLanes) {
    const analysis::LapTable* table = race.Table(lane);
    if (!table) continue;
    data.series.push_back(corrected ? CorrectedSeries(corrected->Of(lane), *table, lane)
                                    : LaneSeries(logs, race, lane));
    names += (names.empty() ? "" : " gegen ") + data.series.back().name;
  }
  data.title = "Rennen " + std::to_string(race.number) + ": " + names;
  const auto setUp = race.SetUp();
  data.dateText = setUp ? "am " + DateOnly(*setUp) + " um " + setUp->GermanText().substr(11) + " Uhr" : "ohne Datum";
  // Ended early, lines skipped, double presses taken out: the reader of the chart must know.
  if (const std::string remarks = RaceRemarks(race.Abgebrochen(), race.SkippedLines(), race.DoublePresses());
      !remarks.empty()) {
    data.dateText += ", " + remarks;
  }
  if (const std::string evening = abend::EveningRemark(corrections, race.number); !evening.empty()) {
    data.dateText += ", " + evening;
  }
  return data;
}

// The names in the logs, sorted, each once: what `--name` may be.
std::string NamesInLogs(const LapLogs& logs) {
  std::set<std::string> names;
  logs.ForEachRace([&names](const analysis::Race& race) {
    for (const analysis::LapTable* table : race.lanes) {
      if (table && !NameText(table->name).empty()) names.insert(NameText(table->name));
    }
  });
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text.empty() ? "keine, die Dateien enthalten keinen Namen" : text;
}

// Each table under the name as typed, in any letter case, in both lanes,
// oldest race first; the chart is titled with the name as the log has it.
chart::NameChartData NameChart(const LapLogs& logs, const abend::EveningCorrections& corrections,
                               const std::string& typed) {
  chart::NameChartData data;
  std::string name;
  std::optional<analysis::LocalDateTime> first, last;
  logs.ForEachRace([&](const analysis::Race& race) {
    const RaceRecord record = abend::SummaryOf(corrections, race);
    for (std::size_t lane = 0; lane < 2; ++lane) {
      const analysis::LapTable* table = race.lanes[lane];
      if (!table || !SameName(typed, NameText(table->name))) continue;
      if (name.empty()) name = NameText(table->name);
      const auto setUp = race.SetUp();
      // The number to look the race up with `runden --rennen N`, and its date.
      data.races.push_back({std::to_string(race.number) + "\n" + (setUp ? ShortDate(*setUp) : "–"),
                            record.lanes[lane]->bestLap, record.lanes[lane]->meanLap});
      if (setUp && !first) first = setUp;
      if (setUp) last = setUp;
    }
  });
  if (data.races.empty()) ThrowWrongValue("--name", typed, "gibt es in den Dateien nicht", NamesInLogs(logs));
  data.title = name + ": beste und mittlere Runde je Rennen";
  data.dateText = std::to_string(data.races.size()) + " Rennen";
  if (first) {
    data.dateText += first->year == last->year && first->month == last->month && first->day == last->day
                         ? " am " + DateOnly(*first)
                         : " vom " + DateOnly(*first) + " bis " + DateOnly(*last);
  }
  return data;
}

int RunDiagramm(const DiagrammOptions& options, const Invocation& call, const LapLogs& logs,
                const abend::EveningCorrections& corrections) {
  try {
    if (!options.name.empty()) {
      chart::RenderNameChart(NameChart(logs, corrections, options.name), options.file, options.size, Style(options));
      return kExitOk;
    }
    const auto selected = logs.Select(options.race);
    if (!selected) {
      call.err << "rundomat-auswertung: keine Rennen in den Dateien, " << options.file << " nicht geschrieben\n";
      return kExitUnreadable;
    }
    chart::RenderRaceChart(RaceChart(logs, corrections, selected->race), options.file, options.size, Style(options));
  } catch (const chart::ChartError& e) {
    call.err << "rundomat-auswertung: " << e.what() << '\n';
    return kExitUnreadable;
  }
  return kExitOk;
}

CommandRun SetUpDiagramm(CLI::App& sub) {
  auto options = std::make_shared<DiagrammOptions>();
  constexpr const char* kChartFiles = "eine Datei auf .png, .svg oder .pdf";
  AddCheckedOption(sub, "-o,--ausgabe", "DATEI", "schreibt das Diagramm nach DATEI (.png, .svg oder .pdf)", kChartFiles,
                   [options](const std::string& option, const std::string& file) {
                     if (!chart::ChartFormatOf(file)) ThrowWrongValue(option, file, "unbekannte Dateiart", kChartFiles);
                     options->file = file;
                   })
      ->required();
  AddRaceOption(sub, options->race, "das Rennen mit der Nummer N (Vorgabe: das letzte)");
  AddTextOption(sub, "--name", options->name, "NAME",
                "beste und mittlere Runde von NAME in jedem Rennen (ohne --rennen)", "ein Name aus den Dateien");
  const auto side = [](int min) {
    return NumberRange{static_cast<std::uint64_t>(min), chart::kMaxChartSide,
                       std::to_string(min) + " bis " + std::to_string(chart::kMaxChartSide)};
  };
  AddNumberOption(sub, "--breite", options->size.width, side(chart::kMinChartWidth), "B",
                  "Breite in Pixeln, bei SVG und PDF in Punkt (Vorgabe: 1200)");
  AddNumberOption(sub, "--hoehe", options->size.height, side(chart::kMinChartHeight), "H",
                  "Höhe in Pixeln, bei SVG und PDF in Punkt (Vorgabe: 700)");
  AddMinimumLapOption(sub, options->minimumLap);
  abend::AddEveningChoice(sub, options->evening);
  sub.add_flag("--hell", options->light,
               "dunkel auf Weiß zum Drucken, die zweite Linie gestrichelt (Vorgabe: die Farben der Anzeigetafel)");
  return [options](const Invocation& call) {
    if (!options->name.empty() && options->race) {
      throw WrongCall("--name zeigt alle Rennen eines Namens, --rennen ein Rennen: nur eines von beiden");
    }
    RefuseLogAsOutput("-o", options->file, call.paths);
    return abend::RunOnCorrectedLogs(call, options->minimumLap, options->evening,
                                     [&](const LapLogs& logs, const abend::EveningCorrections& corrections) {
                                       return RunDiagramm(*options, call, logs, corrections);
                                     });
  };
}

[[maybe_unused]] const bool kRegistered = RegisterCommand(
    {"diagramm", "ein Diagramm als PNG, SVG oder PDF: die Runden eines Rennens oder die Zeiten eines Namens",
     SetUpDiagramm});

}  // namespace
}  // namespace rundomat::auswertung
