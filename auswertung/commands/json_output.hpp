#pragma once
// What json writes: the same records as csv, as a JSON array. Each record is
// made by the JSON library; the array around them is written record by
// record, so the laps of a log of any length never have to be held at once.

#include <iosfwd>

#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/export_options.hpp"
#include "auswertung/lap_logs.hpp"

namespace rundomat::auswertung {

void WriteJson(const LapLogs& logs, const abend::EveningCorrections& corrections, const ExportOptions& options,
               std::ostream& out);

}  // namespace rundomat::auswertung
