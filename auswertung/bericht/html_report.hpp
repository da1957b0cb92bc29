#pragma once
// The report as one HTML file that needs nothing else: its styles and its
// SVG charts inside, readable on a phone, printed on A4 by the browser.

#include <filesystem>
#include <string>

#include "auswertung/bericht/report_document.hpp"

namespace rundomat::auswertung {

std::string HtmlReport(const ReportDocument& document);
// Throws FileFault when the file cannot be written.
void WriteHtmlReport(const ReportDocument& document, const std::filesystem::path& path);

// Text for HTML and XML: & < > " ' as entities.
std::string MarkupEscaped(const std::string& text);

}  // namespace rundomat::auswertung
