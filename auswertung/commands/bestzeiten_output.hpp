#pragma once
// What bestzeiten writes: per name over both lanes and all races: races,
// laps, the best lap with its date, the best mean lap; sorted by best lap. A
// race without a lap is none driven; a double press is never a best; the
// evening's races count as corrected. Under them, per name, each lane's
// best and mean and how even the laps were.

#include <iosfwd>

#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/lap_logs.hpp"

namespace rundomat::auswertung {

// The names are gathered over all races: a FileFault when they outgrow the
// free memory.
void WriteBestzeiten(const LapLogs& logs, const abend::EveningCorrections& corrections, std::ostream& out);

}  // namespace rundomat::auswertung
