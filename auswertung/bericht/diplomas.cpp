/*
 * Makes a PDF with one landscape A4 page for each row of the standings. DiplomasOf turns the
 * figures into finished texts, so both ways of drawing show the same wording. WriteDiplomas then
 * draws each page in the house design or, if a template is given, puts the texts into its SVG
 * source and renders that.
 */
#include "auswertung/bericht/diplomas.hpp"

#include <librsvg/rsvg.h>

#include <array>
#include <utility>

#include "auswertung/abend/evening_text.hpp"
#include "auswertung/bericht/html_report.hpp"
#include "auswertung/bericht/pdf_pages.hpp"
#include "auswertung/lap_logs.hpp"
#include "auswertung/text_output.hpp"

namespace rundomat::auswertung {
namespace {

std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The array points into the diploma instead of copying its texts, so the diploma must outlive it.
std::array<std::pair<const char*, const std::string*>, 7> Fields(const Diploma& d) {
  return {{{"{platz}", &d.place},
           {"{name}", &d.name},
           {"{titel}", &d.title},
           {"{datum}", &d.date},
           {"{ergebnis}", &d.result},
           {"{rennen}", &d.races},
           {"{beste_runde}", &d.bestLap}}};
}

// The house design: a double frame, the place large, the name below it.
void DrawHouseDiploma(PdfPages& pages, const Diploma& d) {
  cairo_t* cr = pages.Cr();
  constexpr double w = kA4Long, h = kA4Short;
  cairo_set_source_rgb(cr, 0.16, 0.22, 0.38);
  cairo_set_line_width(cr, 3);
  cairo_rectangle(cr, 28, 28, w - 56, h - 56);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 0.8);
  cairo_rectangle(cr, 36, 36, w - 72, h - 72);
  cairo_stroke(cr);
  // Draws one centred block and returns its height. The width of w - 160 and the start at 80 leave
  // equal margins on both sides.
  const auto centred = [&](const std::string& text, const TextStyle& style, double y) {
    PangoLayout* layout = pages.Layout(text, style, w - 160, true);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pages.Draw(layout, 80, y, style.grey);
    const double height = PdfPages::Height(layout);
    // Set back so that the centring does not carry over if this layout is used again.
    pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
    return height;
  };
  double y = 76;
  // Going down the page, y grows by the measured height of each block and a gap, so a name that
  // wraps onto a second line pushes the rest down instead of running into it.
  y += centred("URKUNDE", {44, true, 0.16}, y) + 6;
  y += centred(d.title + (d.date.empty() ? "" : " am " + d.date), {24, false, 0.2}, y) + 44;
  y += centred(d.place + " Platz", {72, true, 0.0}, y) + 8;
  y += centred(d.name, {54, true, 0.0}, y) + 32;
  y += centred(d.result + " · " + d.races, {24, false, 0.15}, y) + 6;
  centred("Beste Runde: " + d.bestLap, {24, false, 0.15}, y);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_set_line_width(cr, 0.6);
  // The signature line is placed from the bottom edge, so it stays put whatever the height of the
  // text above.
  cairo_move_to(cr, w / 2 - 120, h - 92);
  cairo_line_to(cr, w / 2 + 120, h - 92);
  cairo_stroke(cr);
  centred("Rennleitung", {11, false, 0.35}, h - 88);
}

void DrawTemplate(PdfPages& pages, const std::string& svg) {
  GError* error = nullptr;
  RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()),
                                                 static_cast<gsize>(svg.size()), &error);
  if (!handle) {
    // The message is copied before the error that owns it is freed.
    const std::string why = error ? error->message : "unbekannter Fehler";
    if (error) g_error_free(error);
    throw FileFault("Die Vorlage ist kein lesbares SVG: " + why);
  }
  // The template is fitted to the whole page, whatever size it states itself.
  const RsvgRectangle page{0, 0, kA4Long, kA4Short};
  const gboolean drawn = rsvg_handle_render_document(handle, pages.Cr(), &page, &error);
  // Released before the result is looked at, so the throw below leaves no handle behind.
  g_object_unref(handle);
  if (!drawn) {
    const std::string why = error ? error->message : "unbekannter Fehler";
    if (error) g_error_free(error);
    throw FileFault("Die Vorlage kann nicht gezeichnet werden: " + why);
  }
}

}  // namespace

std::vector<Diploma> DiplomasOf(const abend::Evening& evening, const abend::Reckoning& reckoning) {
  std::vector<Diploma> out;
  std::string date;
  // The evening's own date comes first, then that of its first race. Without either it stays
  // empty, and the house design leaves out " am ".
  if (evening.date) {
    date = Two(evening.date->day) + "." + Two(evening.date->month) + "." + std::to_string(evening.date->year);
  } else if (!reckoning.races.empty() && reckoning.races.front().setUp) {
    date = reckoning.races.front().setUp->GermanText().substr(0, 10);
  }
  const bool byPoints = evening.scoring == abend::Scoring::kPunkte;
  for (const abend::StandingRow& row : reckoning.standings.rows) {
    Diploma d;
    d.place = std::to_string(row.place) + ".";
    d.name = row.name;
    d.title = evening.title.empty() ? "Clubabend" : evening.title;
    d.date = date;
    // The conversion to an unsigned type would turn a negative total into a huge number, so it is
    // raised to 0 first.
    d.result = byPoints ? Plural(static_cast<std::size_t>(std::max(0, row.points)), "Punkt", "Punkte")
                        : abend::LapsText(row.laps) + " Runden";
    d.races = Plural(row.races, "Rennen", "Rennen") + ", " + Plural(row.wins, "Sieg", "Siege");
    d.bestLap = row.bestLap ? TimeText(*row.bestLap) + " s" : "–";
    out.push_back(std::move(d));
  }
  return out;
}

// Goes through the template once and copies what it does not replace. Inserted text is not
// searched again, so a driver named "{platz}" keeps that name on the page.
std::string FilledTemplate(const std::string& svg, const Diploma& diploma) {
  std::string out;
  out.reserve(svg.size());
  const auto fields = Fields(diploma);
  for (std::size_t i = 0; i < svg.size();) {
    bool replaced = false;
    if (svg[i] == '{') {
      for (const auto& [key, value] : fields) {
        const std::string_view k(key);
        if (svg.compare(i, k.size(), k) == 0) {
          // The value lands inside SVG source, where a bare & or < in a name would break the
          // markup.
          out += MarkupEscaped(*value);
          i += k.size();
          replaced = true;
          break;
        }
      }
    }
    // A brace that starts no known field is copied like any other character.
    if (!replaced) out += svg[i++];
  }
  return out;
}

void WriteDiplomas(const std::vector<Diploma>& diplomas, const std::string& svgTemplate,
                   const std::filesystem::path& path) {
  // The first diploma gives the title for the document, as all of them carry the evening's; an
  // empty list has no front to ask.
  PdfPages pages(path, kA4Long, kA4Short, diplomas.empty() ? "Urkunden" : "Urkunden: " + diplomas.front().title);
  for (std::size_t i = 0; i < diplomas.size(); ++i) {
    // Turned before each diploma but the first, so no empty page follows the last.
    if (i > 0) pages.NextPage();
    if (svgTemplate.empty()) {
      DrawHouseDiploma(pages, diplomas[i]);
    } else {
      DrawTemplate(pages, FilledTemplate(svgTemplate, diplomas[i]));
    }
  }
  // Reached once all pages are drawn; a template that cannot be read or drawn throws before this.
  pages.Finish();
}

}  // namespace rundomat::auswertung
