/*
 * Wraps a cairo PDF surface, its context and a single Pango layout, and streams the PDF bytes
 * through Write into a ReplacingFile. Callers lay out text with Layout, measure it, draw it, move
 * on with NextPage and call Finish at the end. Because every text shares the one layout, a layout
 * must be drawn or measured before the next text is laid out. Without Finish the file is never
 * committed.
 */
#include "auswertung/bericht/pdf_pages.hpp"

#include <cairo-pdf.h>
#include <fontconfig/fontconfig.h>

#include "auswertung/lap_logs.hpp"

namespace rundomat::auswertung {
namespace {

constexpr double kPangoScale = PANGO_SCALE;

std::string CannotWrite(const std::filesystem::path& path) {
  return "Die Datei " + path.string() + " kann nicht geschrieben werden";
}

}  // namespace

PdfPages::PdfPages(const std::filesystem::path& target, double width, double height, const std::string& title)
    : target_(target) {
  if (!target.empty()) {
    try {
      file_ = std::make_unique<ReplacingFile>(target);
    } catch (const std::filesystem::filesystem_error&) {
      throw FileFault(CannotWrite(target));
    }
  }
  // cairo keeps `this` for its calls to Write, so the object must stay where it is; the deleted
  // copy operations help keep that so.
  surface_ = cairo_pdf_surface_create_for_stream(&PdfPages::Write, this, width, height);
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "rundomat-auswertung");
  cr_ = cairo_create(surface_);
  layout_ = pango_cairo_create_layout(cr_);
  // Unhinted metrics: a text takes the same room at every size and scale.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout_), options);
  cairo_font_options_destroy(options);
}

PdfPages::~PdfPages() {
  g_object_unref(layout_);
  cairo_destroy(cr_);
  // Destroying a surface that was not finished still flushes it through Write. file_ is alive
  // here, as members go after the destructor's body.
  cairo_surface_destroy(surface_);
  // Pango's font map and fontconfig's caches live for the process unless
  // released: a leak checker would report them on every run.
  pango_cairo_font_map_set_default(nullptr);
  // Works on the whole process, so it comes last, after the layout, context and font map that use
  // fontconfig's data, and no other PdfPages should be in use then.
  FcFini();
}

cairo_status_t PdfPages::Write(void* pages, const unsigned char* data, unsigned int length) {
  auto* self = static_cast<PdfPages*>(pages);
  // In a dry run the bytes are dropped and reported as written, so cairo carries on as usual.
  if (!self->file_) return CAIRO_STATUS_SUCCESS;
  if (std::fwrite(data, 1, length, self->file_->Stream()) != length) {
    self->writeFailed_ = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

// Sets font, text, width, ellipsis and wrapping anew on each call, so nothing of these carries
// over from the last text. The alignment is not reset: whoever changes it must put it back.
PangoLayout* PdfPages::Layout(const std::string& text, const TextStyle& style, double width, bool ellipsize) {
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, "DejaVu Sans");
  pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(font, style.size * kPangoScale);
  pango_layout_set_font_description(layout_, font);
  pango_font_description_free(font);
  pango_layout_set_text(layout_, text.c_str(), static_cast<int>(text.size()));
  // -1 tells Pango not to limit the line, so a width of 0 leaves the text unwrapped.
  pango_layout_set_width(layout_, width > 0 ? static_cast<int>(width * kPangoScale) : -1);
  pango_layout_set_ellipsize(layout_, ellipsize ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
  pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
  return layout_;
}

double PdfPages::Width(PangoLayout* layout) {
  int width = 0, height = 0;
  pango_layout_get_size(layout, &width, &height);
  return width / kPangoScale;
}

double PdfPages::Height(PangoLayout* layout) {
  int width = 0, height = 0;
  pango_layout_get_size(layout, &width, &height);
  return height / kPangoScale;
}

void PdfPages::Draw(PangoLayout* layout, double x, double y, double grey) {
  cairo_set_source_rgb(cr_, grey, grey, grey);
  cairo_move_to(cr_, x, y);
  pango_cairo_show_layout(cr_, layout);
}

double PdfPages::Text(const std::string& text, const TextStyle& style, double x, double y, double width) {
  PangoLayout* layout = Layout(text, style, width);
  Draw(layout, x, y, style.grey);
  // The layout still holds this text after drawing, so its height can be read now.
  return Height(layout);
}

void PdfPages::Finish() {
  // Taken before the surface is finished, so that it tells of the drawing alone and gets its own
  // message below.
  const cairo_status_t status = cairo_status(cr_);
  cairo_surface_finish(surface_);
  if (!file_) return;
  if (status != CAIRO_STATUS_SUCCESS) {
    throw FileFault("Die Datei " + target_.string() +
                    " kann nicht gezeichnet werden: " + cairo_status_to_string(status));
  }
  // Finishing the surface pushes out the remaining bytes, so write errors are complete only now.
  // Commit stands last in the condition and is not reached after a failed write, which leaves the
  // target unreplaced.
  if (writeFailed_ || cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS || !file_->Commit()) {
    throw FileFault(CannotWrite(target_));
  }
}

}  // namespace rundomat::auswertung
