/*
 * Sets up a cairo context for a chart, either borrowed or made here for a PNG, SVG or PDF file,
 * with both font faces and the same text settings. For a file, the fonts are loaded first, then
 * the output is opened, then the surface is made. The file's bytes pass through the Write
 * callback, which notes a failure in a flag. Finish reads that flag before it commits the file, so
 * it comes last, after all drawing.
 */
#include "auswertung/chart/chart_canvas.hpp"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <string>

namespace rundomat::auswertung::chart {
namespace {

// The font comes as a file of a Debian package (fonts-dejavu-core), not by a font
// match, so a chart looks the same on every machine.
constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

ChartCanvas::FontFace LoadFont(const char* file) {
  if (access(file, R_OK) != 0) {
    throw ChartError(std::string("Die Schrift ") + file + " fehlt (Paket fonts-dejavu-core)");
  }
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file));
  FcPatternAddInteger(pattern, FC_INDEX, 0);
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
  // Cairo has taken what it needs from the pattern, so it can go while the face lives on.
  FcPatternDestroy(pattern);
  return ChartCanvas::FontFace(face);
}

std::string CannotWrite(const std::filesystem::path& path) {
  return "Die Datei " + path.string() + " kann nicht geschrieben werden";
}

// Unhinted metrics: text takes the same room in a PNG as in a PDF.
void SetFontOptions(cairo_t* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(context, options);
  cairo_font_options_destroy(options);
}

}  // namespace

// Sets neither file nor surface, which Finish needs: here the context's owner does the finishing.
// The font options do change the borrowed context.
ChartCanvas::ChartCanvas(cairo_t* borrowed) : format_(ChartFormat::kPdf), owned_(false), context_(borrowed) {
  regular_ = LoadFont(kRegularFont);
  bold_ = LoadFont(kBoldFont);
  SetFontOptions(context_);
}

ChartCanvas::ChartCanvas(const std::filesystem::path& path, ChartFormat format, ChartSize size)
    : path_(path), format_(format) {
  regular_ = LoadFont(kRegularFont);
  bold_ = LoadFont(kBoldFont);
  try {
    file_ = std::make_unique<ReplacingFile>(path);
  } catch (const std::filesystem::filesystem_error&) {
    throw ChartError(CannotWrite(path));
  }
  switch (format) {
    case ChartFormat::kPng: surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height); break;
    case ChartFormat::kSvg:
      // The surface keeps `this` for its callbacks, so the canvas must stay at its address as long
      // as the surface lives.
      surface_ = cairo_svg_surface_create_for_stream(&ChartCanvas::Write, this, size.width, size.height);
      break;
    case ChartFormat::kPdf:
      surface_ = cairo_pdf_surface_create_for_stream(&ChartCanvas::Write, this, size.width, size.height);
      break;
  }
  context_ = cairo_create(surface_);
  SetFontOptions(context_);
}

// Destroying an unfinished SVG or PDF surface may still call Write; `file_` is there for it, since
// members go only after this body.
ChartCanvas::~ChartCanvas() {
  if (owned_) {
    cairo_destroy(context_);
    cairo_surface_destroy(surface_);
  }
}

cairo_status_t ChartCanvas::Write(void* canvas, const unsigned char* data, unsigned int length) {
  auto* self = static_cast<ChartCanvas*>(canvas);
  if (std::fwrite(data, 1, length, self->file_->Stream()) != length) {
    self->writeFailed_ = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

void ChartCanvas::Finish() {
  // A cairo context keeps its first error, so this one check covers the drawing calls before it.
  if (cairo_status(context_) != CAIRO_STATUS_SUCCESS) {
    throw ChartError("Das Diagramm " + path_.string() +
                     " kann nicht gezeichnet werden: " + cairo_status_to_string(cairo_status(context_)));
  }
  if (format_ == ChartFormat::kPng) {
    cairo_surface_flush(surface_);
    cairo_surface_write_to_png_stream(surface_, &ChartCanvas::Write, this);
  }
  // Finishing makes an SVG or PDF surface write out what it still holds, so it must come before
  // the checks and the commit. The `||` below leaves Commit uncalled after a failure.
  cairo_surface_finish(surface_);
  if (writeFailed_ || cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS || !file_->Commit()) {
    throw ChartError(CannotWrite(path_));
  }
}

}  // namespace rundomat::auswertung::chart
