#pragma once
// What csv writes: one record per lap (or per race) after RFC 4180: comma,
// decimal point, CR LF, fields quoted where they need it; with `semicolon`
// ";", a decimal comma and a UTF-8 byte order mark for spreadsheets with a
// German locale. A name that a spreadsheet would run as a formula is
// guarded. The evening's races come corrected, with a column `korrigiert`.

#include <iosfwd>

#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/export_options.hpp"
#include "auswertung/lap_logs.hpp"

namespace rundomat::auswertung {

void WriteCsv(const LapLogs& logs, const abend::EveningCorrections& corrections, const ExportOptions& options,
              bool semicolon, std::ostream& out);

}  // namespace rundomat::auswertung
