/*
 * Builds the report's content as a list of blocks that the HTML and PDF writers then render, so no
 * layout is decided here beyond page breaks and bold or right-aligned cells. BuildReport sets the
 * order: the evening's standings if corrections are active, the list of races, one page per race,
 * then the best laps, all corrections and the drivers' figures. The helpers above it each turn
 * counted races into one table, chart or line of text and change nothing in them. LaneTitle
 * supplies the names of lanes throughout, so that a lane without a table reads the same
 * everywhere.
 */
#include "auswertung/bericht/report_content.hpp"

#include <algorithm>
#include <map>

#include "auswertung/abend/evening_text.hpp"
#include "auswertung/bericht/statistics_text.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {
namespace {

constexpr std::size_t kBestLapsShown = 10;

std::string LaneTitle(const CountedRace& race, analysis::Lane lane) {
  return race.Of(lane).present ? race.NameOf(lane) : "(keine Tabelle)";
}

std::string RaceTitle(const CountedRace& race) {
  return "Rennen " + std::to_string(race.number) + ": " + LaneTitle(race, analysis::Lane::kOne) + " gegen " +
         LaneTitle(race, analysis::Lane::kTwo);
}

// Relies on the fixed form of GermanText: ten characters of date, one separator, then the time. A
// text shorter than eleven characters would make substr throw.
std::string When(const CountedRace& race) {
  if (!race.setUp) return "ohne Datum";
  const std::string text = race.setUp->GermanText();
  return "am " + text.substr(0, 10) + " um " + text.substr(11) + " Uhr";
}

// The marks follow the time after a space, in a fixed order: the lap's own mark, "*" for the best,
// "a" for one that does not count. A best lap with the mark "d" ends in " d*". Legend explains
// these same letters, so the two must be changed together.
std::string LapCell(const CountedLap& lap) {
  std::string text = TimeText(lap.time);
  std::string marks = lap.Mark();
  if (lap.best) marks += "*";
  if (!lap.counted) marks += "a";
  return marks.empty() ? text : text + " " + marks;
}

ReportTable LapTable(const CountedRace& race) {
  ReportTable table;
  table.headings = {"Runde", LaneTitle(race, analysis::Lane::kOne), "Zwischenzeit",
                    LaneTitle(race, analysis::Lane::kTwo), "Zwischenzeit"};
  table.right = {true, true, true, true, true};
  // Joins the lanes by lap number, in rising order. With laps 1, 2, 3 on one lane and 1, 3 on the
  // other, row 2 has two empty cells for the second. A new entry starts with two null pointers,
  // which is how a missing lap is told; the others point into `race`.
  std::map<std::uint64_t, std::array<const CountedLap*, 2>> byNumber;
  for (std::size_t i = 0; i < 2; ++i) {
    // Should a lane hold a number twice, the later lap takes the place of the earlier.
    for (const CountedLap& lap : race.lanes[i].laps) byNumber[lap.number][i] = &lap;
  }
  for (const auto& [number, laps] : byNumber) {
    std::vector<ReportCell> row{{std::to_string(number)}};
    for (const CountedLap* lap : laps) {
      if (lap) {
        row.push_back({LapCell(*lap), lap->best});
        row.push_back({TimeText(lap->split)});
      } else {
        row.push_back({""});
        row.push_back({""});
      }
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

std::string Legend(const CountedRace& race) {
  // One flag per mark, set by any lap of either lane, so that the legend explains just the marks
  // that occur in this race's table.
  bool marks[4] = {};
  for (const CountedLane& lane : race.lanes) {
    for (const CountedLap& lap : lane.laps) {
      const std::string mark = lap.Mark();
      marks[0] |= mark == "d";
      marks[1] |= mark == "g";
      marks[2] |= mark == "n";
      marks[3] |= !lap.counted;
    }
  }
  std::string out = "Zeiten in Sekunden. *: beste Runde.";
  if (marks[0]) out += " d: mit der Zeit eines Doppeldrucks.";
  if (marks[1]) out += " g: mit der Zeit einer gestrichenen Runde.";
  if (marks[2]) out += " n: nachgetragen, geschätzt.";
  if (marks[3]) out += " a: nach Ablauf der Zeit, zählt nicht.";
  return out;
}

std::vector<ReportCell> Row(const std::string& what, const std::array<std::string, 2>& values) {
  return {{what}, {values[0]}, {values[1]}};
}

// An absent value becomes a dash, so that it cannot be taken for a time of zero.
std::string Seconds(const std::optional<double>& value) { return value ? TimeText(*value) : "–"; }

// One column shows points or laps depending on the scoring; its heading and its cells must follow
// the same flag. The column is bold in every row, as it is what the scoring counts.
ReportTable StandingsTable(const abend::Evening& evening, const abend::Reckoning& reckoning) {
  const bool byPoints = evening.scoring == abend::Scoring::kPunkte;
  ReportTable table;
  table.headings = {"Platz",       "Name",      "Rennen", "Siege", "Niederl.", byPoints ? "Punkte" : "Runden",
                    "Beste Runde", "in Rennen", "Mittel"};
  table.right = {true, false, true, true, true, true, true, true, true};
  // Rows keep the order of the reckoning. Bold goes by the place and not by the position, so
  // drivers who share first place are all marked.
  for (const abend::StandingRow& row : reckoning.standings.rows) {
    table.rows.push_back({{std::to_string(row.place) + ".", row.place == 1},
                          {row.name, row.place == 1},
                          {std::to_string(row.races)},
                          {std::to_string(row.wins)},
                          {std::to_string(row.losses)},
                          {byPoints ? std::to_string(row.points) : abend::LapsText(row.laps), true},
                          {Seconds(row.bestLap)},
                          {row.bestLap ? std::to_string(row.bestLapRace) : ""},
                          {Seconds(row.meanLap)}});
  }
  return table;
}

// Keeps the order of `races` and gives each race a row, even one without a date or a result, which
// show as a dash and "keine Runde".
ReportTable RaceList(const std::vector<CountedRace>& races) {
  ReportTable table;
  table.headings = {"Rennen", "Datum", "Bahn 1", "Bahn 2", "Ergebnis", "Bemerkung"};
  table.right = {true, false, false, false, false, false};
  for (const CountedRace& race : races) {
    table.rows.push_back({{std::to_string(race.number)},
                          {race.setUp ? race.setUp->GermanText() : "–"},
                          {LaneTitle(race, analysis::Lane::kOne)},
                          {LaneTitle(race, analysis::Lane::kTwo)},
                          {race.result.empty() ? "keine Runde" : race.result},
                          {race.remark}});
  }
  return table;
}

struct BestLap {
  double time;
  std::string name;
  std::size_t race;
  std::uint64_t lap;
  analysis::Lane lane;
};

// Gathers the laps of all races, then sorts and cuts. Left out are the lanes of disqualified
// drivers, laps that do not count and estimated ones, whose times were not measured. A driver may
// appear more than once.
ReportTable BestLaps(const std::vector<CountedRace>& races) {
  std::vector<BestLap> laps;
  for (const CountedRace& race : races) {
    for (const analysis::Lane lane : analysis::kLanes) {
      if (race.Of(lane).disqualified) continue;
      for (const CountedLap& lap : race.Of(lane).laps) {
        if (lap.counted && !lap.estimated)
          laps.push_back({lap.time, LaneTitle(race, lane), race.number, lap.number, lane});
      }
    }
  }
  // Stable, so equal times stay in the order they were gathered: by race, then lane, then lap. The
  // earlier one is listed first.
  std::stable_sort(laps.begin(), laps.end(), [](const BestLap& a, const BestLap& b) { return a.time < b.time; });
  // Cut after sorting, or the ten first gathered would be shown in place of the ten fastest. Fewer
  // laps give a shorter table.
  if (laps.size() > kBestLapsShown) laps.resize(kBestLapsShown);
  ReportTable table;
  table.headings = {"Platz", "Name", "Rundenzeit", "Rennen", "Runde", "Bahn"};
  table.right = {true, false, true, true, true, true};
  for (std::size_t i = 0; i < laps.size(); ++i) {
    // The place is the position in the list, so two equal times get different places, say 3 and 4,
    // and the bold row is always a single one.
    const BestLap& lap = laps[i];
    table.rows.push_back({{std::to_string(i + 1) + "."},
                          {lap.name, i == 0},
                          {TimeText(lap.time), i == 0},
                          {std::to_string(lap.race)},
                          {std::to_string(lap.lap)},
                          {std::to_string(analysis::NumberOf(lap.lane))}});
  }
  return table;
}

ReportTable DriverTable(const std::vector<const CountedRace*>& races) {
  ReportTable table;
  // "Bahn 1" never broken apart in a heading of two lines.
  table.headings = {"Name",
                    "Rennen",
                    "Runden",
                    "Beste Bahn\u00A01",
                    "Mittel Bahn\u00A01",
                    "Beste Bahn\u00A02",
                    "Mittel Bahn\u00A02",
                    "Median",
                    "Gleichm.",
                    "Drei am Stück"};
  // The no-break space in the headings also matters to the PDF's column widths, which are measured
  // word by word at plain spaces: "Bahn" and its number count as one word there.
  table.right = {false, true, true, true, true, true, true, true, true, true};
  // One row per driver over all the races given. The lane columns come from `lanes`, the others
  // from `overall`, and a figure that is absent shows a dash.
  for (const DriverLanes& d : DriverFigures(races)) {
    table.rows.push_back({{d.name},
                          {std::to_string(d.races)},
                          {std::to_string(d.overall.laps)},
                          {Seconds(d.lanes[0].best)},
                          {Seconds(d.lanes[0].Mean())},
                          {Seconds(d.lanes[1].best)},
                          {Seconds(d.lanes[1].Mean())},
                          {Seconds(d.overall.median)},
                          {Seconds(d.overall.spread)},
                          {d.overall.bestThreeInARow
                               ? TimeText(*d.overall.bestThreeInARow) + " (R. " + std::to_string(d.bestThreeRace) + ")"
                               : "–"}});
  }
  return table;
}

// Corrections of the race itself come first, then those of each lane in the order of kLanes. Each
// line names its race, since the list at the end of the report mixes the races.
std::vector<std::string> CorrectionsOf(const CountedRace& race) {
  std::vector<std::string> out;
  for (const std::string& text : race.corrections) out.push_back("Rennen " + std::to_string(race.number) + ": " + text);
  for (const analysis::Lane lane : analysis::kLanes) {
    for (const std::string& text : race.Of(lane).corrections) {
      out.push_back("Rennen " + std::to_string(race.number) + ", Bahn " + std::to_string(analysis::NumberOf(lane)) +
                    " (" + LaneTitle(race, lane) + "): " + text);
    }
  }
  return out;
}

}  // namespace

const char* StatisticsNote() { return kStatisticsOver; }

ReportTable StatisticsTable(const CountedRace& race) {
  ReportTable table;
  table.headings = {"", LaneTitle(race, analysis::Lane::kOne), LaneTitle(race, analysis::Lane::kTwo)};
  table.right = {false, true, true};
  std::array<analysis::LapStatistics, 2> s;
  // Worked out once per lane and shared by the rows below.
  for (std::size_t i = 0; i < 2; ++i) s[i] = race.lanes[i].Statistics();
  // Calls `text` with 0 and then 1 and returns both results, so each row states its value once for
  // both lanes.
  const auto both = [&](auto text) { return std::array<std::string, 2>{text(0), text(1)}; };
  table.rows.push_back(Row("Gezählte Runden", both([&](std::size_t i) { return std::to_string(s[i].laps); })));
  // Best and mean are taken from the lane itself, the other figures from its statistics.
  table.rows.push_back(Row("Beste Runde", both([&](std::size_t i) { return Seconds(race.lanes[i].bestLap); })));
  table.rows.push_back(Row("Mittel", both([&](std::size_t i) { return Seconds(race.lanes[i].meanLap); })));
  table.rows.push_back(Row("Median", both([&](std::size_t i) { return Seconds(s[i].median); })));
  table.rows.push_back(Row("Gleichmäßigkeit", both([&](std::size_t i) { return Seconds(s[i].spread); })));
  table.rows.push_back(Row("Beste drei am Stück", both([&](std::size_t i) { return BestThreeText(s[i]); })));
  table.rows.push_back(
      Row("Schnitt der drei besten", both([&](std::size_t i) { return Seconds(s[i].meanOfThreeBest); })));
  return table;
}

// Includes laps that do not count, as the lap table does. Title and date are filled in for callers
// that show the chart by itself.
chart::RaceChartData ChartOf(const CountedRace& race) {
  chart::RaceChartData chart;
  chart.title = RaceTitle(race);
  chart.dateText = When(race);
  for (const analysis::Lane lane : analysis::kLanes) {
    // A lane without a table gets no series. The lane number goes with each series, so a single
    // one is still known as lane 2.
    if (!race.Of(lane).present) continue;
    chart::LapSeries series;
    series.name = LaneTitle(race, lane);
    series.lane = analysis::NumberOf(lane);
    for (const CountedLap& lap : race.Of(lane).laps) {
      const chart::LapPoint point{static_cast<int>(lap.number), lap.time};
      series.laps.push_back(point);
      // Should more than one lap be marked best, the last one is kept.
      if (lap.best) series.best = point;
      if (lap.doublePresses > 0) series.joinedLaps.push_back(point.lap);
    }
    chart.series.push_back(std::move(series));
  }
  return chart;
}

ReportDocument BuildReport(const abend::EveningCorrections& corrections, const std::vector<CountedRace>& races) {
  ReportDocument doc;
  std::vector<ReportBlock>& b = doc.blocks;
  // Without active corrections there is no evening to score, so the report has a general title and
  // no standings.
  if (corrections.Active()) {
    const abend::Evening& evening = corrections.TheEvening();
    doc.title = evening.title.empty() ? "Clubabend" : evening.title;
    b.push_back(ReportHeading{1, doc.title});
    b.push_back(ReportParagraph{abend::EveningHeading(evening, corrections.Result())});
    b.push_back(ReportHeading{2, "Wertung"});
    // Heading, table and the lines on differences all read the same Result, so they agree with
    // each other.
    b.push_back(StandingsTable(evening, corrections.Result()));
    b.push_back(ReportParagraph{abend::TieRuleText(evening.scoring), true});
    for (const auto& d : corrections.Result().standings.differences) {
      b.push_back(ReportParagraph{abend::DifferenceText(corrections.Result(), d), true});
    }
  } else {
    doc.title = "Rennergebnisse";
    b.push_back(ReportHeading{1, doc.title});
  }
  // The period comes from the first and last race as given, without sorting. Races on the 28th and
  // 29th give "28.12.2026 bis 29.12.2026", two on one day a single date. If the last has no date
  // the first stands alone; if the first has none, no period is added.
  if (!races.empty() && races.front().setUp) {
    const std::string first = races.front().setUp->GermanText().substr(0, 10);
    const std::string last = races.back().setUp ? races.back().setUp->GermanText().substr(0, 10) : first;
    doc.footer = first == last ? first : first + " bis " + last;
  }
  b.push_back(ReportHeading{2, races.size() == 1 ? "Das Rennen" : "Die " + std::to_string(races.size()) + " Rennen"});
  if (races.empty()) {
    b.push_back(ReportParagraph{"Keine Rennen in den Dateien."});
    // Ends here without races, so that no empty tables for laps and drivers follow.
    return doc;
  }
  b.push_back(RaceList(races));

  std::vector<std::string> allCorrections;
  for (const CountedRace& race : races) {
    // Stands before each race, so the first one too leaves the page with the list.
    b.push_back(ReportPageBreak{});
    b.push_back(ReportHeading{2, RaceTitle(race)});
    std::string about = When(race) + ". " + (race.result.empty() ? "Keine Runde." : race.result + ".");
    // The remark follows the full stop in brackets and is left out when empty.
    if (!race.remark.empty()) about += " (" + race.remark + ")";
    b.push_back(ReportParagraph{about});
    // Under the result, where a reader of the result sees them.
    const std::vector<std::string> notes = CorrectionsOf(race);
    for (const std::string& note : notes) b.push_back(ReportParagraph{"Korrektur: " + note});
    // Kept for the chapter near the end, where the corrections of all races stand together, so
    // each appears twice in the report.
    allCorrections.insert(allCorrections.end(), notes.begin(), notes.end());
    chart::RaceChartData drawn = ChartOf(race);
    // The heading and the paragraph above already give title and date, so the chart leaves them
    // out.
    drawn.title.clear();
    drawn.dateText.clear();
    b.push_back(ReportChart{std::move(drawn)});
    b.push_back(LapTable(race));
    b.push_back(ReportParagraph{Legend(race), true});
    b.push_back(ReportHeading{3, "Statistik"});
    b.push_back(StatisticsTable(race));
  }

  b.push_back(ReportPageBreak{});
  b.push_back(ReportHeading{2, "Die besten Runden"});
  b.push_back(BestLaps(races));
  b.push_back(ReportHeading{2, "Korrekturen"});
  // Says so in words, as a heading with nothing below it could be taken for a loss.
  if (allCorrections.empty()) b.push_back(ReportParagraph{"Keine Korrekturen."});
  for (const std::string& note : allCorrections) b.push_back(ReportParagraph{note});
  b.push_back(ReportHeading{2, "Fahrer und Bahnen"});
  std::vector<const CountedRace*> all;
  // DriverTable takes pointers, which spares a copy of the races; they point into `races` and are
  // used within this call.
  for (const CountedRace& race : races) all.push_back(&race);
  b.push_back(DriverTable(all));
  b.push_back(ReportParagraph{std::string(kStatisticsOver) +
                                  " Beste und Mittel je Bahn zeigen, was eine Bahn ausmacht; Drei am Stück: die "
                                  "schnellsten drei Runden in Folge, im Rennen R.",
                              true});
  return doc;
}

}  // namespace rundomat::auswertung
