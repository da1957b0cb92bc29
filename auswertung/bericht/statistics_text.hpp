#pragma once
// The statistics of laps as the commands print them.

#include <string>

#include "analysis/lap_statistics.hpp"

namespace rundomat::auswertung {

// "29.876 (Runden 4–6)", "–" for none.
std::string BestThreeText(const analysis::LapStatistics& statistics);
// "Median 10.100 s, Gleichmäßigkeit 0.321 s (über 20 Runden), beste drei am
// Stück 29.876 s (Runden 4 bis 6), Schnitt der drei besten 9.912 s"
std::string StatisticsText(const analysis::LapStatistics& statistics);

// What the median and the spread are over, for under a table.
inline constexpr const char* kStatisticsOver =
    "Median und Gleichmäßigkeit (Standardabweichung der Rundenzeiten; je kleiner, desto gleichmäßiger) über die "
    "gezählten Runden: ohne gestrichene Runden und Doppeldrücke, lange Runden (Unfall, Pause) eingeschlossen. "
    "Nachgetragene Runden zählen mit, aber nie für die besten drei.";

inline constexpr const char* kStatisticsOverShort =
    "Median und Gleichmäßigkeit (Standardabweichung) über die gezählten Runden, lange Runden eingeschlossen.";

}  // namespace rundomat::auswertung
