/*
 * Turns a ReportDocument into one HTML string and writes it to disk. HtmlReport walks the blocks
 * in order and appends the markup for each, with tables built by Table and charts drawn as SVG by
 * InlineSvg. Texts of the document pass through MarkupEscaped on their way in, while the style
 * sheet and the chart SVG go in as they are. WriteHtmlReport builds the whole string before it
 * opens the target, then commits the file once everything has been written.
 */
#include "auswertung/bericht/html_report.hpp"

#include <cstdio>

#include "auswertung/chart/chart_render.hpp"
#include "auswertung/lap_logs.hpp"
#include "auswertung/replacing_file.hpp"

namespace rundomat::auswertung {
namespace {

// Small enough that its text reads on a phone, where it is shown at the
// screen's width.
constexpr chart::ChartSize kChartSize{440, 300};

// The class names are those the functions below write: "n" for right-aligned cells, "scroll"
// around each table, "page" for a section begun at a page break. On a screen a wide table scrolls
// inside its own box; in print that box must not clip, and the table header group repeats on each
// sheet.
constexpr const char* kStyle = R"(
:root { color-scheme: light; }
body { margin: 0 auto; max-width: 62rem; padding: 0.8rem; background: #fff; color: #111;
  font: 16px/1.45 "DejaVu Sans", Verdana, sans-serif; }
h1 { font-size: 1.7rem; margin: 0.4rem 0; border-bottom: 2px solid #333; }
h2 { font-size: 1.3rem; margin: 1.6rem 0 0.4rem; border-bottom: 1px solid #666; }
h3 { font-size: 1.05rem; margin: 1rem 0 0.3rem; }
p { margin: 0.3rem 0; }
p.small { font-size: 0.85rem; color: #444; }
.scroll { overflow-x: auto; }
table { border-collapse: collapse; margin: 0.3rem 0 0.6rem; font-size: 0.92rem; }
th, td { padding: 0.2rem 0.5rem; text-align: left; white-space: nowrap; }
th { border-bottom: 1.5px solid #222; }
tbody tr:nth-child(even) { background: #f0f0f0; }
td.n, th.n { text-align: right; font-variant-numeric: tabular-nums; }
td.strong { font-weight: bold; }
figure { margin: 0.5rem 0; }
figure svg { width: 100%; height: auto; border: 1px solid #ccc; }
footer { margin-top: 2rem; font-size: 0.8rem; color: #555; border-top: 1px solid #aaa; }
@media (max-width: 40rem) { body { font-size: 14px; padding: 0.4rem; } th, td { padding: 0.15rem 0.3rem; } }
@media print {
  @page { size: A4 portrait; margin: 14mm 12mm 16mm; }
  body { max-width: none; padding: 0; font-size: 9.5pt; }
  .scroll { overflow: visible; }
  table { font-size: 8.5pt; }
  thead { display: table-header-group; }
  table, tr, figure, h2, h3 { break-inside: avoid; }
  h2, h3 { break-after: avoid; }
  .page { break-before: page; }
  figure svg { max-height: 82mm; }
}
)";

// The class attribute is left out when it would be empty; a right-aligned strong cell gets "n
// strong".
std::string Cell(const ReportCell& cell, bool right) {
  std::string classes = std::string(right ? "n" : "") + (cell.strong ? (right ? " strong" : "strong") : "");
  return "<td" + (classes.empty() ? std::string() : " class=\"" + classes + "\"") + ">" + MarkupEscaped(cell.text) +
         "</td>";
}

std::string Table(const ReportTable& t) {
  std::string out = "<div class=\"scroll\"><table>\n<thead><tr>";
  // `right` is indexed without a check, so it needs an entry for every heading and for every cell
  // of the longest row.
  for (std::size_t c = 0; c < t.headings.size(); ++c) {
    out += std::string(t.right[c] ? "<th class=\"n\">" : "<th>") + MarkupEscaped(t.headings[c]) + "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (const auto& row : t.rows) {
    out += "<tr>";
    for (std::size_t c = 0; c < row.size(); ++c) out += Cell(row[c], t.right[c]);
    out += "</tr>\n";
  }
  return out + "</tbody></table></div>\n";
}

// Several SVG documents in one page share its ids: each chart's get a
// prefix of their own. cairo names them id="…" and refers to them by "#…".
std::string Prefixed(std::string svg, const std::string& prefix) {
  std::string out;
  out.reserve(svg.size() + svg.size() / 20);
  // With the prefix "c2-", id="a" becomes id="c2-a" and "#a" becomes "#c2-a", so each reference
  // still meets its definition. Both must change alike, or a chart would lose its glyphs or clips.
  for (std::size_t i = 0; i < svg.size(); ++i) {
    out += svg[i];
    if (svg.compare(i, 4, "id=\"") == 0) {
      out += "d=\"" + prefix;
      // The "i" was copied above and "d=\"" just now; this skips the three source characters
      // already written, and the loop steps past the first.
      i += 3;
    } else if (svg[i] == '#' && i > 0 && (svg[i - 1] == '"' || svg[i - 1] == '(')) {
      out += prefix;
    }
  }
  return out;
}

// The SVG without its XML declaration, which has no place inside HTML.
std::string InlineSvg(const chart::RaceChartData& data, int number) {
  std::string svg = chart::RaceChartSvg(data, kChartSize, chart::kPaperStyle);
  const std::size_t start = svg.find("<svg");
  // Everything before the root element goes; text without "<svg" is kept whole.
  if (start != std::string::npos) svg.erase(0, start);
  return Prefixed(svg, "c" + std::to_string(number) + "-");
}

}  // namespace

std::string MarkupEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Going byte by byte is fine for UTF-8, as no byte of a multi-byte character equals one of these
  // ASCII signs. Each source character is replaced once, so the "&" of a new entity is not escaped
  // again.
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HtmlReport(const ReportDocument& doc) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      MarkupEscaped(doc.title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
  // Raised before each use, so the prefixes run "c1-", "c2-" and no two charts share one.
  int charts = 0;
  bool open = false;  // a <section class="page"> begun at a page break
  for (const ReportBlock& block : doc.blocks) {
    if (const auto* h = std::get_if<ReportHeading>(&block)) {
      const std::string tag = "h" + std::to_string(h->level);
      out += "<" + tag + ">" + MarkupEscaped(h->text) + "</" + tag + ">\n";
    } else if (const auto* p = std::get_if<ReportParagraph>(&block)) {
      out += std::string(p->small ? "<p class=\"small\">" : "<p>") + MarkupEscaped(p->text) + "</p>\n";
    } else if (const auto* t = std::get_if<ReportTable>(&block)) {
      out += Table(*t);
    } else if (const auto* c = std::get_if<ReportChart>(&block)) {
      out += "<figure>" + InlineSvg(c->data, ++charts) + "</figure>\n";
    } else {
      // The previous section is closed first, so sections never nest. Blocks before the first page
      // break stand directly in the body.
      if (open) out += "</section>\n";
      out += "<section class=\"page\">\n";
      open = true;
    }
  }
  if (open) out += "</section>\n";
  out += "<footer>" + MarkupEscaped(doc.title) + (doc.footer.empty() ? "" : " · " + MarkupEscaped(doc.footer)) +
         "</footer>\n</body>\n</html>\n";
  return out;
}

void WriteHtmlReport(const ReportDocument& document, const std::filesystem::path& path) {
  const std::string text = HtmlReport(document);
  try {
    ReplacingFile file(path);
    // A short write skips Commit and falls through to the throw below, as does a Commit that
    // returns false. A filesystem error ends there too, so the caller sees one kind of fault.
    if (std::fwrite(text.data(), 1, text.size(), file.Stream()) == text.size() && file.Commit()) return;
  } catch (const std::filesystem::filesystem_error&) {
  }
  throw FileFault("Die Datei " + path.string() + " kann nicht geschrieben werden");
}

}  // namespace rundomat::auswertung
