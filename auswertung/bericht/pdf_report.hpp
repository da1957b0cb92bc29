#pragma once
// The report as a PDF of A4 portrait pages: white paper, dark text, the
// charts in their paper style, the title and the page number in the footer.

#include <filesystem>

#include "auswertung/bericht/report_document.hpp"

namespace rundomat::auswertung {

// Throws FileFault when the file cannot be written.
void WritePdfReport(const ReportDocument& document, const std::filesystem::path& path);

}  // namespace rundomat::auswertung
