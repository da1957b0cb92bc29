#pragma once
// What the report of a call shows, from the logs and the evening file: the
// standings or the list of races, each race with its result, laps, chart and
// statistics, the best laps, the corrections and every driver's lanes.

#include <cstddef>
#include <vector>

#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/bericht/counted_race.hpp"
#include "auswertung/bericht/report_document.hpp"
#include "auswertung/lap_logs.hpp"

namespace rundomat::auswertung {

ReportDocument BuildReport(const abend::EveningCorrections& corrections, const std::vector<CountedRace>& races);

// The rows of a statistics table: one per figure, a column per lane.
ReportTable StatisticsTable(const CountedRace& race);

// The chart of a race's counted laps, best laps ringed, laps that took in a
// double press marked as `diagramm` marks them.
chart::RaceChartData ChartOf(const CountedRace& race);

// "Median und Gleichmäßigkeit über die gezählten Runden: …"
const char* StatisticsNote();

}  // namespace rundomat::auswertung
