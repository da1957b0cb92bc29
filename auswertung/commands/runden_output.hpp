#pragma once
// What runden writes: every lap of one race side by side for both
// participants, paired by lap number, the best laps marked and the gap at
// equal lap numbers. A lap number missing from a lane (a row that was
// skipped) is shown as missing. The rows are read from both files in step;
// of a race of any length only the lap times are kept, for the median and
// spread under the table. A race of the evening shows its laps as
// corrected, marked, with the corrections under it.

#include <iosfwd>

#include "analysis/races.hpp"
#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/lap_logs.hpp"

namespace rundomat::auswertung {

// `minimumLap` of the call names the double presses in the legend.
void WriteRunden(const LapLogs& logs, const abend::EveningCorrections& corrections, const analysis::Race& race,
                 double minimumLap, std::ostream& out);

}  // namespace rundomat::auswertung
