#pragma once
// The results as a workbook for a spreadsheet: the sheets Wertung (with an
// evening file), Rennen, Runden and Bestzeiten. Numbers are numbers to three
// decimals, dates are dates, and every name is a text cell: a name such as
// "=1+1" is never taken for a formula.

#include <filesystem>
#include <vector>

#include "auswertung/abend/evening_corrections.hpp"
#include "auswertung/bericht/counted_race.hpp"

namespace rundomat::auswertung {

// Throws FileFault when it cannot be written.
void WriteWorkbook(const abend::EveningCorrections& corrections, const std::vector<CountedRace>& races,
                   const std::filesystem::path& path);

}  // namespace rundomat::auswertung
