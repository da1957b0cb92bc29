#pragma once
// What liste writes: one line per race, oldest first, with both
// participants' laps, best and mean lap, who leads and what the reader must
// know of the race (ended early, lines skipped, double presses taken out,
// the heat of the evening it drove, corrected).

#include <iosfwd>

#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/lap_logs.hpp"

namespace rundomat::auswertung {

// The races are read twice, for the widths of the columns and to print
// them, so that no log is too long for the memory.
void WriteListe(const LapLogs& logs, const abend::EveningCorrections& corrections, std::ostream& out);

}  // namespace rundomat::auswertung
