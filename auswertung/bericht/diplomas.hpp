#pragma once
// Diplomas of an evening: one A4 landscape page per driver, in the order of
// the standings. Drawn in the house design, or from a club's own SVG page
// whose fields {platz}, {name}, {titel}, {datum}, {beste_runde}, {ergebnis}
// and {rennen} are filled in, rendered with librsvg.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "auswertung/abend/reckoning.hpp"

namespace rundomat::auswertung {

struct Diploma {
  std::string place;  // "1."
  std::string name;
  std::string title;    // the evening's
  std::string date;     // "28.12.2026"
  std::string result;   // "10 Punkte", "58,43 Runden"
  std::string races;    // "6 Rennen, 5 Siege"
  std::string bestLap;  // "9.208 s", "–"
};

std::vector<Diploma> DiplomasOf(const abend::Evening& evening, const abend::Reckoning& reckoning);

// The template with every field replaced by its value, escaped for XML.
std::string FilledTemplate(const std::string& svg, const Diploma& diploma);

// `svgTemplate` empty: the house design. Throws FileFault when the
// template is no SVG librsvg can read or the file cannot be written.
void WriteDiplomas(const std::vector<Diploma>& diplomas, const std::string& svgTemplate,
                   const std::filesystem::path& path);

}  // namespace rundomat::auswertung
